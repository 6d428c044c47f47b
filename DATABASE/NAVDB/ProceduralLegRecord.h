#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"

// One leg of a procedure segment: a path terminator with its fix, course,
// distance, altitude, speed and hold values, or a 12-byte continuation
// record. Decodes and encodes the packed leg, measures it, and describes it
// in texts and leg-list rows. The owning database's group selects the layout.
class CProceduralLegRecord : public CBaseDBRec {
    DECLARE_DYNCREATE(CProceduralLegRecord)
public:
    enum LegType {
        legAF = 0,
        legCA,
        legCD,
        legCF,
        legCI,
        legCR,
        legDF,
        legFA,
        legFC,
        legFD,
        legFM,
        legHA,
        legHF,
        legHM,
        legIF,
        legPI,
        legTF,
        leg17,
        legVA,
        legVD,
        legVI,
        legVM,
        legVR,
        leg23,
        legRF
    };
    static constexpr int kContinuationLength = 12;
    static constexpr int kContinuationPayload = 10;

    CProceduralLegRecord() = default;

    // The length of the packed leg at bytes and its end flags (any may be
    // null). Returns 0 when the available bytes do not hold the bytes the
    // measure reads or the whole leg.
    static int MeasurePacked(const unsigned char* bytes, std::size_t available, int group, bool* endOfSegment,
                             bool* endOfProcedure, bool* endOfRecord);
    int MeasurePacked(const unsigned char* bytes, std::size_t available, bool* endOfSegment,
                      bool* endOfProcedure, bool* endOfRecord) const;
    // Measures the leg and keeps its length and the parent segment's route type.
    void SetPackedLength(std::uint8_t segmentRouteType, const unsigned char* bytes, std::size_t available);
    // The same with a length the caller has just measured.
    void SetPackedLength(std::uint8_t segmentRouteType, int measuredLength);
    std::uint8_t GetPackedLength() const { return m_nPackedLength; }
    std::uint8_t GetSegmentRouteType() const { return m_nRouteType; }
    void SetSegmentRouteType(std::uint8_t routeType) { m_nRouteType = routeType; }
    // Fills the members from a packed leg of GetPackedLength bytes, then
    // applies the CF-as-TF rule.
    void Unpack(const unsigned char* bytes);
    // The length Pack writes, from the members.
    int ComputePackedLength() const;
    // Writes the leg; returns the bytes written (ComputePackedLength).
    int Pack(unsigned char* out) const;

    // Payload bytes of a leg type (0-31).
    static int PayloadSize(int legType);
    // The fewest bytes a packed leg of the group takes.
    static int MinPackedLength(int group);

    bool IsContinuation() const { return (m_nLegType & 0x20) != 0; }
    int GetLegType() const { return m_nLegType & 0x1F; }
    int GetEndMark() const { return m_nConstraint >> 6; }
    int GetAltitudeKind() const { return m_nConstraint & 7; }
    int GetTurnDirection() const { return (m_nConstraint >> 3) & 3; }
    int GetFixRole() const { return m_nLegFlags & 3; }

