/*
 * Loads and stores the approach procedures and builds the approach lists of one airport. The
 * public list methods share ListAvailable, which finds the airport's record, walks its procedures
 * and hands the available ones to a lambda. The lambda filters, fills the caller's text columns
 * and answers whether it listed the procedure; only then is a key added. Texts and keys therefore
 * stay in step by position, as long as a lambda does all its filtering before its first push_back.
 */
#include "DATABASE/NAVDB/JeppApproachDB.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/ISbasBlockFlag.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"

namespace {
// A string of blanks only gives npos, and substr would throw on that, so it is turned into an
// empty string first.
std::string TrimLeft(const std::string& s)
{
    const std::size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

// The first approach segment (route type nibble 0x70) of a procedure.
const CProceduralSegment* ApproachSegment(const CPDRProcedure* proc)
{
    // The mask drops the low nibble, so 0x74 counts as an approach segment and 0x64 does not. Null
    // means the procedure has none, which ListApproachDetails uses to skip it.
    const auto& segments = proc->GetSegmentList();
    for (int i = 0; i < segments.GetSize(); ++i)
        if ((segments.GetAt(i)->GetRouteType() & 0xF0) == 0x70)
            return segments.GetAt(i);
    return nullptr;
}

// "W" when the segment's first kind-3 continuation names an SBAS record
// with its block flag set.
std::string WaasText(const CProceduralSegment* seg)
{
    // The first kind-3 continuation decides the answer, even when it leads to no SBAS record;
    // later ones are not looked at.
    const auto& legs = seg->GetLegList();
    for (int i = 0; i < legs.GetSize(); ++i) {
        const CProceduralLegRecord* leg = legs.GetAt(i);
        if (!leg->IsContinuation() || leg->GetLegType() != 3)
            continue;
        const CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
        const CBaseDBRec* rec =
            nav ? nav->GetRecordPtr(leg->GetContinuationValue(), leg->GetFixIndex()) : nullptr;
        // A dynamic_cast of null gives null, so a missing set, a missing record and a record of
        // another class all end in the empty text.
        const auto* sbas = dynamic_cast<const ISbasBlockFlag*>(rec);
        return sbas && sbas->HasBlock() ? "W" : "";
    }
    return {};
}
}  // namespace

IMPLEMENT_DYNCREATE(CJeppApproachDB, CJeppProceduralDB)

CJeppApproachDB::CJeppApproachDB()
{
    SetTypeName("Approach");
}

CJeppApproachDB::~CJeppApproachDB()
{
    // The qualified name fixes the call to the base version; virtual dispatch plays no part here.
    CBaseDatabase::RemoveAll();
}

void CJeppApproachDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreInOwnGroup(ar);
        return;
    }
    ReadProceduralFile(ar, CProceduralDataRecord::kindApproach, kProgressStep, nullptr, nullptr);
}

void CJeppApproachDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                                  int* cancel)
{
    // Only the file progress and the cancel flag are passed on; the total progress and status
    // callbacks are not called from here.
    ReadProceduralFile(ar, CProceduralDataRecord::kindApproach, kProgressStep, fileProgress, cancel);
}

int CJeppApproachDB::ListAvailable(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                   CKeyList& keys,
                                   const std::function<bool(const CPDRProcedure&)>& list) const
{
    // Works on a copy, because FindAirportRecordKey and the loop below both write to the key.
    CVkrDatabaseKey k = key;
    const int index = FindAirportRecordKey(airportKey, k);
    if (index < 0)
        return -1;
    const CProceduralDataRecord* rec = pGetPDR(index);
    int listed = 0;
    for (int i = 0; i < rec->GetProcedureCount(); ++i) {
        // The availability test must come first: list pushes texts as a side effect, and a
        // procedure that is turned down must leave none.
        if (!IsProcedureAvailable(rec, i) || !list(*rec->GetProcedure(i)))
            continue;
        // Part 2 is the procedure's index in the record, not the row number: with procedures 0 to
        // 2 and number 1 unavailable, the keys carry 0 and 2.
        k.m_nPart[2] = i;
        keys.Add(k);
        ++listed;
    }
    return listed;
}

