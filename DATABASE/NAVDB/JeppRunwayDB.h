#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/NAVDB/JeppProceduralDB.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "platform/core/BulkMemory.h"

// The runway file of the navigation database: one runway list per airport
// that has runways, all lists in one block, made at their first use.
//
// Keys: part 1 the list (airport record of this database), part 2 the
// runway in the list. A key with flag 1 carries in part 1 instead a
// running runway number counted over all lists in file order.
class CJeppRunwayDB : public CJeppProceduralDB {
    DECLARE_DYNCREATE(CJeppRunwayDB)
public:
    CJeppRunwayDB();
    ~CJeppRunwayDB() override;

    // Loading reads every list; storing writes the lists in the database's
    // own system type (type 2 when none is set).
    void Serialize(CArchive& ar) override;
    void RemoveAll() override;
    // Loading with progress every 80th list and the cancel flag, which keeps
    // the lists read so far. A storing archive writes nothing.
    void ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn totalProgress,
                     StatusStrFn status, int* cancel) override;
    // A deep copy of the runway list.
    bool GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const override;
    CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const override;
    // At most one entry: the first list whose airport has that identifier.
    void ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate, CStringArray& texts,
                          CKeyList& keys) const override;
    void SetDatabaseSet(CDatabaseSet* set) override;
    // The runway database hands out no procedure data record.
    CProceduralDataRecord* pGetPDR(int index) const override;

    // The runway whose running number over all lists is key part 1, or null.
    CBaseDBRec* GetRunwayByFlatIndex(const CVkrDatabaseKey& key) const;
    // The first list whose airport identifier (trailing blanks removed)
    // equals the text, or -1.
    int FindAirportIndexByIdent(const std::string& ident) const;

    CRunwayPDR* GetRunwayList(int index) const { return static_cast<CRunwayPDR*>(RecordAt(index)); }
    // Appends a copy of a list (no capacity test; building a database).
    int AddRunwayList(const CRunwayPDR& list);

protected:
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;

private:
    void LoadLists(CArchive& ar, FileProgressFn progress, int* cancel);
    void InvalidateIndexes() const;
    // Makes the lists a load checked and kept as bytes (the store's unpack step).
    static void MakeLists(void* ctx);

    // A load from a file checks every list and keeps their bytes; the lists
    // are made from them at their first use.
    std::size_t m_nListRunways = 0;
    int m_nListHeaderLength = 0;
    // Built on first use after a load: runways before each list plus its
    // own (running numbers), and (airport identifier, list) sorted.
    mutable std::vector<int> m_runningEnd;
    mutable std::vector<std::pair<std::string, int>> m_identIndex;
    mutable bool m_bIdentIndexBuilt = false;
};
