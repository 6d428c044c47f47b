/*
 * Turns a navigation-database description into a folder of binary files, and can also load that
 * folder back or generate a large description. WriteNavDbFolder completes the records, copies the
 * header fields into a CJeppesenDBSet, saves one member file per description entry through a
 * short-lived database object, and writes the header file last. While the members are saved, a
 * scoped application state answers date queries from that same set. LoadDescribedNavDb chains
 * parsing, writing and loading, whereas MakeLargeNavDb fills a description in memory and leaves
 * writing it to the caller.
 */
#include "NavDbBuilder.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbAirways.h"
#include "NavDbProcedures.h"
#include "NavDbRecords.h"
#include "ProcSection.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/Paths.h"

namespace {
// Opaque fixed-length records of any type code, written through the
// framework's member-file writer.
class CRawMemberDB : public CBaseDatabase {
public:
    // Keeps a reference to the bytes, not a copy, so the file description must outlive this
    // object. The record length must be above zero because GetRecordCount divides by it.
    CRawMemberDB(const std::vector<unsigned char>& bytes, int recordLength) : m_bytes(bytes)
    {
        SetRecordLength(recordLength);
    }
    // The records are held as their bytes only.
    int GetRecordCount() const override
    {
        return static_cast<int>(m_bytes.size() / static_cast<std::size_t>(GetRecordLength()));
    }
    void Serialize(CArchive& ar) override
    {
        // The base class part goes first, so the raw bytes follow whatever it writes. Loading
        // reads no record bytes here.
        CBaseDatabase::Serialize(ar);
        if (ar.IsStoring() && !m_bytes.empty())
            ar.Write(m_bytes.data(), m_bytes.size());
    }

private:
    const std::vector<unsigned char>& m_bytes;
};

// Member files carry the expiration date of the header they belong to.
class CBuilderAppState : public IAppState {
public:
    // m_set is bound before SetAppState publishes this object, so a date query can be answered
    // from that moment on. The state returned by SetAppState is kept for the destructor to put
    // back.
    explicit CBuilderAppState(const CJeppesenDBSet& set) : m_set(set), m_prev(SetAppState(this)) {}
    ~CBuilderAppState() override { SetAppState(m_prev); }
    // Copying is barred because each copy's destructor would restore the previous state again,
    // possibly while the first object is still in use.
    CBuilderAppState(const CBuilderAppState&) = delete;
    CBuilderAppState& operator=(const CBuilderAppState&) = delete;
    bool GetNavExpirationDate(CTime& date) const override { return m_set.GetNavExpirationDate(date); }

private:
    const CJeppesenDBSet& m_set;
    const IAppState* m_prev;
};

// Adds an empty file for every area and kind the header counts that has
// none (a kind whose last record of an area was deleted), shaped like a
// file of the same kind in another area.
void AddEmptyMembers(CNavDbDescription& desc, std::uint32_t areas, std::uint32_t kinds)
{
    // Both masks are walked bit by bit: 32 kinds by 16 region nibbles. If region 0xA0 has kinds 0
    // and 1 but region 0x10 has just kind 0, an empty kind 1 file is added for 0x10.
    for (int kind = 0; kind < 32; ++kind) {
        if (!(kinds & (1u << kind)))
            continue;
        // The last file of the kind serves as the pattern. The pointer stays good while files are
        // appended, because the vector holds unique_ptrs and the descriptions themselves don't
        // move.
        const CNavDbFileDesc* shape = nullptr;
        for (const auto& f : desc.files)
            if (f->kind == kind)
                shape = f.get();
        if (!shape)
            continue;
        for (int area = 0; area < 16; ++area) {
            if (!(areas & (1u << area)))
                continue;
            const int region = area << 4;
            const bool present = std::any_of(desc.files.begin(), desc.files.end(), [&](const auto& f) {
                return f->kind == kind && ((f->region >> 4) & 15) == area;
            });
            if (present)
                continue;
            // Name, type code and capacity keep their defaults, so the new file takes its type
            // from kind and region, its name from its place in the folder, and a capacity equal to
            // its record count of zero.
            auto f = std::make_unique<CNavDbFileDesc>();
            f->kind = kind;
            f->region = region;
            f->raw = shape->raw;
            f->recordLength = shape->recordLength;
            // A fresh, empty section sends the file down the procedure branch of WriteNavDbFolder
            // without sharing the pattern's records.
            if (shape->procedures)
                f->procedures = std::make_shared<CProcSection>();
            desc.files.push_back(std::move(f));
        }
    }
}

// Gives the name used in messages and in the written list. SaveFile receives stem and number
// separately, so both must lead to the same name.
std::string MemberName(const CNavDbDescription& desc, const CNavDbFileDesc& f, int number)
{
    if (!f.name.empty())
        return f.name;
    return CBaseDatabase::MemberFileName(desc.header.stem, number);
}
}  // namespace

