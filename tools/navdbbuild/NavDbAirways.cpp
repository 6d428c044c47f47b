/*
 * Turns the airway, plainname and sbas lines of a navigation database description into records.
 * Airways and names refer to points by their position in a point file, so ParseNavDbAirwayLine
 * only checks these lines and keeps them in desc.deferred. Once the points are final,
 * FinishNavDbAirways indexes them by identifier, resolves fixes and names, adds the SBAS records
 * and sorts the airway files. MakeNavDbAirwayFileRecords then copies out the records of one file.
 * Bad input is thrown as std::invalid_argument; the finish step turns it into an error text, while
 * the parse step lets it through to its caller.
 */
#include "NavDbAirways.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "DATABASE/NAVDB/JeppAirwayRec.h"
#include "DATABASE/NAVDB/JeppPlainNameDB.h"
#include "DATABASE/NAVDB/JeppSbasRec.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbDescription.h"
#include "NavDbRecords.h"

// What waits for the point files to be final.
struct CNavDbDeferred {
    // The line number is kept because the name is matched to a point only after reading, when an
    // error must still tell where it came from.
    struct Name {
        std::string ident;
        int kind;  // point kind 1 to 3, or -1: any of them
        int region;
        std::string text;
        int lineNumber;
    };
    struct Sbas {
        int region;
        std::unique_ptr<CJeppSbasRec> rec;
    };
    std::vector<CNavDbLine> airways;
    std::vector<Name> names;
    std::vector<Sbas> sbas;
};

namespace {
using Kind = CJeppesenDBSet;

// Base 0 lets the prefix choose the notation: 0x1F is 31 and 010 is octal 8. The whole text must
// be used up, so 12x is refused, and so is an empty text, for which stoll throws.
long long ToInteger(const std::string& text, const std::string& what)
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

// The fallback passes the same range test as a written value. Callers rely on the upper bound when
// they narrow the result to 8, 16 or 32 bits.
long long Bounded(const CNavDbLine& line, const std::string& key, long long fallback, long long max)
{
    const long long v = line.Integer(key, fallback);
    if (v < 0 || v > max)
        throw std::invalid_argument(key + " must be 0.." + std::to_string(max));
    return v;
}

// Hexadecimal bytes, zero padded to length.
std::vector<unsigned char> HexBytes(const std::string& text, std::size_t length, const std::string& what)
{
    // Shorter input fills from the front: 0A1B with length 4 gives 0A 1B 00 00.
    if (text.size() % 2 != 0 || text.size() > 2 * length)
        throw std::invalid_argument(what + " needs at most " + std::to_string(length) + " hex bytes");
    std::vector<unsigned char> out(length, 0);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // Both digits are tested first because stoi alone would take 1G as 1 and accept a leading
        // blank or sign.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            throw std::invalid_argument("bad hex in " + what + ": " + text);
        out[i / 2] = static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return out;
}

// An empty item between separators is kept, but none follows a trailing one: "A,,B" gives three
// items, "A,B," gives two and an empty text none.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, sep))
        out.push_back(item);
    return out;
}

int PointKind(const std::string& label)
{
    for (int kind = Kind::kindNavaid; kind <= Kind::kindTerminal; ++kind)
        if (label == Kind::GetKindLabel(kind))
            return kind;
    throw std::invalid_argument("unknown point kind " + label);
}

std::uint8_t AltitudeClass(const std::string& text)
{
    if (text == "none")
        return CJeppAirwayRec::altNone;
    if (text == "low")
        return CJeppAirwayRec::altLow;
    if (text == "high")
        return CJeppAirwayRec::altHigh;
    if (text == "mixed")
        return CJeppAirwayRec::altMixed;
    throw std::invalid_argument("class must be none, low, high or mixed");
}

// A fix as written: IDENT[/KIND][@AREA], or TYPE:INDEX.
struct FixSpec {
    std::string ident;
    // -1 means not given: PointIndex::Find then accepts any kind or region, and a type of -1 marks
    // a fix written by identifier.
    int kind = -1;
    int region = -1;
    int type = -1;
    int index = -1;
};

