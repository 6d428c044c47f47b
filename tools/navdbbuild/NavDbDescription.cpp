/*
 * Reads the line-based text form of a navigation database into a CNavDbDescription. Each line is
 * split into a keyword, plain words and key=value pairs, then passed to the first parser that
 * claims it: header, region, raw, airway, procedure or a known record kind. The current region
 * carries over from line to line and decides which file a record joins. Parsers report bad input
 * by throwing std::invalid_argument, which ParseNavDbDescription turns into a message with the
 * line number. The order in which files are first needed becomes their order in the folder.
 */
#include "NavDbDescription.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbAirways.h"
#include "NavDbProcedures.h"
#include "NavDbRecords.h"

namespace {
// Splits a line into words; "..." keeps blanks, key="..." too.
std::vector<std::string> Tokenize(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    // any records that a quote was opened, so "" yields an empty word instead of vanishing. The
    // quotes themselves are dropped, and region1="NORTH AMERICA" becomes one word with the blank
    // kept.
    bool quoted = false, any = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                cur += c;
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == '#') {
            // Outside quotes a # ends the line even in the middle of a word: ABC#x yields ABC.
            break;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (any || !cur.empty())
                out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (quoted)
        throw std::invalid_argument("unterminated quote");
    if (any || !cur.empty())
        out.push_back(cur);
    return out;
}

// Base 0 lets the prefix choose the base: 0x1F is 31, and a leading zero means octal, so 010 is 8.
// The whole text must be used up, which rejects 12abc; text that is no number or too large ends in
// the same message.
long long ParseInteger(const std::string& text, const std::string& what)
{
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument("bad number for " + what + ": " + text);
    return v;
}

// Follows the rule of ParseInteger: text left over after the number makes the value invalid.
double ParseDouble(const std::string& text, const std::string& what)
{
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument("bad number for " + what + ": " + text);
    return v;
}

std::uint32_t ParseAreas(const std::string& text)
{
    std::uint32_t mask = 0;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        // Each item sets the bit of its region nibble, so USA (0xA0) sets bit 10. Unknown names
        // come back as -1 and are refused together with nibbles above 0xA0. An empty text gives
        // mask 0, which still counts as given by hand because it isn't negative.
        const int region = ParseRegion(item);
        if (region < 0 || region > 0xA0)
            throw std::invalid_argument("unknown area " + item);
        mask |= 1u << (region >> 4);
    }
    return mask;
}

void ParseHeader(const CNavDbLine& line, CNavDbHeaderDesc& h)
{
    // The present value is the fallback for each key, so a second header line changes just the
    // fields it names.
    h.group = static_cast<int>(line.Integer("group", h.group));
    if (h.group != 0 && h.group != 2 && h.group != 3)
        throw std::invalid_argument("group must be 0, 2 or 3");
    h.cycle = static_cast<int>(line.Integer("cycle", h.cycle));
    h.region1 = line.String("region1", h.region1);
    h.region2 = line.String("region2", h.region2);
    if (line.Has("areas"))
        h.areas = ParseAreas(line.String("areas"));
    h.fileKinds = line.Integer("filekinds", h.fileKinds);
    h.reserved = static_cast<std::uint32_t>(line.Integer("reserved", h.reserved));
    h.disk = static_cast<int>(line.Integer("disk", h.disk));
    h.format = static_cast<int>(line.Integer("format", h.format));
    if (line.Has("expires")) {
        const std::string e = line.String("expires");
        int y = 0, m = 0, d = 0;
        char c1 = 0, c2 = 0;
        std::stringstream ss(e);
        // The stream reads decimal, so 01 is month 1 and not an octal number. The fields are
        // stored after the check, so a malformed date leaves the earlier one in place.
        if (!(ss >> y >> c1 >> m >> c2 >> d) || c1 != '-' || c2 != '-' || m < 1 || m > 12 || d < 1 || d > 31)
            throw std::invalid_argument("expires must be YYYY-MM-DD: " + e);
        h.expiresYear = y;
        h.expiresMonth = m;
        h.expiresDay = d;
    }
    h.revision = line.String("revision", h.revision);
    h.special = line.String("special", h.special);
    h.name = line.String("name", h.name);
    h.stem = line.String("stem", h.stem);
}