bool WriteNavDbFolder(CNavDbDescription& desc, const std::string& folder, std::string& error,
                      std::vector<std::string>* written)
{
    // The order matters: resolving airway fixes and plain names needs sorted point files, so the
    // records are prepared first. Both calls work on desc itself, not on a copy.
    PrepareNavDbRecords(desc);
    if (!FinishNavDbAirways(desc, error))
        return false;
    if (!MakeDirectories(folder)) {
        error = "cannot create " + folder;
        return false;
    }
    const CNavDbHeaderDesc& h = desc.header;
    const int cycle = desc.Cycle();
    CJeppesenDBSet set;
    set.SetSystemType(h.group);
    set.m_nCycle = static_cast<std::uint16_t>(cycle);
    set.m_nReserved = h.reserved;
    // Disk goes in the high byte and format in the low byte: disk 0x11 with format 8 gives 0x1108.
    set.m_nDiskFormat = static_cast<std::uint16_t>(((h.disk & 0xFF) << 8) | (h.format & 0xFF));
    set.m_strRegion1 = h.region1;
    set.m_strRegion2 = h.region2;
    set.m_timeExpiration = desc.ExpirationDate();
    // The revision is a single character, with a blank standing in for an empty text.
    set.m_strRevision = h.revision.empty() ? " " : h.revision.substr(0, 1);
    set.m_strSpecial = h.special;
    // A group-2 header carries the same 11 bytes, not read as a text.
    set.SetGroup2Tail(h.special);
    std::uint32_t areas = 0, kinds = 0;
    for (const auto& f : desc.files) {
        // The region nibble becomes a bit number, so 0xA0 sets bit 10. Kinds of 32 and above get
        // no bit, since shifting a 32-bit value that far is undefined.
        areas |= 1u << ((f->region >> 4) & 15);
        if (f->kind < 32)
            kinds |= 1u << f->kind;
    }
    // The installer expects a file for every area and kind the header
    // counts; header fields given by hand are written as they are.
    if (h.areas < 0 && h.fileKinds < 0)
        AddEmptyMembers(desc, areas, kinds);
    // Areas and kinds are chosen independently: a value given by hand wins, and otherwise the mask
    // gathered from the files is used. The added empty files bring no new bits, so the masks still
    // hold.
    set.m_nAreasCovered = h.areas >= 0 ? static_cast<std::uint32_t>(h.areas) : areas;
    set.m_nFileKinds = h.fileKinds >= 0 ? static_cast<std::uint32_t>(h.fileKinds) : kinds;
    char headerName[32];
    // The remainder keeps the number to four digits, so cycle 801 gives HDR0801.000.
    std::snprintf(headerName, sizeof headerName, "HDR%04d.000", cycle % 10000);
    const std::string header = h.name.empty() ? headerName : h.name;
    set.SetHeaderPath(JoinPath(folder, header));
    if (written)
        written->push_back(header);

    // Declared after set, so it is destroyed first and never refers to a dead set. It stays
    // installed until the function returns, on error paths too.
    const CBuilderAppState state(set);
    // Counts each file, including those with a name of their own: when the second of three files
    // is named, the third still gets number 3.
    int number = 0;
    for (const auto& f : desc.files) {
        ++number;
        std::unique_ptr<CBaseDatabase> db;
        if (f->raw) {
            db = std::make_unique<CRawMemberDB>(f->rawRecords, f->recordLength);
        } else if (f->procedures) {
            db = MakeNavDbProcedureDB(desc, *f, error);
            if (!db)
                return false;
        } else {
            // A kind without a class name leaves db null, as does a class that can't be created,
            // and both end in the same error.
            const char* className = CJeppesenDBSet::GetKindClassName(f->kind);
            if (className)
                db = CreateObjectAs<CBaseDatabase>(className);
            if (!db) {
                error = std::string("no database for kind ") + CJeppesenDBSet::GetKindLabel(f->kind);
                return false;
            }
            db->SetSystemType(h.group);
            std::vector<std::unique_ptr<CBaseDBRec>> records;
            if (!MakeFileRecords(desc, *f, records, error))
                return false;
            if (records.size() > 65535) {
                error = "too many records for one file";
                return false;
            }
            // Room for the records is set before they are appended; the capacity that goes into
            // the file is set further down. Each record learns its owner before ownership passes
            // to the database.
            db->SetMaxRecords(static_cast<int>(records.size()));
            for (auto& rec : records) {
                rec->SetOwner(db.get());
                db->Append(std::move(rec));
            }
            if (f->fill)
                f->fill(*db);
        }
        // Counted after fill has run, so that data which are not record objects are included. A
        // capacity given in the description replaces this count.
        const int count = db->GetRecordCount();
        db->SetMaxRecords(f->capacity >= 0 ? f->capacity : count);
        db->SetSystemType(h.group);
        // Data files of groups 0-2 have an 8-byte file header, group 3 16 bytes.
        db->SetHeaderSize(h.group == 3 ? 16 : 8);
        db->SetDBType(f->TypeCode());
        const std::string name = MemberName(desc, *f, number);
        // A file with its own name is saved under it with number 0; the others pass the common
        // stem and their running number.
        db->SetFileName(f->name.empty() ? h.stem : f->name);
        if (db->SaveFile(folder, f->name.empty() ? number : 0) != 0) {
            error = "cannot write " + JoinPath(folder, name);
            return false;
        }
        if (written)
            written->push_back(name);
    }
    // Written after the members, so a failure above returns without a header from this call,
    // although its name already heads the written list.
    if (set.WriteHeaderFile() != 0) {
        error = "cannot write " + set.GetHeaderPath();
        return false;
    }
    return true;
}

