#pragma once

#include <cstdint>

#include "DATABASE/BaseDatabase.h"
#include "DATABASE/ProceduralDataRecord.h"

// Base of the databases whose records are whole airports of variable length
// (procedures, runway lists). The file length comes from the records'
// packed lengths, never from count x record length.
class CJeppProceduralDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CJeppProceduralDB)
public:
    CJeppProceduralDB();
    ~CJeppProceduralDB() override;

    // Storing writes headers and every record; loading is the derived
    // databases' (this one only logs).
    void Serialize(CArchive& ar) override;
    // Part 1 null: null; part 2 null: the record; else the record's element.
    // A record index outside the records throws CInvalidArgException.
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    // Part 1 null: what is the airport key (FindAirportRecordKey); else what
    // is a name for the record at part 1.
    void GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const override;
    // The database header's file length: n + 16.
    void SetFileLength(std::uint32_t length) override { m_nFileLength = length + 16; }
    std::uint32_t ComputeFileLength() override { return m_nFileLength; }

    // The record at an index; outside the records: assertion and CInvalidArgException.
    virtual CProceduralDataRecord* pGetPDR(int index) const;
    // Part 1 of key := the record of the airport the key names (type code
    // from the owning set), or the whole key null. Returns the index or -1.
    virtual int FindAirportRecordKey(const CVkrDatabaseKey& airportKey, CVkrDatabaseKey& key) const;
    // The first record with that airport reference, or -1.
    virtual int FindRecordIndexByAirport(std::uint16_t type, std::uint16_t index) const;

protected:
    CProceduralDataRecord* RecordAt(int index) const;
};
