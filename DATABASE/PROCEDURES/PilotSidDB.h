#pragma once

#include "DATABASE/PROCEDURES/PilotSSADB.h"

class CPilotSidStarData;

// The pilot set's SIDs (file SID, type 234, references in 246); the STAR
// database is the same with type 235 and references in 247.
class CPilotSidDB : public CPilotSSADB {
    DECLARE_DYNCREATE(CPilotSidDB)
public:
    CPilotSidDB();

    int AddProcedure(CPilotSidStarData& data);
    int ReplaceProcedure(CPilotSidStarData& data);
    void GetProcedureData(CPilotSidStarData& data, int record, int procedure) const;
    // Whether a procedure of a record of that airport has a transition for that runway.
    bool IsRunwayUsed(const std::string& airportIdent, const std::string& runway) const;
    // "SID  " (or "STAR  ") + identifier for each procedure of the airport's
    // first record; keys of the pilot set's member, record and procedure.
    void ListSIDs(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                  CKeyList& keys) const;

protected:
    CPilotSidDB(std::uint16_t dbType, const std::string& name, std::uint8_t refDB);
    std::unique_ptr<CPilotProcDBRec> NewRecord() const override;
    void Build(CPilotProcDBRec& record, CPilotSSAData& data, CRefBudget* budget,
               CBuiltProcedure& built) const override;
    void ListSegments(const CPilotSSAData& data, std::vector<const CPilotLegList*>& segments,
                      int& extraLegsInFirst) const override;
    void NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records) override;
};

class CPilotStarDB : public CPilotSidDB {
    DECLARE_DYNCREATE(CPilotStarDB)
public:
    CPilotStarDB();
    void ListSTARs(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                   CKeyList& keys) const
    {
        ListSIDs(airportKey, keyTemplate, texts, keys);
    }

protected:
    std::unique_ptr<CPilotProcDBRec> NewRecord() const override;
    void NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records) override;
};
