#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/BaseDBRec.h"
#include "platform/core/StringArray.h"

class CArchive;

// One airport's record of a procedural file (procedures or runways): a
// header of record length, airport reference (database type code byte and
// record index) and, in groups 2 and 3, one extra byte, then the packed body.
//
// Header on file (big-endian): u16 record length L (all bytes), u8 airport
// type code (low nibble 2: a navigation airport file; or 0xF5-0xF8: a pilot
// reference database), u16 airport index, u8 extra byte (groups 2/3 only).
//
// This base keeps the packed body as read and writes it back; the runway
// list replaces it by runway descriptors.
class CProceduralDataRecord : public CBaseDBRec {
    DECLARE_DYNCREATE(CProceduralDataRecord)
public:
    enum ProcKind { kindSidStar = 0, kindApproach = 1, kindPilotRunway = 2, kindUnset = 3 };

    CProceduralDataRecord() = default;
    // Header fields, kind, owner and record type; no body.
    CProceduralDataRecord(const CProceduralDataRecord& other);
    CProceduralDataRecord& operator=(const CProceduralDataRecord&) = delete;
    ~CProceduralDataRecord() override = default;

    void Serialize(CArchive& ar) override;
    using CBaseDBRec::GetProcID;
    // The identifier text of the element at an index.
    virtual std::string GetProcID(int index) const;
    // One step of a procedure key from a name (a NUL-terminated text; the
    // runway list takes a pointer to one designator code byte, or null).
    virtual void FindProcedureKey(const char* what, CVkrDatabaseKey& key) const;
    virtual void ListRunwayTransitionNames(int index, CStringArray& names) const;
    // The element a key names below the record, or null.
    virtual CBaseDBRec* GetElement(const CVkrDatabaseKey& key) const;
    // The record length to be written.
    virtual std::uint16_t GetPackedLength() const;
    virtual void BuildProcedures() {}

    // The key of the airport record this record belongs to (owning set's MakeKey).
    CVkrDatabaseKey GetAirportKey() const;
    // 6 when the owner's system type is 2 or 3, else 5.
    int GetHeaderLength() const;
    // Low nibble 2, or 0xF5 to 0xF8.
    static bool IsAirportTypeCode(std::uint8_t code);

    int GetProcKind() const { return m_nProcKind; }
    void SetProcKind(int kind) { m_nProcKind = kind; }
    std::uint16_t GetRecordLength() const { return m_nRecordLength; }
    std::uint8_t GetAirportType() const { return m_nAirportType; }
    std::uint16_t GetAirportIndex() const { return m_nAirportIndex; }
    std::uint8_t GetExtraByte() const { return m_nExtraByte; }
    void SetAirport(std::uint8_t type, std::uint16_t index)
    {
        m_nAirportType = type;
        m_nAirportIndex = index;
    }
    void SetExtraByte(std::uint8_t value) { m_nExtraByte = value; }

protected:
    // Reads L, the airport type code (refused: assertion and bad index) and
    // index, and the extra byte when headerLength is 6. Between L and the
    // type code, checkLength (when given) may refuse L the same way.
    void ReadHeader(CArchive& ar, int headerLength, bool (*checkLength)(int length, int headerLength));
    void WriteHeader(CArchive& ar, int headerLength, std::uint16_t length);

    int m_nProcKind = kindUnset;
    std::uint16_t m_nRecordLength = 0;
    std::uint8_t m_nAirportType = 0;
    std::uint16_t m_nAirportIndex = 0;
    std::uint8_t m_nExtraByte = 0;
    std::vector<unsigned char> m_packed;
};
