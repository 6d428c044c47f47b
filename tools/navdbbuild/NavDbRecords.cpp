/*
 * Builds database records from description lines and prepares them for writing. The table in
 * NavDbRecordKinds ties each keyword to a parse function, which checks a line and converts its
 * units, and a clone function. Once all lines are parsed, PrepareNavDbRecords sorts the point
 * files, and MakeFileRecords then produces what a database stores: clones of the records, or
 * runways gathered into one list per airport. The sort has to come first, because runway lists
 * link to airports by their position in the sorted file.
 */
#include "NavDbRecords.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppEnrouteRec.h"
#include "DATABASE/NAVDB/JeppIlsRec.h"
#include "DATABASE/NAVDB/JeppNdbRec.h"
#include "DATABASE/NAVDB/JeppTerminalRec.h"
#include "DATABASE/NAVDB/JeppVHFNavaidRec.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "NavDbAirways.h"
#include "NavDbDescription.h"

namespace {
constexpr double kRadPerDeg = 0.017453292519943295;

// Description lines give degrees, the position type is built from radians.
CDbLatLon Angle(double degrees)
{
    return CDbLatLon(degrees * kRadPerDeg);
}

std::string Ident(const CNavDbLine& line, std::size_t index, std::size_t maxLength)
{
    const std::string id = line.Word(index);
    if (id.empty() || id.size() > maxLength)
        throw std::invalid_argument(line.keyword + " identifier of 1 to " + std::to_string(maxLength) +
                                    " characters: " + id);
    return id;
}

// Both poles are accepted, but of the two spellings of the date line just -180 is: a longitude of
// 180 is an error.
void CheckPosition(const CNavDbLine& line, double lat, double lon)
{
    if (lat < -90 || lat > 90 || lon < -180 || lon >= 180)
        throw std::invalid_argument(line.keyword + " position out of range");
}

// airport ID LAT LON [elev=FEET] [var=DEGREES]
std::unique_ptr<CBaseDBRec> ParseAirport(const CNavDbLine& line)
{
    auto rec = std::make_unique<CAirportRec>();
    rec->SetIdent(Ident(line, 0, 4));
    const double lat = line.WordNumber(1), lon = line.WordNumber(2);
    CheckPosition(line, lat, lon);
    rec->SetPosition(Angle(lat), Angle(lon));
    rec->SetElevation(static_cast<int>(line.Integer("elev", 0)));
    // Stored in radians: var=-10.5 becomes about -0.1833.
    rec->SetMagVar(static_cast<float>(line.Number("var", 0) * kRadPerDeg));
    return rec;
}

std::unique_ptr<CBaseDBRec> CloneAirport(const CBaseDBRec& rec)
{
    return std::make_unique<CAirportRec>(static_cast<const CAirportRec&>(rec));
}

// runway AIRPORT DESIGNATOR LAT LON [elev=FEET] [heading=DEGREES] [length=FEET]
std::unique_ptr<CBaseDBRec> ParseRunway(const CNavDbLine& line)
{
    auto rwy = std::make_unique<CRunwayDescriptor>();
    // Called for its check alone. The record does not keep the airport; MakeRunwayLists takes it
    // from the file's airports list.
    Ident(line, 0, 4);
    rwy->SetDesignator(line.Word(1));
    const double lat = line.WordNumber(2), lon = line.WordNumber(3);
    CheckPosition(line, lat, lon);
    rwy->SetLatitude(Angle(lat));
    rwy->SetLongitude(Angle(lon));
    // The word holds feet plus 1500, so that ground below sea level stays unsigned: elev=569 gives
    // 2069, and -1500 gives 0, the lowest value that fits.
    rwy->SetElevationWord(static_cast<std::uint16_t>(line.Integer("elev", 0) + 1500));
    if (line.Has("heading")) {
        // Brings 0 to 360 into the signed half-circle range before the conversion: 237 becomes
        // -123, while 57 and 180 stay as they are.
        double deg = line.Number("heading", 0);
        if (deg > 180)
            deg -= 360;
        rwy->SetHeadingWord(RadiansToSemicircle(deg * kRadPerDeg));
        rwy->SetHeadingPresent(true);
    }
    // Keeps 15 bits: 32767 is the longest length that survives, 32768 would become 0. A line
    // without a length also stores 0.
    rwy->SetLength(static_cast<std::uint16_t>(line.Integer("length", 0) & 0x7FFF));
    return rwy;
}

// The first three words of a point line: identifier, latitude, longitude (degrees).
void ParsePoint(const CNavDbLine& line, CNavPoint& point)
{
    // Points may have five characters in their identifier, airports four.
    point.SetID(Ident(line, 0, 5));
    const double lat = line.WordNumber(1), lon = line.WordNumber(2);
    CheckPosition(line, lat, lon);
    point.m_lat = Angle(lat);
    point.m_lon = Angle(lon);
}

std::uint8_t FrequencyCode(const CNavDbLine& line, double fallback)
{
    const double mhz = line.Number("freq", fallback);
    // Rounding matters: 113.3 - 108.0 comes out slightly below 5.3 in binary, and truncation would
    // give 105. The range test sees the rounded code, so 107.98 still passes as 0.
    const long code = std::lround((mhz - 108.0) * 20.0);
    if (code < 0 || code > 255)
        throw std::invalid_argument(line.keyword + " frequency of 108.00 to 120.75 MHz");
    return static_cast<std::uint8_t>(code);
}

// vor ID LAT LON [freq=MHZ] [decl=DEGREES] [elev=FEET] [type=FLAGS] [class=0..3]
std::unique_ptr<CBaseDBRec> ParseVor(const CNavDbLine& line)
{
    auto rec = std::make_unique<CJeppVHFNavaidRec>();
    ParsePoint(line, rec->m_point);
    rec->m_nFreqCode = FrequencyCode(line, 113.0);
    rec->m_fDeclination = static_cast<float>(line.Number("decl", 0) * kRadPerDeg);
    rec->m_nElevation = static_cast<std::int32_t>(line.Integer("elev", 0));
    // Excess bits are dropped without an error: type=0x0F is stored as 0x0C, and class=5 as 1.
    rec->m_nTypeFlags = static_cast<std::uint8_t>(line.Integer("type", 0x0C) & 0xFC);
    rec->m_nClass = static_cast<std::uint8_t>(line.Integer("class", 3) & 3);
    return rec;
}

// ndb ID LAT LON [freq=KHZ]
std::unique_ptr<CBaseDBRec> ParseNdb(const CNavDbLine& line)
{
    auto rec = std::make_unique<CJeppNdbRec>();
    ParsePoint(line, rec->m_point);
    // Stored in tenths of a kHz: freq=350 becomes 3500.
    rec->m_nFrequency = static_cast<std::uint16_t>(std::lround(line.Number("freq", 190.0) * 10.0));
    return rec;
}

// ils ID LAT LON [freq=MHZ] [course=DEGREES] [gs=DEGREES] [decl=DEGREES]
std::unique_ptr<CBaseDBRec> ParseIls(const CNavDbLine& line)
{
    auto rec = std::make_unique<CJeppIlsRec>();
    ParsePoint(line, rec->m_point);
    rec->m_nFreqCode = FrequencyCode(line, 110.3);
    // Course and glide slope are kept in degrees as given; the declination below is converted to
    // radians.
    rec->m_dCourse = line.Number("course", 0);
    rec->m_dGlideSlope = line.Number("gs", 3.0);
    rec->m_dDeclination = line.Number("decl", 0) * kRadPerDeg;
    return rec;
}

// Serves any record type with an m_point, here enroute and terminal waypoints, which take nothing
// but identifier and position.
template <class Rec>
std::unique_ptr<CBaseDBRec> ParseWaypoint(const CNavDbLine& line)
{
    auto rec = std::make_unique<Rec>();
    ParsePoint(line, rec->m_point);
    return rec;
}

// The cast is unchecked: rec must really be a Rec. The kind table ensures this by pairing each
// clone with the parse function of the same type.
template <class Rec>
std::unique_ptr<CBaseDBRec> Clone(const CBaseDBRec& rec)
{
    return std::make_unique<Rec>(static_cast<const Rec&>(rec));
}

std::unique_ptr<CBaseDBRec> CloneRunway(const CBaseDBRec& rec)
{
    return std::make_unique<CRunwayDescriptor>(static_cast<const CRunwayDescriptor&>(rec));
}

// Groups the region's runways by airport and appends one list for each airport that has some. An
// unknown airport fails before anything is added to out; too many runways can fail after lists of
// earlier airports were added.
bool MakeRunwayLists(const CNavDbDescription& desc, const CNavDbFileDesc& file,
                     std::vector<std::unique_ptr<CBaseDBRec>>& out, std::string& error)
{
    const CNavDbFileDesc* airports = nullptr;
    for (const auto& f : desc.files)
        if (!f->raw && f->kind == CJeppesenDBSet::kindAirport && f->region == file.region)
            airports = f.get();
    std::unordered_map<std::string, int> index;
    // The value is the airport's record number in its file. emplace keeps the first of duplicate
    // identifiers, as FindIdent does for references.
    if (airports)
        for (std::size_t i = 0; i < airports->records.size(); ++i)
            index.emplace(airports->records[i]->GetID(), static_cast<int>(i));
    // Lists in airport order, runways in description order.
    std::vector<std::vector<const CRunwayDescriptor*>> byAirport(airports ? airports->records.size() : 0);
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        // file.airports runs parallel to file.records: entry i names the airport of runway i.
        const auto it = index.find(file.airports.at(i));
        if (it == index.end()) {
            error = "runway of an airport the region does not have: " + file.airports[i];
            return false;
        }
        byAirport[static_cast<std::size_t>(it->second)].push_back(
            static_cast<const CRunwayDescriptor*>(file.records[i].get()));
    }
    const auto type =
        static_cast<std::uint8_t>(CJeppesenDBSet::TypeOfKind(CJeppesenDBSet::kindAirport, file.region));
    for (std::size_t a = 0; a < byAirport.size(); ++a) {
        // An airport without runways gets no list, but a still advances, so the links of later
        // lists stay right.
        if (byAirport[a].empty())
            continue;
        auto list = std::make_unique<CRunwayPDR>();
        // Type code and record number together are the link to the airport. With CYOW and CYYZ
        // sorted as 0 and 1, the list for CYYZ carries index 1.
        list->SetAirport(type, static_cast<std::uint16_t>(a));
        for (const CRunwayDescriptor* rwy : byAirport[a])
            if (!list->AddRunway(*rwy)) {
                error = "too many runways at one airport";
                return false;
            }
        out.push_back(std::move(list));
    }
    return true;
}
}  // namespace