    std::uint8_t GetConstraintByte() const { return m_nConstraint; }
    std::uint8_t GetLegTypeByte() const { return m_nLegType; }
    std::uint8_t GetLegFlags() const { return m_nLegFlags; }
    std::uint8_t GetSpeedConstraintByte() const { return m_nSpeedConstraint; }
    std::uint8_t GetFixTypeCode() const { return m_nFixType; }
    std::uint16_t GetContinuationValue() const { return m_nContValue; }
    std::uint16_t GetFixIndex() const { return m_nFixIndex; }
    std::uint16_t GetValue1() const { return m_nValue1; }
    std::uint16_t GetValue2() const { return m_nValue2; }
    std::uint16_t GetHoldLength() const { return m_nHoldLength; }
    std::uint8_t GetSpeed() const { return m_nSpeed; }
    std::uint16_t GetAltitude1() const { return m_nAlt1; }
    std::uint16_t GetAltitude2() const { return m_nAlt2; }
    std::uint16_t GetRnpWord() const { return m_nRnp; }
    std::uint16_t GetExtensionWord2() const { return m_nExt2; }
    const unsigned char* GetContinuationPayload() const { return m_contPayload; }
    void SetExtensionWord2(std::uint16_t value)
    {
        m_nExt2 = value;
        m_nLegFlags |= 0x08;
    }
    // Field setters for legs built in memory (builders, pilot procedures).
    void SetConstraintByte(std::uint8_t value) { m_nConstraint = value; }
    void SetEndMark(int mark)
    {
        m_nConstraint = static_cast<std::uint8_t>((m_nConstraint & 0x3F) | ((mark & 3) << 6));
    }
    void SetLegTypeByte(std::uint8_t value) { m_nLegType = value; }
    void SetLegFlags(std::uint8_t value) { m_nLegFlags = value; }
    void SetSpeedConstraintByte(std::uint8_t value) { m_nSpeedConstraint = value; }
    void SetValue1(std::uint16_t value) { m_nValue1 = value; }
    void SetValue2(std::uint16_t value) { m_nValue2 = value; }
    void SetFixRef(std::uint8_t typeCode, std::uint16_t index)
    {
        m_nFixType = typeCode;
        m_nFixIndex = index;
    }
    void SetArcCenterRef(std::uint8_t typeCode, std::uint16_t index)
    {
        m_nArcType = typeCode;
        m_nArcIndex = index;
    }
    void SetContinuationValue(std::uint16_t value) { m_nContValue = value; }
    void SetContinuationPayload(const unsigned char* bytes);
    void SetHoldLength(std::uint16_t value) { m_nHoldLength = value; }
    void SetSpeed(std::uint8_t value) { m_nSpeed = value; }
    void SetAltitude1(std::uint16_t value) { m_nAlt1 = value; }
    void SetAltitude2(std::uint16_t value) { m_nAlt2 = value; }
    void SetRnpWord(std::uint16_t value) { m_nRnp = value; }
    void GetFixRef(std::uint16_t& typeCode, std::uint16_t& index) const
    {
        typeCode = m_nFixType;
        index = m_nFixIndex;
    }
    void GetArcCenterRef(std::uint16_t& typeCode, std::uint16_t& index) const
    {
        typeCode = m_nArcType;
        index = m_nArcIndex;
    }

    // Keys through the owning set's MakeKey; null keys where the leg has none.
    CVkrDatabaseKey GetFixKey() const;
    // The fix reference whatever the leg type (availability checks); a
    // kind-3 continuation by its whole 16-bit type code.
    CVkrDatabaseKey GetRawFixKey() const;
    CVkrDatabaseKey GetArcFixKey() const;
    CVkrDatabaseKey GetArcCenterKey() const;

    // Texts.
    virtual std::string GetLegMnemonic() const;
    std::string GetInfo(const CVkrDatabaseKey& key = CVkrDatabaseKey()) const override;
    void GetRouteDisplayRec(CDatabaseSet* set, CRouteElListRec& row, const CVkrDatabaseKey& key) override;
    std::string GetCourseText() const;
    std::string GetHeadingText2() const;
    std::string GetAltitudeText() const;
    std::string GetRadialText() const;
    // Distance of value 2: 0 "%.1f nm", 1 "(+%.1f)", 2 "(D-%.1f)"; "%.0f" forms from 100 nm on.
    std::string GetDistanceText(int form) const;
    std::string GetHoldLengthText() const;
    std::string GetSpeedText() const;
    std::string GetAltitudeConstraintText() const;
    std::string GetTurnDirectionText() const;
    std::string GetTurnPrefix() const;
    std::string GetRnpText() const;

protected:
    int GetGroup() const;
    CVkrDatabaseKey MakeRefKey(std::uint8_t typeCode, std::uint16_t index) const;

    // Field values; derived leg classes (pilot procedures) fill them directly.
    std::uint8_t m_nPackedLength = 0;
    std::uint8_t m_nRouteType = 0;
    unsigned char m_contPayload[kContinuationPayload] = {};
    std::uint8_t m_nConstraint = 0;
    std::uint8_t m_nLegType = 0;
    std::uint8_t m_nLegFlags = 0;
    std::uint8_t m_nSpeedConstraint = 0;
    std::uint16_t m_nValue1 = 0;
    std::uint16_t m_nValue2 = 0;
    std::uint8_t m_nFixType = 0;
    std::uint16_t m_nContValue = 0;
    std::uint16_t m_nFixIndex = 0;
    std::uint8_t m_nArcType = 0;
    std::uint16_t m_nArcIndex = 0;
    std::uint16_t m_nHoldLength = 0;
    std::uint8_t m_nSpeed = 0;
    std::uint16_t m_nAlt1 = 0;
    std::uint16_t m_nAlt2 = 0;
    std::uint16_t m_nRnp = 0;
    std::uint16_t m_nExt2 = 0;
};
