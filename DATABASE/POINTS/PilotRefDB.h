#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/POINTS/PilotRefDBRec.h"

// A procedure or runway reference database: capacity - 1 slots addressed
// 1 .. capacity - 1, each free (on the free list) or holding a reference.
// The file always holds capacity 16-byte records after the database
// header: record 0 (u16 DB type, u16 first free slot or 0xFFFF, u16 free
// count, 10 zero bytes), then the slots in index order. The record count
// kept in memory is the number of slots in use. Freed slots are reused
// last freed first.
class CPilotRefDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CPilotRefDB)
public:
    CPilotRefDB();
    CPilotRefDB(std::uint16_t dbType, const std::string& name, int capacity);
    ~CPilotRefDB() override;

    // Loading fails (CArchiveException badIndex) on a header that is not
    // this database's, a free count beyond the slots, or a free list that
    // leaves the slots, loops or disagrees with the free count.
    void Serialize(CArchive& ar) override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    void RemoveAll() override;
    std::uint32_t ComputeFileLength() override;

    // Every slot free, chained 1, 2, ..., capacity - 1.
    void Format();
    // Takes the head slot, fills it from the template and returns its index;
    // -1 when no slot is free (nothing changes).
    virtual int AddFromRecord(const CPilotRefDBRec& templ);
    // A plain copy of a slot in use; false for a free slot. Index 0 or past
    // the slots: CInvalidArgException.
    virtual bool GetRecordCopyAt(int index, std::unique_ptr<CPilotRefDBRec>& out) const;
    // Slots in use := 0 (the slots stay).
    virtual void ClearCount();

    // A typed copy (the caller owns it), as GetRecordCopyAt.
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    bool GetRefRecordCopy(int index, std::unique_ptr<CPilotRefDBRec>& out) const;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    // The slot, free or not; null for 0 or past the slots.
    CBaseDBRec* GetRecordPtr(int index) const override;
    // Keys name slots 1 to the slot count, in use or not, whatever the count in use.
    int GetKeyIndexEnd() const override { return GetSlotCount() + 1; }
    CPilotRefDBRec* GetSlot(int index) const;
    // A typed copy of rec replaces the slot in use. False past the slots, for
    // a free slot or a record that is no reference; index 0:
    // CInvalidArgException.
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override;
    // Returns a slot in use to the head of the free list; false for 0, past
    // the slots or a slot already free.
    bool DeleteRecord(int index) override;
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override;

    // The 16-byte image of slot index + 1; CInvalidArgException outside the slots.
    const unsigned char* GetImageAt(int index) const;
    // Appends the label ("Pilot Appr/Sid/Star" unless given) for every slot
    // in use that references a point of that type byte and identifier; true
    // when the list is not empty.
    bool CollectUses(std::uint16_t typeCode, const std::string& id, CStringArray& uses,
                     const char* label = "Pilot Appr/Sid/Star") const;
    // Refill the slots that reference the pilot point of that identifier
    // from the point at that index of the owning set's database 241 / 242 /
    // 226; the number refilled.
    int RefreshPilotWaypointRefs(const std::string& id, int recordIndex);
    int RefreshPilotAlignmentRefs(const std::string& id, int recordIndex);
    int RefreshPilotAirportRefs(const std::string& id, int recordIndex);

    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }
    int GetFreeCount() const { return GetSlotCount() - m_nInUse; }
    // The slots in use.
    int GetRecordCount() const override { return m_nInUse; }
    std::uint16_t GetFreeHead() const { return m_nHead; }

protected:
    // A new empty slot record of this database's class.
    virtual std::unique_ptr<CPilotRefDBRec> NewSlotRecord() const;
    // The header counts every record of the file.
    int GetSavedRecordCount() const override { return m_nFixedCapacity; }
    int RefreshPilotRefs(std::uint16_t pointDB, std::uint8_t typeByte, const std::string& id,
                         int recordIndex);

    std::vector<std::unique_ptr<CPilotRefDBRec>> m_slots;
    std::uint16_t m_nHead = CPilotRefDBRec::kNoSlot;
    std::uint16_t m_nHeaderType = 0;
    unsigned char m_reserved[10] = {};
    int m_nFixedCapacity = 0;
    int m_nInUse = 0;
};

template <class Rec>
class TPilotRefDB : public CPilotRefDB {
public:
    TPilotRefDB(std::uint16_t dbType, const std::string& name, int capacity)
        : CPilotRefDB(dbType, name, capacity)
    {
    }

protected:
    std::unique_ptr<CPilotRefDBRec> NewSlotRecord() const override { return std::make_unique<Rec>(); }
};

// The approach (245, 600), SID (246, 800), STAR (247, 800) and runway (248,
// 100) reference databases of the pilot set.
class CPilotApproachRefDB : public TPilotRefDB<CPilotApproachRefDBRec> {
    DECLARE_DYNCREATE(CPilotApproachRefDB)
public:
    CPilotApproachRefDB() : TPilotRefDB(245, "Pilot Approach Reference", 600) {}
};

class CPilotSidRefDB : public TPilotRefDB<CPilotSidRefDBRec> {
    DECLARE_DYNCREATE(CPilotSidRefDB)
public:
    CPilotSidRefDB() : TPilotRefDB(246, "Pilot Sid Reference", 800) {}
};

class CPilotStarRefDB : public TPilotRefDB<CPilotStarRefDBRec> {
    DECLARE_DYNCREATE(CPilotStarRefDB)
public:
    CPilotStarRefDB() : TPilotRefDB(247, "Pilot Star Reference", 800) {}
};

class CPilotRunwayRefDB : public TPilotRefDB<CPilotRunwayRefDBRec> {
    DECLARE_DYNCREATE(CPilotRunwayRefDB)
public:
    CPilotRunwayRefDB() : TPilotRefDB(248, "Pilot Runway Reference", 100) {}
};
