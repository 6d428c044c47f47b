/*
 * Runs whole predictions with the real library over a six-point route and a thin almanac of twenty
 * satellites. The first test runs the engine with the library loaded from a folder and again with
 * its functions linked in, and wants equal results; a recorder on the linked path keeps the first
 * step. The satellites used in that step are then counted again by a separate orbit calculation.
 * The second test carries a result through the report file and back and compares the bytes.
 */
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

#include "../gps/AlmanacBuilder.h"
#include "gps/Almanac.h"
#include "gps/GpsPredictionEngine.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "gps/GpsRptData.h"
#include "navorix/Exports.h"
#include "settings/SatBlackball.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

// The first step the engine asks for, and the library's answer.
struct FirstStep {
    // Must be reset before a recorded run: once it is set, later calls leave the record alone.
    bool seen = false;
    double time = 0, lat = 0, lon = 0, alt = 0;
    std::int32_t gpsMask = 0;
    PredictionResultBlock block{};
} g_first;

std::int32_t RecordingCompute(double time, std::int32_t rollovers, std::int32_t week, double lat, double lon,
                              double alt, std::int32_t gps, std::int32_t glo, std::int32_t sbas, void* result)
{
    // The real function runs first, because the record copies the block it filled. Its return code
    // goes back unchanged, so the engine behaves as it would without the recorder.
    const std::int32_t rc = fnComputePos(time, rollovers, week, lat, lon, alt, gps, glo, sbas, result);
    if (!g_first.seen) {
        // The braces fill the fields by position, so this order must follow the struct's.
        g_first = {true, time, lat, lon, alt, gps, *static_cast<PredictionResultBlock*>(result)};
    }
    return rc;
}

// Elevation (degrees) of a satellite from its almanac by the IS-GPS-200
// user algorithm, written here independently of the orbit code; t in
// seconds of the almanac's week, receiver on the WGS-84 ellipsoid.
double Elevation(const AlmanacRecord& r, double t, double lat, double lon, double h)
{
    const double mu = 3.986005e14, we = 7.2921151467e-5;
    const double A = r.sqrtA * r.sqrtA;
    // Negative for a time before the almanac's toa; the formulas hold either way.
    const double tk = t - r.toa;
    const double M = r.meanAnomaly + std::sqrt(mu / (A * A * A)) * tk;
    // Solves Kepler's equation E = M + e sin E by repeated substitution. Each round shrinks the
    // error by at least the factor e, so thirty rounds are more than enough for near-circular
    // orbits.
    double E = M;
    for (int i = 0; i < 30; ++i)
        E = M + r.eccentricity * std::sin(E);
    const double v = std::atan2(std::sqrt(1 - r.eccentricity * r.eccentricity) * std::sin(E),
                                std::cos(E) - r.eccentricity);
    const double phi = v + r.argumentOfPerigee;
    const double rad = A * (1 - r.eccentricity * std::cos(E));
    // Taking off the Earth's rotation we turns the node into an Earth-fixed longitude, so
    // satellite and receiver share one frame.
    const double node = r.rightAscension + (r.rateOfRightAscension - we) * tk - we * r.toa;
    const double xp = rad * std::cos(phi), yp = rad * std::sin(phi);
    const double sat[3] = {xp * std::cos(node) - yp * std::cos(r.inclination) * std::sin(node),
                           xp * std::sin(node) + yp * std::cos(r.inclination) * std::cos(node),
                           yp * std::sin(r.inclination)};
    const double e2 = 0.00669437999014;
    // N is the radius of curvature in the prime vertical; the factor 1 - e2 in the z coordinate
    // below accounts for the flattening.
    const double N = 6378137.0 / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    const double rx[3] = {(N + h) * std::cos(lat) * std::cos(lon), (N + h) * std::cos(lat) * std::sin(lon),
                          (N * (1 - e2) + h) * std::sin(lat)};
    const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    double d[3], len = 0, dot = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = sat[k] - rx[k];
        len += d[k] * d[k];
        dot += d[k] * up[k];
    }
    // The dot product with the unit vertical, divided by the distance, is the sine of the
    // elevation; it is negative below the horizon.
    return std::asin(dot / std::sqrt(len)) / kDeg;
}

class GpsLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A real-format almanac file of a thin constellation, so that the
        // route meets outages; satellite 3 excluded as the dialog does it.
        std::ofstream(dir.File("thin.alm")) << YumaText(GpsConstellation(20));
        ASSERT_EQ(almanac.ReadFile(dir.File("thin.alm")) & 0xFFFF, 0u);
        sats.SetFlag(2, 1);
        // Positions are in degrees here and become radians below. The flag belongs to the leg that
        // starts at the point, so CYQX to 5050N gets no steps and the first call is at 5050N.
        const struct {
            const char* id;
            double lat, lon;
            int oceanic;
        } wpts[] = {{"CYQX", 48.95, -54.57, 0}, {"5050N", 50.0, -50.0, 1}, {"5340N", 53.0, -40.0, 1},
                    {"5530N", 55.0, -30.0, 1},  {"5520N", 55.0, -20.0, 1}, {"EGPK", 55.51, -4.59, 0}};
        for (const auto& w : wpts)
            route.AddWaypoint(w.id, CLat(w.lat * kDeg), CLon(w.lon * kDeg), w.oceanic);
        for (int i = 0; i < route.GetWaypointCount(); ++i)
            route.GetWaypoint(i).m_nGroundSpeed = 450;
        route.SetName("NAT TRACK C");
    }

    std::int32_t Run(CGpsPredictionEngine& engine, CGpsPredictionResults& results)
    {
        // The departure given to the constructor is just 0; SetStartTime then gives the run its
        // time.
        CGpsPredictionInput input(&route, &almanac, &sats, CTime(0), 8.0, 8);
        input.SetStartTime(CTime(2020, 1, 3, 16, 0, 0));
        return engine.Run(&input, &results);
    }

    CScopedTimeZone utc{"UTC"};
    CScriptedMessageBox boxes;
    CTempDir dir;
    CAlmanac almanac;
    CSatBlackball sats;
    CGpsRoute route;
};

}  // namespace

TEST_F(GpsLibrary, LoadedLibraryAndDirectEngineAgree)
{
    CGpsPredictionEngine loaded;
    loaded.SetLibraryFolder(NAVORIX_DIR);
    CGpsPredictionResults viaLibrary;
    ASSERT_EQ(Run(loaded, viaLibrary), 1);

    g_first.seen = false;
    CGpsPredictionEngine direct;
    direct.SetLibraryFunctions(&fnIniWAAS_10, &RecordingCompute);
    CGpsPredictionResults viaDirect;
    ASSERT_EQ(Run(direct, viaDirect), 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    EXPECT_EQ(viaLibrary.m_nNavigationOutage, viaDirect.m_nNavigationOutage);
    EXPECT_EQ(viaLibrary.m_nDetectionOutage, viaDirect.m_nDetectionOutage);
    EXPECT_EQ(viaLibrary.m_nExclusionOutage, viaDirect.m_nExclusionOutage);
    EXPECT_EQ(viaLibrary.m_fWorstProtectionLevel, viaDirect.m_fWorstProtectionLevel);
    EXPECT_EQ(viaLibrary.m_bCleared, viaDirect.m_bCleared);
    EXPECT_EQ(loaded.GetStepCount(), direct.GetStepCount());
    // The thin constellation makes the route meet outages.
    EXPECT_GT(viaLibrary.m_nExclusionOutage, 0);
    EXPECT_GT(viaLibrary.m_fWorstProtectionLevel, 0.0f);

    // The first step, at 5050N: the satellites above the 2-degree mask by
    // an independent propagation are the ones the library used.
    ASSERT_TRUE(g_first.seen);
    EXPECT_EQ(g_first.gpsMask, 1 << 2);
    EXPECT_NEAR(g_first.lat, 50.0 * kDeg, 1e-12);
    int visible = 0;
    for (int i = 0; i < almanac.GetSatelliteCount(); ++i) {
        const AlmanacRecord& r = almanac.GetRecords()[i];
        const double el = Elevation(r, g_first.time, g_first.lat, g_first.lon, g_first.alt);
        // A satellite within 0.2 degrees of the mask could fall on either side through small model
        // differences, so the test stops instead of counting it.
        ASSERT_GT(std::fabs(el - 2.0), 0.2) << "satellite " << r.id << " too near the mask to tell";
        if (el >= 2.0 && r.id != 3)
            ++visible;
    }
    EXPECT_EQ(g_first.block.gpsSatellites, visible);
}

TEST_F(GpsLibrary, ReportFileWrittenReadAndWrittenAgainIsIdentical)
{
    CGpsPredictionEngine direct;
    direct.SetLibraryFunctions(&fnIniWAAS_10, &fnComputePos);
    CGpsPredictionInput input(&route, &almanac, &sats, CTime(0), 8.0, 8);
    input.SetStartTime(CTime(2020, 1, 3, 16, 0, 0));
    CGpsPredictionResults results;
    ASSERT_EQ(direct.Run(&input, &results), 1);
    CGpsRptData report;
    report.SetPrediction(input, results);
    // The report keeps minutes and the results seconds. Multiplying back is exact because outages
    // are made of whole 60 s steps.
    EXPECT_EQ(report.m_nExclusionOutage * 60, results.m_nExclusionOutage);
    std::string error;
    ASSERT_TRUE(report.WriteFile(dir.File("first.gps"), error)) << error;
    CGpsRptData back;
    ASSERT_TRUE(back.ReadFile(dir.File("first.gps"), error)) << error;
    EXPECT_EQ(back.m_lines, report.m_lines);
    EXPECT_EQ(back.m_strRouteName, "NAT TRACK C");
    EXPECT_EQ(back.m_strAlmanacFile, "thin.alm");
    ASSERT_TRUE(back.WriteFile(dir.File("second.gps"), error)) << error;
    // Comparing bytes also covers the stored fields that are not checked one by one above.
    EXPECT_EQ(ReadAllBytes(dir.File("first.gps")), ReadAllBytes(dir.File("second.gps")));
}
