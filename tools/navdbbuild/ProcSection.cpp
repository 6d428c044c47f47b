/*
 * Parses a text section of procedure records into a tree in memory and packs that tree into a
 * procedural database. Each line adds to the newest item: records hold procedures, procedures hold
 * segments, segments hold legs. Points are given as type:index or by name; a name is resolved at
 * once through m_resolver or queued in m_pending for Resolve. The calls go in order: Parse, then
 * Resolve if names are queued, then Fill, which refuses to run while the queue is not empty. Fill
 * has PackRecord turn each record into bytes and hands them to a new CProceduralDataRecord.
 */
#include "ProcSection.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppProceduralDB.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"

namespace {
// The position is the number written to the leg type byte, so entries must not move. The empty
// ones stand for 17 and 23, which a leg line can give only in the numeric form, as T17 or T23.
constexpr const char* kLegNames[25] = {"AF", "CA", "CD", "CF", "CI", "CR", "DF", "FA", "FC",
                                       "FD", "FM", "HA", "HF", "HM", "IF", "PI", "TF", "",
                                       "VA", "VD", "VI", "VM", "VR", "",   "RF"};

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// Base 0 lets strtol pick the base from the prefix: "0x1F" is 31, "31" is 31 and "010" is octal 8.
// The whole text must be consumed.
bool ParseNumber(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

bool ParseDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// The range test comes before the cast, so 256 is refused instead of wrapping to 0, and value
// keeps its old content on failure.
bool ParseByte(const std::string& text, std::uint8_t& value)
{
    long v;
    if (!ParseNumber(text, v) || v < 0 || v > 0xFF)
        return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

bool ParseWord(const std::string& text, std::uint16_t& value)
{
    long v;
    if (!ParseNumber(text, v) || v < 0 || v > 0xFFFF)
        return false;
    value = static_cast<std::uint16_t>(v);
    return true;
}

// Needs exactly two digits for each byte: "0A1F" with count 2 gives 0x0A and 0x1F. A bad pair
// stops the loop with the earlier bytes already written to out.
bool ParseHex(const std::string& text, unsigned char* out, std::size_t count)
{
    if (text.size() != count * 2)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        const std::string pair = text.substr(i * 2, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (!end || *end != '\0')
            return false;
        out[i] = static_cast<unsigned char>(v);
    }
    return true;
}

// Degrees as a 16-bit fraction of pi (wrapped into -180..180 first).
std::uint16_t DegreesToWord(double degrees)
{
    // fmod keeps the sign of its argument, so both ends need a correction: 270 becomes -90, and
    // -190 becomes 170. The result lies above -180 and at most at 180.
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d <= -180.0)
        d += 360.0;
    return static_cast<std::uint16_t>(RadiansToSemicircle(d * kPi / 180.0));
}

// Altitudes are stored as feet plus 1500, so 5000 becomes 6500 and -1500 becomes 0. The word
// 0xFFFF is kept for "x", which is why the upper limit stops one short, at 64034 feet.
bool ParseAltitude(const std::string& text, std::uint16_t& word)
{
    if (text == "x") {
        word = 0xFFFF;
        return true;
    }
    long feet;
    if (!ParseNumber(text, feet) || feet < -1500 || feet > 0xFFFF - 1500 - 1)
        return false;
    word = static_cast<std::uint16_t>(feet + 1500);
    return true;
}

// key=value, or key alone (value empty).
void SplitToken(const std::string& token, std::string& key, std::string& value)
{
    // Only the first "=" splits, so a value may contain another one. "mark" and "mark=" both give
    // an empty value and look the same to the callers.
    const std::size_t eq = token.find('=');
    key = token.substr(0, eq);
    value = eq == std::string::npos ? std::string() : token.substr(eq + 1);
}
}  // namespace

CProcSection::CProcSection() = default;
CProcSection::~CProcSection() = default;

// Must list the same words as ParseLine handles.
bool CProcSection::IsSectionKeyword(const std::string& word)
{
    return word == "record" || word == "proc" || word == "appr" || word == "seg" || word == "leg";
}

// Tries the numeric form first: "3:120" is type 3, index 120. Text with a colon that does not
// parse this way is treated as a name. The target is written through Apply at once, or later by
// Resolve if no resolver is set.
bool CProcSection::ParseRef(const std::string& text, Pending pending, std::string& error)
{
    std::uint8_t typeCode = 0;
    std::uint16_t index = 0;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && ParseByte(text.substr(0, colon), typeCode) &&
        ParseWord(text.substr(colon + 1), index)) {
        Apply(pending, m_records, typeCode, index);
        return true;
    }
    if (text.empty()) {
        error = "empty reference";
        return false;
    }
    if (m_resolver) {
        if (!m_resolver(text, typeCode, index)) {
            error = "unknown reference " + text;
            return false;
        }
        Apply(pending, m_records, typeCode, index);
        return true;
    }
    // The caller has already filled in the target and its record index or pointer; only the name
    // is added before the entry is queued.
    pending.name = text;
    m_pending.push_back(std::move(pending));
    return true;
}

