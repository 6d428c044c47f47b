#pragma once

#include <cstdint>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/POINTS/PilotWptRefDBRec.h"

// The reference images of the pilot waypoints (file WPTREF, type 501): a
// fixed array of 401 records, record 0 the head of the free chain, slots
// 1-400 the images. The count is the number of slots in use, from slot 1.
// The airport and alignment point twins differ only by name, type code
// and size (201 records).
//
// File: the base headers with the record count field and the capacity
// field both the number of records; record 0 in the free form (first free
// slot, free count); the images; the free records chained in order.
class CPilotWptRefDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CPilotWptRefDB)
public:
    static constexpr int kRecords = 401;

    CPilotWptRefDB();
    ~CPilotWptRefDB() override;

    // Loading refuses (archive exception, so the load fails) a header that
    // does not give this file's record count and length and a free chain
    // that leaves the file or runs into itself.
    void Serialize(CArchive& ar) override;
    // A fresh block of empty records (the array keeps its size).
    void RemoveAll() override;
    // The records are fixed: nothing is added or deleted one by one.
    int AddRecord(const CBaseDBRec& rec) override;
    bool DeleteRecord(int index) override;

    // Copies the image into the next slot; the slot number (the new count).
    // Throws CInvalidArgException when every slot is in use.
    virtual int AddImage(const unsigned char* image);
    // The image of a record; throws CInvalidArgException outside the array.
    virtual const unsigned char* GetImage(int index) const;
    // Fills record 0 and the free records as the file has them.
    virtual void BuildFreeChain();
    // Count := 0; the images stay in their records.
    virtual void ClearCount();
    // A new block of empty records, count 0.
    virtual void Reset();
    // The images added since the last load or reset (slots 1 to count).
    int GetRecordCount() const override { return m_nImages; }

    // Records in the file, record 0 included.
    int GetRecords() const { return m_nRecordsTotal; }
    // Image slots: 1 to GetRecords() - 1.
    int GetSlots() const { return m_nRecordsTotal - 1; }
    // A slot that holds an image: in range and not on the free chain of
    // the file read, or added since.
    bool IsSlotInUse(int slot) const;

protected:
    CPilotWptRefDB(const char* name, std::uint16_t type, int records);
    // Allocates the block of records of the database's own record class.
    virtual void AllocateRecords();
    template <class Rec>
    void AllocateRecordsOf()
    {
        Rec* recs = NewRecordBlock<Rec>(static_cast<std::size_t>(m_nRecordsTotal));
        CRecordChange list = ChangeRecords();
        list.Truncate(0);
        for (int i = 0; i < m_nRecordsTotal; ++i) {
            recs[i].SetOwner(this);
            list.AppendFromBlock(recs[i]);
        }
    }
    CPilotWptRefDBRec* RecAt(int index) const
    {
        return static_cast<CPilotWptRefDBRec*>(RecordToHandOut(static_cast<std::size_t>(index)));
    }
    // The header counts every record of the file.
    int GetSavedRecordCount() const override { return m_nRecordsTotal; }

private:
    void Load(CArchive& ar);
    void Store(CArchive& ar);

    int m_nRecordsTotal;
    int m_nImages = 0;
    // Slots the file read had on its free chain.
    std::vector<bool> m_free;
};
