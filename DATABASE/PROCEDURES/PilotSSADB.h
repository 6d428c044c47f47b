#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/POINTS/PilotProceduralDB.h"
#include "DATABASE/PROCEDURES/PilotProcDBRec.h"
#include "DATABASE/PROCEDURES/PilotSSATrans.h"

class CPilotRefDB;
class CPilotSSAData;

// One update item: line, DB type, record index, sub index, status,
// procedure record index, procedure index (-1 none).
using ReportItemFn = std::function<void(const std::string&, std::int16_t, std::int16_t, std::int16_t,
                                        std::int32_t, std::int16_t, std::int16_t)>;

// What the pilot approach, SID and STAR databases share: one record per
// airport (its airport a slot of the kind's reference database), stored,
// listed, read back and checked the same way.
//
// Storing a procedure is tested first against every limit of the stored
// form and of the reference database (speed 9 bits, hold length 15 bits,
// altitude words, 255 segments and legs, 65,535 bytes a record, 100
// records, free reference slots); a refused procedure changes nothing.
class CPilotSSADB : public CPilotProceduralDB {
    DECLARE_DYNAMIC(CPilotSSADB)
public:
    CPilotSSADB(std::uint16_t dbType, const std::string& name, std::uint8_t refDB, int kind);

    void Serialize(CArchive& ar) override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    // A copy of record i's airport reference; i outside: CInvalidArgException.
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    bool GetReferenceRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    // Replaces record i's airport reference in the reference database.
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override;
    // After loading: fresh airport references checked against the set, the
    // legs' pilot set, and the legs' fix references checked.
    void RelinkRecords(CDatabaseSet* pilotSet) override;
    // The last record whose airport identifier is that of the key's record.
    int FindAirportRecordKey(const CVkrDatabaseKey& airportKey, CVkrDatabaseKey& key) const override;
    void ReloadReferenceCopies() override;

    // The report lines of the airport references and the legs' fix
    // references whose status is not 0.
    virtual void ListUpdateReport(CDatabaseSet* pilotSet, CJepUpdateList& list) const;
    virtual void ListAirportIdents(CStringArray& idents) const;
    virtual void ListProcedureNames(CStringArray& names, int record) const;
    virtual void ListSegmentNames(CStringArray& names, int record, int procedure) const;
    virtual void ListLegNames(CStringArray& names, int record, int procedure, int segment) const;
    virtual void GetLegInfo(std::string& text, int record, int procedure, int segment, int leg) const;

    // Removes procedure j of record i (its references freed); a record left
    // without procedures goes with its airport reference. False for bad indexes.
    bool DeleteProcedure(int record, int procedure);
    bool DeleteAirportProcedures(int record);
    // The first record of the key's airport identifier (and its index), or null.
    CPilotProcDBRec* FindAirportRecord(const CVkrDatabaseKey& airportKey, int* index = nullptr) const;
    int FindRecordByIdent(const std::string& airportIdent, int from = 0) const;
    // Copies each record's image from the reference slot its link names.
    void AttachReferenceImages(const CPilotRefDB& refDB);
    CPilotProcDBRec* GetProcRecord(int index) const;
    std::uint8_t GetRefDBType() const { return m_nRefDB; }
    // The identifier of the record a key names, through the set its kind names.
    std::string AirportIdentOfKey(const CVkrDatabaseKey& airportKey) const;

protected:
    virtual std::unique_ptr<CPilotProcDBRec> NewRecord() const = 0;
    // Makes data's procedure for a record (budget: references only counted).
    virtual void Build(CPilotProcDBRec& record, CPilotSSAData& data, CRefBudget* budget,
                       CBuiltProcedure& built) const = 0;
    // The legs of each segment data makes (an empty list is an empty segment).
    virtual void ListSegments(const CPilotSSAData& data, std::vector<const CPilotLegList*>& segments,
                              int& extraLegsInFirst) const = 0;
    // Records read from a file, allocated together.
    template <class Rec>
    void NewRecordsOf(std::size_t count, std::vector<CProceduralDataRecord*>& records)
    {
        Rec* block = NewRecordBlock<Rec>(count);
        records.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            records[i] = &block[i];
    }
    // Adds (replace < 0) or replaces procedure replace of record data.recordIndex.
    int StoreProcedure(CPilotSSAData& data, int replace);
    int ValidateData(const CPilotSSAData& data) const;
    void RemoveRecord(int index);
    EUpdateProcKind m_eReportKind = EUpdateProcKind::sid;

    std::uint8_t m_nRefDB;
    int m_nKind;
};