namespace {
// An identifier of up to width characters from a number (letters first).
std::string MakeIdent(int n, int width)
{
    // The first letter takes n modulo 26 and the rest are base-36 digits, lowest first: 37 at
    // width 5 gives LBAAA. Identifiers stay distinct below 26 * 36^(width-1), which is 1,213,056
    // for width 4.
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string id(1, kChars[n % 26]);
    n /= 26;
    while (static_cast<int>(id.size()) < width) {
        id += kChars[n % 36];
        n /= 36;
    }
    return id;
}

// True when the kind has a class name, a registered runtime class and a line parser.
// MakeLargeNavDb relies on this before it uses the parser pointer.
bool HasClass(int kind)
{
    const char* name = CJeppesenDBSet::GetKindClassName(kind);
    return name && CRuntimeClass::FromName(name) && FindNavDbRecordKind(kind);
}
}  // namespace

bool LoadDescribedNavDb(const std::string& text, const std::string& folder, CJeppesenDBSet& set,
                        std::string& error)
{
    // A description that fails to parse leaves the disk untouched, because the write is then
    // skipped.
    CNavDbDescription desc;
    if (!ParseNavDbDescription(text, desc, error) || !WriteNavDbFolder(desc, folder, error))
        return false;
    int cancel = 0;
    const int status = set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false);
    if (status != 0)
        error =
            "navigation folder load: " + set.GetLoadStatusText(status) + " (" + std::to_string(status) + ")";
    return status == 0;
}

