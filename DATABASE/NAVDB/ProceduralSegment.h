#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/ProcKeyWhat.h"
#include "DATABASE/NAVDB/ProcFormat.h"

class CProceduralDataRecord;
class CProceduralLegRecord;

// One segment of a procedure: a runway, common, enroute or approach
// transition, the final approach or the missed approach. Decodes and
// encodes the segment header and holds references to its legs (the record
// owns them, or the segment itself for legs added one by one).
class CProceduralSegment : public CBaseDBRec {
    DECLARE_DYNCREATE(CProceduralSegment)
public:
    static constexpr int kBlockALength = 4;
    static constexpr int kBlockCLength = 15;
    static constexpr int kApproachBlockLength = 20;
    static constexpr int kMaxHeaderLength = 23;

    CProceduralSegment() = default;
    ~CProceduralSegment() override;
    CProceduralSegment(const CProceduralSegment&) = delete;
    CProceduralSegment& operator=(const CProceduralSegment&) = delete;

    // Header length for the route type byte at bytes / for a route type value.
    int GetHeaderLength(const unsigned char* bytes) const;
    static int GetHeaderLengthForType(std::uint8_t routeType, int group);
    // Name form (5 characters in 4 bytes) for enroute and approach
    // transitions, and for the missed approach in groups 2/3.
    static bool IsNameForm(std::uint8_t routeType, int group);
    void UnpackHeader(const unsigned char* bytes, CProceduralDataRecord* record);
    int PackHeader(unsigned char* out) const;

    void SetOwnerRecord(CProceduralDataRecord* record) { m_pRecord = record; }
    CProceduralDataRecord* GetOwnerRecord() const { return m_pRecord; }
    std::uint8_t GetRouteType() const { return m_nRouteType; }
    void SetRouteType(std::uint8_t routeType) { m_nRouteType = routeType; }
    std::uint8_t GetTransitionCode() const { return static_cast<std::uint8_t>(m_transition[0]); }
    void SetTransitionCode(std::uint8_t code) { m_transition[0] = static_cast<char>(code); }
    // The 5-character transition field, blank padded (name form).
    void SetTransitionField(const std::string& name);
    std::string GetTransitionField() const { return std::string(m_transition, 5); }
    std::uint8_t GetFlagByte() const { return m_nFlag; }
    void SetFlagByte(std::uint8_t flag) { m_nFlag = flag; }
    char GetApproachSuffix() const { return m_cSuffix; }
    void SetApproachSuffix(char suffix) { m_cSuffix = suffix; }
    // The raw approach block fields (A 4 bytes, B, C 15 bytes).
    const unsigned char* GetBlockA() const { return m_blockA; }
    std::uint8_t GetBlockB() const { return m_nBlockB; }
    const unsigned char* GetBlockC() const { return m_blockC; }
    void SetApproachBlock(const unsigned char* a, std::uint8_t b, const unsigned char* c);

    std::uint8_t GetLegCount() const { return m_nLegCount; }
    void SetLegCount(int count);
    CProceduralLegRecord* GetLeg(int index) const;
    // Appends a reference to a leg owned elsewhere (the record's leg block).
    void AppendLeg(CProceduralLegRecord* leg);
    // Appends a leg the segment owns from now on (legs made one by one).
    void AdoptLeg(std::unique_ptr<CProceduralLegRecord> leg);
    // Removes a leg from the list; a leg the segment owns is released.
    void RemoveLeg(int index);
    CProcRefList<CProceduralLegRecord>& GetLegList() { return m_legs; }
    const CProcRefList<CProceduralLegRecord>& GetLegList() const { return m_legs; }

    CVkrDatabaseKey GetFirstFixKey() const;
    CVkrDatabaseKey GetLastFixKey() const;
    virtual void FindLegKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const;
    virtual CBaseDBRec* GetElement(const CVkrDatabaseKey& key) const;
    std::string GetTransitionName() const;

    std::string GetID() const override;
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    // Adds the legs' rows below row (transitions and the missed approach
    // under a row of their own); HA, HF and HM legs only when the leg list
    // settings show them.
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;

protected:
    int GetGroup() const { return ProcGroupOf(m_pOwner); }

    std::uint8_t m_nRouteType = 0;
    char m_transition[5] = {};
    std::uint8_t m_nNameSpare = 0;  // the 2 bits in front of a packed name
    std::uint8_t m_nFlag = 0;
    unsigned char m_blockA[kBlockALength] = {};
    std::uint8_t m_nBlockB = 0;
    unsigned char m_blockC[kBlockCLength] = {};
    char m_cSuffix = ' ';
    CProceduralDataRecord* m_pRecord = nullptr;
    std::uint8_t m_nLegCount = 0;
    CProcRefList<CProceduralLegRecord> m_legs;
    std::vector<std::unique_ptr<CProceduralLegRecord>> m_ownedLegs;
};