void ParseRaw(const CNavDbLine& line, int region, CNavDbDescription& desc)
{
    // The default of -1 fails the range check, which makes kind a required key.
    const int kind = static_cast<int>(line.Integer("kind", -1));
    if (kind < 0 || kind > 255)
        throw std::invalid_argument("raw needs kind=0..255");
    const int length = static_cast<int>(line.Integer("reclen", 10));
    const int count = static_cast<int>(line.Integer("count", 0));
    if (length < 1 || length > 4096 || count < 0 || count > 65535)
        throw std::invalid_argument("raw reclen 1..4096 and count 0..65535");
    const int fill = static_cast<int>(line.Integer("fill", 0x41));
    // A region key on the line overrides the current region for this file alone; later lines are
    // unaffected.
    CNavDbFileDesc& f = desc.AddRawFile(kind, static_cast<int>(line.Integer("region", region)), length, count,
                                        static_cast<unsigned char>(fill));
    f.typeCode = static_cast<int>(line.Integer("type", -1));
    f.name = line.String("name");
    f.capacity = static_cast<int>(line.Integer("capacity", -1));
}
}  // namespace

std::uint16_t CNavDbFileDesc::TypeCode() const
{
    // A code given by hand wins, zero included; a negative one means it is derived from kind and
    // region.
    if (typeCode >= 0)
        return static_cast<std::uint16_t>(typeCode);
    return CJeppesenDBSet::TypeOfKind(kind, region);
}

CNavDbFileDesc& CNavDbDescription::FileFor(int kind, int region)
{
    // Raw files are passed over, so a record line never lands in a file of opaque bytes. A new
    // file goes to the end, which also fixes its member number. The returned reference survives
    // later additions because the list holds pointers.
    for (auto& f : files)
        if (!f->raw && f->kind == kind && f->region == region)
            return *f;
    files.push_back(std::make_unique<CNavDbFileDesc>());
    files.back()->kind = kind;
    files.back()->region = region;
    return *files.back();
}

CNavDbFileDesc& CNavDbDescription::AddRawFile(int kind, int region, int recordLength, int count,
                                              unsigned char fill)
{
    // Unlike FileFor, this makes a new file on each call, even when kind and region repeat.
    auto f = std::make_unique<CNavDbFileDesc>();
    f->kind = kind;
    f->region = region;
    f->raw = true;
    f->recordLength = recordLength;
    // The bytes cycle through seven values from fill upwards: 0x41 gives 0x41 to 0x47. With
    // ten-byte records the second one starts at 0x44, because 10 % 7 is 3.
    f->rawRecords.resize(static_cast<std::size_t>(recordLength) * static_cast<std::size_t>(count));
    // Vary the bytes so that sums and CRCs see every record.
    for (std::size_t i = 0; i < f->rawRecords.size(); ++i)
        f->rawRecords[i] = static_cast<unsigned char>(fill + i % 7);
    files.push_back(std::move(f));
    return *files.back();
}

CTime CNavDbDescription::ExpirationDate() const
{
    return CTime(header.expiresYear, header.expiresMonth, header.expiresDay, 0, 0, 0);
}

bool CycleFitsGroup(int cycle, int group)
{
    // -1 stands for the group's own cycle and fits whenever the group itself is known.
    if (cycle == -1)
        return group == 0 || group == 2 || group == 3;
    switch (group) {
        case 0:
            return cycle >= 101 && cycle <= 500;
        case 2:
            return cycle >= 501 && cycle <= 1000;
        case 3:
            return cycle >= 1001 && cycle <= 2000;
        default:
            return false;
    }
}

const char* CycleRangeText(int group)
{
    return group == 0 ? "101-500" : group == 2 ? "501-1000" : group == 3 ? "1001-2000" : "none";
}

int CNavDbDescription::Cycle() const
{
    // A cycle given by hand is returned as it is, without a range check. The defaults 301, 801 and
    // 1501 each lie inside the range of their group.
    if (header.cycle >= 0)
        return header.cycle;
    return header.group == 0 ? 301 : header.group == 2 ? 801 : 1501;
}

