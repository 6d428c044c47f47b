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

    // The lists as the member holds them, read without making them: from
    // their stored bytes while those are the lists' form, else from the
    // lists. Valid until the lists change.
    class CStoredLists {
    public:
        std::size_t Size() const { return m_count; }
        // Whether the answers come from the stored bytes.
        bool Stored() const { return m_bytes != nullptr; }
        // The airport (type << 16 | record) list i names.
        std::uint32_t Airport(std::size_t i) const;
        // The lists in index order from list first, whose stored bytes
        // begin at offset (any offset where they are not stored):
        // f(i, airport, offset of list i) until f answers false. Returns
        // the offset of the list after the last one walked.
        template <class F>
        std::uint32_t Walk(std::size_t first, std::uint32_t offset, F&& f) const
        {
            for (std::size_t i = first; i < m_count; ++i) {
                const std::uint32_t at = offset;
                std::uint32_t airport = 0;
                if (m_bytes) {
                    airport = AirportAt(m_bytes + at);
                    offset += ListBytes(m_bytes + at, m_headerLength);
                } else {
                    airport = ListAirport(i);
                }
                if (!f(i, airport, at))
                    break;
            }
            return offset;
        }
        // The length of the list stored at bytes (header length h), as
        // CRunwayPDR::MakeFrom reads it: the header, then whole runways.
        static std::uint32_t ListBytes(const unsigned char* bytes, std::uint32_t h);

    private:
        friend class CJeppRunwayDB;
        explicit CStoredLists(const CJeppRunwayDB& db);
        static std::uint32_t AirportAt(const unsigned char* bytes)
        {
            return std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 8 | bytes[4];
        }
        std::uint32_t ListAirport(std::size_t i) const;

        const CJeppRunwayDB* m_db;
        const unsigned char* m_bytes;
        std::size_t m_count;
        std::uint32_t m_headerLength;
    };
    CStoredLists StoredLists() const { return CStoredLists(*this); }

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
    // From the lists' headers: when the lists lie in airport order in their
    // stored bytes, the airport and the start of every kAirportStep-th list
    // (the search walks the headers from there); else (airport type << 16 |
    // airport record, list) of every list in ascending order.
    const AirportIndex& Airports() const;
    // The airport types the lists name, each once.
    const std::vector<std::uint8_t>& AirportTypesNamed() const;
    static constexpr std::size_t kAirportStep = 16;

    // A load from a file checks every list and keeps their bytes; the lists
    // are made from them at their first use.
    std::size_t m_nListRunways = 0;
    int m_nListHeaderLength = 0;
};
