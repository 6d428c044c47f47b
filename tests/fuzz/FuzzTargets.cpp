/*
 * Feeds raw bytes to the navigation database, almanac and settings readers, where a crash or an
 * abort is what signals a failure. A database run puts its input into a scratch file, loads it,
 * calls the lookups on what loaded, saves it and loads the result again; input the reader refuses
 * ends the run with 0. The sample folders are built once a group and shared between runs, so a run
 * that overwrites one of their files puts the kept bytes back before it returns. The seeds encode
 * their selector byte with the inverse of the arithmetic that the run functions decode it with, so
 * the two must change together.
 */
#include "FuzzTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppAirwayDB.h"
#include "DATABASE/NAVDB/JeppProceduralDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "NavDbBuilder.h"
#include "NavDbSamples.h"
#include "foundation/DoubleArray.h"
#include "foundation/LatOrLon.h"
#include "gps/Almanac.h"
#include "platform/core/SettingsStore.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Selector bytes and seeds hold an index into this array, not the group number. Reordering or
// inserting entries changes what the inputs of an existing corpus mean.
constexpr int kGroups[] = {0, 2, 3};
// Records of a member that the queries visit (the first ones).
constexpr int kMaxRecords = 64;

// Lines that name records by references out of range: an airway through a
// SID, a STAR, an approach and a runway record that do not exist, and
// procedure legs with such fixes.
const char* const kBadReferences = R"(
region CAN
airway BAD class=low fixes=ALPHA,0x2A:9,0x2B:700,0x2E:9,0x2F:40,0x2F:0
airway LOOP class=low fixes=ALPHA,0x29:0,0x29:1
approach CYOW
appr type=0x66 facility=0x2E:77
seg 0x70 rwy=07
leg IF fix=0x2E:9 role=FACF
leg TF fix=0x2A:300
leg TF fix=0x2F:9 role=EOA
)";

// A builder-made folder of the sample description of a group, kept for the
// process: its path, file names (header first) and bytes.
struct CBaseFolder {
    std::string path;
    std::vector<std::string> names;
    // Runs parallel to names: bytes[i] is the content of names[i] as built, with the header at 0.
    // Runs that overwrite a file on disk restore it from here.
    std::vector<Bytes> bytes;
};

// A sample that cannot be parsed or written ends the process, since without it the targets would
// test nothing. A return is therefore always true, and callers need not look at it.
bool BuildFolder(const std::string& description, const std::string& path, CBaseFolder& out)
{
    CNavDbDescription desc;
    std::string error;
    out.path = path;
    if (!ParseNavDbDescription(description, desc, error) ||
        !WriteNavDbFolder(desc, path, error, &out.names)) {
        std::fprintf(stderr, "fuzz: sample folder: %s\n", error.c_str());
        std::abort();
    }
    // Read back from disk after the writer has finished, so that the kept bytes are exactly what a
    // restore has to put back.
    for (const std::string& name : out.names)
        out.bytes.push_back(ReadFileBytes(path + "/" + name));
    return true;
}

// Builds the folder on the first request for a group and hands out the same one afterwards. The
// reference stays valid while other groups are added, because inserting into a std::map does not
// move its elements.
const CBaseFolder& BaseFolder(int group)
{
    static std::map<int, CBaseFolder> folders;
    auto it = folders.find(group);
    if (it == folders.end()) {
        CBaseFolder folder;
        BuildFolder(SampleNavDbDescription(group), FreshScratchFolder("base" + std::to_string(group)),
                    folder);
        it = folders.emplace(group, std::move(folder)).first;
    }
    return it->second;
}

int LoadFolder(CJeppesenDBSet& set, const std::string& folder)
{
    int cancel = 0;
    return set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false);
}