std::string CNavDbLine::String(const std::string& key, const std::string& fallback) const
{
    // The fallback applies to a missing key; a key with an empty value returns the empty text.
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

long long CNavDbLine::Integer(const std::string& key, long long fallback) const
{
    const auto it = values.find(key);
    return it == values.end() ? fallback : ParseInteger(it->second, key);
}

double CNavDbLine::Number(const std::string& key, double fallback) const
{
    const auto it = values.find(key);
    return it == values.end() ? fallback : ParseDouble(it->second, key);
}

std::string CNavDbLine::Word(std::size_t index) const
{
    // The message counts from one, so asking for index 1 on a line with one word says that 2
    // values are needed.
    if (index >= words.size())
        throw std::invalid_argument(keyword + " needs " + std::to_string(index + 1) + " values");
    return words[index];
}

double CNavDbLine::WordNumber(std::size_t index) const
{
    return ParseDouble(Word(index), keyword);
}

int ParseRegion(const std::string& text)
{
    // Names are tried before numbers, and bit 10 maps to 0xA0. A number must be a multiple of 16
    // up to 0xF0: 160 passes, 165 does not.
    for (int bit = 0; bit <= 10; ++bit)
        if (CJeppesenDBSet::GetAreaName(bit) == text)
            return bit << 4;
    try {
        const long long v = ParseInteger(text, "region");
        if (v >= 0 && v <= 0xF0 && (v & 0x0F) == 0)
            return static_cast<int>(v);
    } catch (const std::invalid_argument&) {
    }
    // Reached by unknown names as well, since the exception from ParseInteger is swallowed and
    // callers test for a negative result.
    return -1;
}

CNavDbLine ParseNavDbLine(const std::string& raw, int lineNumber)
{
    const std::vector<std::string> tokens = Tokenize(raw);
    CNavDbLine line;
    line.lineNumber = lineNumber;
    if (tokens.empty())
        return line;
    line.keyword = tokens[0];
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        // The first = splits the token, so a=b=c gives key a with value b=c. A token that begins
        // with = stays a word, and a repeated key keeps its last value. Quotes are already gone
        // here, so a quoted word containing = is split too.
        const std::size_t eq = tokens[i].find('=');
        if (eq == std::string::npos || eq == 0)
            line.words.push_back(tokens[i]);
        else
            line.values[tokens[i].substr(0, eq)] = tokens[i].substr(eq + 1);
    }
    return line;
}

bool ParseNavDbDescription(const std::string& text, CNavDbDescription& desc, std::string& error)
{
    std::stringstream in(text);
    std::string raw;
    int lineNumber = 0;
    // Items before the first region line go to region 0.
    int region = 0;
    try {
        while (std::getline(in, raw)) {
            ++lineNumber;
            // Blank and comment lines come back with an empty keyword but are still counted, so
            // messages match the text.
            const CNavDbLine line = ParseNavDbLine(raw, lineNumber);
            if (line.keyword.empty())
                continue;
            if (line.keyword == "header") {
                ParseHeader(line, desc.header);
            } else if (line.keyword == "region") {
                region = ParseRegion(line.Word(0));
                if (region < 0)
                    throw std::invalid_argument("unknown region " + line.Word(0));
            } else if (line.keyword == "raw") {
                ParseRaw(line, region, desc);
            } else if (ParseNavDbAirwayLine(line, region, desc)) {
            } else if (ParseNavDbProcedureLine(line.keyword, raw, region, desc)) {
            } else {
                // Reached when no earlier parser has claimed the line. The airway and procedure
                // branches above are empty because the calls in their conditions do the work.
                const CNavDbRecordKind* kind = nullptr;
                for (const CNavDbRecordKind& k : NavDbRecordKinds())
                    if (line.keyword == k.keyword)
                        kind = &k;
                if (!kind)
                    throw std::invalid_argument("unknown keyword " + line.keyword);
                CNavDbFileDesc& file = desc.FileFor(kind->kind, region);
                // For kinds that belong to an airport, the first word is stored at the same index
                // as the record, and the two lists must stay in step.
                file.records.push_back(kind->parse(line));
                if (kind->perAirport)
                    file.airports.push_back(line.Word(0));
            }
        }
    } catch (const std::invalid_argument& e) {
        // Lines before the faulty one have already been added to desc, so it is partly filled
        // after a failure.
        error = "line " + std::to_string(lineNumber) + ": " + e.what();
        return false;
    }
    return true;
}

bool ReadNavDbDescriptionFile(const std::string& path, CNavDbDescription& desc, std::string& error)
{
    // Read without newline translation; a carriage return at a line's end counts as a blank in
    // Tokenize and drops out.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseNavDbDescription(ss.str(), desc, error);
}