void MakeLargeNavDb(const CLargeNavDbSpec& spec, CNavDbDescription& desc)
{
    desc.header.group = spec.group;
    desc.header.region1 = "WORLD";
    desc.header.region2 = "BENCHMARK";
    std::mt19937 rng(spec.seed);
    std::uniform_real_distribution<double> lat(-60.0, 70.0), lon(-179.5, 179.5), offset(-0.05, 0.05);
    // Spread over the ten regions, at most 65,535 records a file.
    struct Share {
        int kind, total, length;
    };
    // The lengths serve just the kinds written as raw files. Halves are taken by subtraction, so
    // an odd total loses nothing.
    const Share shares[] = {
        {CJeppesenDBSet::kindEnroute, spec.waypoints / 2, 10},
        {CJeppesenDBSet::kindTerminal, spec.waypoints - spec.waypoints / 2, 10},
        {CJeppesenDBSet::kindNavaid, spec.navaids / 2, 15},
        {CJeppesenDBSet::kindNdb, spec.navaids - spec.navaids / 2, 12},
        {CJeppesenDBSet::kindAirport, spec.airports, 13},
    };
    const bool runways = HasClass(CJeppesenDBSet::kindAirport) && HasClass(CJeppesenDBSet::kindRunway);
    for (int r = 1; r <= 10; ++r) {
        const int region = r << 4;
        for (const Share& s : shares) {
            // The remainder goes to the first regions: a total of 23 gives three records to
            // regions 1 to 3 and two to the other seven.
            const int count = s.total / 10 + (r <= s.total % 10 ? 1 : 0);
            const CNavDbRecordKind* kind = FindNavDbRecordKind(s.kind);
            if (!HasClass(s.kind)) {
                desc.AddRawFile(s.kind, region, s.length, count, static_cast<unsigned char>(r * 16 + s.kind));
                continue;
            }
            CNavDbFileDesc& file = desc.FileFor(s.kind, region);
            for (int i = 0; i < count; ++i) {
                CNavDbLine line;
                line.keyword = kind->keyword;
                const double la = lat(rng), lo = lon(rng);
                // Since r runs from 1 to 10, i * 10 + r differs for each record of a kind across
                // all regions. Different kinds may share identifiers.
                const std::string id = MakeIdent(i * 10 + r, s.kind == CJeppesenDBSet::kindAirport ? 4 : 5);
                line.words = {id, std::to_string(la), std::to_string(lo)};
                line.values["elev"] = std::to_string(i % 9000);
                file.records.push_back(kind->parse(line));
                if (s.kind != CJeppesenDBSet::kindAirport || !runways)
                    continue;
                // Adding the runway file may grow the file list, but the airport file reference
                // stays valid because descriptions are held by pointer.
                CNavDbFileDesc& rwys = desc.FileFor(CJeppesenDBSet::kindRunway, region);
                for (int k = 0; k < spec.runwaysPerAirport; ++k) {
                    CNavDbLine rl;
                    rl.keyword = "runway";
                    // Runways of one airport are nine numbers apart: for i = 0 they are 1L and
                    // 10R, with headings 10 and 100. The number stays within 1 to 36.
                    const int number = 1 + (i + k * 9) % 36;
                    rl.words = {id, std::to_string(number) + (k % 2 ? "R" : "L"),
                                std::to_string(la + offset(rng)), std::to_string(lo + offset(rng))};
                    rl.values["heading"] = std::to_string(number * 10);
                    rl.values["length"] = std::to_string(3000 + i % 9000);
                    rwys.records.push_back(FindNavDbRecordKind(CJeppesenDBSet::kindRunway)->parse(rl));
                    // Kept in step with records, so the same index gives a runway and its airport.
                    rwys.airports.push_back(id);
                }
            }
        }
    }
}