const std::vector<CNavDbRecordKind>& NavDbRecordKinds()
{
    // Built once and kept until the program ends, so pointers from FindNavDbRecordKind stay valid.
    static const std::vector<CNavDbRecordKind> kinds = {
        {"vor", CJeppesenDBSet::kindNavaid, ParseVor, Clone<CJeppVHFNavaidRec>, false},
        {"ndb", CJeppesenDBSet::kindNdb, ParseNdb, Clone<CJeppNdbRec>, false},
        {"ils", CJeppesenDBSet::kindIls, ParseIls, Clone<CJeppIlsRec>, false},
        {"enroute", CJeppesenDBSet::kindEnroute, ParseWaypoint<CJeppEnrouteRec>, Clone<CJeppEnrouteRec>,
         false},
        {"terminal", CJeppesenDBSet::kindTerminal, ParseWaypoint<CJeppTerminalRec>, Clone<CJeppTerminalRec>,
         false},
        {"airport", CJeppesenDBSet::kindAirport, ParseAirport, CloneAirport, false},
        {"runway", CJeppesenDBSet::kindRunway, ParseRunway, CloneRunway, true},
    };
    return kinds;
}

// Null for kinds that have no line in the table, which callers must test for.
const CNavDbRecordKind* FindNavDbRecordKind(int kind)
{
    for (const CNavDbRecordKind& k : NavDbRecordKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

void PrepareNavDbRecords(CNavDbDescription& desc)
{
    // Point files are searched by identifier: keep them in byte order.
    for (auto& f : desc.files) {
        const CNavDbRecordKind* kind = FindNavDbRecordKind(f->kind);
        // Runways stay in description order: sorting their records alone would break the pairing
        // with the file's airports list.
        if (f->raw || !kind || kind->perAirport)
            continue;
        // A stable sort keeps duplicates in description order, so a search from the front finds
        // the one described first.
        std::stable_sort(f->records.begin(), f->records.end(),
                         [](const auto& a, const auto& b) { return a->GetID() < b->GetID(); });
    }
}

bool MakeFileRecords(const CNavDbDescription& desc, const CNavDbFileDesc& file,
                     std::vector<std::unique_ptr<CBaseDBRec>>& out, std::string& error)
{
    // Runways have a table entry too, so they must be taken out before the general path, which
    // would copy single runways instead of lists.
    if (file.kind == CJeppesenDBSet::kindRunway)
        return MakeRunwayLists(desc, file, out, error);
    // True means the airway code handled the file; otherwise the table below decides.
    if (MakeNavDbAirwayFileRecords(file, out))
        return true;
    const CNavDbRecordKind* kind = FindNavDbRecordKind(file.kind);
    if (!kind) {
        error = std::string("no records of kind ") + CJeppesenDBSet::GetKindLabel(file.kind);
        return false;
    }
    // Copies go out, so the description keeps its own records and can still be used to resolve
    // names.
    for (const auto& rec : file.records)
        out.push_back(kind->clone(*rec));
    return true;
}
