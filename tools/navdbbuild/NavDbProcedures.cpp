/*
 * Collects the SID, STAR and approach lines of a description into procedure sections, and later
 * turns a section into a procedure database. ParseNavDbProcedureLine picks or creates the file for
 * a sid, star or approach line and remembers it in desc.procedureFile, which receives the segment
 * and leg lines that follow. MakeNavDbProcedureDB checks the section, has ResolveName turn its
 * names into type code and index, and fills the database. The indices are positions in the
 * description's record lists at that moment, so PrepareNavDbRecords must have sorted the lists
 * before.
 */
#include "NavDbProcedures.h"

#include <sstream>
#include <stdexcept>

#include "DATABASE/NAVDB/JeppProceduralDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "NavDbDescription.h"
#include "ProcSection.h"

namespace {
const CNavDbFileDesc* FindFile(const CNavDbDescription& desc, int kind, int region)
{
    for (const auto& f : desc.files)
        if (!f->raw && f->kind == kind && f->region == region)
            return f.get();
    return nullptr;
}

// The position found doubles as the record index written into references; with duplicate
// identifiers the first one wins. -1 when there is none.
int FindIdent(const CNavDbFileDesc& file, const std::string& ident)
{
    for (std::size_t i = 0; i < file.records.size(); ++i)
        if (file.records[i]->GetID() == ident)
            return static_cast<int>(i);
    return -1;
}

// The running number of a runway over the region's runway lists: lists in
// airport order, runways of a list in description order.
int RunwayNumber(const CNavDbDescription& desc, int region, const std::string& airport,
                 const std::string& designator)
{
    const CNavDbFileDesc* airports = FindFile(desc, CJeppesenDBSet::kindAirport, region);
    const CNavDbFileDesc* runways = FindFile(desc, CJeppesenDBSet::kindRunway, region);
    if (!airports || !runways)
        return -1;
    const int target = FindIdent(*airports, airport);
    if (target < 0)
        return -1;
    // Counts the runways of airports that sort before the target, plus the place within the
    // target's own list. With airports CYOW, CYYZ and runways CYYZ 05, CYYZ 23, CYOW 07, the name
    // CYYZ/23 gives before = 1 and within = 1, so number 2. MakeRunwayLists must keep the same
    // order, or runway references point at the wrong runway.
    int before = 0, within = -1, position = 0;
    for (std::size_t i = 0; i < runways->records.size() && i < runways->airports.size(); ++i) {
        const int a = FindIdent(*airports, runways->airports[i]);
        if (a < target) {
            ++before;
        } else if (a == target) {
            const auto* rwy = dynamic_cast<const CRunwayDescriptor*>(runways->records[i].get());
            // The first runway with the designator counts; position still advances for every
            // runway of the airport, matching or not.
            if (within < 0 && rwy && rwy->GetDesignatorText() == designator)
                within = position;
            ++position;
        }
    }
    return within < 0 ? -1 : before + within;
}

// Splits KIND:IDENT[@AREA] and looks the identifier up in the lists of that kind and region. False
// for an unknown kind, area or identifier; typeCode and index are written on success alone.
bool ResolveName(const CNavDbDescription& desc, int region, const std::string& name, std::uint8_t& typeCode,
                 std::uint16_t& index)
{
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string label = name.substr(0, colon);
    std::string ident = name.substr(colon + 1);
    // The area is cut off before the runway split below, otherwise "RWY:KSEA/16L@USA" would search
    // for a designator "16L@USA".
    const std::size_t at = ident.find('@');
    if (at != std::string::npos) {
        region = ParseRegion(ident.substr(at + 1));
        ident.erase(at);
        if (region < 0)
            return false;
    }
    int kind = -1;
    for (int k = 1; k < 16 && kind < 0; ++k)
        if (label == CJeppesenDBSet::GetKindLabel(k))
            kind = k;
    if (kind < 0)
        return false;
    int number;
    if (kind == CJeppesenDBSet::kindRunway) {
        const std::size_t slash = ident.find('/');
        if (slash == std::string::npos)
            return false;
        number = RunwayNumber(desc, region, ident.substr(0, slash), ident.substr(slash + 1));
    } else {
        const CNavDbFileDesc* file = FindFile(desc, kind, region);
        number = file ? FindIdent(*file, ident) : -1;
    }
    // Besides "not found", this refuses 0xFFFF and above, so the cast to 16 bits below cannot cut
    // the number.
    if (number < 0 || number > 0xFFFE)
        return false;
    // region may have been replaced by the @AREA part, so the type code names the region the
    // record lies in, not the one that refers to it.
    typeCode = static_cast<std::uint8_t>(CJeppesenDBSet::TypeOfKind(kind, region));
    index = static_cast<std::uint16_t>(number);
    return true;
}
}  // namespace

