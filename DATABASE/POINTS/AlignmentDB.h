#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/COMMON/SortedPointDB.h"
#include "DATABASE/POINTS/AlignmentRec.h"

class CJepUpdateList;

// The alignment points of a pilot set: CAlignmentRec records sorted by
// identifier, one member file (10-byte records in types 0 and 1, 19 in 2
// and 3). Distance searches of the set do not list them: the inherited
// ListNearest and ListWithinDistance find nothing; callers that want
// alignment points by distance ask ListNearestAlignment and
// ListAlignmentWithinDistance.
class CAlignmentDB : public CSortedPointDB {
    DECLARE_DYNCREATE(CAlignmentDB)
public:
    static constexpr int kCapacity = 100;

    CAlignmentDB();
    ~CAlignmentDB() override;

    // Headers (capacity field 100), then the records.
    void Serialize(CArchive& ar) override;
    // Record length 10 in types 0 and 1, 19 in types 2 and 3; another type
    // is logged and leaves the record length.
    void SetSystemType(int type) override;
    // Sorted add without a set rule: -3 full, -2 identifier present.
    int AddRecord(const CBaseDBRec& rec) override;
    // The set's distance searches: nothing.
    void ListWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                            double distance, CStringArray& texts, CKeyList& keys) const override;
    void ListNearest(const CLatOrLon& lat, const CLatOrLon& lon, const CVkrDatabaseKey& keyTemplate,
                     CDoubleArray& distances, CKeyList& keys) const override;

    // The alignment points within a distance (metres) and the nearest ones,
    // as the other point databases list theirs.
    virtual void ListAlignmentWithinDistance(const CLatOrLon& lat, const CLatOrLon& lon,
                                             const CVkrDatabaseKey& keyTemplate, double distance,
                                             CStringArray& texts, CKeyList& keys) const;
    virtual void ListNearestAlignment(const CLatOrLon& lat, const CLatOrLon& lon,
                                      const CVkrDatabaseKey& keyTemplate, CDoubleArray& distances,
                                      CKeyList& keys) const;
    // One update-report line (" \tAlignment \t") per record whose status is
    // not 0; the number added.
    virtual int ListUpdateReport(CJepUpdateList& list);
    // The identifier test (mask 0x81F).
    virtual void CheckIdentsAgainstNavDB();

    // The index of the record with the identifier among [first, last]; -1 when none.
    int FindIdent(const std::string& id, int first, int last) const;
    // A new empty record of this database's record length, owned by the caller.
    CAlignmentRec* CreateRecord(std::unique_ptr<CAlignmentRec>& out);
    int GetFormLength() const;

protected:
    void ApplyFormatType() const override;
    CUserPointRec* NewPointCopy(const CBaseDBRec& rec) const override;
};