// Loads, queries, writes and loads again: what loaded must be written in a
// form that loads.
void LoadExerciseRewrite(const std::string& folder)
{
    CJeppesenDBSet set;
    // A refused input is a normal outcome, not a failure. The status is compared with 0 and
    // otherwise ignored.
    if (LoadFolder(set, folder) != 0)
        return;
    ExerciseNavSet(set);
    // The copy goes to a folder of its own, emptied on each call, so nothing saved by an earlier
    // input can be loaded here and the source folder stays as it was.
    const std::string out = FreshScratchFolder("rewrite");
    if (set.SaveToPath(out) != 0)
        return;
    CJeppesenDBSet again;
    const int status = LoadFolder(again, out);
    // Refusing to save is accepted, but a save that succeeds and then does not load is a defect.
    // The abort makes libFuzzer report the input as a crash and keep it.
    if (status != 0) {
        std::fprintf(stderr, "fuzz: a loaded set was written in a form that gives status %d\n", status);
        std::abort();
    }
}

// The first byte modulo 3 gives the group index, the quotient gives the member. With 14 members,
// byte 7 picks kGroups[1], which is group 2, and member 1 + 2 % 14 = 3.
int RunNavMember(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int group = kGroups[data[0] % 3];
    const CBaseFolder& base = BaseFolder(group);
    // Index 0 is the header file, which has its own target, so the members count from 1 and the
    // divisor leaves the header out.
    const std::size_t member = 1 + (data[0] / 3u) % (base.names.size() - 1);
    Bytes file(data + 1, data + size);
    // Without this nearly every mutated file would stop at the checksum test and the code behind
    // it would go unvisited. A file too short for its headers is passed on unchanged.
    FixMemberChecksums(file, group);
    const std::string path = base.path + "/" + base.names[member];
    WriteFileBytes(path, file.data(), file.size());
    LoadExerciseRewrite(base.path);
    const Bytes& original = base.bytes[member];
    // The folder is shared by later inputs of the same group. Left in place, this member would
    // affect their result and a crash could not be reproduced from its input alone.
    WriteFileBytes(path, original.data(), original.size());
    return 0;
}

// The member classes a decoder input can pick.
constexpr int kDecoderKinds[] = {
    CJeppesenDBSet::kindNavaid,  CJeppesenDBSet::kindAirport,     CJeppesenDBSet::kindNdb,
    CJeppesenDBSet::kindEnroute, CJeppesenDBSet::kindTerminal,    CJeppesenDBSet::kindNavaidName,
    CJeppesenDBSet::kindAirway,  CJeppesenDBSet::kindSid,         CJeppesenDBSet::kindStar,
    CJeppesenDBSet::kindIls,     CJeppesenDBSet::kindApproach,    CJeppesenDBSet::kindRunway,
    CJeppesenDBSet::kindSbas,    CJeppesenDBSet::kindAirportName,
};
// There are 14 classes, so 14 times 3 groups gives 42 distinct selectors and higher bytes wrap
// round: 42 picks the same class and group as 0. The order of the table is part of the input
// format too.
constexpr std::size_t kDecoderCount = sizeof kDecoderKinds / sizeof kDecoderKinds[0];

