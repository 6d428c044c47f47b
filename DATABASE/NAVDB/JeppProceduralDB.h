#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/LoadCallbacks.h"
#include "DATABASE/FRAMEWORK/ProcKeyWhat.h"
#include "platform/core/StringArray.h"

class CProceduralDataRecord;

// Base of the databases whose records have no fixed length (procedures,
// runway lists): the file length comes from the records' packed lengths.
// Keys: part 1 record (airport), 2 procedure, 3 segment, 4 leg.
class CJeppProceduralDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CJeppProceduralDB)
public:
    CJeppProceduralDB();
    ~CJeppProceduralDB() override;

    // Storing writes the whole file; loading is done by the derived
    // databases' ReadArchive and only logs here.
    void Serialize(CArchive& ar) override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    void GetProceduralKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const override;
    void SetFileLength(std::uint32_t length) override;
    std::uint32_t ComputeFileLength() override;

    virtual CProceduralDataRecord* pGetPDR(int index) const;
    virtual int FindAirportRecordKey(const CVkrDatabaseKey& airportKey, CVkrDatabaseKey& key) const;
    virtual int FindRecordIndexByAirport(std::uint16_t typeCode, std::uint16_t recordIndex) const;

    // Whether every fix the procedure uses lies in a loaded member database.
    bool IsProcedureAvailable(const CProceduralDataRecord* record, int procedureIndex) const;
    // The available procedures of an airport ("<database name>  <ID>"); -1
    // when the airport has no record.
    int ListProcedures(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& key, CStringArray& names,
                       CKeyList& keys) const;

protected:
    // Stores the whole file in the layout of the group it was read in; a
    // database without a group (system type outside 0-3) is written as group 2.
    void StoreInOwnGroup(CArchive& ar);
    // The record at an index; outside the records (or not a procedural
    // record): CInvalidArgException.
    CProceduralDataRecord* RecordAt(int index) const;
    // The same, null where RecordAt throws.
    CProceduralDataRecord* FindRecordAt(int index) const;
    // Reads the whole file: headers, then count records allocated in one
    // block, each given the kind; progress every step records, with the cancel
    // flag tested at the same records.
    void ReadProceduralFile(CArchive& ar, int kind, int progressStep, FileProgressFn progress, int* cancel);
    // Hook: count new empty records allocated together, in order (derived
    // databases with records of another class override it).
    virtual void NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records);
    // Fewest bytes a record of the group can have on file: its header, one
    // procedure header, the shortest segment header and the shortest leg.
    static std::size_t MinRecordLength(int group);
};