bool ParseNavDbProcedureLine(const std::string& keyword, const std::string& line, int region,
                             CNavDbDescription& desc)
{
    int kind = -1;
    if (keyword == "sid")
        kind = CJeppesenDBSet::kindSid;
    else if (keyword == "star")
        kind = CJeppesenDBSet::kindStar;
    else if (keyword == "approach")
        kind = CJeppesenDBSet::kindApproach;
    std::string error;
    if (kind >= 0) {
        // "sid KSEA extra=1" -> "record airport=AIR:KSEA extra=1"; "newfile"
        // starts another file of the kind.
        std::string ident, rest;
        bool newFile = false;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        words >> word;
        while (words >> word) {
            if (word == "newfile")
                newFile = true;
            else if (ident.empty())
                ident = word;
            else
                rest += " " + word;
        }
        if (ident.empty())
            throw std::invalid_argument(keyword + " needs an airport identifier");
        CNavDbFileDesc* file = nullptr;
        if (newFile) {
            // The list holds pointers, so growing it leaves the file objects in place and a
            // procedureFile set earlier stays valid.
            desc.files.push_back(std::make_unique<CNavDbFileDesc>());
            file = desc.files.back().get();
            file->kind = kind;
            file->region = region;
        } else {
            // No break on purpose of the order: the last matching file is kept, so lines after a
            // "newfile" go on into the newest file.
            for (const auto& f : desc.files)
                if (f->procedures && f->kind == kind && f->region == region)
                    file = f.get();
            if (!file)
                file = &desc.FileFor(kind, region);
        }
        if (!file->procedures)
            file->procedures = std::make_shared<CProcSection>();
        desc.procedureFile = file;
        // A plain identifier gets the AIR label that ResolveName looks for; a TYPECODE:INDEX pair
        // already has a colon and passes unchanged.
        const std::string airport = ident.find(':') == std::string::npos ? "AIR:" + ident : ident;
        if (!file->procedures->ParseLine("record airport=" + airport + rest, error))
            throw std::invalid_argument(error);
        return true;
    }
    // "record" is turned away although the section knows it: a record has to start through sid,
    // star or approach, which choose the file it belongs to.
    if (!CProcSection::IsSectionKeyword(keyword) || keyword == "record")
        return false;
    if (!desc.procedureFile)
        throw std::invalid_argument(keyword + " before any sid, star or approach line");
    if (!desc.procedureFile->procedures->ParseLine(line, error))
        throw std::invalid_argument(error);
    return true;
}

std::unique_ptr<CBaseDatabase> MakeNavDbProcedureDB(const CNavDbDescription& desc, const CNavDbFileDesc& file,
                                                    std::string& error)
{
    // file.procedures must be set, it is used without a test. The shared pointer gives a
    // modifiable section even though the description is const.
    CProcSection& section = *file.procedures;
    const int region = file.region;
    // Names without an area are looked up in the file's own region. desc is held by reference, so
    // the resolver must not outlive this call.
    const auto resolver = [&desc, region](const std::string& name, std::uint8_t& typeCode,
                                          std::uint16_t& index) {
        return ResolveName(desc, region, name, typeCode, index);
    };
    std::string why;
    // Names are resolved here and not while parsing, so a line may refer to a record that the
    // description defines further down or in a later region.
    if (!section.Check(why) || !section.Resolve(resolver, why)) {
        error = std::string(CJeppesenDBSet::GetKindLabel(file.kind)) + " file: " + why;
        return nullptr;
    }
    // The load's procedure databases always store in the group-2 layout;
    // the builder writes the folder's own group through the base class.
    auto db = std::make_unique<CJeppProceduralDB>();
    db->SetSystemType(desc.header.group);
    // SIDs and STARs share one record kind in the database; approaches have their own.
    const int kind = file.kind == CJeppesenDBSet::kindApproach ? CProceduralDataRecord::kindApproach
                                                               : CProceduralDataRecord::kindSidStar;
    if (!section.Fill(*db, kind, why)) {
        error = std::string(CJeppesenDBSet::GetKindLabel(file.kind)) + " file: " + why;
        return nullptr;
    }
    return db;
}