// A colon selects the reference form: 0x21:5 gives type 33 and index 5 and leaves the identifier
// empty. Otherwise the text up to the first / or @ is the identifier.
FixSpec ParseFix(const std::string& token)
{
    FixSpec spec;
    if (token.empty())
        throw std::invalid_argument("empty fix");
    const std::size_t colon = token.find(':');
    if (colon != std::string::npos) {
        spec.type = static_cast<int>(ToInteger(token.substr(0, colon), "fix type"));
        spec.index = static_cast<int>(ToInteger(token.substr(colon + 1), "fix index"));
        if (spec.type < 0 || spec.type > 0xFF || spec.index < 0 || spec.index > 0xFFFF)
            throw std::invalid_argument("fix reference TYPE:INDEX out of range: " + token);
        return spec;
    }
    std::size_t end = token.find_first_of("/@");
    spec.ident = token.substr(0, end);
    while (end != std::string::npos) {
        const char mark = token[end];
        const std::size_t next = token.find_first_of("/@", end + 1);
        // In ABC/KIND@AREA the first mark is at 3 and the next at 8, so the part is the 4
        // characters from position 4. Suffixes may come in either order, and a repeated one
        // replaces the earlier.
        const std::string part =
            token.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
        if (mark == '/') {
            spec.kind = PointKind(part);
        } else {
            spec.region = ParseRegion(part);
            if (spec.region < 0)
                throw std::invalid_argument("unknown area " + part);
        }
        end = next;
    }
    if (spec.ident.empty() || spec.ident.size() > 5)
        throw std::invalid_argument("fix identifier must have 1 to 5 characters: " + token);
    return spec;
}

std::string CheckedName(const std::string& text)
{
    if (text.size() > static_cast<std::size_t>(CJeppPlainNameDB::kMaxNameLength))
        throw std::invalid_argument("plain name longer than 63 characters");
    // 32 to 95 runs from blank to underscore in ASCII, so small letters, which start at 97, are
    // refused.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 95)
            throw std::invalid_argument("plain names hold blanks, digits, capitals and punctuation only");
    return text;
}

std::unique_ptr<CJeppSbasRec> ParseSbas(const CNavDbLine& line)
{
    auto rec = std::make_unique<CJeppSbasRec>();
    rec->m_nByteA = static_cast<std::uint8_t>(Bounded(line, "a", 0, 0xFF));
    rec->m_nWordA = static_cast<std::uint16_t>(Bounded(line, "word", 0, 0xFFFF));
    rec->m_nLongA = static_cast<std::uint32_t>(Bounded(line, "long", 0, 0xFFFFFFFF));
    rec->m_nByteB = static_cast<std::uint8_t>(Bounded(line, "b", 0, 0xFF));
    rec->m_nByteC = static_cast<std::uint8_t>(Bounded(line, "c", 0, 0xFF));
    // With sub=0:AB,5 there are two sub-records: type 0 with the byte AB and zeros after it, and
    // type 5 without data.
    const std::vector<std::string> subs =
        line.Has("sub") ? Split(line.String("sub"), ',') : std::vector<std::string>{};
    // The count shares one byte with the two flags, so it must fit the mask of its own bits.
    if (subs.size() > CJeppSbasRec::kSubRecordMask)
        throw std::invalid_argument("at most 31 sub-records");
    std::uint8_t flags = static_cast<std::uint8_t>(subs.size());
    if (line.Has("block"))
        flags |= CJeppSbasRec::kFlagBlock;
    if (line.Has("closing"))
        flags |= CJeppSbasRec::kFlagClosingWord;
    rec->m_nFlags = flags;
    // HexBytes pads a short text to kBlockLength, and its temporary vector lives until the call
    // ends, so the pointer covers a full block.
    if (line.Has("block")) {
        // The block in file order, decoded by the record itself.
        rec->SetBlockBytes(HexBytes(line.String("block"), CJeppSbasRec::kBlockLength, "block").data());
    }
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const std::vector<std::string> parts = Split(subs[i], ':');
        if (parts.empty() || parts.size() > 2)
            throw std::invalid_argument("sub-record must be TYPE[:HEX]");
        const long long type = ToInteger(parts[0], "sub-record type");
        if (type < 0 || type > 0xFF || (type > 3 && parts.size() > 1))
            throw std::invalid_argument("sub-record types 0..255, data only for 0..3");
        const std::vector<unsigned char> data =
            HexBytes(parts.size() > 1 ? parts[1] : std::string(), CJeppSbasRec::kSubRecordData, "sub-record");
        rec->SetSubRecord(static_cast<int>(i), static_cast<std::uint8_t>(type), data.data());
    }
    if (line.Has("closing"))
        rec->m_nClosingWord = static_cast<std::uint16_t>(Bounded(line, "closing", 0, 0xFFFF));
    return rec;
}