// An airport is addressed by record index because m_records may move its elements as it grows.
// Procedure headers and legs are heap objects whose address does not change when their owning
// pointer moves, so plain pointers serve for them.
void CProcSection::Apply(const Pending& pending, std::vector<Record>& records, std::uint8_t typeCode,
                         std::uint16_t index)
{
    switch (pending.target) {
        case Pending::airport:
            records[pending.record].airportType = typeCode;
            records[pending.record].airportIndex = index;
            break;
        case Pending::facility:
            pending.procedure->SetFacility(typeCode, index);
            break;
        case Pending::fix:
            pending.leg->SetFixRef(typeCode, index);
            break;
        case Pending::center:
            pending.leg->SetArcCenterRef(typeCode, index);
            break;
    }
}

// Stops at the first unknown name. References before it are already applied, but the queue is kept
// whole, so a later call goes through all of them again and Fill keeps refusing until one call
// succeeds.
bool CProcSection::Resolve(const FixResolver& resolver, std::string& error)
{
    for (const Pending& p : m_pending) {
        std::uint8_t typeCode = 0;
        std::uint16_t index = 0;
        if (!resolver || !resolver(p.name, typeCode, index)) {
            error = "unknown reference " + p.name;
            return false;
        }
        Apply(p, m_records, typeCode, index);
    }
    m_pending.clear();
    return true;
}

// Adds to the records already held and does not clear them, so several texts can be parsed in
// turn. Line numbers start at 1 for each text.
bool CProcSection::Parse(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!ParseLine(line, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    // Missing content shows only at the end, since any later line could still have supplied it.
    return Check(error);
}

// PackRecord depends on this: it puts the end marks on last legs, so an empty last segment would
// leave its procedure or record without one. Segments per procedure and legs per segment are
// limited to 255. An empty section passes.
bool CProcSection::Check(std::string& error) const
{
    for (std::size_t r = 0; r < m_records.size(); ++r) {
        const Record& rec = m_records[r];
        bool ok = !rec.procedures.empty();
        for (const Procedure& proc : rec.procedures) {
            ok = ok && !proc.segments.empty() && proc.segments.size() <= 255;
            for (const Segment& seg : proc.segments)
                ok = ok && !seg.legs.empty() && seg.legs.size() <= 255;
        }
        if (!ok) {
            error = "record " + std::to_string(r + 1) + ": a record, procedure or segment without content";
            return false;
        }
    }
    return true;
}

bool CProcSection::ParseLine(const std::string& line, std::string& error)
{
    const std::size_t hash = line.find('#');
    // Without a "#", find returns npos and substr keeps the whole line. Blank and comment lines
    // then have no words and are accepted.
    const std::vector<std::string> words = SplitWords(line.substr(0, hash));
    if (words.empty())
        return true;
    const std::string& what = words[0];
    if (what == "record")
        return ParseRecord(words, error);
    if (what == "proc" || what == "appr")
        return ParseProcedure(words, what == "appr", error);
    if (what == "seg")
        return ParseSegment(words, error);
    if (what == "leg")
        return ParseLeg(words, error);
    error = "unknown item " + what;
    return false;
}

bool CProcSection::ParseRecord(const std::vector<std::string>& words, std::string& error)
{
    // The record is added before its fields are read, because ParseRef may write the airport into
    // m_records at this index straight away.
    m_records.emplace_back();
    Record& rec = m_records.back();
    const std::size_t recordIndex = m_records.size() - 1;
    bool airport = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string key, value;
        SplitToken(words[i], key, value);
        if (key == "airport") {
            if (!ParseRef(value, {Pending::airport, recordIndex, nullptr, nullptr, {}}, error))
                return false;
            airport = true;
        } else if (key == "extra") {
            if (!ParseByte(value, rec.extra)) {
                error = "bad extra byte " + value;
                return false;
            }
        } else {
            error = "unknown record field " + words[i];
            return false;
        }
    }
    if (!airport) {
        error = "record without airport";
        return false;
    }
    return true;
}

