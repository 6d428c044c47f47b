#pragma once

#include <memory>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "platform/core/BulkMemory.h"

class CRouteRefDBFreeRec;
class CRouteRefDBRec;

// A file of route element records: record 0 is a free record (the file's
// free-list head), records 1 to count-1 are elements. After a load the
// database owns the elements it read until a route takes them (TakeRecord);
// before a save it lists the routes' elements (AddRecord) without owning
// them (borrowed). Record 0 is always its own, in the store; the elements
// are in the database's own list, which says which it owns.
class CRouteReferenceDB : public CBaseDatabase {
    DECLARE_DYNAMIC(CRouteReferenceDB)
public:
    CRouteReferenceDB(std::uint16_t dbType, int capacity, int systemType);
    ~CRouteReferenceDB() override;

    void RemoveAll() override;
    int GetRecordCount() const override;
    CBaseDBRec* GetRecordPtr(int index) const override;
    CBaseDBRec* GetAt(int index) const override;
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    bool ReplaceRecord(int index, const CBaseDBRec& rec) override;
    bool DeleteRecord(int index) override;
    // A copy of an element (any other record is refused: -1).
    int AddRecord(const CBaseDBRec& rec) override;
    int Append(std::unique_ptr<CBaseDBRec> rec) override;
    void SetSystemType(int type) override;
    int GetDataOffset() const override;
    // Deletes the records no route owns and drops every record but record 0.
    virtual void FreeAllElements();
    // Appends an element the caller keeps owning; its record number.
    virtual int AddRecord(CRouteRefDBRec* element);
    // Room for count more elements (a save lists a file's elements at once).
    void ReserveElements(int count);

    // Hands a loaded element over to its route: the element at record
    // number, or null when there is none or it was taken already.
    CRouteRefDBRec* TakeRecord(int recordNumber);
    CRouteRefDBFreeRec* GetHeaderRecord() const;
    // The element at a record number (not taken over); null when none.
    CRouteRefDBRec* GetElementAt(int recordNumber) const;

protected:
    // Headers read: checks the record count and length against the file and
    // the capacity; CArchiveException when they do not fit. The records are
    // read by the caller.
    void ReadRecords(CArchive& ar, int maxRecords);
    void WriteElements(CArchive& ar, int first, int end) const;
    void ResetHeaderRecord();

    int m_nFullCapacity;

private:
    // An element: owned here (read from the file, until a route takes it,
    // or added as a copy) or borrowed (a route's, listed for a save).
    struct CElement {
        CRouteRefDBRec* rec;
        bool owned;
    };
    // Appends an element this database owns from now on.
    int AppendOwned(std::unique_ptr<CRouteRefDBRec> element);
    // Deletes the elements owned and forgets every one.
    void DropElements();
    // Record n at n - 1; rec null once a route took it. Listed at once, by
    // a load or a save: from BulkMemory.
    using CElements = std::vector<CElement, TBulkAllocator<CElement>>;
    CElements m_elements;
};

// The company's element files CRTEREF1 to CRTEREF4 (types 497-500): as
// many records as in use, the capacity field holding the record count.
class CCompRteReferenceDB : public CRouteReferenceDB {
    DECLARE_DYNCREATE(CCompRteReferenceDB)
public:
    static constexpr int kCapacity = 58000;
    static constexpr std::uint16_t kFirstType = 497;

    CCompRteReferenceDB() : CCompRteReferenceDB(0) {}
    explicit CCompRteReferenceDB(int systemType);
    void Serialize(CArchive& ar) override;
};

// The pilot's element file RTEREF (type 253): always 2500 records, the free
// ones chained.
class CPilotRteReferenceDB : public CRouteReferenceDB {
    DECLARE_DYNCREATE(CPilotRteReferenceDB)
public:
    static constexpr int kCapacity = 2500;
    static constexpr std::uint16_t kType = 253;

    CPilotRteReferenceDB();
    explicit CPilotRteReferenceDB(int systemType);
    void Serialize(CArchive& ar) override;

protected:
    // The file holds every record, in use or free.
    int GetSavedRecordCount() const override { return kCapacity; }
};