// Loads one member on its own, without a header file or neighbours, so references from its records
// to other kinds of member meet a set that lacks them.
int RunNavDecoder(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int kind = kDecoderKinds[data[0] % kDecoderCount];
    const int group = kGroups[(data[0] / kDecoderCount) % 3];
    const char* className = CJeppesenDBSet::GetKindClassName(kind);
    std::unique_ptr<CBaseDatabase> db = className ? CreateObjectAs<CBaseDatabase>(className) : nullptr;
    if (!db)
        return 0;
    Bytes file(data + 1, data + size);
    FixMemberChecksums(file, group);
    const std::string folder = FreshScratchFolder("decoder");
    WriteFileBytes(folder + "/NAVDB.001", file.data(), file.size());
    CJeppesenDBSet set;
    set.SetSystemType(group);
    // The member gets its set and system type before the load, and the set gets the same group, so
    // that both agree while the file is read.
    db->SetDatabaseSet(&set);
    db->SetSystemType(group);
    // Taken before ownership moves into the set below. From then on db is empty and the member is
    // reached through this pointer, which must not be used beyond the life of the set.
    CBaseDatabase* member = db.get();
    const int status = member->LoadFile(folder + "/NAVDB.001", nullptr, nullptr, nullptr, nullptr);
    set.AddDatabase(std::move(db));
    if (status != 0)
        return 0;
    ExerciseNavSet(set);
    // The number passed here becomes the extension of the saved file: 2 gives NAVDB.002, which is
    // read back below, while the input stays in NAVDB.001.
    if (member->SaveFile(folder, 2) != 0)
        return 0;
    std::unique_ptr<CBaseDatabase> again = CreateObjectAs<CBaseDatabase>(className);
    again->SetSystemType(group);
    CJeppesenDBSet other;
    other.SetSystemType(group);
    again->SetDatabaseSet(&other);
    const int back = again->LoadFile(folder + "/NAVDB.002", nullptr, nullptr, nullptr, nullptr);
    if (back != 0) {
        std::fprintf(stderr, "fuzz: a loaded %s was written in a form that gives status %d\n", className,
                     back);
        std::abort();
    }
    return 0;
}

// Tries the header twice: first alone in an empty folder, then among the real members of the group
// it claims. The bytes are used as they come, with no selector byte and no checksum repair.
int RunNavHeader(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = FreshScratchFolder("header");
    const std::string path = folder + "/HDR0801.000";
    WriteFileBytes(path, data, size);
    const int group = CJeppesenDBSet::IdentifyNavDbGroup(path);
    {
        // The status does not matter here. The load has to survive a folder in which the header is
        // the sole file.
        CJeppesenDBSet set;
        int cancel = 0;
        set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, true);
    }
    // The sample folders exist for these three groups, so a header identified as anything else has
    // no members to be tried with.
    if (group != 0 && group != 2 && group != 3)
        return 0;
    // The same header over the members of its group.
    const CBaseFolder& base = BaseFolder(group);
    const std::string header = base.path + "/" + base.names[0];
    WriteFileBytes(header, data, size);
    LoadExerciseRewrite(base.path);
    WriteFileBytes(header, base.bytes[0].data(), base.bytes[0].size());
    return 0;
}

int RunAlmanac(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchPath("almanac.alm");
    WriteFileBytes(path, data, size);
    CAlmanac almanac;
    almanac.ReadFile(path);
    // Whether the text was accepted is asked of the object, and the getters run just on a loaded
    // almanac. Their results are dropped, as the calls themselves are the test.
    if (almanac.IsLoaded()) {
        almanac.GetWeek();
        almanac.GetRawReferenceTime();
        almanac.GetReferenceTime(CTime(2024, 6, 1, 12, 0, 0));
        AlmanacRecord rec;
        for (int i = 0; i < almanac.GetSatelliteCount(); ++i)
            almanac.GetSatelliteRecord(i, rec);
    }
    return 0;
}

// Covers the parser twice, once from memory and once from a file, and checks that writing is
// stable.
int RunSettings(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CSettingsStore store;
    store.Parse(text);
    // What the store writes reads back as the same store.
    const std::string formatted = store.Format();
    CSettingsStore again;
    again.Parse(formatted);
    // Compares the first written form with the second, not with the input, because parsing may
    // drop or normalise what it reads. From the first Format on, another round must change
    // nothing.
    if (again.Format() != formatted) {
        std::fprintf(stderr, "fuzz: the settings text does not read back as written\n");
        std::abort();
    }
    const std::string path = ScratchPath("settings.ini");
    WriteFileBytes(path, data, size);
    CSettingsStore file;
    file.Open(path);
    // Section and value names match those in the settings seed, so mutations of that seed reach
    // the text, number and binary conversions.
    file.GetProfileString("Settings", "Nav Data Path");
    file.GetProfileInt("Settings", "Type Mask", 0);
    std::vector<unsigned char> binary;
    file.GetProfileBinary("Settings", "Window", binary);
    return 0;
}