// A point record found by identifier.
struct PointRef {
    std::uint8_t type;
    // Position among the records of its file; it becomes wrong if that file is reordered after the
    // index is built.
    int index;
    int kind;
    int region;
};

class PointIndex {
public:
    // Entries are copies, not pointers into desc, so files added later do not disturb them. Raw
    // files are left out, as are kinds outside the navaid to terminal range.
    explicit PointIndex(const CNavDbDescription& desc)
    {
        for (const auto& f : desc.files) {
            if (f->raw || f->kind < Kind::kindNavaid || f->kind > Kind::kindTerminal)
                continue;
            const std::uint16_t type = f->TypeCode();
            for (std::size_t i = 0; i < f->records.size(); ++i)
                m_points.emplace(f->records[i]->GetID(), PointRef{static_cast<std::uint8_t>(type),
                                                                  static_cast<int>(i), f->kind, f->region});
        }
    }
    // The one point that fits; throws when none or several do.
    PointRef Find(const std::string& ident, int kind, int region, const std::string& what) const
    {
        const auto [from, to] = m_points.equal_range(ident);
        const PointRef* found = nullptr;
        for (auto it = from; it != to; ++it) {
            const PointRef& p = it->second;
            if ((kind >= 0 && p.kind != kind) || (region >= 0 && p.region != region))
                continue;
            // AddNames searches the message for the word "ambiguous", so the word must stay in
            // this text.
            if (found)
                throw std::invalid_argument(what + " " + ident + " is ambiguous: add /KIND or @AREA");
            found = &p;
        }
        if (!found)
            throw std::invalid_argument(what + " " + ident + " not found");
        // AddAirway casts the index to 16 bits, which would cut off a larger one.
        if (found->index > 0xFFFF)
            throw std::invalid_argument(what + " " + ident + " lies past record 65535");
        return *found;
    }

private:
    std::unordered_multimap<std::string, PointRef> m_points;
};

