#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/NAVDB/JeppProceduralDB.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "platform/core/BulkMemory.h"

// The runway file of the navigation database: one runway list per airport
// that has runways, all lists in one block, made a few at a time at their
// first use.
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
    // The runway database hands out no procedure data record.
    CProceduralDataRecord* pGetPDR(int index) const override;

    // The runway whose running number over all lists is key part 1, or null.
    CBaseDBRec* GetRunwayByFlatIndex(const CVkrDatabaseKey& key) const;
    // The first list whose airport identifier (trailing blanks removed)
    // equals the text, or -1: the airports of that identifier by their
    // members' identifier search, then their lists by the airport index.
    // No list is made for it.
    int FindAirportIndexByIdent(const std::string& ident) const;
    int FindRecordIndexByAirport(std::uint16_t typeCode, std::uint16_t recordIndex) const override;

    CRunwayPDR* GetRunwayList(int index) const { return static_cast<CRunwayPDR*>(RecordAt(index)); }
    // Appends a copy of a list (no capacity test; building a database).
    int AddRunwayList(const CRunwayPDR& list);

protected:
    CBaseDBRec* NewRecordCopy(const CBaseDBRec& rec) const override;

private:
    // What the lists' stored bytes and headers give, derived at first use
    // and kept by the store until the lists change.
    struct ListStarts;
    struct AirportIndex;
    struct RunningEnds;
    struct AirportTypes;
    // Those a loader seeds too.
    static const TDerivedKey<ListStarts> kListStarts;
    static const TDerivedKey<AirportTypes> kAirportTypes;

    void LoadLists(CArchive& ar, FileProgressFn progress, int* cancel);
    // The store's unpack step: room for every list (and its runways), the
    // lists made 32 at a time at their first reading.
    static void ViewLists(void* ctx);
    // Where each list starts in the stored bytes (count + 1 offsets).
    const std::vector<std::uint32_t>& ListStartOffsets() const;
    // Runways in the lists before list index, from the offsets.
    std::size_t RunwaysBefore(const std::vector<std::uint32_t>& starts, std::size_t index) const;
    // The airport a list names: from its stored bytes while it is not made.
    void ListAirport(int index, std::uint8_t& type, std::uint16_t& airport) const;
    // From the lists' headers: when the lists lie in airport order in their
    // stored bytes, the airport and the start of every kAirportStep-th list
    // (the search walks the headers from there); else (airport type << 16 |
    // airport record, list) of every list in ascending order.
    const AirportIndex& Airports() const;
    // The airport types the lists name, each once.
    const std::vector<std::uint8_t>& AirportTypesNamed() const;
    // The airport (type << 16 | record) of list index, whose stored bytes
    // begin at offset; offset := the start of the next list.
    std::uint32_t WalkListAirport(std::size_t index, std::uint32_t& offset) const;
    static constexpr std::size_t kAirportStep = 16;

    // A load from a file checks every list and keeps their bytes; the lists
    // are made from them at their first use.
    std::size_t m_nListRunways = 0;
    int m_nListHeaderLength = 0;
};
