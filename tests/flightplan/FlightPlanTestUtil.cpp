/*
 * Supplies the flight-plan tests with a small navigation set, routes built on it from token
 * strings, and two file helpers. The CRouteWorld constructor turns a text description into a set
 * in a temporary folder, then opens the route file set that Route builds on. Both the set and the
 * routes report through m_strError, so a test checks Ok() before it asks for a route.
 */
#include "FlightPlanTestUtil.h"

#include <cstdio>
#include <filesystem>

#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "RouteDbBuilder.h"
#include "RouteTestUtil.h"

bool CSystemTypeState::GetNavExpirationDate(CTime& date) const
{
    if (!m_bNavDate)
        return false;
    date = CTime(2030, 1, 28, 0, 0, 0);
    return true;
}

bool MakeFolder(const std::string& path)
{
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so the second test turns
    // that case into success.
    return std::filesystem::create_directories(path, ec) || std::filesystem::is_directory(path, ec);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

namespace {
std::string NavDescription()
{
    std::string text = R"(header group=%d expires=2030-01-28
region USA
airport KJFK 40.639722 -73.778889
runway KJFK 04L 40.63 -73.78 heading=40
airport KLAX 33.9425 -118.408056
runway KLAX 25R 33.94 -118.40 heading=250
enroute ABC 40.258333333 -75.504166667
enroute DEF 45.0 -67.5
enroute XYZ 36.0 -105.0
enroute OTHER 38.0 -100.0
sid KJFK
proc DEP1
seg 0x10 rwy=04L
leg VA crs=40 alt2=2000
seg 0x20
leg DF fix=ENR:ABC
seg 0x60 name=ABC
leg TF fix=ENR:ABC
star KLAX
proc ARR1
seg 0x60 name=XYZ
leg IF fix=ENR:XYZ
seg 0x20
leg TF fix=ENR:OTHER
airway J60 class=high fixes=ABC,DEF,XYZ
airway J70 class=high fixes=XYZ,OTHER
)";
    char line[96];
    // Waypoint i lies at 30 + i / 10 north and 80 + i / 10 west: W001 at 30.1000 -80.1000, W080 at
    // 38.0000 -88.0000.
    for (int i = 1; i <= 80; ++i) {
        std::snprintf(line, sizeof line, "enroute W%03d %.4f %.4f\n", i, 30.0 + i * 0.1, -80.0 - i * 0.1);
        text += line;
    }
    return text;
}
}  // namespace

CRouteWorld::CRouteWorld()
{
    const std::string description = NavDescription();
    m_bOk = MakeNavSet(description.c_str(), 2, m_dir.File("nav"), m_nav, m_strError);
    m_pRoutes = std::make_unique<CRouteFileSet>(&m_nav, false, 2);
}

std::unique_ptr<CCompRouteDBRec> CRouteWorld::Route(const std::string& tokens, const std::string& name)
{
    return BuildRoute(name, tokens, *m_pRoutes, m_strError);
}

std::string WaypointTokens(int n)
{
    std::string tokens;
    char id[16];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(id, sizeof id, "W%03d", i);
        // The blank goes before each name but the first, so nothing trails; n below 1 gives an
        // empty string.
        tokens += (i > 1 ? " " : "") + std::string(id);
    }
    return tokens;
}