bool CProcSection::ParseProcedure(const std::vector<std::string>& words, bool approach, std::string& error)
{
    if (m_records.empty()) {
        error = "procedure before any record";
        return false;
    }
    // Built apart from the tree and added only when all fields have parsed, so a bad line leaves
    // no half-filled procedure in the record.
    Procedure proc;
    proc.header = std::make_unique<CPDRProcedure>();
    CPDRProcedure& h = *proc.header;
    h.SetProcedureKind(approach ? CPDRProcedure::kindApproach : CPDRProcedure::kindSidStar);
    std::size_t first = 1;
    // Only "proc" lines carry a name, in word 1, so their fields start at word 2. On "appr" lines
    // the fields start at word 1.
    if (!approach) {
        if (words.size() < 2) {
            error = "procedure without name";
            return false;
        }
        h.SetName(words[1]);
        first = 2;
    }
    for (std::size_t i = first; i < words.size(); ++i) {
        std::string key, value;
        SplitToken(words[i], key, value);
        std::uint8_t byte = 0;
        // The value is parsed inside the condition, so a known key with a bad value falls through
        // to the same error as an unknown key. ParseSegment works the same way.
        if (key == "ext" && ParseByte(value, byte)) {
            h.SetExtFlagByte(byte);
        } else if (approach && key == "type" && ParseByte(value, byte)) {
            h.SetApproachTypeByte(byte);
        } else if (approach && key == "flags" && ParseByte(value, byte)) {
            h.SetApproachFlagByte(byte);
        } else if (approach && key == "facility") {
            if (!ParseRef(value, {Pending::facility, 0, &h, nullptr, {}}, error))
                return false;
        } else {
            error = "bad procedure field " + words[i];
            return false;
        }
    }
    m_records.back().procedures.push_back(std::move(proc));
    return true;
}

bool CProcSection::ParseSegment(const std::vector<std::string>& words, std::string& error)
{
    if (m_records.empty() || m_records.back().procedures.empty()) {
        error = "segment before any procedure";
        return false;
    }
    std::uint8_t routeType;
    if (words.size() < 2 || !ParseByte(words[1], routeType)) {
        error = "segment without route type";
        return false;
    }
    Segment seg;
    seg.header = std::make_unique<CProceduralSegment>();
    CProceduralSegment& h = *seg.header;
    h.SetRouteType(routeType);
    // Blocks that the line does not give stay zero. They are handed over together after the loop,
    // so a, b and c may come in any order.
    unsigned char a[CProceduralSegment::kBlockALength] = {};
    unsigned char c[CProceduralSegment::kBlockCLength] = {};
    std::uint8_t b = 0;
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::string key, value;
        SplitToken(words[i], key, value);
        std::uint8_t byte = 0;
        // rwy and code both set the transition code; if a line has both, the later one wins.
        if (key == "rwy" && !value.empty()) {
            h.SetTransitionCode(RunwayTextToCode(value));
        } else if (key == "code" && ParseByte(value, byte)) {
            h.SetTransitionCode(byte);
        } else if (key == "name" && value.size() <= 5) {
            h.SetTransitionField(value);
        } else if (key == "flag" && ParseByte(value, byte)) {
            h.SetFlagByte(byte);
        } else if (key == "suffix" && value.size() == 1) {
            h.SetApproachSuffix(value[0]);
        } else if (key == "a" && ParseHex(value, a, sizeof a)) {
        } else if (key == "b" && ParseByte(value, b)) {
        } else if (key == "c" && ParseHex(value, c, sizeof c)) {
        } else {
            error = "bad segment field " + words[i];
            return false;
        }
    }
    h.SetApproachBlock(a, b, c);
    m_records.back().procedures.back().segments.push_back(std::move(seg));
    return true;
}

