#pragma once

#include <functional>

#include "DATABASE/PROCEDURES/PilotSSADB.h"

class CPilotApproachData;

// The pilot set's approaches (file APPR, type 238): one record per
// airport, references in the approach reference database (245).
class CPilotApproachDB : public CPilotSSADB {
    DECLARE_DYNCREATE(CPilotApproachDB)
public:
    CPilotApproachDB();

    // The record index, or an EPilotProcResult (nothing changed).
    int AddProcedure(CPilotApproachData& data);
    // Replaces procedure data.procedureIndex of record data.recordIndex;
    // the edited approach moves to the end of its record.
    int ReplaceProcedure(CPilotApproachData& data);
    // The approach j of record i as an editable object.
    void GetApproachData(CPilotApproachData& data, int record, int procedure) const;
    bool IsRunwayUsed(const std::string& airportIdent, const std::string& runway) const;

    // The airport's approaches (runway code 0: all; else those to that
    // runway): "Approach  " + identifier.
    void ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate,
                        std::uint8_t runwayCode, CStringArray& names, CKeyList& keys) const;
    // Type and runway columns.
    void ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate,
                        std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                        CKeyList& keys) const;
    // The same with the ADV and REQ/APR columns.
    void ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate,
                        std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2, CKeyList& keys,
                        CStringArray& names3, CStringArray& names4) const;

    // Conversions of approaches written for system types 0-2 when the system
    // type in force is 3 or 4.
    // The vertical path angle of each approach's EOA leg from the FAF and
    // EOA altitudes and their distance (skipped when either is missing).
    void ComputeFinalApproachAngles();
    // Adds a pilot waypoint for a stepdown fix (name, position, the previous
    // fix as its reference): its record index, -2 when the name is used,
    // another negative value when it cannot be added.
    using StepdownWaypointAdder = std::function<int(
        const std::string& name, const CDbLatLon& lat, const CDbLatLon& lon, const std::string& refIdent,
        const CDbLatLon& refLat, const CDbLatLon& refLon, std::uint8_t refType)>;
    // Stepdown legs become TF legs to new pilot waypoints SD000, SD001, ...
    void CreateStepdownWaypoints(const StepdownWaypointAdder& add);
    // EOA legs become TF legs.
    void MarkEndOfApproachLegs();
    // Facility continuations go: their class moves into the procedure
    // header, their end marker to the leg before.
    void RemoveAdvancedLegs();

protected:
    std::unique_ptr<CPilotProcDBRec> NewRecord() const override;
    void Build(CPilotProcDBRec& record, CPilotSSAData& data, CRefBudget* budget,
               CBuiltProcedure& built) const override;
    void ListSegments(const CPilotSSAData& data, std::vector<const CPilotLegList*>& segments,
                      int& extraLegsInFirst) const override;
    void NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records) override;

private:
    // Approach segments (route type above 0x6F) of every procedure.
    void ForEachApproachSegment(
        const std::function<void(CPilotProcDBRec&, CPDRProcedure&, CProceduralSegment&)>& fn) const;
};
