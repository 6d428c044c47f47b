#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DATABASE/COMMON/SortedPointDB.h"
#include "DATABASE/POINTS/WaypointRec.h"

class CJepUpdateList;

// The user waypoints of one set: CWaypointRec records sorted by identifier,
// one member file in the form of the set's file-format type. The base
// serves the pilot (kind 1) and company (kind 2) databases.
class CWaypointDB : public CSortedPointDB {
    DECLARE_DYNCREATE(CWaypointDB)
public:
    static constexpr int kCapacity = 200;

    CWaypointDB();
    ~CWaypointDB() override;

    // Headers (capacity field 200; a stored company file carries its record
    // count there), then SerializeRecords.
    void Serialize(CArchive& ar) override;
    // Record length 19 for a pilot database in types 2 and 3, 12 in types 0
    // and 1 and for a company database; other combinations are logged and
    // leave the record length.
    void SetSystemType(int type) override;
    // Sorted add without a set rule: -3 full, -2 identifier present.
    int AddRecord(const CBaseDBRec& rec) override;

    // Every record in the form of the database's kind and system type.
    virtual void SerializeRecords(CArchive& ar);
    // A new copy of the record at an index; false past the end.
    virtual bool GetRecordCopyAt(std::uint16_t index, std::unique_ptr<CBaseDBRec>& out) const;
    // One update-report line (" \tUser Waypoint \t") per record whose status
    // is not 0; the number added.
    virtual int ListUpdateReport(CJepUpdateList& list);
    // The identifier test: status 4 for every waypoint whose identifier the
    // navigation set uses (mask 0x81F).
    virtual void CheckIdentsAgainstNavDB();
    // The same told and telling what is known of the identifiers
    // (CSortedPointDB::CheckIdents).
    void CheckIdentsKnowing(std::vector<char>& inNav);

    // A new empty record of this database's record length, owned by the caller.
    void CreateRecord(std::unique_ptr<CWaypointRec>& out);
    // Bytes per record in the file form the database uses now.
    int GetFormLength() const;

protected:
    void ApplyFormatType() const override;
    CUserPointRec* NewPointCopy(const CBaseDBRec& rec) const override;
};
