#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/ProcKeyWhat.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProcFormat.h"
#include "DATABASE/NAVDB/ProceduralLegRecord.h"
#include "DATABASE/NAVDB/ProceduralSegment.h"
#include "platform/core/StringArray.h"

// One airport's record of a procedure file: a variable-length record that
// keeps its packed bytes and, decoded from them in two passes, a tree of
// procedures, segments and legs allocated as three blocks. Derived records
// (pilot procedures) supply their own element classes through the
// New...Block hooks.
//
// On file: u16 record length, airport reference type code, u16 airport
// reference index, in groups 2/3 an extra byte, then the packed procedures.
// Bits 6-7 of each leg's first byte mark the ends of segment, procedure
// and record.
class CProceduralDataRecord : public CBaseDBRec {
    DECLARE_DYNCREATE(CProceduralDataRecord)
public:
    enum ProcKind { kindSidStar = 0, kindApproach = 1, kindPilotRunway = 2, kindUnset = 3 };

    CProceduralDataRecord() = default;
    // Copies the header fields, kind, type code and owner; no procedures.
    CProceduralDataRecord(const CProceduralDataRecord& other);
    CProceduralDataRecord& operator=(const CProceduralDataRecord&) = delete;
    ~CProceduralDataRecord() override;

    // Reads (counting pass, then BuildProcedures) or writes one record.
    // Malformed records throw CArchiveException(badIndex) or
    // CFileException(invalidFile).
    void Serialize(CArchive& ar) override;
    // Second pass of reading: creates and links the procedures, segments and legs.
    virtual void BuildProcedures();
    // The record length to be written.
    virtual std::uint16_t GetPackedLength() const;

    using CBaseDBRec::GetProcID;
    virtual std::string GetProcID(int index) const;
    virtual void FindProcedureKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const;
    virtual void ListRunwayTransitionNames(int index, CStringArray& names) const;
    virtual CBaseDBRec* GetElement(const CVkrDatabaseKey& key) const;

    void SetProcKind(int kind) { m_nKind = kind; }
    int GetProcKind() const { return m_nKind; }
    std::uint16_t GetRecordLength() const { return m_nRecordLength; }
    std::uint8_t GetAirportType() const { return m_nAirportType; }
    std::uint16_t GetAirportIndex() const { return m_nAirportIndex; }
    std::uint8_t GetExtraByte() const { return m_nExtraByte; }
    void SetAirport(std::uint8_t typeCode, std::uint16_t index)
    {
        m_nAirportType = typeCode;
        m_nAirportIndex = index;
    }
    void SetExtraByte(std::uint8_t value) { m_nExtraByte = value; }
    // The key of the airport record this record belongs to.
    CVkrDatabaseKey GetAirportKey() const;
    // 6 when the owner's group is 2 or 3, else 5.
    int GetHeaderLength() const { return IsProcGroup23(GetGroup()) ? 6 : 5; }
    // Whether a byte names an airport database (navigation airports or the
    // pilot reference databases).
    static bool IsAirportTypeCode(std::uint8_t typeCode);

    int GetProcedureCount() const { return m_nProcedureCount; }
    int GetSegmentTotal() const { return m_nSegmentCount; }
    int GetLegTotal() const { return m_nLegCount; }
    CPDRProcedure* GetProcedure(int index) const;
    const CProcRefList<CPDRProcedure>& GetProcedureList() const { return m_procedures; }
    const std::vector<unsigned char>& GetPackedBytes() const;

    // Builds the tree from packed procedures as read from a file (the record
    // header fields stay); throws as Serialize does.
    void SetPackedProcedures(const unsigned char* bytes, std::size_t length);
    // Packs every procedure (without the record header); throws
    // CArchiveException when the result does not fit a record.
    std::vector<unsigned char> PackProcedures() const;
    // Bytes the procedures, segments and legs take packed (no header, no trailing bytes).
    std::size_t ProceduresPackedSize() const;

protected:
    // Hooks for derived records: blocks of default elements of their own classes.
    virtual std::unique_ptr<CProcElementBlock<CPDRProcedure>> NewProcedureBlock(std::size_t count) const;
    virtual std::unique_ptr<CProcElementBlock<CProceduralSegment>> NewSegmentBlock(std::size_t count) const;
    virtual std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> NewLegBlock(std::size_t count) const;

    int GetGroup() const { return ProcGroupOf(m_pOwner); }
    // Reads L, the airport type code (refused: assertion and bad index) and
    // index, and the extra byte when headerLength is 6. Between L and the
    // type code, checkLength (when given) may refuse L the same way.
    void ReadHeader(CArchive& ar, int headerLength, bool (*checkLength)(int length, int headerLength));
    void WriteHeader(CArchive& ar, int headerLength, std::uint16_t length);
    // Empties the tree (counts, lists, blocks).
    void ClearProcedures();
    // Appends a procedure owned elsewhere (derived records building in memory).
    void AppendProcedure(CPDRProcedure* procedure);
    void SetCounts(int procedures, int segments, int legs)
    {
        m_nProcedureCount = procedures;
        m_nSegmentCount = segments;
        m_nLegCount = legs;
    }

    // What a record read from packed procedures keeps beside its tree.
    // Made on first use, so that records without procedures (the runway
    // lists) do not carry it.
    struct CPackedStore {
        std::vector<unsigned char> packed;
        // Bytes of the packed area after the end-of-record mark, written back as read.
        std::size_t trailingOffset = 0;
        std::unique_ptr<CProcElementBlock<CPDRProcedure>> procBlock;
        std::unique_ptr<CProcElementBlock<CProceduralSegment>> segBlock;
        std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> legBlock;
        // The runs of pointers that segment and leg lists of a read record view.
        std::vector<CProceduralSegment*> segRefs;
        std::vector<CProceduralLegRecord*> legRefs;
    };
    CPackedStore& Store();
    // The bytes after the end-of-record mark (none without a store).
    std::size_t TrailingSize() const;

    int m_nKind = kindUnset;
    std::uint16_t m_nRecordLength = 0;
    std::uint8_t m_nAirportType = 0;
    std::uint16_t m_nAirportIndex = 0;
    std::uint8_t m_nExtraByte = 0;
    int m_nProcedureCount = 0;
    int m_nSegmentCount = 0;
    int m_nLegCount = 0;
    std::unique_ptr<CPackedStore> m_pStore;
    CProcRefList<CPDRProcedure> m_procedures;

private:
    void CountProcedures();
};
