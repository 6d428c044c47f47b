#include "NavDbBuilder.h"

#include <cstring>
#include <random>

#include "DATABASE/BaseDatabase.h"
#include "DATABASE/JeppesenDBSet.h"
#include "NavDbAirways.h"
#include "NavDbRecords.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/Paths.h"

namespace {
// Opaque fixed-length records of any type code, written through the
// framework's member-file writer.
class CRawMemberDB : public CBaseDatabase {
public:
    CRawMemberDB(const std::vector<unsigned char>& bytes, int recordLength) : m_bytes(bytes)
    {
        SetRecordLength(recordLength);
        m_nRecordCount = static_cast<std::uint16_t>(bytes.size() / static_cast<std::size_t>(recordLength));
    }
    void Serialize(CArchive& ar) override
    {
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
    explicit CBuilderAppState(const CJeppesenDBSet& set) : m_set(set), m_prev(SetAppState(this)) {}
    ~CBuilderAppState() override { SetAppState(m_prev); }
    CBuilderAppState(const CBuilderAppState&) = delete;
    CBuilderAppState& operator=(const CBuilderAppState&) = delete;
    bool GetNavExpirationDate(CTime& date) const override { return m_set.GetNavExpirationDate(date); }

private:
    const CJeppesenDBSet& m_set;
    const IAppState* m_prev;
};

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
    set.m_nDiskFormat = static_cast<std::uint16_t>(((h.disk & 0xFF) << 8) | (h.format & 0xFF));
    set.m_strRegion1 = h.region1;
    set.m_strRegion2 = h.region2;
    set.m_timeExpiration = desc.ExpirationDate();
    set.m_strRevision = h.revision.empty() ? " " : h.revision.substr(0, 1);
    set.m_strSpecial = h.special;
    std::uint32_t areas = 0, kinds = 0;
    for (const auto& f : desc.files) {
        areas |= 1u << ((f->region >> 4) & 15);
        if (f->kind < 32)
            kinds |= 1u << f->kind;
    }
    set.m_nAreasCovered = h.areas >= 0 ? static_cast<std::uint32_t>(h.areas) : areas;
    set.m_nFileKinds = h.fileKinds >= 0 ? static_cast<std::uint32_t>(h.fileKinds) : kinds;
    char headerName[32];
    std::snprintf(headerName, sizeof headerName, "HDR%04d.000", cycle % 10000);
    const std::string header = h.name.empty() ? headerName : h.name;
    set.SetHeaderPath(JoinPath(folder, header));
    if (written)
        written->push_back(header);

    const CBuilderAppState state(set);
    int number = 0;
    for (const auto& f : desc.files) {
        ++number;
        std::unique_ptr<CBaseDatabase> db;
        if (f->raw) {
            db = std::make_unique<CRawMemberDB>(f->rawRecords, f->recordLength);
        } else {
            const char* className = CJeppesenDBSet::GetKindClassName(f->kind);
            if (className)
                db = CreateObjectAs<CBaseDatabase>(className);
            if (!db) {
                error = std::string("no database for kind ") + CJeppesenDBSet::GetKindLabel(f->kind);
                return false;
            }
            db->SetSystemType(h.group);
            db->SetMaxRecords(65535);
            for (const auto& rec : f->records)
                if (db->AddRecord(*rec) < 0) {
                    error = "too many records for one file";
                    return false;
                }
            if (f->fill)
                f->fill(*db);
        }
        const int count = f->RecordCount();
        db->SetMaxRecords(f->capacity >= 0 ? f->capacity : count);
        db->SetSystemType(h.group);
        // Data files of groups 0-2 have an 8-byte file header, group 3 16 bytes.
        db->SetHeaderSize(h.group == 3 ? 16 : 8);
        db->SetDBType(f->TypeCode());
        const std::string name = MemberName(desc, *f, number);
        db->SetFileName(f->name.empty() ? h.stem : f->name);
        if (db->SaveFile(folder, f->name.empty() ? number : 0) != 0) {
            error = "cannot write " + JoinPath(folder, name);
            return false;
        }
        if (written)
            written->push_back(name);
    }
    if (set.WriteHeaderFile() != 0) {
        error = "cannot write " + set.GetHeaderPath();
        return false;
    }
    return true;
}

void MakeLargeNavDb(const CLargeNavDbSpec& spec, CNavDbDescription& desc)
{
    desc.header.group = spec.group;
    desc.header.region1 = "WORLD";
    desc.header.region2 = "BENCHMARK";
    // Spread over the ten regions, at most 65,535 records a file.
    struct Share {
        int kind, total, length;
    };
    const Share shares[] = {
        {CJeppesenDBSet::kindEnroute, spec.waypoints / 2, 10},
        {CJeppesenDBSet::kindTerminal, spec.waypoints - spec.waypoints / 2, 10},
        {CJeppesenDBSet::kindNavaid, spec.navaids / 2, 15},
        {CJeppesenDBSet::kindNdb, spec.navaids - spec.navaids / 2, 12},
        {CJeppesenDBSet::kindAirport, spec.airports, 13},
    };
    for (int r = 1; r <= 10; ++r)
        for (const Share& s : shares) {
            const int count = s.total / 10 + (r <= s.total % 10 ? 1 : 0);
            desc.AddRawFile(s.kind, r << 4, s.length, count, static_cast<unsigned char>(r * 16 + s.kind));
        }
}
