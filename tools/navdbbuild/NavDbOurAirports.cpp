/*
 * Converts two comma-separated world lists, runways.csv and navaids.csv, into the description text
 * that ParseNavDbDescription reads. Airports are not read from a list of their own: they are built
 * from their usable runway ends. Rows with unusable identifiers or positions are left out, while
 * doubtful secondary values are replaced or omitted. Lines are collected per region, synthetic
 * waypoints are added from a fixed seed, and the regions are then joined behind a header line. The
 * output text and the counts are set only on success.
 */
#include "NavDbOurAirports.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace {
// One line of a comma-separated list; fields may be quoted ("" inside quotes is one ").
std::vector<std::string> SplitCsv(const std::string& line)
{
    // Starting with one field means n separating commas give n + 1 fields, empty ones included.
    // The text "a ""b""",,c yields a "b", an empty field and c.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// A list with a header line: rows as maps from column name to field.
class CCsvList {
public:
    bool Read(const std::string& path, std::string& error)
    {
        std::ifstream in(path);
        std::string line;
        if (!in || !std::getline(in, line)) {
            error = "cannot read " + path;
            return false;
        }
        const auto names = SplitCsv(line);
        // Columns are found by name, so their order in the list doesn't matter.
        for (std::size_t i = 0; i < names.size(); ++i)
            m_columns[names[i]] = i;
        while (std::getline(in, line))
            if (!line.empty())
                m_rows.push_back(SplitCsv(line));
        return true;
    }
    std::size_t Rows() const { return m_rows.size(); }
    std::string Field(std::size_t row, const std::string& column) const
    {
        // An unknown column and a row too short to reach it both read as empty. The row itself
        // must be below Rows().
        const auto it = m_columns.find(column);
        if (it == m_columns.end() || it->second >= m_rows[row].size())
            return {};
        return m_rows[row][it->second];
    }
    // A number, or false when the field is empty or not a number.
    bool Number(std::size_t row, const std::string& column, double& value) const
    {
        const std::string text = Field(row, column);
        if (text.empty())
            return false;
        // The number must fill the field to its end and be finite, so 12ft and nan are refused.
        // value may have been overwritten even when the result is false, which is why callers set
        // their own default afterwards.
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        return end && *end == '\0' && std::isfinite(value);
    }

private:
    std::map<std::string, std::size_t> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

bool IsIdent(const std::string& id, std::size_t maxLength)
{
    // Accepts capital letters and digits alone; a hyphen or a small letter rules the identifier
    // out.
    if (id.empty() || id.size() > maxLength)
        return false;
    for (const char c : id)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// 1 to 36 with an optional L, C or R.
bool IsDesignator(const std::string& d)
{
    std::size_t digits = 0;
    while (digits < d.size() && std::isdigit(static_cast<unsigned char>(d[digits])))
        ++digits;
    // At most two digits get past this point, so stoi can't overflow. 09L passes as 9 with a
    // suffix; H1 fails for want of digits, and 27LR for its extra character.
    if (digits == 0 || digits > 2 || d.size() > digits + 1)
        return false;
    const int number = std::stoi(d.substr(0, digits));
    if (number < 1 || number > 36)
        return false;
    return d.size() == digits || d[digits] == 'L' || d[digits] == 'C' || d[digits] == 'R';
}

bool InRange(double lat, double lon)
{
    // Longitude 180 is excluded while -180 is allowed, so that meridian has one spelling.
    return lat >= -90 && lat <= 90 && lon >= -180 && lon < 180;
}

std::string Fixed(double v)
{
    char buf[32];
    // Six decimals of a degree are about 0.1 m on the ground.
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

std::string Integer(double v)
{
    return std::to_string(std::lround(v));
}

// One landing direction of a runway, with elevation and length in feet and heading in degrees.
// elev and heading mean something only when their flag is set.
struct CRunwayEnd {
    std::string designator;
    double lat, lon;
    double elev;
    bool hasElev, hasHeading;
    double heading;
    double length;
};

// Created when its first end is stored, so ends is never empty and the averaging below can divide
// by its size.
struct CAirport {
    std::vector<CRunwayEnd> ends;
};

// Base-36 identifier of n, width characters, first character a letter.
std::string SyntheticIdent(int n, int width)
{
    // The last character changes fastest: 0 gives A0000 at width 5, 10 gives A000A and 36 gives
    // A0010. At that width identifiers repeat after 43,670,016 numbers.
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string id(static_cast<std::size_t>(width), 'A');
    for (int i = width - 1; i > 0; --i, n /= 36)
        id[static_cast<std::size_t>(i)] = digits[n % 36];
    id[0] = static_cast<char>('A' + n % 26);
    return id;
}
}  // namespace

const char* OurAirportsRegion(double lat, double lon)
{
    // Coarse boxes, tested from west to east, and the order of the tests matters. Latitude 61,
    // longitude -150 misses CAN because it lies west of -141, and falls to USA. Latitude 21,
    // longitude -157 is USA through the -130 test. Each position gets some region, so no caller
    // has to handle a missing one.
    if (lon < -30) {
        if (lat >= 49 && lon >= -141)
            return "CAN";
        if (lat >= 24.5 || lon < -130)
            return "USA";
        return lat >= 12 ? "LAM" : "SAM";
    }
    if (lon < 60) {
        if (lat >= 35)
            return lon < 20 ? "EUR" : "EEU";
        if (lat >= 12 && lon >= 34)
            return "MES";
        return "AFR";
    }
    if (lat >= 50)
        return "EEU";
    return lat >= -10 ? "PAC" : "SPA";
}

bool OurAirportsDescription(const std::string& csvFolder, int group, int waypoints, std::string& text,
                            std::string& error, COurAirportsCounts* counts)
{
    CCsvList runways, navaids;
    if (!runways.Read(csvFolder + "/runways.csv", error) || !navaids.Read(csvFolder + "/navaids.csv", error))
        return false;
    COurAirportsCounts n;
    // Region -> description lines, written region by region.
    std::map<std::string, std::ostringstream> regions;

    // Keyed by identifier, so rows of one airport come together wherever they stand in the list,
    // and the output is sorted.
    std::map<std::string, CAirport> airports;
    for (std::size_t r = 0; r < runways.Rows(); ++r) {
        const std::string airport = runways.Field(r, "airport_ident");
        if (!IsIdent(airport, 4) || runways.Field(r, "closed") == "1")
            continue;
        double length = 0;
        // A missing, unreadable or negative length becomes 0, and the runway is kept.
        if (!runways.Number(r, "length_ft", length) || length < 0)
            length = 0;
        // A row describes both ends under the prefixes le_ and he_. Each end is judged alone, so
        // one without a position is dropped while the other stays.
        for (const char* end : {"le_", "he_"}) {
            const std::string p = end;
            CRunwayEnd e{};
            e.designator = runways.Field(r, p + "ident");
            if (!IsDesignator(e.designator) || !runways.Number(r, p + "latitude_deg", e.lat) ||
                !runways.Number(r, p + "longitude_deg", e.lon) || !InRange(e.lat, e.lon))
                continue;
            // A value outside the limits leaves the flag false, and the key is then omitted from
            // the runway line instead of being written as zero.
            e.hasElev = runways.Number(r, p + "elevation_ft", e.elev) && e.elev > -1500 && e.elev < 30000;
            e.hasHeading =
                runways.Number(r, p + "heading_degT", e.heading) && e.heading >= 0 && e.heading <= 360;
            // Both ends share the row's length, capped at 32766: 40000 becomes 32766.
            e.length = std::min(length, 32766.0);
            airports[airport].ends.push_back(e);
        }
    }
    for (const auto& [id, airport] : airports) {
        double lat = 0, lon = 0, elev = 0;
        for (const CRunwayEnd& e : airport.ends) {
            lat += e.lat;
            lon += e.lon;
            // The airport takes the elevation of its last end that has one, or 0 when none does.
            // Its position is the plain mean of its ends.
            if (e.hasElev)
                elev = e.elev;
        }
        lat /= static_cast<double>(airport.ends.size());
        lon /= static_cast<double>(airport.ends.size());
        // The region comes from the airport's mean position and is used for its runway lines too,
        // so the two never end up in different regions.
        std::ostringstream& out = regions[OurAirportsRegion(lat, lon)];
        out << "airport " << id << ' ' << Fixed(lat) << ' ' << Fixed(lon) << " elev=" << Integer(elev)
            << '\n';
        ++n.airports;
        for (const CRunwayEnd& e : airport.ends) {
            out << "runway " << id << ' ' << e.designator << ' ' << Fixed(e.lat) << ' ' << Fixed(e.lon);
            if (e.hasElev)
                out << " elev=" << Integer(e.elev);
            if (e.hasHeading)
                out << " heading=" << Fixed(e.heading);
            out << " length=" << Integer(e.length) << '\n';
            ++n.runways;
        }
    }

    for (std::size_t r = 0; r < navaids.Rows(); ++r) {
        const std::string id = navaids.Field(r, "ident");
        const std::string type = navaids.Field(r, "type");
        double lat = 0, lon = 0, khz = 0, elev = 0, var = 0;
        if (!IsIdent(id, 5) || !navaids.Number(r, "latitude_deg", lat) ||
            !navaids.Number(r, "longitude_deg", lon) || !InRange(lat, lon) ||
            !navaids.Number(r, "frequency_khz", khz))
            continue;
        // A poor elevation or variation is set to 0 and the navaid kept; a missing position or
        // frequency drops the row.
        if (!navaids.Number(r, "elevation_ft", elev) || std::fabs(elev) > 30000)
            elev = 0;
        if (!navaids.Number(r, "magnetic_variation_deg", var) || std::fabs(var) > 180)
            var = 0;
        std::ostringstream& out = regions[OurAirportsRegion(lat, lon)];
        // NDB frequencies stay in kilohertz and must lie within 100 to 1800. Types named in
        // neither branch are skipped.
        if (type == "NDB" || type == "NDB-DME") {
            if (khz < 100 || khz > 1800)
                continue;
            out << "ndb " << id << ' ' << Fixed(lat) << ' ' << Fixed(lon) << " freq=" << Fixed(khz) << '\n';
            ++n.ndbs;
        } else if (type == "VOR" || type == "VOR-DME" || type == "VORTAC" || type == "DME" ||
                   type == "TACAN") {
            // The list gives kilohertz and the vor line takes megahertz: 113900 becomes 113.9.
            const double mhz = khz / 1000.0;
            if (mhz < 108.0 || mhz > 120.75)
                continue;
            out << "vor " << id << ' ' << Fixed(lat) << ' ' << Fixed(lon) << " freq=" << Fixed(mhz)
                << " decl=" << Fixed(var) << " elev=" << Integer(elev) << '\n';
            ++n.navaids;
        }
    }

    // The fixed seed gives the same waypoints on each run with the same standard library. Latitude
    // is drawn before longitude, and swapping them would change the result.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> lat(-60.0, 70.0), lon(-179.5, 179.5);
    for (int i = 0; i < waypoints; ++i) {
        const double la = lat(rng), lo = lon(rng);
        // Even numbers become enroute points and odd ones terminal points, so the kinds differ by
        // at most one.
        regions[OurAirportsRegion(la, lo)] << (i % 2 ? "terminal " : "enroute ") << SyntheticIdent(i, 5)
                                           << ' ' << Fixed(la) << ' ' << Fixed(lo) << '\n';
        ++n.waypoints;
    }

    std::ostringstream all;
    all << "# World lists: " << n.airports << " airports, " << n.runways << " runway ends, " << n.navaids
        << " VHF navaids, " << n.ndbs << " NDBs, " << n.waypoints << " synthetic waypoints\n";
    all << "header group=" << group << " region1=\"WORLD\" region2=\"PUBLIC DOMAIN\"\n";
    // The region line has to precede its items, because the parser assigns them to the region last
    // named.
    for (const auto& [region, lines] : regions)
        all << "region " << region << '\n' << lines.str();
    text = all.str();
    if (counts)
        *counts = n;
    return true;
}