// Parts left at -1 are unset, so the number of arguments sets the depth: Key(2) names a member,
// Key(2, 5) its record 5, and Key(2, 5, 1) procedure 1 of that record.
const CVkrDatabaseKey Key(int member, int record = -1, int procedure = -1, int segment = -1, int leg = -1)
{
    return CVkrDatabaseKey(member, record, procedure, segment, leg, CVkrDatabaseKey::kindNavigation);
}

// The calls through the set come first and run even when the key finds no record, which covers
// their handling of missing ones. The calls on the record itself need it to exist.
void ExerciseRecord(CJeppesenDBSet& set, const CVkrDatabaseKey& key)
{
    CBaseDBRec* rec = set.GetRecord(key);
    CRouteElList rows;
    set.GetRouteDisplayRec(*rows.AddRow(0), key);
    CRouteElList list;
    set.GetDisplayList(list, key);
    std::unique_ptr<CBaseDBRec> copy;
    set.GetRecordCopyByKey(key, copy);
    set.GetPlainName(key);
    if (!rec)
        return;
    rec->GetID();
    rec->GetInfo(key);
    rec->GetRouteDisplayRec(&set, *rows.AddRow(0), key);
    rec->GetDisplayList(&set, list, key);
    CStringArray names;
    CKeyList keys;
    set.ListAirways(key, names, keys);
    CStringArray altitudes, idents;
    set.ListAirwaysWithAltitude(key, altitudes, idents, keys);
}

// Walks record, procedure, segment and leg, and runs the record lookups at the last three depths
// by adding one more key part each time. Records and procedures are capped at 64 to bound the time
// of one input, while segments and legs are walked in full.
void ExerciseProcedures(CJeppesenDBSet& set, int member, const CJeppProceduralDB& db)
{
    const int records = std::min(db.GetRecordCount(), kMaxRecords);
    for (int r = 0; r < records; ++r) {
        const auto* record = dynamic_cast<const CProceduralDataRecord*>(db.GetRecordPtr(r));
        if (!record)
            continue;
        // The airport comes from the record's own data, so the listings below are asked about
        // whatever airport the input names.
        const CVkrDatabaseKey airport = record->GetAirportKey();
        CStringArray names, names2, names3, names4;
        CKeyList keys;
        set.ListSIDs(Key(member), airport, names, keys);
        set.ListSTARs(Key(member), airport, names, keys);
        for (int p = 0; p < std::min(record->GetProcedureCount(), kMaxRecords); ++p) {
            const CVkrDatabaseKey proc = Key(member, r, p);
            ExerciseRecord(set, proc);
            set.ListApproachTrans(proc, names, keys);
            set.ListEnrouteTrans(proc, names, keys);
            set.ListRunwayTrans(proc, names);
            std::string text;
            set.GetApproachRunwayIDStrForStar(text, proc, Key(member), record->GetProcedure(p)->GetID());
            const CPDRProcedure* procedure = record->GetProcedure(p);
            const auto& segments = procedure->GetSegmentList();
            for (int s = 0; s < segments.GetSize(); ++s) {
                ExerciseRecord(set, Key(member, r, p, s));
                const int legs = segments.GetAt(s)->GetLegList().GetSize();
                for (int l = 0; l < legs; ++l)
                    ExerciseRecord(set, Key(member, r, p, s, l));
            }
        }
    }
}
}  // namespace

