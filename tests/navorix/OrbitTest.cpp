/*
 * Checks the navigation time conversions and the satellite propagators against values worked out
 * by hand, an independent Kepler solution and plausible orbit radii. Most orbit tests build a
 * YumaSatellite, turn it into an almanac record, convert that for its system and ask for a
 * position. GPS steps far from the almanac time first pass through the week alignment, which
 * changes the converted record in place. The ephemeris tests fill the converted record by hand
 * instead.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "../gps/AlmanacBuilder.h"
#include "navorix/orbit/SatelliteOrbit.h"

using namespace navorix;

namespace {

// The length of the position vector does not depend on how the frame is turned, so radius checks
// need no node or Earth angle.
double Radius(const SatelliteState& s)
{
    return std::sqrt(s.pos[0] * s.pos[0] + s.pos[1] * s.pos[1] + s.pos[2] * s.pos[2]);
}

// Independent Kepler propagation of a GPS almanac, with the elapsed time
// given directly (no week wrapping): bisection on E - e sin E = M.
void ReferenceGpsPosition(const AlmanacRecord& a, double tk, double out[3])
{
    const double A = a.sqrtA * a.sqrtA;
    const double n = std::sqrt(3.986005e14 / (A * A * A));
    const double M = std::remainder(a.meanAnomaly + n * tk, 2 * M_PI);
    // The root satisfies E - M = e sin E, which is smaller than 1 in size for an eccentricity
    // below 1, so M - 1 and M + 1 enclose it.
    double lo = M - 1.0, hi = M + 1.0;
    for (int i = 0; i < 200; ++i) {
        // E - e sin E grows steadily with E when e < 1, so a value below M means the root lies
        // above mid and the lower end moves up.
        const double mid = 0.5 * (lo + hi);
        (mid - a.eccentricity * std::sin(mid) < M ? lo : hi) = mid;
    }
    const double E = 0.5 * (lo + hi);
    // atan2 keeps the quadrant of the true anomaly; a plain arctangent would fold half of the
    // orbit onto the other half.
    const double v = std::atan2(std::sqrt(1 - a.eccentricity * a.eccentricity) * std::sin(E),
                                std::cos(E) - a.eccentricity);
    const double u = v + a.argumentOfPerigee, r = A * (1 - a.eccentricity * std::cos(E));
    // tk is the whole elapsed time here, weeks included, while the toa term carries the frame's
    // turn from the start of the week to toa.
    const double node =
        a.rightAscension + (a.rateOfRightAscension - 7.2921151467e-5) * tk - 7.2921151467e-5 * a.toa;
    const double x = r * std::cos(u), y = r * std::sin(u), i = a.inclination;
    out[0] = x * std::cos(node) - y * std::cos(i) * std::sin(node);
    out[1] = x * std::sin(node) + y * std::cos(i) * std::cos(node);
    out[2] = y * std::sin(i);
}

}  // namespace

TEST(TimeScales, GpsSecondsAndDifference)
{
    // One rollover is 1024 weeks of 604800 s, which is 619315200 s.
    EXPECT_EQ(GpsSeconds(2, 38, 5), 2 * 619315200LL + 38 * 604800LL + 5);
    // Three rollovers no longer fit 32 bits; the count stays exact.
    EXPECT_EQ(GpsSeconds(3, 1023, 604799), 3 * 619315200LL + 1023 * 604800LL + 604799);
    // The whole seconds differ by 6 and the fractions by -0.5, so the difference is 5.5 and the
    // integer field must take the borrow: 5, not 6.
    const GpsDifference d = GpsTimeDifference({10, 0.25}, {4, 0.75});
    EXPECT_EQ(d.seconds, 5);
    EXPECT_DOUBLE_EQ(d.exact, 5.5);
}

TEST(TimeScales, GlonassAndCalendar)
{
    // The GPS epoch is 1980-01-06 00:00 GPS = day 6, 03:00 GLONASS.
    const GlonassTime g = GpsToGlonassTime({0, 0.5});
    EXPECT_EQ(g.dayNumber, 6);
    EXPECT_DOUBLE_EQ(g.timeOfDay, 10800.5);
    // Days count from 1, so five full days have passed: 5 * 86400 + 10800.5 = 442800.5.
    EXPECT_DOUBLE_EQ(g.seconds, 442800.5);

    struct Case {
        int rollovers, week;
        std::int64_t seconds;
        int year, month, day, hour, minute;
        double second;
    };
    const Case cases[] = {
        {0, 0, 0, 1980, 1, 6, 0, 0, 0.0},
        {2, 38, 0, 2019, 12, 29, 0, 0, 0.0},
        {2, 46, 6 * 86400 + 13 * 3600 + 61, 2020, 2, 29, 13, 1, 1.5},
        {2, 47, 86399, 2020, 3, 1, 23, 59, 59.5},
        {1, 0, 0, 1999, 8, 22, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        // The whole seconds are already in c.seconds, so only the fraction is passed beside them:
        // 61 s and 0.5 give minute 1, second 1.5.
        const double frac = c.second - std::floor(c.second);
        const CalendarTime t = GpsToCalendar({GpsSeconds(c.rollovers, c.week, c.seconds), frac});
        SCOPED_TRACE(c.year);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_DOUBLE_EQ(t.second, c.second);
    }
}

TEST(GpsAlmanacOrbit, TkWrapsAtHalfAWeek)
{
    // Both ends, +302400 and -302400, stay as they are. 907201 needs two weeks taken off, since
    // one leaves 302401, still over the limit; two give -302399.
    const struct {
        double tk, wrapped;
    } cases[] = {{302400, 302400}, {302401, -302399}, {-302400, -302400}, {-302401, 302399},
                 {907200, 302400}, {907201, -302399}, {-907201, 302399},  {0.25, 0.25}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WrapWeek(c.tk), c.wrapped) << c.tk;
}

TEST(GpsAlmanacOrbit, CircularOrbitLiesAtA)
{
    YumaSatellite s;
    s.e = 0.0;
    s.toa = 0;
    ConvertedRecord r = ConvertGpsRecord(s.ToRecord());
    SatelliteState st{};
    ASSERT_EQ(GpsAlmanacPosition(st, r, 1234.5), kPropOk);
    EXPECT_NEAR(Radius(st), s.sqrtA * s.sqrtA, 1e-3);
    r.id = 0;
    EXPECT_EQ(PropagateSatellite(st, r, 0.0), kPropNoSatelliteAlm);
    // The id is still 0, so the expected code shows that an unknown kind is reported ahead of a
    // missing satellite.
    r.kind = 6;
    EXPECT_EQ(PropagateSatellite(st, r, 0.0), kPropBadKind);
}

TEST(GpsAlmanacOrbit, WeekAlignment)
{
    // In the last row the week number wraps at 1024: 1023 + 2 = 1025, which is week 1 after the
    // rollover.
    const struct {
        std::int32_t almWeek, stepWeek, rollovers;
        double stepSeconds;
        std::int32_t movedWeek;
    } cases[] = {
        // As the propagation wraps tk: half a week later stays, a second more moves.
        {100, 100, 2, 302400, 100},  // exactly half a week later: not moved
        {100, 100, 2, 302401, 101},  // one second more: moved
        {100, 100, 2, -302400, 100},        {100, 100, 2, -302400.5, 99},
        {100, 100, 2, 604800 + 86400, 101},                      // a week and a day
        {100, 100, 2, -302401, 99},         {1023, 1, 1, 0, 1},  // across a rollover: two weeks on
    };
    for (const auto& c : cases) {
        YumaSatellite s;
        s.toa = 0;
        s.week = c.almWeek;
        ConvertedRecord r = ConvertGpsRecord(s.ToRecord());
        SatelliteState st{};
        AlignGpsAlmanacWeek(st, r, c.stepSeconds, c.rollovers, c.stepWeek);
        EXPECT_EQ(r.gps.week, c.movedWeek) << c.stepSeconds;
    }
}

TEST(GpsAlmanacOrbit, AlignedRecordMatchesUnwrappedKepler)
{
    // Steps up to three weeks after the almanac, times counted from the
    // almanac's week as the program does.
    const auto sats = GpsConstellation(6);
    for (const YumaSatellite& s : sats) {
        const AlmanacRecord a = s.ToRecord();
        ConvertedRecord r = ConvertGpsRecord(a);
        SatelliteState st{};
        // The offsets fall in different weeks: 400000 s is past half a week, and 20.5 days is
        // nearest to three weeks, leaving half a day before the moved almanac time. The same
        // record is aligned again at each step, so later steps start from a week already moved.
        for (double t : {a.toa + 1000.0, a.toa + 400000.0, a.toa + 8 * 86400.0, a.toa + 20.5 * 86400.0}) {
            AlignGpsAlmanacWeek(st, r, t, 2, a.week);
            ASSERT_EQ(GpsAlmanacPosition(st, r, t), kPropOk);
            double ref[3];
            // The reference takes the untouched almanac and the full elapsed time, so an error in
            // moving the record cannot cancel out.
            ReferenceGpsPosition(a, t - a.toa, ref);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(st.pos[k], ref[k], 0.05) << "prn " << a.id << " t " << t;
        }
    }
}

TEST(SbasOrbit, GeostationaryOnTheXAxis)
{
    YumaSatellite s;
    s.id = 120;
    s.sqrtA = 6493.5;
    s.mean = 0.0;
    ConvertedRecord r = ConvertSbasRecord(s.ToRecord());
    EXPECT_EQ(r.kind, kSbasAlmanac);
    SatelliteState st{};
    ASSERT_EQ(PropagateSatellite(st, r, 12345.0), kPropOk);
    // 6493.5 squared is about 42165542, within the 10 km allowed around 42.17e6.
    EXPECT_NEAR(st.pos[0], 42.17e6, 0.01e6);
    EXPECT_DOUBLE_EQ(st.pos[1], 0.0);
    EXPECT_DOUBLE_EQ(st.pos[2], 0.0);
}

TEST(GlonassOrbit, LongitudeOfTheNodeIsReduced)
{
    // The range is half open: +3.1415926536 becomes -3.1415926536. In the last row 0.5 - 6.3004 =
    // -5.8004, and one turn added gives about 0.4828.
    const struct {
        double ra, toa, lambda;
    } cases[] = {
        {3.5, 0, 3.5 - 6.2831853072},
        {-3.1415926536, 0, -3.1415926536},
        {3.1415926536, 0, -3.1415926536},
        {0.5, 86400, 0.5 - 86400 * 7.2921151467e-5 + 1 * 6.2831853072},
    };
    for (const auto& c : cases) {
        YumaSatellite s;
        s.ra = c.ra;
        s.toa = c.toa;
        const ConvertedRecord r = ConvertGlonassRecord(s.ToRecord(), 2);
        // The expected values use pi rounded to ten decimals; a turn of 2 * M_PI differs by about
        // 2e-11, more than this tolerance.
        EXPECT_NEAR(r.glo.lambda, c.lambda, 1e-12) << c.ra;
        EXPECT_GE(r.glo.lambda, -3.1415926536);
        EXPECT_LT(r.glo.lambda, 3.1415926536);
    }
}

TEST(GlonassOrbit, ConversionAndDayNumber)
{
    YumaSatellite s;
    s.id = 5;
    s.sqrtA = 5050.56;
    s.week = 38;
    s.toa = 86400 + 3600;  // Monday 01:00 GPS of 2019-12-29's week
    s.glonassChannel = -7;
    s.health = 3;
    const ConvertedRecord r = ConvertGlonassRecord(s.ToRecord(), 2);
    // GLONASS slot 5 is numbered 32 higher, and the health value 3 is reduced to the flag 1.
    EXPECT_EQ(r.id, 37);
    EXPECT_EQ(r.health, 1);
    EXPECT_DOUBLE_EQ(r.glo.frequencyChannel, -7);
    const double a = 5050.56 * 5050.56;
    // deltaT is the orbital period less 43200 s, here about 40544 - 43200 = -2656 s.
    EXPECT_NEAR(r.glo.deltaT, 6.2831853072 * std::sqrt(a * a * a / 3.9860044e14) - 43200.0, 1e-9);
    // 2019-12-30 01:00 GPS is 04:00 GLONASS, day 1460 of the interval that
    // began on 2016-01-01 (366 + 365 + 365 + 363 days before it).
    EXPECT_DOUBLE_EQ(r.glo.tLambda, 4 * 3600.0);
    // 366 + 365 + 365 + 363 = 1459 days have passed, and the first day of the interval is number
    // 1.
    EXPECT_EQ(r.glo.N, 1460.0);
}

TEST(GlonassOrbit, EphemerisIntegrationAndLimits)
{
    // A circular orbit in the equator: after 600 s the radius is kept.
    ConvertedRecord r{};
    r.present = 1;
    r.kind = kGlonassEphemeris;
    r.id = 40;
    r.gloEph.NT = 10;
    r.gloEph.tb = 3600;
    const double a = 25508000.0;
    r.gloEph.pos[0] = a;
    // The inertial circular speed, about 3953 m/s, less the frame's own 1860 m/s at this radius,
    // leaves about 2093 m/s.
    r.gloEph.vel[1] = std::sqrt(3.9860044e14 / a) - 7.292115e-5 * a;  // in the rotating frame
    SatelliteState st{};
    // Day NT = 10 starts after nine full days, so t0 is exactly the ephemeris time tb.
    const double t0 = 9 * 86400.0 + 3600;
    ASSERT_EQ(PropagateSatellite(st, r, t0 + 600), kPropOk);
    EXPECT_NEAR(Radius(st), a, 2000.0);
    EXPECT_EQ(PropagateSatellite(st, r, t0 + 1100), kPropFar);
    EXPECT_EQ(PropagateSatellite(st, r, t0 + 1801), kPropTooFar);
    // The other velocity components were zero from the start, so the whole velocity is now zero;
    // 60 s is well inside the time limits, so the time cannot be the cause.
    r.gloEph.vel[1] = 0;
    EXPECT_EQ(PropagateSatellite(st, r, t0 + 60), kPropZeroState);
}

TEST(GpsEphemerisOrbit, WithoutCorrectionsMatchesTheAlmanac)
{
    YumaSatellite s;
    s.toa = 1000;
    ConvertedRecord alm = ConvertGpsRecord(s.ToRecord());
    // Zero initialisation leaves every correction term at zero, so the ephemeris reduces to the
    // plain Kepler orbit of the almanac.
    ConvertedRecord eph{};
    eph.present = 1;
    eph.kind = kGpsEphemeris;
    eph.id = 1;
    eph.recompute = 1;
    eph.gpsEph.toe = 1000;
    eph.gpsEph.sqrtA = s.sqrtA;
    eph.gpsEph.e = s.e;
    eph.gpsEph.M0 = s.mean;
    eph.gpsEph.omega = s.argP;
    eph.gpsEph.Omega0 = s.ra;
    eph.gpsEph.OmegaDot = s.rate;
    eph.gpsEph.i0 = s.incl;
    SatelliteState a{}, e{};
    ASSERT_EQ(PropagateSatellite(a, alm, 5000), kPropOk);
    ASSERT_EQ(PropagateSatellite(e, eph, 5000), kPropOk);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a.pos[k], e.pos[k], 1e-6);
}

TEST(OrbitSanity, RealisticConstellationsOverADay)
{
    const auto gps = GpsConstellation(31);
    const auto glo = GlonassConstellation();
    // 96 steps of 15 minutes, ending before 604800, so the week number 38 holds throughout.
    for (double t = 503808; t < 503808 + 86400; t += 900) {
        for (const YumaSatellite& s : gps) {
            ConvertedRecord r = ConvertGpsRecord(s.ToRecord());
            SatelliteState st{};
            AlignGpsAlmanacWeek(st, r, t, 2, 38);
            ASSERT_EQ(GpsAlmanacPosition(st, r, t), kPropOk);
            // The limits allow the radius to swing about 3 percent around 26.55e6 m, room for
            // eccentric orbits; the GLONASS limits below are much tighter, 0.1e6 m either side of
            // 25.5e6.
            EXPECT_GT(Radius(st), 25.7e6);
            EXPECT_LT(Radius(st), 27.4e6);
        }
        for (const YumaSatellite& s : glo) {
            ConvertedRecord r = ConvertGlonassRecord(s.ToRecord(), 2);
            SatelliteState st{};
            // The GLONASS propagator takes seconds that include the day count, not seconds of the
            // GPS week, so t is first added to the start of week 38 and converted.
            const GlonassTime g = GpsToGlonassTime(SplitSeconds(GpsSeconds(2, 38, 0), t));
            ASSERT_EQ(GlonassAlmanacPosition(st, r, g.seconds), kPropOk);
            EXPECT_GT(Radius(st), 25.4e6);
            EXPECT_LT(Radius(st), 25.6e6);
        }
    }
}
