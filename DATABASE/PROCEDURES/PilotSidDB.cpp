/*
 * Stores the pilot set's SIDs and STARs and reads them back into the editors' form. Adding and
 * replacing both go through StoreProcedure, while Build and ListSegments supply the parts that
 * depend on the procedure kind. Reading walks a record's segments, sorts them by route type and
 * unpacks each leg through CSSALeg. The STAR database inherits all of this and changes only the
 * type numbers, the name and the record class.
 */
#include "DATABASE/PROCEDURES/PilotSidDB.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/PROCEDURES/PilotSidDBRec.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/PROCEDURES/SSALeg.h"
#include "platform/core/AppState.h"

IMPLEMENT_DYNCREATE(CPilotSidDB, CPilotSSADB)
IMPLEMENT_DYNCREATE(CPilotStarDB, CPilotSidDB)

CPilotSidDB::CPilotSidDB() : CPilotSidDB(234, "SID", 246) {}

CPilotSidDB::CPilotSidDB(std::uint16_t dbType, const std::string& name, std::uint8_t refDB)
    : CPilotSSADB(dbType, name, refDB, CProceduralDataRecord::kindSidStar)
{
    m_eReportKind = dbType == 235 ? EUpdateProcKind::star : EUpdateProcKind::sid;
}

CPilotStarDB::CPilotStarDB() : CPilotSidDB(235, "STAR", 247) {}

std::unique_ptr<CPilotProcDBRec> CPilotSidDB::NewRecord() const
{
    return std::make_unique<CPilotSidDBRec>();
}

std::unique_ptr<CPilotProcDBRec> CPilotStarDB::NewRecord() const
{
    return std::make_unique<CPilotStarDBRec>();
}

void CPilotSidDB::NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records)
{
    NewRecordsOf<CPilotSidDBRec>(count, records);
}

void CPilotStarDB::NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records)
{
    NewRecordsOf<CPilotStarDBRec>(count, records);
}

void CPilotSidDB::Build(CPilotProcDBRec& record, CPilotSSAData& data, CRefBudget* budget,
                        CBuiltProcedure& built) const
{
    // Both casts are unchecked: the record must be of the class NewRecord makes, and the data a
    // CPilotSidStarData, as the parameters of AddProcedure and ReplaceProcedure require.
    static_cast<CPilotSidDBRec&>(record).BuildSidStar(static_cast<CPilotSidStarData&>(data), budget, built);
}

// The order is the one in which BuildSidStar writes the segments, and as there the common segment
// is left out when it has no legs. Transitions are listed even when empty.
void CPilotSidDB::ListSegments(const CPilotSSAData& data, std::vector<const CPilotLegList*>& segments,
                               int& extraLegsInFirst) const
{
    const auto& sid = static_cast<const CPilotSidStarData&>(data);
    extraLegsInFirst = 0;
    for (const auto& t : sid.runwayTransitions)
        segments.push_back(&t->legs);
    if (!sid.legs.empty())
        segments.push_back(&sid.legs);
    for (const auto& t : sid.enrouteTransitions)
        segments.push_back(&t->legs);
}

int CPilotSidDB::AddProcedure(CPilotSidStarData& data)
{
    return StoreProcedure(data, -1);
}

int CPilotSidDB::ReplaceProcedure(CPilotSidStarData& data)
{
    // A negative index must not be passed on, because -1 is what AddProcedure uses for a new
    // procedure.
    return StoreProcedure(data, data.procedureIndex < 0 ? 0x7FFFFFFF : data.procedureIndex);
}

