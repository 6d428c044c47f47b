#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CJeppProceduralDB;
class CPDRProcedure;
class CProceduralDataRecord;
class CProceduralLegRecord;
class CProceduralSegment;

// The procedures of one procedure file (approaches, SIDs or STARs) read
// from a small text description, one item a line:
//
//   record airport=REF [extra=N]                       one airport's record
//   proc NAME [ext=N]                                  a SID or STAR
//   appr type=N [flags=N] [facility=REF] [ext=N]       an approach
//   seg ROUTETYPE [rwy=24L | code=N] [name=XXXXX] [flag=N]
//       [suffix=C] [a=HEX8] [b=N] [c=HEX30]            a segment
//   leg TYPE [fix=REF] [center=REF] [crs=DEG] [rad=DEG] [dist=NM] [alt2=FT]
//       [v1=N] [v2=N] [hold=NM | hold=Nmin] [alt=KIND:FT[:FT]] [turn=L|R|E]
//       [mark] [true] [speed=KTS[:KIND]] [role=FACF|FAF|SD|EOA|N] [flags=N]
//       [sc=N] [rnp=NM] [ext2=N] [value=N] [payload=HEX20]
//
// TYPE is a leg mnemonic (AF ... RF), T<n> for leg type n, or CONT<n> for a
// continuation record of kind n. REF is TYPECODE:INDEX (numbers) or a name
// the resolver knows. Altitudes given as x are 0xFFFF (not set). End marks
// are set from the structure. The records are built with the procedure
// classes' own packers.
class CProcSection {
public:
    using FixResolver =
        std::function<bool(const std::string& name, std::uint8_t& typeCode, std::uint16_t& index)>;

    CProcSection();
    ~CProcSection();
    CProcSection(const CProcSection&) = delete;
    CProcSection& operator=(const CProcSection&) = delete;

    // A resolver set before parsing resolves names at once; otherwise names
    // wait for Resolve.
    void SetResolver(FixResolver resolver) { m_resolver = std::move(resolver); }
    // Resolves the names read so far; false naming the first unknown one.
    bool Resolve(const FixResolver& resolver, std::string& error);
    bool HasPendingNames() const { return !m_pending.empty(); }
    // Reads one line (blank lines and # comments are skipped); false with
    // an error text when the line cannot be read.
    bool ParseLine(const std::string& line, std::string& error);
    // Reads every line of a text and checks it; errors name the line number.
    bool Parse(const std::string& text, std::string& error);
    // Every record needs a procedure, every procedure a segment and every
    // segment a leg, at most 255 segments a procedure and legs a segment.
    bool Check(std::string& error) const;
    // Whether a line's first word belongs to a procedure section.
    static bool IsSectionKeyword(const std::string& word);

    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    // The packed procedures of record i in the layout of db's group.
    std::vector<unsigned char> PackRecord(int index, CJeppProceduralDB& db) const;
    // Appends the records, of the given kind (0 SID/STAR, 1 approach), to
    // db, whose group (system type) is already set. False when names are
    // unresolved or a record does not read back (a route type the kind
    // does not allow).
    bool Fill(CJeppProceduralDB& db, int kind, std::string& error) const;

private:
    struct Segment {
        std::unique_ptr<CProceduralSegment> header;
        std::vector<std::unique_ptr<CProceduralLegRecord>> legs;
    };
    struct Procedure {
        std::unique_ptr<CPDRProcedure> header;
        std::vector<Segment> segments;
    };
    struct Record {
        std::uint8_t airportType = 0;
        std::uint16_t airportIndex = 0;
        std::uint8_t extra = 0;
        std::vector<Procedure> procedures;
    };

    // A name's target, filled when it is resolved.
    struct Pending {
        enum Target { airport, facility, fix, center } target;
        std::size_t record;
        CPDRProcedure* procedure;
        CProceduralLegRecord* leg;
        std::string name;
    };
    // Numbers (TYPE:INDEX) and names the resolver knows are applied now;
    // other names wait for Resolve.
    bool ParseRef(const std::string& text, Pending pending, std::string& error);
    static void Apply(const Pending& pending, std::vector<Record>& records, std::uint8_t typeCode,
                      std::uint16_t index);
    bool ParseRecord(const std::vector<std::string>& words, std::string& error);
    bool ParseProcedure(const std::vector<std::string>& words, bool approach, std::string& error);
    bool ParseSegment(const std::vector<std::string>& words, std::string& error);
    bool ParseLeg(const std::vector<std::string>& words, std::string& error);

    FixResolver m_resolver;
    std::vector<Record> m_records;
    std::vector<Pending> m_pending;
};