const std::vector<CFuzzTarget>& FuzzTargets()
{
    static const std::vector<CFuzzTarget> targets = {
        {"navmember", RunNavMember}, {"navdecoder", RunNavDecoder}, {"navheader", RunNavHeader},
        {"almanac", RunAlmanac},     {"settings", RunSettings},
    };
    // Built once on the first call and not changed afterwards, so the pointers that FindFuzzTarget
    // returns into it stay valid until the process ends.
    static const std::vector<CFuzzTarget> all = [] {
        std::vector<CFuzzTarget> list = targets;
        const std::vector<CFuzzTarget>& user = UserFuzzTargets();
        list.insert(list.end(), user.begin(), user.end());
        return list;
    }();
    return all;
}

const CFuzzTarget* FindFuzzTarget(const std::string& name)
{
    for (const CFuzzTarget& t : FuzzTargets())
        if (name == t.name)
            return &t;
    return nullptr;
}

// Results are dropped: the aim is that no lookup crashes on a set that passed loading. The first
// 64 records of a member are visited, which keeps an input with a large record count from running
// for long.
void ExerciseNavSet(CJeppesenDBSet& set)
{
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        CBaseDatabase* db = set.GetDatabase(m);
        const int records = std::min(db->GetRecordCount(), kMaxRecords);
        for (int r = 0; r < records; ++r)
            ExerciseRecord(set, Key(m, r));
        CStringArray names, names2, names3, names4;
        CKeyList keys;
        if (const auto* airways = dynamic_cast<const CJeppAirwayDB*>(db)) {
            for (int r = 0; r < records; ++r) {
                set.ListAirwayElements(Key(m, r), keys);
                std::unique_ptr<CBaseDBRec> copy;
                if (!airways->GetRecordCopy(r, copy) || !copy)
                    continue;
                const auto* airway = dynamic_cast<const CJeppAirwayRec*>(copy.get());
                // Every fix of the airway as entry and exit.
                for (const CJeppAirwayFix& fix : airway->Fixes()) {
                    const CBaseDBRec* rec =
                        set.GetRecord(set.MakeKey(fix.GetTypeCode(), fix.GetRecordIndex(), 0xFFFF));
                    // A fix that points to no record is searched as "---", the ident that route
                    // displays show for it, so the exit search also runs for references that lead
                    // nowhere.
                    const std::string id = rec ? rec->GetID() : "---";
                    set.GetAirwayExitKey(Key(m), airway->GetID(), "", id);
                    set.GetAirwayExitKey(Key(m), airway->GetID(), id, id);
                }
            }
        }
        if (const auto* procedures = dynamic_cast<const CJeppProceduralDB*>(db))
            ExerciseProcedures(set, m, *procedures);
        // Airports: their procedures and approaches in every member.
        if (CJeppesenDBSet::KindOfType(db->GetDBType()) == CJeppesenDBSet::kindAirport) {
            // Pairs each visited airport with all members, since a procedure listing takes the
            // procedure member and the airport as separate keys. The member's kind decides which
            // listings apply.
            for (int r = 0; r < records; ++r) {
                for (int p = 0; p < set.GetDatabaseCount(); ++p) {
                    const int kind = CJeppesenDBSet::KindOfType(set.GetDatabaseType(p));
                    if (kind == CJeppesenDBSet::kindApproach) {
                        CStringArray a, b, c, d, e, f, g;
                        set.ListApproaches(Key(p), Key(m, r), 0, names, keys);
                        set.ListApproaches(Key(p), Key(m, r), 0, names, names2, keys, names3, names4);
                        set.ListApproachDetails(Key(p), Key(m, r), 0, a, b, keys, c, d, e, f, g);
                        set.ListApproachesMultiColumn(Key(p), Key(m, r), 0, a, b, c, keys);
                    } else if (kind == CJeppesenDBSet::kindSid) {
                        set.ListSIDs(Key(p), Key(m, r), names, keys);
                    } else if (kind == CJeppesenDBSet::kindStar) {
                        set.ListSTARs(Key(p), Key(m, r), names, keys);
                    }
                }
                set.FindApproachRecord(Key(m, r));
                set.FindSidRecord(Key(m, r));
                set.FindStarRecord(Key(m, r));
            }
        }
    }
    CStringArray names;
    CKeyList keys;
    // These searches start from the set and not from a record, so they run once and also for a set
    // without members.
    set.ListMatchingKeys("YYZ", 0xFFFFFFFFu, names, keys);
    CDoubleArray distances;
    set.ListKeysInRange(CLat(0.76), CLon(-1.39), 0xFFFFFFFFu, 500000.0, names, keys);
    set.ListNearby(CLat(0.76), CLon(-1.39), 0xFFFFFFFFu, distances, keys);
}

