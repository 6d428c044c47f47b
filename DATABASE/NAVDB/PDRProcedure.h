/*
 * Declares one procedure as held in memory: the header fields as stored in the record, the kind
 * that tells which of them apply, and a list of pointers to segments. A reading record sets owner
 * and kind, calls UnpackHeader and then fills the segment list and count; code that builds a
 * procedure uses the header setters and AppendSegment instead. The segments live in blocks
 * outside, so they must outlast the procedure's use of them.
 */
#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/ProcKeyWhat.h"
#include "DATABASE/NAVDB/ProcFormat.h"
#include "platform/core/StringArray.h"

class CProceduralDataRecord;
class CProceduralSegment;

// One procedure of a procedure data record: a SID or STAR named by six
// characters, or an approach named by its facility, type and runway.
// References its segments (the record owns them).
class CPDRProcedure : public CBaseDBRec {
    DECLARE_DYNCREATE(CPDRProcedure)
public:
    // kindNotSet lets SetProcedureKind tell a fresh procedure from one that already has its kind.
    enum Kind { kindSidStar = 0, kindApproach = 1, kindNotSet = 3 };

    CPDRProcedure() = default;
    ~CPDRProcedure() override;
    // A copy would point at the same segments and record as its source.
    CPDRProcedure(const CPDRProcedure&) = delete;
    CPDRProcedure& operator=(const CPDRProcedure&) = delete;

    void SetProcedureKind(int kind);
    int GetProcedureKind() const { return m_nKind; }
    void SetOwnerRecord(CProceduralDataRecord* record) { m_pRecord = record; }
    CProceduralDataRecord* GetOwnerRecord() const { return m_pRecord; }
    void SetSegmentCount(std::uint8_t count) { m_nSegmentCount = count; }
    std::uint8_t GetSegmentCount() const { return m_nSegmentCount; }
    int GetHeaderLength() const { return IsProcGroup23(ProcGroupOf(m_pOwner)) ? 6 : 5; }
    // For callers that walk or measure packed bytes without a procedure at hand.
    static int GetHeaderLengthForGroup(int group) { return IsProcGroup23(group) ? 6 : 5; }
    void UnpackHeader(const unsigned char* bytes, CProceduralDataRecord* record);
    int PackHeader(unsigned char* out) const;

    std::uint8_t GetFacilityTypeCode() const;
    std::uint16_t GetFacilityIndex() const;
    std::uint8_t GetApproachTypeByte() const;
    std::uint8_t GetApproachFlagByte() const;
    std::uint8_t GetExtFlags() const { return m_nExtFlags; }
    // The upper three bits hold the DME, REQ and APR flags.
    int GetApproachTypeCode() const { return m_nApproachType & 0x1F; }
    std::string GetName() const;
    // Header setters for procedures built in memory.
    void SetFacility(std::uint8_t typeCode, std::uint16_t index)
    {
        m_nFacilityType = typeCode;
        m_nFacilityIndex = index;
    }
    void SetApproachTypeByte(std::uint8_t value) { m_nApproachType = value; }
    void SetApproachFlagByte(std::uint8_t value) { m_nApproachFlags = value; }
    // Sets the extension flag byte to value OR its own low nibble.
    void SetExtFlags(std::uint8_t value)
    {
        // With 0x13 stored, a value of 0x40 gives 0x43: the old high half is dropped and the low
        // half kept.
        m_nExtFlags = static_cast<std::uint8_t>(value | (m_nExtFlags & 0x0F));
    }
    void SetExtFlagByte(std::uint8_t value) { m_nExtFlags = value; }
    // The name, blank padded or cut to 6 characters.
    void SetName(const std::string& name);

    CProceduralSegment* GetSegment(int index) const;
    // Leaves m_nSegmentCount as it is. GetSegment checks its index against that count, so it has
    // to be set as well.
    void AppendSegment(CProceduralSegment* segment) { m_segments.Add(segment); }
    CProcRefList<CProceduralSegment>& GetSegmentList() { return m_segments; }
    const CProcRefList<CProceduralSegment>& GetSegmentList() const { return m_segments; }
    std::uint8_t GetApproachRunwayCode() const;
    char GetApproachSuffix() const;
    std::uint8_t GetApproachRouteType() const;
    std::string GetApproachRunwayText() const;
    bool IsSegmentAvailable(int index) const;

    std::string GetID() const override;
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    virtual std::string GetTypeText() const;
    virtual std::string GetDmeText() const;
    virtual std::string GetReqAprText() const;
    virtual std::string GetAdvText() const;
    virtual void FindSegmentKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const;
    virtual CBaseDBRec* GetElement(const CVkrDatabaseKey& key) const;

    void ListRunwayTransitions(const CVkrDatabaseKey& key, CStringArray& names, CKeyList& keys) const;
    void ListEnrouteTransitions(const CVkrDatabaseKey& key, CStringArray& names, CKeyList& keys) const;
    void ListApproachTransitions(const CVkrDatabaseKey& key, CStringArray& names, CKeyList& keys) const;
    void ListRunwayTransitionNames(CStringArray& names) const;

    // The segment of route type nibble r (0x00 and 0x10: by runway) whose
    // transition name matches t; -1 when none.
    int FindSegmentIndex(int routeNibble, const std::string& name) const;

protected:
    const CProceduralSegment* FirstApproachSegment() const;
    CDatabaseSet* GetSet() const;
    void ListTransitions(int nibbleA, int nibbleB, bool runwayNames, const CVkrDatabaseKey* key,
                         CStringArray& names, CKeyList* keys) const;

    int m_nKind = kindNotSet;
    // The facility and approach fields belong to approaches; the getters of the raw values assert
    // that kind.
    std::uint8_t m_nFacilityType = 0;
    std::uint16_t m_nFacilityIndex = 0;
    std::uint8_t m_nApproachType = 0;
    std::uint8_t m_nApproachFlags = 0;
    std::uint8_t m_nExtFlags = 0;
    // Used by SIDs and STARs and kept with its padding; GetID trims it.
    std::string m_strName;
    std::uint8_t m_nNameSpare = 0;  // the 4 bits in front of a packed name
    // Eight bits, which is why the record's reader refuses a procedure of more than 255 segments.
    std::uint8_t m_nSegmentCount = 0;
    // Not owned; UnpackHeader asserts that it is still null.
    CProceduralDataRecord* m_pRecord = nullptr;
    // As read, a view into the record's pointer array, so it is valid only until the record clears
    // its procedures; adding or removing a segment first turns it into a list of its own.
    CProcRefList<CProceduralSegment> m_segments;
};