int CJeppApproachDB::ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                    std::uint8_t runwayCode, CStringArray& names, CKeyList& keys) const
{
    return ListAvailable(airportKey, key, keys, [&](const CPDRProcedure& proc) {
        if (runwayCode != 0 && proc.GetApproachRunwayCode() != runwayCode)
            return false;
        names.push_back(GetTypeName() + "  " + proc.GetID());
        return true;
    });
}

int CJeppApproachDB::ListApproachesMultiColumn(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                               std::uint8_t runwayCode, CStringArray& column1,
                                               CStringArray& column2, CStringArray& column3,
                                               CKeyList& keys) const
{
    return ListAvailable(airportKey, key, keys, [&](const CPDRProcedure& proc) {
        if (runwayCode != 0 && proc.GetApproachRunwayCode() != runwayCode)
            return false;
        const std::string id = proc.GetID();
        // With a runway given, the whole ID goes to column 2. Without one it is split after three
        // characters, so "ABC 09" becomes "ABC" and "09". The size test keeps substr(3) from
        // throwing on a shorter ID.
        if (runwayCode != 0) {
            column1.push_back("Approach");
            column2.push_back(id);
        } else {
            column1.push_back(id.substr(0, 3));
            column2.push_back(TrimLeft(id.size() > 3 ? id.substr(3) : std::string()));
        }
        column3.push_back(proc.GetReqAprText());
        return true;
    });
}

int CJeppApproachDB::ListApproachesWithFlags(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                             std::uint8_t runwayCode, CStringArray& column1,
                                             CStringArray& column2, CKeyList& keys, CStringArray& column3,
                                             CStringArray& column4) const
{
    return ListAvailable(airportKey, key, keys, [&](const CPDRProcedure& proc) {
        const std::string id = proc.GetID();
        if (runwayCode != 0) {
            if (proc.GetApproachRunwayCode() != runwayCode)
                return false;
            column1.push_back("Approach");
            column2.push_back(id);
        } else {
            // Bit 0x04 of the route type hides an approach only in the list for all runways; with
            // a runway code given it is still listed.
            if (proc.GetApproachRouteType() & 0x04)
                return false;
            // "ABCX09" gives "ABC" and "09": character 3 is dropped. An ID of exactly four
            // characters leaves only the blank, which TrimLeft turns into an empty string.
            column1.push_back(id.substr(0, 3));
            // The runway text: the suffix position blanked, the type cut off.
            column2.push_back(id.size() > 3 ? TrimLeft(" " + id.substr(4)) : std::string());
        }
        column3.push_back(proc.GetAdvText());
        column4.push_back(proc.GetReqAprText());
        return true;
    });
}

int CJeppApproachDB::ListApproachDetails(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key,
                                         std::uint8_t, CStringArray& types, CStringArray& runways,
                                         CKeyList& keys, CStringArray& adv, CStringArray& reqApr,
                                         CStringArray& dme, CStringArray& waas, CStringArray& suffix) const
{
    // The runway code has no influence here; each available procedure with an approach segment is
    // listed.
    return ListAvailable(airportKey, key, keys, [&](const CPDRProcedure& proc) {
        const CProceduralSegment* seg = ApproachSegment(&proc);
        if (!seg)
            return false;
        types.push_back(proc.GetTypeText().substr(0, 3));
        runways.push_back(proc.GetApproachRunwayText());
        adv.push_back(proc.GetAdvText());
        reqApr.push_back(proc.GetReqAprText());
        dme.push_back(proc.GetDmeText());
        waas.push_back(WaasText(seg));
        const char letter = proc.GetApproachSuffix();
        // No suffix is shown as one blank, so the text is one character long in either case.
        suffix.push_back(letter == '\0' ? std::string(" ") : std::string(1, letter));
        return true;
    });
}
