#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/NAVDB/ProceduralLegRecord.h"

class CDatabaseSet;
class CDbLatLon;
class CPilotRefDBRec;
class CPilotSSALegObject;

// While a procedure is measured before it is stored, its legs count the
// reference slots they would take instead of taking them.
struct CRefBudget {
    int needed = 0;
};

// A leg record of a pilot procedure. Its fix references (F1, F2) name slots
// of the pilot set's reference database of the procedure kind (245
// approach, 246 SID, 247 STAR). Encodes an editable leg into the packed
// FMS leg and decodes it back:
//   angles: RadiansToSemicircle; distances: nm x 10; altitude words:
//   feet + 1500, a flight level (fl + 15) x 100, 0xFFFF none; the
//   terminating altitude of CA, VA, FA, HA: W2 = feet + 1500; hold length:
//   W3 = length x 10, bit 15 for minutes; RNP: E1 thousandths of a nm;
//   speed: 9 bits (speed byte, byte 3 bit 7).
// The references a leg made are freed by FreeReferences when its procedure
// is removed (not by the destructor: closing a set leaves its reference
// databases alone).
class CSSALeg : public CProceduralLegRecord {
public:
    CSSALeg();
    ~CSSALeg() override = default;

    // Byte 0 with the end marker (0, 0x40, 0x80, 0xC0), turn and
    // constraint, byte 1 with type and true-course bit, then the fields.
    virtual void LoadFromLegObject(CPilotSSALegObject& leg, std::uint8_t endMarker);
    // Decodes into a leg object (the record is not changed); airport is the
    // identifier of the procedure's airport (for runway fixes).
    virtual void UnpackToLegObject(const std::string& airport, CPilotSSALegObject& leg) const;
    // The per-type encoding; courses and radials above pi are first reduced
    // by 2 pi in the leg object too.
    virtual void PackLegFields(CPilotSSALegObject& leg);
    // A new reference for the point of a key: its 1-based slot, -1 when the
    // key is null, names nothing or the reference database is full.
    virtual int CreateFixReference(const CVkrDatabaseKey& key, const CPilotSSALegObject& leg);
    virtual CVkrDatabaseKey FindReferencedKey(const std::string& airport, std::uint16_t refDB,
                                              std::uint16_t slot, std::uint32_t mask,
                                              const CPilotSSALegObject& leg) const;
    CVkrDatabaseKey FindRunwayKey(const std::string& airport, std::uint16_t refDB, std::uint16_t slot) const;
    // Checks F1's reference against the navigation database (runways and
    // coordinate points are not checked).
    void CheckFixReference(CDatabaseSet* pilotSet);
    // F1 := a new reference made from the record with that type byte; the old slot is freed.
    void ReplaceFixReference(const CBaseDBRec& rec, std::uint16_t typeCode);
    bool GetFixPosition(CDbLatLon& lat, CDbLatLon& lon) const;
    bool GetSecondFixPosition(CDbLatLon& lat, CDbLatLon& lon) const;
    std::uint8_t GetFixTypeByte() const;
    std::string GetFixIdent() const;
    CPilotRefDBRec* GetFixReference() const;
    void SetEndMarker(std::uint8_t marker) { SetEndMark(marker >> 6); }
    std::uint8_t GetEndMarker() const { return static_cast<std::uint8_t>(m_nConstraint & 0xC0); }
    void SetLegTypeCode(std::uint8_t code)
    {
        m_nLegType = static_cast<std::uint8_t>((m_nLegType & 0xE0) | (code & 0x1F));
    }
    void PackSpeed(const CPilotSSALegObject& leg);
    void UnpackSpeed(CPilotSSALegObject& leg) const;
    // This record as the continuation that follows an FD leg: its navaid as F1.
    void PackNavaidContinuation(const CPilotSSALegObject& leg, std::uint8_t endMarker);
    // Frees the slots of F1 and F2.
    void FreeReferences();

    void SetPilotSet(CDatabaseSet* set) { m_pPilotSet = set; }
    CDatabaseSet* GetPilotSet() const { return m_pPilotSet; }
    void SetReferenceBudget(CRefBudget* budget) { m_pBudget = budget; }
    void SetReferenceType(std::uint8_t refDB)
    {
        m_nFixType = refDB;
        m_nArcType = refDB;
    }

    // The altitude word of an altitude in feet or as a flight level (flag
    // clear); 0xFFFF stays 0xFFFF. Back: the same value.
    static std::uint16_t AltitudeToWord(int altitude, std::uint8_t feetFlag);
    static int WordToAltitude(std::uint16_t word, std::uint8_t feetFlag);
    // Hold length word: length x 10, bit 15 for minutes.
    static std::uint16_t HoldLengthToWord(double length, int unit);
    // A slot index from CreateFixReference as stored (-1 becomes 0xFFFF).
    static std::uint16_t SlotWord(int slot) { return slot < 0 ? 0xFFFF : static_cast<std::uint16_t>(slot); }

protected:
    // Adds a reference to the database of the leg's F1 type code (counted
    // only while measuring).
    int AddReference(const CPilotRefDBRec& ref);
    CPilotRefDBRec* ReferenceAt(std::uint16_t refDB, std::uint16_t slot) const;
    void DecodeRnp(CPilotSSALegObject& leg) const;
    void DecodeVerticalAngle(CPilotSSALegObject& leg) const;

    CDatabaseSet* m_pPilotSet = nullptr;
    CRefBudget* m_pBudget = nullptr;
};

// The leg of pilot SID and STAR records (references in 246 or 247).
class CSidStarLeg : public CSSALeg {
public:
    CSidStarLeg() = default;
};