bool CProcSection::ParseLeg(const std::vector<std::string>& words, std::string& error)
{
    if (m_records.empty() || m_records.back().procedures.empty() ||
        m_records.back().procedures.back().segments.empty()) {
        error = "leg before any segment";
        return false;
    }
    if (words.size() < 2) {
        error = "leg without type";
        return false;
    }
    auto leg = std::make_unique<CProceduralLegRecord>();
    CProceduralLegRecord& l = *leg;
    const std::string& type = words[1];
    long number = -1;
    // CONTn sets bit 0x20 beside the number, so CONT3 gives 0x23, while Tn stores the number
    // alone. TF also begins with T, but "F" is not a number, so it goes on to the table.
    if (type.rfind("CONT", 0) == 0 && ParseNumber(type.substr(4), number) && number >= 0 && number < 32) {
        l.SetLegTypeByte(static_cast<std::uint8_t>(0x20 | number));
    } else if (type.size() > 1 && type[0] == 'T' && ParseNumber(type.substr(1), number) && number >= 0 &&
               number < 32) {
        l.SetLegTypeByte(static_cast<std::uint8_t>(number));
    } else {
        for (int i = 0; i < 25; ++i)
            if (type == kLegNames[i])
                number = i;
        if (number < 0) {
            error = "unknown leg type " + type;
            return false;
        }
        l.SetLegTypeByte(static_cast<std::uint8_t>(number));
    }

    for (std::size_t i = 2; i < words.size(); ++i) {
        std::string key, value;
        SplitToken(words[i], key, value);
        std::uint8_t byte = 0;
        std::uint16_t word = 0;
        double d = 0;
        // Each condition below tests the key and parses the value together. When parsing fails, no
        // other key matches and the final else reports the field.
        bool ok = true;
        if (key == "fix" || key == "center") {
            if (!ParseRef(value, {key == "fix" ? Pending::fix : Pending::center, 0, nullptr, &l, {}}, error))
                return false;
        } else if (key == "crs" && (ok = ParseDouble(value, d))) {
            // crs and v1 write the same value 1: crs converts degrees, v1 takes the raw word. The
            // later field on the line wins.
            l.SetValue1(DegreesToWord(d));
        } else if (key == "rad" && (ok = ParseDouble(value, d))) {
            l.SetValue2(DegreesToWord(d));
        } else if (key == "dist" && (ok = ParseDouble(value, d) && d >= 0 && d < 6553.5)) {
            // Stored in tenths: 12.3 becomes 123. rad, dist, alt2 and v2 all write value 2, so a
            // leg can hold only one of them.
            l.SetValue2(static_cast<std::uint16_t>(std::lround(d * 10)));
        } else if (key == "alt2" && (ok = ParseAltitude(value, word))) {
            l.SetValue2(word);
        } else if (key == "v1" && (ok = ParseWord(value, word))) {
            l.SetValue1(word);
        } else if (key == "v2" && (ok = ParseWord(value, word))) {
            l.SetValue2(word);
        } else if (key == "hold") {
            // The length test makes sure that a number precedes "min"; the word alone is parsed as
            // a number and refused.
            const bool minutes = value.size() > 3 && value.ends_with("min");
            // Minutes share the word with the unit bit 0x8000, so their tenths must stay at or
            // below 32767. Without that bit the full 65535 is available.
            ok = ParseDouble(minutes ? value.substr(0, value.size() - 3) : value, d) && d >= 0 &&
                 d < (minutes ? 3276.75 : 6553.55);
            if (ok) {
                // 1min gives 10 | 0x8000 = 0x800A and also sets leg flag 0x20; plain 5 gives 50.
                l.SetHoldLength(static_cast<std::uint16_t>(std::lround(d * 10) | (minutes ? 0x8000 : 0)));
                if (minutes)
                    l.SetLegFlags(static_cast<std::uint8_t>(l.GetLegFlags() | 0x20));
            }
        } else if (key == "alt") {
            std::vector<std::string> parts;
            std::size_t from = 0;
            // Unlike a getline split, this keeps a trailing empty part, so "3:5000:" has three
            // parts and is refused for its empty altitude.
            for (std::size_t at; (at = value.find(':', from)) != std::string::npos; from = at + 1)
                parts.push_back(value.substr(from, at - from));
            parts.push_back(value.substr(from));
            long kind = 0;
            std::uint16_t a1 = 0, a2 = 0;
            ok = parts.size() >= 2 && parts.size() <= 3 && ParseNumber(parts[0], kind) && kind >= 1 &&
                 kind <= 7 && ParseAltitude(parts[1], a1) &&
                 (parts.size() < 3 || ParseAltitude(parts[2], a2));
            if (ok) {
                // The kind takes the low three bits of the constraint byte; the mask 0xF8 keeps
                // the turn and mark bits, so the fields may come in any order.
                l.SetConstraintByte(static_cast<std::uint8_t>((l.GetConstraintByte() & 0xF8) | kind));
                l.SetAltitude1(a1);
                l.SetAltitude2(a2);
            }
        } else if (key == "turn") {
            const int dir = value == "L" ? 1 : value == "R" ? 2 : value == "E" ? 3 : 0;
            ok = dir != 0;
            // The turn takes bits 3 and 4, cleared by 0xE7: L gives 0x08, R 0x10 and E 0x18.
            l.SetConstraintByte(static_cast<std::uint8_t>((l.GetConstraintByte() & 0xE7) | (dir << 3)));
        } else if (key == "mark" && value.empty()) {
            l.SetConstraintByte(static_cast<std::uint8_t>(l.GetConstraintByte() | 0x20));
        } else if (key == "true" && value.empty()) {
            // Added to the type byte set before the loop; bit 0x40 lies outside the leg number, so
            // the type is kept.
            l.SetLegTypeByte(static_cast<std::uint8_t>(l.GetLegTypeByte() | 0x40));
        } else if (key == "speed") {
            const std::size_t colon = value.find(':');
            // Kind 3 applies when no ":kind" follows the speed.
            long kts = 0, kind = 3;
            ok = ParseNumber(value.substr(0, colon), kts) && kts >= 0 && kts < 512 &&
                 (colon == std::string::npos ||
                  (ParseNumber(value.substr(colon + 1), kind) && kind >= 0 && kind < 4));
            if (ok) {
                // The speed needs nine bits: the low eight go to the speed byte and the ninth to
                // 0x80 of the constraint byte, with the kind in bits 5 and 6. 300:1 stores 44 and
                // 0xA0. Bit 0x80 of the type byte is set with it.
                l.SetLegTypeByte(static_cast<std::uint8_t>(l.GetLegTypeByte() | 0x80));
                l.SetSpeed(static_cast<std::uint8_t>(kts & 0xFF));
                l.SetSpeedConstraintByte(static_cast<std::uint8_t>((l.GetSpeedConstraintByte() & 0x1F) |
                                                                   (kind << 5) | (kts >= 256 ? 0x80 : 0)));
            }
        } else if (key == "role") {
            long role = -1;
            if (value == "FACF" || value == "FAF" || value == "SD" || value == "EOA")
                role = value == "FACF" ? 0 : value == "FAF" ? 1 : value == "SD" ? 2 : 3;
            else if (!ParseNumber(value, role))
                role = -1;
            ok = role >= 0 && role <= 3;
            // role replaces the low two bits, whereas flags below only adds bits. role=FAF then
            // flags=2 therefore leaves 3, but in the reverse order the result is 1.
            l.SetLegFlags(static_cast<std::uint8_t>((l.GetLegFlags() & 0xFC) | (role & 3)));
        } else if (key == "flags" && (ok = ParseByte(value, byte))) {
            l.SetLegFlags(static_cast<std::uint8_t>(l.GetLegFlags() | byte));
        } else if (key == "sc" && (ok = ParseByte(value, byte))) {
            l.SetSpeedConstraintByte(static_cast<std::uint8_t>(l.GetSpeedConstraintByte() | byte));
        } else if (key == "rnp" && (ok = ParseDouble(value, d) && d >= 0 && d < 65.5)) {
            // Stored in thousandths, so 0.3 becomes 300. The limit of 65.5 keeps the rounded value
            // within 16 bits, and flag 0x10 is set along with it.
            l.SetRnpWord(static_cast<std::uint16_t>(std::lround(d * 1000)));
            l.SetLegFlags(static_cast<std::uint8_t>(l.GetLegFlags() | 0x10));
        } else if (key == "ext2" && (ok = ParseWord(value, word))) {
            l.SetExtensionWord2(word);
        } else if (key == "value" && (ok = ParseWord(value, word))) {
            l.SetContinuationValue(word);
            // The low byte of the value is also written as the type code of the fix reference,
            // while the index is kept. A fix given later on the line replaces that byte.
            l.SetFixRef(static_cast<std::uint8_t>(word & 0xFF), l.GetFixIndex());
        } else if (key == "payload") {
            unsigned char payload[CProceduralLegRecord::kContinuationPayload];
            ok = ParseHex(value, payload, sizeof payload);
            if (ok) {
                l.SetContinuationPayload(payload);
                // Replaces the flags with the first payload byte, so flags, role, rnp or a hold in
                // minutes must come after payload to keep their bits.
                l.SetLegFlags(payload[0]);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            error = "bad leg field " + words[i];
            return false;
        }
    }
    m_records.back().procedures.back().segments.back().legs.push_back(std::move(leg));
    return true;
}

// Writes each procedure header, then each segment header followed by its legs, in the order of the
// text. The method is const, yet it sets owners and end marks on the headers and legs, which are
// reached through pointers.
std::vector<unsigned char> CProcSection::PackRecord(int index, CJeppProceduralDB& db) const
{
    const Record& rec = m_records[static_cast<std::size_t>(index)];
    std::vector<unsigned char> out;
    // Reused for each piece, so no single header or leg may pack to more than 64 bytes.
    unsigned char buf[64];
    for (std::size_t p = 0; p < rec.procedures.size(); ++p) {
        const Procedure& proc = rec.procedures[p];
        proc.header->SetOwner(&db);
        // PackHeader fills buf and returns the byte count. Arguments are evaluated before insert
        // runs, so the bytes are in place when they are copied.
        out.insert(out.end(), buf, buf + proc.header->PackHeader(buf));
        for (std::size_t s = 0; s < proc.segments.size(); ++s) {
            const Segment& seg = proc.segments[s];
            seg.header->SetOwner(&db);
            out.insert(out.end(), buf, buf + seg.header->PackHeader(buf));
            for (std::size_t i = 0; i < seg.legs.size(); ++i) {
                CProceduralLegRecord& leg = *seg.legs[i];
                // 0 is a leg inside a segment, 1 ends a segment, 2 a procedure and 3 the record.
                // Two procedures with one segment of two legs each get 0, 2, 0, 3.
                int mark = 0;
                if (i + 1 == seg.legs.size()) {
                    mark = 1;
                    if (s + 1 == proc.segments.size())
                        mark = p + 1 == rec.procedures.size() ? 3 : 2;
                }
                leg.SetEndMark(mark);
                leg.SetOwner(&db);
                out.insert(out.end(), buf, buf + leg.Pack(buf));
            }
        }
    }
    return out;
}

bool CProcSection::Fill(CJeppProceduralDB& db, int kind, std::string& error) const
{
    // A queued name means that some airport, facility, fix or center has not been filled in, so
    // nothing is packed until Resolve has succeeded.
    if (!m_pending.empty()) {
        error = "unknown reference " + m_pending.front().name;
        return false;
    }
    for (int i = 0; i < GetRecordCount(); ++i) {
        const Record& source = m_records[static_cast<std::size_t>(i)];
        auto rec = std::make_unique<CProceduralDataRecord>();
        rec->SetOwner(&db);
        rec->SetProcKind(kind);
        rec->SetAirport(source.airportType, source.airportIndex);
        rec->SetExtraByte(source.extra);
        const std::vector<unsigned char> bytes = PackRecord(i, db);
        // An exception from decoding the bytes becomes an error naming the record, counted from 1.
        // Records appended in earlier rounds stay in db.
        try {
            rec->SetPackedProcedures(bytes.data(), bytes.size());
        } catch (const std::exception&) {
            error = "record " + std::to_string(i + 1) + " is not a valid procedure record of its kind";
            return false;
        }
        db.Append(std::move(rec));
    }
    return true;
}