// Splits an airway into one record per run of fixes in one region.
void AddAirway(const CNavDbLine& line, const PointIndex& points, CNavDbDescription& desc)
{
    struct Resolved {
        CJeppAirwayFix fix;
        int region;
    };
    std::vector<Resolved> fixes;
    for (const std::string& token : Split(line.String("fixes"), ',')) {
        const FixSpec spec = ParseFix(token);
        // A reference is used as written, without the index. Its region is the upper four bits of
        // the type, so type 0x21 belongs to region 0x20.
        if (spec.type >= 0) {
            fixes.push_back({{CJeppAirwayFix::MakeRef(static_cast<std::uint8_t>(spec.type),
                                                      static_cast<std::uint16_t>(spec.index)),
                              0, 0},
                             spec.type & 0xF0});
            continue;
        }
        const PointRef p = points.Find(spec.ident, spec.kind, spec.region, "fix");
        fixes.push_back(
            {{CJeppAirwayFix::MakeRef(p.type, static_cast<std::uint16_t>(p.index)), 0, 0}, p.region});
    }
    // Regions 0x20, 0x20, 0x30 give the runs [0,1] and [2,2]. An airway that returns to an earlier
    // region starts a new run, and so a further record there.
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, last] of each region run
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        if (runs.empty() || fixes[i].region != fixes[runs.back().first].region)
            runs.emplace_back(i, i);
        else
            runs.back().second = i;
    }
    const std::string id = line.Word(0);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const int region = fixes[runs[k].first].region;
        // The continuation byte gives each neighbour four bits and uses 0 for none, so region 0
        // could not be told from the end of the airway.
        if (runs.size() > 1 && (region == 0 || region > 0xA0))
            throw std::invalid_argument("airway " + id + " cannot continue from region " +
                                        std::to_string(region));
        CJeppAirwayRec rec;
        rec.SetID(id);
        rec.SetAltitudeClass(AltitudeClass(line.String("class", "none")));
        rec.SetLeadByte(static_cast<std::uint8_t>(Bounded(line, "lead", 0, 0xFF)));
        // Over regions 0x20, 0x30 and 0x40 the first record gets 0x03, the middle one 0x24 and the
        // last 0x30.
        const int before = k > 0 ? fixes[runs[k - 1].first].region >> 4 : 0;
        const int after = k + 1 < runs.size() ? fixes[runs[k + 1].first].region >> 4 : 0;
        rec.SetContinuation(static_cast<std::uint8_t>(before << 4 | after));
        for (std::size_t i = runs[k].first; i <= runs[k].second; ++i)
            rec.AddFix(fixes[i].fix);
        // Fixes A, B in one region and C, D in the next become the records A B C and C D.
        if (k + 1 < runs.size())
            rec.AddFix(fixes[runs[k + 1].first].fix);  // the junction: the next region's first fix
        // Tested after the junction is added: 255 fixes fit in a last run but are too many when
        // another region follows.
        if (rec.GetFixCount() > CJeppAirwayRec::kMaxStoredFixes)
            throw std::invalid_argument("airway " + id + " has more than 255 fixes in one region");
        desc.FileFor(Kind::kindAirway, region).records.push_back(std::make_unique<CJeppAirwayRec>(rec));
    }
}

void AddNames(const std::vector<CNavDbDeferred::Name>& names, const PointIndex& points,
              CNavDbDescription& desc)
{
    // Name lists by (point kind, region), parallel to the point files.
    std::map<std::pair<int, int>, std::vector<std::string>> lists;
    for (const CNavDbDeferred::Name& n : names) {
        try {
            // Without a kind, navaids are tried first, then airports, then NDBs. The first kind
            // with a fitting point wins, even if a later kind has the identifier too.
            const PointRef p = [&] {
                if (n.kind >= 0)
                    return points.Find(n.ident, n.kind, n.region, "point");
                // Any of the three kinds that have plain names.
                for (const int kind : {Kind::kindNavaid, Kind::kindAirport, Kind::kindNdb}) {
                    try {
                        return points.Find(n.ident, kind, n.region, "point");
                    } catch (const std::invalid_argument& e) {
                        // Several fitting points of one kind are an error at once; any other
                        // refusal moves on to the next kind.
                        if (std::string(e.what()).find("ambiguous") != std::string::npos)
                            throw;
                    }
                }
                throw std::invalid_argument("point " + n.ident + " not found");
            }();
            if (p.kind > Kind::kindNdb)
                throw std::invalid_argument("only navaids, airports and NDBs have plain names");
            std::vector<std::string>& list = lists[{p.kind, p.region}];
            // Entry i names record i of the point file, so the list takes that file's length on
            // first use. Points without a name keep an empty string, and a later name for the same
            // point replaces the earlier.
            if (list.empty())
                list.resize(desc.FileFor(p.kind, p.region).records.size());
            list[static_cast<std::size_t>(p.index)] = n.text;
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("line " + std::to_string(n.lineNumber) + ": " + e.what());
        }
    }
    for (auto& [where, list] : lists) {
        // The name file's kind is the point kind plus 5, so names for kind 1 go to kind 6 of the
        // same region.
        CNavDbFileDesc& f = desc.FileFor(where.first + 5, where.second);
        // The size must be read before the list is moved into the callback, which owns it from
        // then on because lists ends with this function.
        f.capacity = static_cast<int>(list.size());
        f.fill = [list = std::move(list)](CBaseDatabase& db) {
            if (auto* plainNames = dynamic_cast<CJeppPlainNameDB*>(&db))
                plainNames->SetNames(list);
        };
    }
}
}  // namespace

