#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/POINTS/PilotRefDBRec.h"

class CDatabaseSet;
class CPilotSSAData;
class CSSALeg;
struct CRefBudget;

// A procedure made from an editable procedure, before it joins a record:
// it owns its procedure, segment and leg objects.
struct CBuiltProcedure {
    std::unique_ptr<CPDRProcedure> procedure;
    std::vector<std::unique_ptr<CProceduralSegment>> segments;
    std::vector<std::unique_ptr<CSSALeg>> legs;
};

// Base of the pilot approach, SID and STAR records: one airport's
// procedures in the navigation database's procedure record form, whose
// airport is a slot of the pilot set's reference database of the kind
// (airport type code 245, 246 or 247, airport index the slot). Keeps a
// copy of that reference, the 4 link bytes and the 16-byte image.
// Procedures are appended and removed through the packed bytes: the record
// is packed with the change and read again, so what it holds is always
// what it writes.
class CPilotProcDBRec : public CProceduralDataRecord {
    DECLARE_DYNAMIC(CPilotProcDBRec)
public:
    explicit CPilotProcDBRec(std::uint8_t refDBType = 0, int kind = kindUnset);
    ~CPilotProcDBRec() override;

    void BuildProcedures() override;
    // The identifier of procedure i, trailing blanks removed.
    std::string GetProcID(int index) const override;
    using CProceduralDataRecord::GetProcID;
    std::string GetID() const override { return GetAirportIdent(); }

    std::uint8_t GetRefDBType() const { return m_nRefDB; }
    // The identifier of the cached airport reference (trailing blanks removed).
    std::string GetAirportIdent() const;
    const CPilotRefDBRec* GetAirportReference() const { return m_pAirportRef.get(); }
    // Takes a reference slot for the airport of a key; false (nothing
    // changed) when the key names nothing or no slot is free.
    bool SetAirportReference(const CVkrDatabaseKey& airportKey, CDatabaseSet* pilotSet);
    // Frees the airport's slot.
    void FreeAirportReference();
    // The cached reference := a fresh copy of the slot (status 0); when
    // check, tested against the set (mask 0x4800002).
    void RefreshAndCheck(CDatabaseSet* pilotSet, bool check);
    const unsigned char* GetLinkBytes() const { return m_link; }
    void SetLinkBytes(std::uint16_t type, std::uint16_t slot);
    const unsigned char* GetImage() const { return m_image; }
    void SetImage(const unsigned char* image);

    // Every leg of every procedure (or of procedure j only).
    void ForEachLeg(const std::function<void(CSSALeg&, CPDRProcedure&, CProceduralSegment&)>& fn,
                    int procedure = -1) const;
    // Removes procedure j (its legs free their references); when it was the
    // last of several, the one before ends the record (0xC0).
    void RemoveProcedure(int index);
    // The slots procedure j holds (leg references and facility).
    int CountHeldReferences(int index) const;
    // Bytes the record would take on file with that procedure appended
    // (and procedure j removed, when given).
    std::size_t MeasureWith(const CBuiltProcedure& added, int removed = -1) const;
    // Appends a procedure: the record's last leg becomes the end of a
    // procedure (0x80), the new one ends the record.
    void AppendBuilt(CBuiltProcedure& built);
    // Packs the procedures anew and reads them back.
    void Rebuild();
    // The same after legs were removed in place: the totals counted again first.
    void RecountAndRebuild();

protected:
    // New legs of the record's class, owned by the built procedure, in the
    // record's database, with the set's references.
    CSSALeg& AddLeg(CBuiltProcedure& built, std::unique_ptr<CSSALeg> leg, CDatabaseSet* set,
                    CRefBudget* budget) const;

    std::uint8_t m_nRefDB = 0;
    std::unique_ptr<CPilotRefDBRec> m_pAirportRef;
    unsigned char m_link[4] = {};
    unsigned char m_image[CPilotRefDBRec::kLength] = {};
};

// Adds the legs of a list to a segment with the end markers of the general
// rule (the last leg ends the segment with segmentEnd; an FD leg is followed
// by its navaid continuation, which takes the FD leg's marker). makeLeg
// gives a new leg record. Only the record read back keeps leg counts.
void AddSegmentLegs(CBuiltProcedure& built, CProceduralSegment& segment,
                    const std::vector<std::unique_ptr<class CPilotSSALegObject>>& legs,
                    std::uint8_t segmentEnd, bool markLast, const std::function<CSSALeg&()>& makeLeg);
