#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/SortedPointDB.h"

class CJepUpdateList;

// The airport database: CAirportRec records sorted by identifier, one
// member file. The base serves as such and as the base of the pilot,
// company and navigation airport databases, which differ by their kind.
class CAirportDB : public CSortedPointDB {
    DECLARE_DYNCREATE(CAirportDB)
public:
    CAirportDB();
    ~CAirportDB() override;

    void Serialize(CArchive& ar) override;
    // Headers, then SerializeRecords with the same arguments.
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    void SetSystemType(int type) override;

    // Reads or writes every record in the form of the database's kind and
    // system type (22 bytes for a pilot database of type 2 or 3, else 13).
    virtual void SerializeRecords(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                                  StatusStrFn status, int* cancel);
    // One update-report line (" \tUser Airport \t") per record whose status
    // is not 0; the number added.
    virtual int ListUpdateReport(CJepUpdateList& list);
    // The identifier test: status 4 for every airport whose identifier the
    // navigation set uses (mask 0x480081F, which there means 0x81F).
    virtual void CheckIdentsAgainstNavDB();
    // The same told and telling what is known of the identifiers
    // (CSortedPointDB::CheckIdents).
    void CheckIdentsKnowing(std::vector<char>& inNav);

    // A new empty record of this database's record length, owned by the caller.
    void CreateRecord(std::unique_ptr<CAirportRec>& out);
    // Bytes per record in the file form the database uses now.
    int GetFormLength() const;

protected:
    void ApplyFormatType() const override;
    CUserPointRec* NewPointCopy(const CBaseDBRec& rec) const override;

    // Loading half of SerializeRecords (see LoadPointRecords).
    void LoadRecords(CArchive& ar, FileProgressFn progress, int* cancel);
    // Storing half: every record in index order, written in one block.
    void StoreRecords(CArchive& ar);
    const CAirportRec* AirportAt(int index) const
    {
        return static_cast<const CAirportRec*>(Records()[static_cast<std::size_t>(index)]);
    }
};