void FixMemberChecksums(std::vector<std::uint8_t>& file, int group)
{
    const std::size_t size = file.size();
    if (size < 16)
        return;
    // The header length, big-endian, is at byte 4 in group 3 and at byte 2 otherwise. It is also
    // the offset at which the data part starts.
    const std::size_t h = GetBE16(file.data() + (group == 3 ? 4 : 2));
    // The header must hold the fields written below: in group 3 they end at byte 13, so 14 is the
    // least length. The data part needs 16 bytes, as its length and checksum are written there.
    if (h < (group == 3 ? 14u : 8u) || h + 16 > size)
        return;
    // Goes in before the sum, which covers it. A 100-byte file with an 8-byte header gets 92.
    PutBE32(static_cast<std::uint32_t>(size - h), file.data() + h + 4);
    const std::uint32_t data = ByteSum(file.data() + h, 12) + ByteSum(file.data() + h + 16, size - h - 16);
    // The four checksum bytes are left out of the sum and receive its negative, so that sum and
    // checksum add up to zero in 32 bits: a sum of 0x1234 stores 0xFFFFEDCC.
    PutBE32(0u - data, file.data() + h + 12);
    if (group == 3) {
        // The order matters. This CRC covers the 16 bytes that contain the data checksum just
        // written, and the CRC of the whole file from byte 4 covers this one, so it must come
        // last.
        PutBE32(Crc32Q(file.data() + h, 16), file.data() + 10);
        PutBE32(Crc32Q(file.data() + 4, size - 4), file.data());
    } else {
        // A 16-bit negative of the byte sum over the rest of the header; its own two bytes are not
        // summed. With an 8-byte header that is bytes 2 to 7.
        PutBE16(static_cast<std::uint16_t>(0u - ByteSum(file.data() + 2, h - 2)), file.data());
    }
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds(const std::string& target)
{
    std::vector<Bytes> seeds;
    // A member file of the folder of kGroups[g] as an input: for navmember
    // the selector of its place, for navdecoder that of its class.
    const auto addSeed = [&](int g, std::size_t place, const Bytes& file) {
        Bytes seed;
        if (target == "navmember") {
            // Inverse of the decoding in RunNavMember: group index 1 and place 3 give 1 + 3 * 2 =
            // 7.
            seed.push_back(static_cast<std::uint8_t>(g + 3 * static_cast<int>(place - 1)));
        } else {
            // The type code is read from the file itself, little-endian, 8 bytes into the data
            // part. A file that ends before it keeps 0xFFFF.
            const std::size_t at = GetBE16(file.data() + (kGroups[g] == 3 ? 4 : 2)) + 8;
            std::uint16_t type = 0xFFFF;
            if (at + 1 < file.size())
                GetLE16(file.data() + at, type);
            const int kind = CJeppesenDBSet::KindOfType(type);
            std::size_t k = 0;
            while (k < kDecoderCount && kDecoderKinds[k] != kind)
                ++k;
            // Members of a kind that is not in the table cannot be selected by any byte, so they
            // give no seed.
            if (k == kDecoderCount)
                return;
            // Inverse of the decoding in RunNavDecoder: class index 6 with group index 1 gives 20,
            // and 20 % 14 = 6, 20 / 14 = 1. The largest value is 41, which fits the byte.
            seed.push_back(static_cast<std::uint8_t>(k + kDecoderCount * static_cast<std::size_t>(g)));
        }
        seed.insert(seed.end(), file.begin(), file.end());
        seeds.push_back(std::move(seed));
    };
    if (target == "navmember" || target == "navdecoder") {
        for (int g = 0; g < 3; ++g) {
            const CBaseFolder& base = BaseFolder(kGroups[g]);
            for (std::size_t i = 1; i < base.names.size(); ++i)
                addSeed(g, i, base.bytes[i]);
            // Members that name records out of range (these crashed the lookups).
            CBaseFolder bad;
            BuildFolder(SampleNavDbDescription(kGroups[g]) + kBadReferences,
                        FreshScratchFolder("bad" + std::to_string(kGroups[g])), bad);
            // Takes just the members that the extra lines changed, as the others would repeat
            // seeds already added. For navmember the changed file later runs among the unchanged
            // members of the base folder.
            for (std::size_t i = 1; i < bad.names.size() && i < base.names.size(); ++i)
                if (bad.names[i] == base.names[i] && bad.bytes[i] != base.bytes[i])
                    addSeed(g, i, bad.bytes[i]);
        }
    } else if (target == "navheader") {
        for (int g : kGroups)
            seeds.push_back(BaseFolder(g).bytes[0]);
    } else if (target == "almanac") {
        const std::string yuma =
            "******** Week 100 almanac for PRN-01 ********\n"
            "ID:                         01\nHealth:                      000\n"
            "Eccentricity:                0.5000000000E-002\nTime of Applicability(s):  405504.0000\n"
            "Orbital Inclination(rad):    0.9600000000\nRate of Right Ascen(r/s):  -0.7800000000E-008\n"
            "SQRT(A)  (m 1/2):            5153.600000\nRight Ascen at Week(rad):   0.1000000000E+001\n"
            "Argument of Perigee(rad):    0.500000000\nMean Anom(rad):              0.2000000000E+001\n"
            "Af0(s):                      0.1000000000E-003\nAf1(s/s):                    0.0000000000E+000\n"
            "week:                        100\n\n";
        seeds.emplace_back(yuma.begin(), yuma.end());
    } else if (target == "settings") {
        const std::string ini =
            "[Settings]\nNav Data Path=/home/user/nav\nType Mask=7\nWindow=hex:0102030405\n"
            "[Settings\\Sub]\nName=\"quoted text\"\n";
        seeds.emplace_back(ini.begin(), ini.end());
    } else {
        seeds = UserFuzzSeeds(target);
    }
    return seeds;
}

namespace {
// The scratch root of this process, removed at exit.
class CScratch {
public:
    CScratch()
    {
        // An empty TMPDIR counts as unset.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mdn-fuzz-XXXXXX";
        // mkdtemp replaces the six X in the buffer itself and creates the folder, so the string
        // must be writable and is copied to m_root afterwards. The unique name keeps test
        // processes that run side by side apart.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
    }
    // Runs when the process exits normally; after an abort the folder stays behind. The error_code
    // form is used because a destructor must not throw.
    ~CScratch()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

const std::string& ScratchRoot()
{
    static const CScratch scratch;
    return scratch.Root();
}
}  // namespace

// Asking for a name again deletes what the earlier call left there, so a folder that must outlive
// a run needs a name of its own, as the base folders have. Errors are not reported, and the path
// is returned either way.
std::string FreshScratchFolder(const std::string& name)
{
    const std::string path = ScratchPath(name);
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
    return path;
}

std::string ScratchPath(const std::string& name)
{
    return ScratchRoot() + "/" + name;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields no characters, which gives the empty result without a
    // separate test.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    // Truncation matters because paths are reused: a short input must not keep the tail of a
    // longer one before it. The stream closes on return, so the bytes can be read by the load that
    // follows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