// Returns false for other keywords and leaves desc alone. The region argument counts for names and
// SBAS records only; an airway takes its regions from its fixes.
bool ParseNavDbAirwayLine(const CNavDbLine& line, int region, CNavDbDescription& desc)
{
    if (line.keyword != "airway" && line.keyword != "plainname" && line.keyword != "sbas")
        return false;
    if (!desc.deferred)
        desc.deferred = std::make_shared<CNavDbDeferred>();
    if (line.keyword == "airway") {
        const std::string id = line.Word(0);
        if (id.empty() || id.size() > 5)
            throw std::invalid_argument("airway identifier must have 1 to 5 characters");
        if (!line.Has("fixes"))
            throw std::invalid_argument("airway needs fixes=");
        // The results of these checks are dropped: they refuse bad values while the line is being
        // read, and AddAirway works the values out again later.
        AltitudeClass(line.String("class", "none"));
        Bounded(line, "lead", 0, 0xFF);
        for (const std::string& token : Split(line.String("fixes"), ','))
            ParseFix(token);
        desc.deferred->airways.push_back(line);
    } else if (line.keyword == "plainname") {
        const int kind = line.Has("kind") ? PointKind(line.String("kind")) : -1;
        if (kind > Kind::kindNdb)
            throw std::invalid_argument("plain names are for NAV, AIR and NDB points");
        desc.deferred->names.push_back(
            {line.Word(0), kind, region, CheckedName(line.Word(1)), line.lineNumber});
    } else {
        desc.deferred->sbas.push_back({region, ParseSbas(line)});
    }
    return true;
}

// On failure the error text starts with the line number, and desc keeps the records of airways
// added before that line.
bool FinishNavDbAirways(CNavDbDescription& desc, std::string& error)
{
    if (!desc.deferred)
        return true;
    // Moving the pointer out leaves desc.deferred null, so a second call returns true without
    // adding anything twice.
    const std::shared_ptr<CNavDbDeferred> deferred = std::move(desc.deferred);
    const PointIndex points(desc);
    try {
        for (const CNavDbLine& line : deferred->airways) {
            try {
                AddAirway(line, points, desc);
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument("line " + std::to_string(line.lineNumber) + ": " + e.what());
            }
        }
        AddNames(deferred->names, points, desc);
    } catch (const std::invalid_argument& e) {
        error = e.what();
        return false;
    }
    // Reached only when the airways and names have been resolved. The sort below is stable, so
    // several records of one airway in the same region keep their order along the route.
    for (CNavDbDeferred::Sbas& s : deferred->sbas)
        desc.FileFor(Kind::kindSbas, s.region).records.push_back(std::move(s.rec));
    // Airways are searched by identifier.
    for (auto& f : desc.files)
        if (!f->raw && f->kind == Kind::kindAirway)
            std::stable_sort(f->records.begin(), f->records.end(),
                             [](const auto& a, const auto& b) { return a->GetID() < b->GetID(); });
    return true;
}

bool MakeNavDbAirwayFileRecords(const CNavDbFileDesc& file, std::vector<std::unique_ptr<CBaseDBRec>>& out)
{
    switch (file.kind) {
        // Names reach the database through the fill callback set in AddNames, so these kinds count
        // as handled but add no records.
        case Kind::kindNavaidName:
        case Kind::kindAirportName:
        case Kind::kindNdbName:
            return true;
        case Kind::kindAirway:
            // Copies are handed out and the description keeps its own records. A record of another
            // class would make the reference cast throw std::bad_cast.
            for (const auto& rec : file.records)
                out.push_back(std::make_unique<CJeppAirwayRec>(dynamic_cast<const CJeppAirwayRec&>(*rec)));
            return true;
        case Kind::kindSbas:
            for (const auto& rec : file.records)
                out.push_back(std::make_unique<CJeppSbasRec>(dynamic_cast<const CJeppSbasRec&>(*rec)));
            return true;
        default:
            return false;
    }
}
