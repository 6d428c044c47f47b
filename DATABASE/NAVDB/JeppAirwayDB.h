#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/NAVDB/JeppAirwayRec.h"

// The airways of one region (file kind 9). Records are of variable length
// and sorted by identifier; the file-length field covers them all. An
// airway running through several regions has one record per region; the
// copies this database hands out are joined across regions.
class CJeppAirwayDB : public CBaseDatabase {
    DECLARE_DYNCREATE(CJeppAirwayDB)
public:
    CJeppAirwayDB();
    ~CJeppAirwayDB() override;

    void Serialize(CArchive& ar) override;
    void RemoveAll() override;
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    // A new copy of the record joined with its continuations in other regions.
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    // The position values carry a fix: the latitude's word is its type
    // code, the longitude's its record index.
    CVkrDatabaseKey FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                            const CVkrDatabaseKey& keyTemplate) const override;
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& names,
                          CKeyList& keys) const override;
    // The file length is computed when the file is written.
    std::uint32_t ComputeFileLength() override { return m_nFileLength; }

    // Every airway through the fix: member key with part 1 = record index,
    // name = altitude text + identifier.
    void ListAirwaysAtFix(const CVkrDatabaseKey& fixKey, const CVkrDatabaseKey& memberKey,
                          CStringArray& names, CKeyList& keys) const;
    // As ListAirwaysAtFix, skipping identifiers already in idents (shared by
    // the airway members of a set); altitude words "Low", "High", "Mixed" or "".
    void ListAirwaysAtFixWithAltitude(const CVkrDatabaseKey& fixKey, const CVkrDatabaseKey& memberKey,
                                      CStringArray& altitudes, CStringArray& idents, CKeyList& keys) const;
    // The key of the exit fix of an airway route element: the airway's
    // identifier, its entry fix (empty: any) and its exit fix. Null when none.
    CVkrDatabaseKey FindExitKey(const std::string& airwayId, const std::string& entryId,
                                const std::string& exitId) const;
    // The key of the first airway with that identifier whose joined fixes
    // hold a loaded fix with that identifier (sub index null); null when none.
    CVkrDatabaseKey FindAirwayKey(const std::string& airwayId, const std::string& fixId) const;

    const CJeppAirwayRec* GetAirway(int index) const
    {
        return static_cast<const CJeppAirwayRec*>(GetRecordPtr(index));
    }
    // The joined copy of a record; null when the index is outside. complete
    // is false when a broken continuation chain (a cycle) cut the walk short.
    // An airway may enter a region more than once: the walk goes on over
    // any number of records, each record taken once.
    std::unique_ptr<CJeppAirwayRec> GetJoinedCopy(int index, bool* complete = nullptr) const;
    // The first record (lowest index) with that identifier, or -1.
    int FindFirstIdent(const std::string& id) const;
    // Total size of the records in this member's group.
    std::uint64_t GetRecordBytes() const;

protected:
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;

private:
    void ReadRecords(CArchive& ar, FileProgressFn fileProgress, int* cancel);
    // The first record with this identifier whose first (or last) fix is ref.
    int FindJoiningRecord(const char* ident, std::uint32_t ref, bool matchFirst) const;
    // (fix reference, record index), sorted: the airways through a fix; a
    // derived index of the store.
    const std::vector<std::pair<std::uint32_t, std::uint16_t>>& FixIndex() const;
    // Calls fn(recordIndex) for every record holding the fix, in index order.
    template <class Fn>
    void ForEachAirwayAtFix(const CVkrDatabaseKey& fixKey, Fn fn) const;

    std::unique_ptr<CJeppAirwayFix[]> m_fixPool;
};
