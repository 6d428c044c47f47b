#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"

class CDatabaseSet;
template <class Rec>
class TRecordBlock;

// The runway list of one airport: the procedural record header, then
// (L - H) / 17 runway descriptors (H = 6 in system types 2 and 3, else 5).
// Keys: part 2 is the runway's index in the list.
class CRunwayPDR : public CProceduralDataRecord {
    DECLARE_DYNCREATE(CRunwayPDR)
public:
    CRunwayPDR() = default;
    // Header and a copy of every runway.
    CRunwayPDR(const CRunwayPDR& other);
    ~CRunwayPDR() override = default;

    // Reading needs the owner set (its system type gives H). A length that
    // is no whole number of runways, or an airport type code that is no
    // airport's, fails with CArchiveException(badIndex).
    void Serialize(CArchive& ar) override;
    // Reads as Serialize does, the runways built in the database's block
    // (room for them all; a list needing more than is left fails as a bad
    // length does). The list refers to them there until it is changed.
    void ReadInto(CArchive& ar, TRecordBlock<CRunwayDescriptor>& room);
    // Checks the list stored at bytes (header of h bytes, then runways) as
    // Serialize does when it reads one, with the same failures (the
    // runways' positions through positions, made for the bytes the list
    // lies in), and moves bytes past it; a list passing end raises
    // CArchiveException. The number of runways.
    static int CheckKept(const unsigned char*& bytes, const unsigned char* end, int h,
                         const CRunwayDescriptor::CPositionCheck& positions);
    // The list from bytes CheckKept checked with a header of headerLength
    // bytes, its runways built in place at room (room for all of them,
    // freed by its owner); returns where the next list starts.
    const unsigned char* MakeFrom(const unsigned char* bytes, int headerLength, CRunwayDescriptor* room);
    using CProceduralDataRecord::GetProcID;
    // Designator text of the runway at that index.
    std::string GetProcID(int index) const override;
    std::uint8_t GetRecType() const override { return 0; }
    // Part 2 set and part 3 null: "Runway: ", the runway's ID and position.
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    // what: a designator code (the first runway with it; a text gives its
    // first byte), or no name (the last runway). Part 2 already set:
    // unchanged; none: key null.
    void FindProcedureKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const override;
    void ListRunwayTransitionNames(int index, CStringArray& names) const override;
    // The runway at part 2 while part 3 is null.
    CBaseDBRec* GetElement(const CVkrDatabaseKey& key) const override;
    std::uint16_t GetPackedLength() const override;

    void CopyRunwayTo(int index, CRunwayDescriptor& target) const;
    // The identifier of this list's airport in the set, or empty.
    std::string GetAirportIdent(const CDatabaseSet* set) const;
    // Outside [0, count): assertion and CInvalidArgException.
    CRunwayDescriptor* GetRunway(int index) const;
    int GetRunwayCount() const { return m_nRunways; }
    // Appends a copy owned by this list's database; false when the record
    // length would pass 16 bits.
    bool AddRunway(const CRunwayDescriptor& runway);
    bool RemoveRunway(int index);

private:
    // Reads the list; its runways go to room, or to the list's own storage.
    void ReadList(CArchive& ar, TRecordBlock<CRunwayDescriptor>* room);
    // Before a change: runways that lie in the database's block are copied
    // into the list's own storage.
    void OwnRunways();
    const CRunwayDescriptor* begin() const { return m_pRunways; }
    const CRunwayDescriptor* end() const { return m_pRunways + m_nRunways; }

    // The runways: in m_owned, or in the block of the database that read
    // the list (m_bBorrowed). Lookups hand out non-const runway pointers
    // from const lists.
    CRunwayDescriptor* m_pRunways = nullptr;
    int m_nRunways = 0;
    bool m_bBorrowed = false;
    std::vector<CRunwayDescriptor> m_owned;
};
