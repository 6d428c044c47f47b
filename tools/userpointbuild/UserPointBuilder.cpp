/*
 * Reads a line-based description of points into the databases of a CUserPointFiles and saves them
 * as member files. ParseUserPoints makes a record from a point line with FillPoint and passes it
 * to a database with Add. The helpers report bad input by exception, and ParseUserPoints turns
 * that into a message with the line number. The Write functions come afterwards; for the pilot
 * files of the newer system types the reference databases are filled from the points just before
 * saving.
 */
#include "UserPointBuilder.h"

#include <sstream>
#include <stdexcept>

#include "NavDbRecords.h"
#include "platform/core/Paths.h"

namespace {
// Radians per degree. The description is in degrees and the records take radians, so 47.5 becomes
// about 0.829.
constexpr double kDeg = 0.017453292519943295;

// An empty field between two separators is kept, but nothing is added after a trailing one: "A::B"
// gives three parts, "A:B:" gives two. An empty text gives none.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    std::stringstream in(text);
    while (std::getline(in, cur, sep))
        parts.push_back(cur);
    return parts;
}

// std::stod stops at the first character it cannot use, so the used length is compared with the
// whole: "12abc" uses 2 of 5 characters and is refused. A text that does not start with a number
// makes stod throw by itself.
double Number(const std::string& text)
{
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    if (used != text.size())
        throw std::invalid_argument("not a number: " + text);
    return v;
}

// Identifier, position and references of a line into a record.
void FillPoint(const CNavDbLine& line, CUserPointRec& rec)
{
    // The keyword is not counted among the words, so word 0 is the identifier and words 1 and 2
    // are the position.
    if (line.words.size() < 3)
        throw std::invalid_argument(line.keyword + " needs an identifier, a latitude and a longitude");
    if (line.Word(0).size() > 5)
        throw std::invalid_argument("identifier longer than 5 characters: " + line.Word(0));
    rec.SetIdent(line.Word(0));
    rec.SetPosition(CDbLatLon(line.WordNumber(1) * kDeg), CDbLatLon(line.WordNumber(2) * kDeg));
    // The pair has to be tested first, because a line with both references would also pass the
    // test for ref1 alone.
    if (line.Has("ref1") && line.Has("ref2"))
        rec.SetReferences(ParseRefPoint(line.String("ref1")), ParseRefPoint(line.String("ref2")));
    else if (line.Has("ref1"))
        rec.SetReference(ParseRefPoint(line.String("ref1")));
    else if (line.Has("ref2"))
        throw std::invalid_argument("ref2 without ref1");
    rec.SetFlag(static_cast<std::uint8_t>(line.Integer("flag", 0)));
}

// A negative result is a refusal by the database. Throwing here makes the parse stop at this line,
// with the identifier and the result code in the message.
void Add(CBaseDatabase& db, const CBaseDBRec& rec, const std::string& id)
{
    const int result = db.AddRecord(rec);
    if (result < 0)
        throw std::invalid_argument("cannot add " + id + " (" + std::to_string(result) + ")");
}

void AddAirport(const CNavDbLine& line, CBaseDatabase& db)
{
    CAirportRec rec(CAirportRec::kShortLength, nullptr);
    FillPoint(line, rec);
    rec.SetElevation(static_cast<int>(line.Integer("elev", 0)));
    rec.SetMagVar(static_cast<float>(line.Number("var", 0.0) * kDeg));
    Add(db, rec, line.Word(0));
}

// The name is set on the database first, since SaveFile is given only the folder and the
// extension. The first failure ends the loop: files saved before it stay on disk, and written
// lists just those.
bool SaveAll(const std::vector<std::pair<CBaseDatabase*, const char*>>& members, const std::string& folder,
             int extension, std::string& error, std::vector<std::string>* written)
{
    for (const auto& [db, name] : members) {
        db->SetFileName(name);
        if (db->SaveFile(folder, extension) != 0) {
            error = std::string("cannot write ") + name;
            return false;
        }
        if (written)
            written->push_back(JoinPath(folder, CBaseDatabase::MemberFileName(name, extension)));
    }
    return true;
}
}  // namespace

namespace {
// The plain pointer is taken before the move empties db. It stays good when the vector grows,
// because only the unique_ptr objects move and not the databases they own.
template <class Db>
Db* Own(std::vector<std::unique_ptr<CBaseDatabase>>& owned)
{
    auto db = std::make_unique<Db>();
    Db* raw = db.get();
    owned.push_back(std::move(db));
    return raw;
}
}  // namespace

CUserPointFiles::CUserPointFiles()
    : pilotWaypoints(Own<CPilotWaypointDB>(m_owned)),
      pilotAirports(Own<CPilotAirportDB>(m_owned)),
      alignments(Own<CPilotAlignmentDB>(m_owned)),
      companyWaypoints(Own<CCompanyWaypointDB>(m_owned)),
      companyAirports(Own<CCompanyAirportDB>(m_owned)),
      waypointRefs(Own<CPilotWptRefDB>(m_owned)),
      airportRefs(Own<CPilotAptRefDB>(m_owned)),
      alignmentRefs(Own<CPilotAlgnRefDB>(m_owned))
{
    // The new databases have not been told a type yet; this passes them the default.
    SetSystemType(systemType);
}

// The two member lists together cover all eight databases, so a database added to this struct must
// also go into one of them to get its type.
void CUserPointFiles::SetSystemType(int type)
{
    systemType = type;
    for (CBaseDatabase* db : PilotMembers())
        db->SetSystemType(type);
    for (CBaseDatabase* db : CompanyMembers())
        db->SetSystemType(type);
}

