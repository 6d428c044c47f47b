#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"

class CDatabaseSet;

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
    int GetRunwayCount() const { return static_cast<int>(m_runways.size()); }
    // Appends a copy owned by this list's database; false when the record
    // length would pass 16 bits.
    bool AddRunway(const CRunwayDescriptor& runway);
    bool RemoveRunway(int index);

private:
    // Mutable so that lookups may hand out runway pointers from const lists.
    mutable std::vector<CRunwayDescriptor> m_runways;
};
