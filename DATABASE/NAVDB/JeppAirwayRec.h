#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"

// One fix of an airway: the three-byte reference (type code of the fix's
// database in bits 16-23, record index in bits 0-15) and, in group 3, two
// words kept as they are.
struct CJeppAirwayFix {
    std::uint32_t m_nRef = 0;
    std::uint16_t m_nWord1 = 0;
    std::uint16_t m_nWord2 = 0;

    static std::uint32_t MakeRef(std::uint8_t typeCode, std::uint16_t recordIndex)
    {
        return (std::uint32_t{typeCode} << 16) | recordIndex;
    }
    std::uint8_t GetTypeCode() const { return static_cast<std::uint8_t>(m_nRef >> 16); }
    std::uint16_t GetRecordIndex() const { return static_cast<std::uint16_t>(m_nRef); }
    bool operator==(const CJeppAirwayFix&) const = default;
};

// An airway of one region: identifier, altitude class, the regions it goes
// on to before its first and after its last fix, and its fixes.
//
// Record layout, groups 0 to 2: fix count, continuation byte, identifier
// (5 in 4, altitude class in the two spare bits), 3 bytes a fix. Group 3:
// a leading byte first and 7 bytes a fix (reference and two words).
class CJeppAirwayRec : public CBaseDBRec {
    DECLARE_DYNCREATE(CJeppAirwayRec)
public:
    // Record type code of an airway record (the airway file kind).
    static constexpr std::uint8_t kRecType = 9;
    static constexpr int kMaxStoredFixes = 255;
    enum AltitudeClass : std::uint8_t { altNone = 0, altLow = 64, altHigh = 128, altMixed = 192 };

    CJeppAirwayRec();
    CJeppAirwayRec(const CJeppAirwayRec& other);
    CJeppAirwayRec& operator=(const CJeppAirwayRec& other);
    ~CJeppAirwayRec() override = default;

    static int HeaderLength(int group) { return group == 3 ? 7 : 6; }
    static int FixLength(int group) { return group == 3 ? 7 : 3; }
    // Bytes the record takes in a file of that group.
    std::size_t GetPackedLength(int group) const
    {
        return static_cast<std::size_t>(HeaderLength(group)) + GetFixCount() * std::size_t(FixLength(group));
    }
    // The number of fixes a record at p claims (from its header), or -1
    // when fewer than a header's bytes are available.
    static int PeekFixCount(const unsigned char* p, std::size_t avail, int group);
    // Decodes the header at p; the fixes go to fixes (which must have room
    // for the count), and the record refers to them without owning them.
    void UnpackShared(const unsigned char* p, int group, CJeppAirwayFix* fixes);
    // Writes GetPackedLength(group) bytes; false (nothing written) when the
    // record holds more fixes than a file record can.
    bool Pack(unsigned char* p, int group) const;

    std::string GetID() const override;
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    // A level-0 row for the airway with a child row for every loaded fix.
    void GetDisplayList(CDatabaseSet* set, CRouteElList& list, const CVkrDatabaseKey& key) override;
    // Fills the row with the airway and adds a child row for every loaded fix.
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;

    // "Low Altitude ", "High Altitude ", "Mixed Altitude " or "".
    std::string GetAltitudeText() const;
    // "Low", "High", "Mixed" or "".
    std::string GetAltitudeWord() const;
    bool GetFixRef(int i, std::uint8_t& typeCode, std::uint16_t& recordIndex) const;
    bool ContainsFix(std::uint8_t typeCode, std::uint16_t recordIndex) const;

    // The 5-character identifier field, blank padded.
    const char* GetIdentField() const { return m_szIdent; }
    void SetID(const std::string& id);
    std::uint8_t GetAltitudeClass() const { return m_nAltClass; }
    void SetAltitudeClass(std::uint8_t cls) { m_nAltClass = static_cast<std::uint8_t>(cls & 0xC0); }
    std::uint8_t GetContinuation() const { return m_nContinuation; }
    void SetContinuation(std::uint8_t value) { m_nContinuation = value; }
    // Region number (1 to 10) the airway goes on in before its first fix; 0 none.
    int GetRegionBefore() const { return m_nContinuation >> 4; }
    // Region number the airway goes on in after its last fix; 0 none.
    int GetRegionAfter() const { return m_nContinuation & 0x0F; }
    std::uint8_t GetLeadByte() const { return m_nLeadByte; }
    void SetLeadByte(std::uint8_t value) { m_nLeadByte = value; }

    int GetFixCount() const { return static_cast<int>(Fixes().size()); }
    std::span<const CJeppAirwayFix> Fixes() const
    {
        return m_pShared ? std::span<const CJeppAirwayFix>(m_pShared, m_nShared)
                         : std::span<const CJeppAirwayFix>(m_fixes);
    }
    void AddFix(const CJeppAirwayFix& fix);
    void AppendFixes(std::span<const CJeppAirwayFix> fixes);
    void PrependFixes(std::span<const CJeppAirwayFix> fixes);
    void ClearFixes();

private:
    // Turns a record that refers to its database's fix pool into one that owns its fixes.
    void MakeOwned();

    std::uint8_t m_nLeadByte = 0;
    std::uint8_t m_nContinuation = 0;
    char m_szIdent[5] = {' ', ' ', ' ', ' ', ' '};
    std::uint8_t m_nAltClass = altNone;
    // Records loaded from a file refer to their database's fix pool; others own their fixes.
    const CJeppAirwayFix* m_pShared = nullptr;
    std::size_t m_nShared = 0;
    std::vector<CJeppAirwayFix> m_fixes;
};