std::vector<CBaseDatabase*> CUserPointFiles::PilotMembers() const
{
    return {pilotWaypoints, pilotAirports, alignments, waypointRefs, airportRefs, alignmentRefs};
}

std::vector<CBaseDatabase*> CUserPointFiles::CompanyMembers() const
{
    return {companyWaypoints, companyAirports};
}

// Ownership passes from m_owned to the set. A database that is no longer in m_owned is skipped, so
// a second call with the same list does nothing.
void CUserPointFiles::GiveTo(CDatabaseSet& set, const std::vector<CBaseDatabase*>& members)
{
    for (CBaseDatabase* db : members) {
        for (auto it = m_owned.begin(); it != m_owned.end(); ++it) {
            if (it->get() != db)
                continue;
            db->SetDatabaseSet(&set);
            set.AddDatabase(std::move(*it));
            // Erasing makes the iterator invalid, so the inner loop has to end right after it.
            m_owned.erase(it);
            break;
        }
    }
}

// For example "SEA:47.4354:-122.3097:0xA1:15.5" gives the identifier SEA, a latitude of about
// 0.8279 radians, the type 161 and a variation of about 0.2705 radians. Without the fifth part the
// variation is 0.
CRefPoint ParseRefPoint(const std::string& text)
{
    const std::vector<std::string> parts = Split(text, ':');
    if (parts.size() < 4 || parts.size() > 5 || parts[0].empty() || parts[0].size() > 5)
        throw std::invalid_argument("reference must be ID:lat:lon:type[:var]: " + text);
    CRefPoint ref;
    ref.ident = parts[0];
    ref.lat = CDbLatLon(Number(parts[1]) * kDeg);
    ref.lon = CDbLatLon(Number(parts[2]) * kDeg);
    // Base 0 accepts both 0xA1 and 161, and reads a leading zero as octal. The range is checked
    // before the cast, which would otherwise turn 0x1A1 into 0xA1.
    const long type = std::stol(parts[3], nullptr, 0);
    if (type < 0 || type > 0xFF)
        throw std::invalid_argument("reference type byte out of range: " + parts[3]);
    ref.type = static_cast<std::uint8_t>(type);
    ref.magVar = parts.size() == 5 ? Number(parts[4]) * kDeg : 0.0;
    return ref;
}

// Parsing stops at the first bad line, and the points added before it stay in files, so a caller
// should drop files after a false result.
bool ParseUserPoints(const std::string& text, CUserPointFiles& files, std::string& error)
{
    std::stringstream in(text);
    std::string raw;
    int lineNumber = 0;
    try {
        while (std::getline(in, raw)) {
            // Counted before blank lines are skipped, so the number in a message matches the line
            // in the text.
            ++lineNumber;
            const CNavDbLine line = ParseNavDbLine(raw, lineNumber);
            if (line.keyword.empty())
                continue;
            if (line.keyword == "system") {
                const int type = static_cast<int>(line.WordNumber(0));
                if (type < 0 || type > 3)
                    throw std::invalid_argument("system type must be 0-3");
                files.SetSystemType(type);
            } else if (line.keyword == "waypoint" || line.keyword == "cwaypoint") {
                CWaypointRec rec(CWaypointRec::kLongLength, nullptr);
                FillPoint(line, rec);
                // The cast to the base class gives both branches one type; the two databases are
                // of different classes.
                Add(line.keyword == "waypoint" ? static_cast<CBaseDatabase&>(*files.pilotWaypoints)
                                               : *files.companyWaypoints,
                    rec, line.Word(0));
            } else if (line.keyword == "airport") {
                AddAirport(line, *files.pilotAirports);
            } else if (line.keyword == "cairport") {
                AddAirport(line, *files.companyAirports);
            } else if (line.keyword == "alignment") {
                CAlignmentRec rec(CAlignmentRec::kLongLength, nullptr);
                FillPoint(line, rec);
                Add(*files.alignments, rec, line.Word(0));
            } else {
                throw std::invalid_argument("unknown keyword " + line.keyword);
            }
        }
    } catch (const std::exception& e) {
        error = "line " + std::to_string(lineNumber) + ": " + e.what();
        return false;
    }
    return true;
}

bool WritePilotPointFiles(CUserPointFiles& files, const std::string& folder, int extension,
                          std::string& error, std::vector<std::string>* written)
{
    std::vector<std::pair<CBaseDatabase*, const char*>> members = {
        {files.pilotWaypoints, "WPT"}, {files.pilotAirports, "AIRPORT"}, {files.alignments, "ALNMNT"}};
    // Types 0 and 1 write three files, higher types six. The images must be stored before SaveAll
    // runs, or the reference files would be saved without them; if they do not fit, no file has
    // been written yet.
    if (files.systemType >= 2) {
        if (!files.pilotWaypoints->StoreRefImages(*files.waypointRefs) ||
            !files.pilotAirports->StoreRefImages(*files.airportRefs) ||
            !files.alignments->StoreRefImages(*files.alignmentRefs)) {
            error = "reference images do not fit";
            return false;
        }
        members.insert(
            members.end(),
            {{files.waypointRefs, "WPTREF"}, {files.airportRefs, "APTREF"}, {files.alignmentRefs, "ALNREF"}});
    }
    return SaveAll(members, folder, extension, error, written);
}

// Two files in every system type. Their names are the same as those of the pilot points, so the
// two sets need different folders or extensions to exist side by side.
bool WriteCompanyPointFiles(CUserPointFiles& files, const std::string& folder, int extension,
                            std::string& error, std::vector<std::string>* written)
{
    return SaveAll({{files.companyWaypoints, "WPT"}, {files.companyAirports, "AIRPORT"}}, folder, extension,
                   error, written);
}