// Legs and transitions are appended, so data should be freshly constructed. When the record or
// procedure index is out of range, only pilotSet is set.
void CPilotSidDB::GetProcedureData(CPilotSidStarData& data, int record, int procedure) const
{
    CDatabaseSet* set = GetAppState().GetCurrentPilotSet();
    data.pilotSet = set ? set : GetDatabaseSet();
    const CPilotProcDBRec* rec = GetProcRecord(record);
    if (!rec || procedure < 0 || procedure >= rec->GetProcedureCount())
        return;
    data.airportKey = rec->GetAirportKey();
    data.recordIndex = record;
    data.procedureIndex = procedure;
    const std::string airport = rec->GetAirportIdent();
    const CPDRProcedure* proc = rec->GetProcedure(procedure);
    data.ident = proc->GetName();
    const auto& segs = proc->GetSegmentList();
    for (int s = 0; s < segs.GetSize(); ++s) {
        const CProceduralSegment* seg = segs.GetAt(s);
        const int route = seg->GetRouteType();
        CPilotLegList* legs = nullptr;
        // Route types up to 0x1F are runway transitions, 0x60 to 0x6F enroute transitions, and
        // 0x70 and above are skipped. What remains, 0x20 to 0x5F, goes to the common legs, where
        // several such segments would be joined in order.
        if (route <= 0x1F || (route >= 0x60 && route <= 0x6F)) {
            auto trans = std::make_unique<CPilotSSATrans>();
            trans->ident =
                route <= 0x1F ? RunwayCodeToText(seg->GetTransitionCode()) : seg->GetTransitionName();
            TrimTrailingSpaces(trans->ident);
            // The pointer stays valid after push_back, since moving the unique_ptr does not move
            // the transition it owns.
            legs = &trans->legs;
            (route <= 0x1F ? data.runwayTransitions : data.enrouteTransitions).push_back(std::move(trans));
        } else if (route >= 0x70) {
            continue;
        } else {
            legs = &data.legs;
        }
        const auto& records = seg->GetLegList();
        for (int l = 0; l < records.GetSize(); ++l) {
            const auto* leg = dynamic_cast<const CSSALeg*>(records.GetAt(l));
            if (!leg)
                continue;
            auto obj = std::make_unique<CPilotSSALegObject>();
            leg->UnpackToLegObject(airport, *obj);
            // A continuation record is not a leg of its own: it brings the navaid of the FD leg
            // just before it, and after any other leg it is dropped.
            if (obj->continuation) {
                if (!legs->empty() && legs->back()->legType == CPilotSSALegObject::FD)
                    legs->back()->navaidKey = obj->navaidKey;
                continue;
            }
            legs->push_back(std::move(obj));
        }
    }
}

bool CPilotSidDB::IsRunwayUsed(const std::string& airportIdent, const std::string& runway) const
{
    // An airport may have more than one record, so the search resumes after each match until it
    // returns a negative index.
    for (int i = FindRecordByIdent(airportIdent); i >= 0; i = FindRecordByIdent(airportIdent, i + 1)) {
        const CPilotProcDBRec* rec = GetProcRecord(i);
        for (int j = 0; rec && j < rec->GetProcedureCount(); ++j) {
            // A new object is needed for each procedure because GetProcedureData appends; a reused
            // one would still hold the transitions of the procedure before.
            CPilotSidStarData data;
            GetProcedureData(data, i, j);
            for (const auto& t : data.runwayTransitions)
                if (t->ident == runway)
                    return true;
        }
    }
    return false;
}

void CPilotSidDB::ListSIDs(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate,
                           CStringArray& texts, CKeyList& keys) const
{
    int index = -1;
    const CPilotProcDBRec* rec = FindAirportRecord(airportKey, &index);
    const CDatabaseSet* set = GetDatabaseSet();
    for (int j = 0; rec && j < rec->GetProcedureCount(); ++j) {
        texts.push_back(GetTypeName() + "  " + rec->GetProcID(j));
        // Key parts not set below keep the template's values. Each procedure adds one text and one
        // key, so the two lists grow in step.
        CVkrDatabaseKey key = keyTemplate;
        key.m_nPart[0] = set ? set->FindDatabaseIndex(GetDBType()) : -1;
        key.m_nPart[1] = index;
        key.m_nPart[2] = j;
        key.m_nKind = CVkrDatabaseKey::kindPilot;
        keys.Add(key);
    }
}
