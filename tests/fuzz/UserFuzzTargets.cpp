/*
 * Feeds arbitrary bytes to the loaders, importers, builders and disk-header checks for user data,
 * and aborts through Fail when a result breaks an expected property. Input that is merely refused
 * ends the run with 0. Most targets spend their first byte on choosing a variant and treat the
 * rest as a file or text; UserFuzzSeeds builds starting inputs in that same layout. Navigation
 * sets and sample user sets are costly, so they are made on first use and kept in function-local
 * statics. UseSystemType points the one shared application state at the right navigation set
 * before database code runs.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "../support/UserSetNav.h"
#include "../usersets/CompanySetBuilder.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/NavDataInstall.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/DiskSetImport.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/FPlanString.h"
#include "DATABASE/SETS/FlightPlanDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "DATABASE/SETS/PilotFPlanTarget.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "FuzzTargets.h"
#include "NavDbBuilder.h"
#include "foundation/FolderUtils.h"
#include "gps/GpsRptData.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<std::uint8_t>;

// The system types the user-set targets run in (their navigation groups 2
// and 3).
constexpr int kSystemTypes[] = {2, 3};
// Limits how many records of a member are walked, so an input that yields a huge record count
// cannot use up the run.
constexpr int kMaxRecords = 64;

// Navigation data with points, procedures and an airway for the user sets
// to refer to.
const char* const kCompany = R"(title ACME AIR
airport KAAA 40.5 -73.25
airport KBBB 41.25 -72.5
waypoint WPONE 40.0 -72.0
waypoint WPTWO 40.125 -72.375
route R1: KNAV NAVPT ENRTE KBTH
route R2: KNAV NAVPT ALPHA BRAVO KBTH
)";

// Serves both as the content of the pilot base set and as an fplanstring seed. If it stops
// building, UserBase aborts, and with it every target that needs the pilot base.
const char* const kFlightPlan =
    ":CR:FUZZ1:DA:KNAV:DR:27:D:DEP1.ALPHA:R:ALPHA,N40480W073000 J55 BRAVO USR01,N40300W072300:"
    "F:ARR1.BRAVO:AA:KBTH";

const char* const kDashes =
    "--------------------------------------------------------------------------------";

// Message boxes of the imports are answered without showing anything.
class CQuietBoxes : public IMessageBoxHandler {
public:
    // The answer is IDOK whatever buttons the flags ask for, so code that branches on the reply
    // takes its IDOK path and no run waits for a user.
    int Show(const std::string&, const std::string&, unsigned, unsigned) override { return IDOK; }
};

// One instance serves the whole process; UseSystemType rewrites its public fields before database
// work starts.
class CFuzzAppState : public IAppState {
public:
    bool GetNavExpirationDate(CTime& date) const override
    {
        // Without a navigation set the answer is false and the caller's date stays as it was.
        return m_pNav && m_pNav->GetNavExpirationDate(date);
    }
    int GetSystemType() const override { return m_nSystemType; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }

    int m_nSystemType = 3;
    // Not owned. It points at a set held by NavOf, whose map entries are not erased.
    CJeppesenDBSet* m_pNav = nullptr;
};

// Aborting, rather than throwing, makes the fuzzing engine record a crash with its input, and no
// catch handler in between can swallow it.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

// The navigation set of a system type, loaded once, and the application
// state that names it.
CJeppesenDBSet& NavOf(int systemType)
{
    static std::map<int, std::unique_ptr<CJeppesenDBSet>> navs;
    // Indexing inserts a null pointer for a type not seen before, which the next test takes as
    // "not loaded yet". The sets sit behind unique_ptr in a map, so references handed out earlier
    // stay valid when another type is added.
    auto& nav = navs[systemType];
    if (!nav) {
        const std::string text =
            UserSetNavHeader(systemType, -1, "2030-04-16") + kUserSetNavPoints + kUserSetNavProcedures;
        std::string error;
        nav = std::make_unique<CJeppesenDBSet>();
        // Each type loads from its own folder, nav2 or nav3, so loading the second does not
        // disturb the files of the first.
        if (!LoadDescribedNavDb(text, FreshScratchFolder("nav" + std::to_string(systemType)), *nav, error))
            Fail("navigation folder: " + error);
    }
    return *nav;
}

// Puts a system type in force for the run: its navigation set, quiet boxes.
void UseSystemType(int systemType)
{
    // Both objects are registered by address and must outlive every run, hence static.
    static CFuzzAppState state;
    static CQuietBoxes boxes;
    // The initializer runs on the first call and not again, which registers the handlers once
    // however many runs follow.
    static const bool installed = [] {
        SetAppState(&state);
        SetMessageBoxHandler(&boxes);
        return true;
    }();
    (void)installed;
    // The type is set before NavOf is called, so a first load already sees the new type, while
    // m_pNav still holds the previous set, or null at the very start.
    state.m_nSystemType = systemType;
    state.m_pNav = &NavOf(systemType);
}

// Returns an empty set tied to the navigation set of the system type. Navigation set, type and,
// for pilots, kind are given before the creating call. A failure aborts, so callers get no null
// pointer.
std::unique_ptr<CUserDBSet> NewSet(bool pilot, int systemType)
{
    UseSystemType(systemType);
    if (pilot) {
        auto set = std::make_unique<CPilotDBSet>();
        set->SetNavSet(&NavOf(systemType));
        set->SetSystemType(systemType);
        set->SetSetKind(systemType);
        if (set->CreateEmptySet(ScratchPath("unused"), systemType) != 0)
            Fail("no empty pilot set");
        return set;
    }
    auto set = std::make_unique<CCompanyDBSet>();
    set->SetNavSet(&NavOf(systemType));
    set->SetSystemType(systemType);
    if (set->eCreateNew(ScratchPath("unused")) != 0)
        Fail("no empty company set");
    return set;
}

// Every record of every member (the first ones): looked up, shown as a row
// and as a leg list (routes expand their airways and procedures).
void ExerciseUserSet(CUserDBSet& set, bool pilot)
{
    // The kind goes into each key and has to match the set being walked.
    const int kind = pilot ? CVkrDatabaseKey::kindPilot : CVkrDatabaseKey::kindCompany;
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        CBaseDatabase* db = set.GetDatabaseAt(m);
        if (!db)
            continue;
        const int records = std::min(db->GetRecordCount(), kMaxRecords);
        for (int r = 0; r < records; ++r) {
            const CVkrDatabaseKey key(m, r, -1, -1, -1, kind);
            // Both lookups run for each key before the null test, so the copying path is also
            // tried where GetRecord finds nothing.
            CBaseDBRec* rec = set.GetRecord(key);
            std::unique_ptr<CBaseDBRec> copy;
            set.GetRecordCopyByKey(key, copy);
            if (!rec)
                continue;
            // The results are dropped here and below: the point is that displaying whatever was
            // loaded must not crash.
            rec->GetID();
            rec->GetInfo(key);
            // The record writes into a row that has to exist first, so AddRow supplies it. The leg
            // list further down gets its own container and starts empty.
            CRouteElList rows;
            rec->GetRouteDisplayRec(&set, *rows.AddRow(0), key);
            CRouteElList list;
            rec->GetDisplayList(&set, list, key);
        }
    }
}

// A loaded set is saved and the saved set loads again.
template <typename Set>
void SaveAndReload(Set& set, int systemType, const std::string& what)
{
    const std::string out = FreshScratchFolder("resaved");
    // A refused save is an accepted outcome. The property tested is that whatever does get saved
    // can be loaded.
    if (!set.SaveSetToFolder(out).Saved())
        return;
    // A new object is used so that nothing still held in memory by the first set can hide
    // something missing from the files.
    Set again;
    again.SetNavSet(&NavOf(systemType));
    again.SetSystemType(systemType);
    // Decided at compile time, so the company instantiation does not need a SetSetKind method.
    if constexpr (std::is_same_v<Set, CPilotDBSet>)
        again.SetSetKind(systemType);
    const int status = again.eLoadFromPath(out);
    if (status != 0)
        Fail("a loaded " + what + " set was saved in a form that gives status " + std::to_string(status));
}

// A builder-made set of each kind and system type, saved once: its folder,
// member names (header first) and bytes.
struct CUserBase {
    // The folder stays on disk between runs; RunUserSet overwrites one member in it and then puts
    // it back.
    std::string path;
    // Parallel to bytes: names[i] is the file whose content is bytes[i], and index 0 is the
    // header.
    std::vector<std::string> names;
    // Contents as first saved, used both to restore a member after a run and as seed material.
    std::vector<Bytes> bytes;
};

// Builds the sample set on the first request for a kind and type, saves it, reads the files back
// and caches the result. Later calls return the cached entry without touching the application
// state.
const CUserBase& UserBase(bool pilot, int systemType)
{
    static std::map<int, CUserBase> bases;
    // Company sets get ids 2 and 3, pilot sets 12 and 13, so the four combinations do not collide.
    const int id = (pilot ? 10 : 0) + systemType;
    auto it = bases.find(id);
    if (it != bases.end())
        return it->second;
    std::unique_ptr<CUserDBSet> set = NewSet(pilot, systemType);
    if (pilot) {
        // The cast holds because NewSet(true, ...) returns a CPilotDBSet.
        CPilotFPlanTarget target(static_cast<CPilotDBSet&>(*set));
        CFPlanString plan;
        // Results below errorAirport are accepted; from that value up the plan counts as not
        // built.
        if (plan.Build(kFlightPlan, target) >= CFPlanString::errorAirport)
            Fail("the sample flight plan does not build");
        std::istringstream points("WPA, 40.5, -72.5\nWPB, 41.5, -73.5\n");
        ImportWaypointFile(points, *set);
    } else {
        std::string error;
        if (!BuildCompanySet(kCompany, static_cast<CCompanyDBSet&>(*set), error))
            Fail("company set: " + error);
    }
    CUserBase base;
    base.path = FreshScratchFolder(std::string(pilot ? "pilot" : "company") + std::to_string(systemType));
    if (!set->SaveSetToFolder(base.path).Saved())
        Fail("the sample set does not save");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base.path))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // Directory order is unspecified, while the selector byte picks members by position. Sorting
    // keeps a given input on the same member in every process: HDR files first, the others by
    // name.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool ha = a.rfind("HDR", 0) == 0, hb = b.rfind("HDR", 0) == 0;
        return ha != hb ? ha : a < b;
    });
    for (const std::string& name : names)
        base.bytes.push_back(ReadFileBytes(base.path + "/" + name));
    base.names = std::move(names);
    // References to std::map elements survive later insertions, so the returned reference stays
    // valid as other bases are added.
    return bases.emplace(id, std::move(base)).first->second;
}

// companyset / pilotset: byte 0 picks the system type and the member.
int RunUserSet(bool pilot, const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int systemType = kSystemTypes[data[0] % 2];
    const CUserBase& base = UserBase(pilot, systemType);
    // A header and at least one more member are needed; this also keeps the modulus below from
    // being zero.
    if (base.names.size() < 2)
        return 0;
    // The header at index 0 is skipped. With four names, byte 5 gives system type 3 (5 % 2 = 1)
    // and member 1 + 2 % 3 = 3.
    const std::size_t member = 1 + (data[0] / 2u) % (base.names.size() - 1);
    // Needed even after UserBase: a cached base returns early and leaves the type of the previous
    // run in force.
    UseSystemType(systemType);
    Bytes file(data + 1, data + size);
    // Puts the checksums of the mutated bytes right, so the run gets past checksum tests to the
    // parsing behind them.
    FixMemberChecksums(file, systemType);
    const std::string path = base.path + "/" + base.names[member];
    // One member is replaced inside an otherwise intact set, so the load also meets data that
    // disagrees with its neighbours.
    WriteFileBytes(path, file.data(), file.size());
    if (pilot) {
        CPilotDBSet set;
        set.SetNavSet(&NavOf(systemType));
        set.SetSystemType(systemType);
        set.SetSetKind(systemType);
        // A nonzero status means the set was refused, which is a normal result for mutated data.
        if (set.eLoadFromPath(base.path) == 0) {
            ExerciseUserSet(set, true);
            SaveAndReload(set, systemType, "pilot");
        }
    } else {
        CCompanyDBSet set;
        set.SetNavSet(&NavOf(systemType));
        set.SetSystemType(systemType);
        if (set.eLoadFromPath(base.path) == 0) {
            ExerciseUserSet(set, false);
            SaveAndReload(set, systemType, "company");
        }
    }
    // The folder is shared by later runs, so the original content must go back. A run that aborts
    // skips this, but the next process builds its base anew.
    const Bytes& original = base.bytes[member];
    WriteFileBytes(path, original.data(), original.size());
    return 0;
}

// Fixes the kind so that the function has the two-argument form the target table takes;
// RunPilotSet and the import wrappers do the same.
int RunCompanySet(const std::uint8_t* data, std::size_t size)
{
    return RunUserSet(false, data, size);
}

int RunPilotSet(const std::uint8_t* data, std::size_t size)
{
    return RunUserSet(true, data, size);
}

// routeimport / waypointimport: byte 0 picks the set (bit 0 pilot, bit 1
// system type 3); the rest is the text file.
int RunImport(bool routes, const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Byte 3, for example, gives a pilot set of system type 3, and byte 2 a company set of type 3.
    const bool pilot = data[0] & 1;
    const int systemType = kSystemTypes[(data[0] >> 1) & 1];
    // A new set for each run keeps one input's records from influencing the next.
    std::unique_ptr<CUserDBSet> set = NewSet(pilot, systemType);
    // The explicit length keeps zero bytes in the text instead of ending it at the first one.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (routes)
        ImportRoutes(in, *set);
    else
        ImportWaypointFile(in, *set);
    // Runs whatever the import reported, since a partly accepted file must still leave a set that
    // can be walked.
    ExerciseUserSet(*set, pilot);
    return 0;
}

int RunRouteImport(const std::uint8_t* data, std::size_t size)
{
    return RunImport(true, data, size);
}

int RunWaypointImport(const std::uint8_t* data, std::size_t size)
{
    return RunImport(false, data, size);
}

// gpsreport: a *.GPS file; what reads is written and reads back the same.
int RunGpsReport(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchPath("report.gps");
    WriteFileBytes(path, data, size);
    CGpsRptData report;
    std::string error;
    if (!report.ReadFile(path, error))
        return 0;
    // Called for their formatting alone: any values the reader accepts must be displayable.
    report.GetDepartureText();
    report.GetCreatedText();
    report.GetExcludedText();
    // The comparison is between the output of the first reading and that of the second, not with
    // the input, which may be written differently and still be readable.
    const Bytes written = report.ToBytes();
    WriteFileBytes(path, written.data(), written.size());
    CGpsRptData again;
    if (!again.ReadFile(path, error) || again.ToBytes() != written)
        Fail("a GPS report does not read back as written: " + error);
    return 0;
}

// fplanstring: the tagged text split into fields and built into a fresh
// pilot set of system type 3; a built route is shown as a leg list.
int RunFPlanString(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CFPlanString::Fields fields;
    // ParseFields and ParseCoordinate also get the raw text directly, so they are tested even on
    // input that Build would refuse early.
    CFPlanString::ParseFields(text, fields);
    CLat lat;
    CLon lon;
    CFPlanString::ParseCoordinate(text, lat, lon);
    std::unique_ptr<CUserDBSet> set = NewSet(true, 3);
    {
        // The block ends the target and the plan before the set they worked on is exercised.
        CPilotFPlanTarget target(static_cast<CPilotDBSet&>(*set));
        CFPlanString plan;
        // The result is ignored: a refused plan must still leave a usable set behind.
        plan.Build(text, target);
    }
    ExerciseUserSet(*set, true);
    return 0;
}

// fplanset: the text's lines as the waypoint lines of a flight-plan set,
// both files built and written.
int RunFPlanSet(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    UseSystemType(kSystemTypes[data[0] % 2]);
    CStringArray lines;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::string line;
    // getline strips the line feed and CR LF is added back, so input "A\r\n" is stored as
    // "A\r\r\n". The count limit bounds memory; the line read when it is reached is dropped.
    while (std::getline(in, line) && lines.size() < 4096)
        lines.push_back(line + "\r\n");
    CFlightPlanDBSet set;
    // The set is given the address of lines, which is declared earlier and therefore outlives it.
    set.SetLineList(&lines);
    set.BuildHeaderFile();
    set.BuildWaypointFile();
    const std::string folder = FreshScratchFolder("fplan");
    // The waypoint file is written after, and only after, a successful header save.
    if (set.eSaveHeaderFile(folder) == 0)
        set.eExportDatabaseFiles(folder, 1, 1);
    return 0;
}

// The checksum word of a user header of either kind over bytes 4 on.
std::uint32_t HeaderChecksum(const Bytes& b, bool crc)
{
    // Needs at least 4 bytes, otherwise size() - 4 wraps around; callers check the size first. In
    // the byte-sum form, stored word plus byte sum is 0 modulo 2^32: a sum of 0x10 gives
    // 0xFFFFFFF0.
    return crc ? Crc32Q(b.data() + 4, b.size() - 4) : 0u - ByteSum(b.data() + 4, b.size() - 4);
}

// exportheader: byte 0 bit 0 the checksum kind (CRC-32Q, else the negated
// byte sum), bit 1 the checksum word made to hold; the rest is a header
// file given the disk byte of one medium. A header whose checksum holds
// comes back with disk byte 0, its checksum holding and nothing else
// changed; any other file is left as it was.
int RunExportHeader(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool crc = (data[0] & 1) != 0;
    Bytes file(data + 1, data + size);
    // With bit 1 set, mutated content still carries a valid checksum and reaches the rewriting
    // path. Shorter files have no room for the word.
    if ((data[0] & 2) != 0 && file.size() >= 4)
        PutBE32(HeaderChecksum(file, crc), file.data());
    const std::string path = ScratchPath("HDRUSRDB.000");
    WriteFileBytes(path, file.data(), file.size());
    const bool changed = SetSingleMediumDiskByte(path, crc);
    const Bytes after = ReadFileBytes(path);
    // Worked out from the input bytes, not the file afterwards, as an independent verdict on what
    // the call should have done. The size test guards the checksum helper and byte 10.
    const bool holds = file.size() >= 12 && GetBE32(file.data()) == HeaderChecksum(file, crc);
    if (!changed) {
        if (after != file)
            Fail("a refused header was changed");
        // Above 4096 bytes a refusal is accepted even if the checksum holds.
        if (holds && file.size() <= 4096)
            Fail("a header whose checksum holds was refused");
        return 0;
    }
    if (!holds)
        Fail("a header whose checksum fails was rewritten");
    // The size is compared first so that the reads of byte 10 and of the checksum stay within the
    // buffer.
    if (after.size() != file.size() || after[10] != 0 || GetBE32(after.data()) != HeaderChecksum(after, crc))
        Fail("the rewritten header is wrong");
    // Bytes 0 to 3 are left out because the checksum changes with the disk byte at offset 10,
    // which is itself exempt.
    for (std::size_t i = 4; i < file.size(); ++i)
        if (i != 10 && after[i] != file[i])
            Fail("the rewrite changed more than the disk byte");
    return 0;
}

// The disk prompts of an import: every further disk is cancelled.
class CNoDiskUi : public IDiskImportUi {
public:
    // Returning false cancels, so a header announcing several disks cannot make the import ask
    // forever.
    bool PromptForDisk(const std::string&, std::string&) override { return false; }
    void SourceRead(const std::string&) override {}
};

// userdiskheader: byte 0 bit 0 pilot, bit 1 system type 3, bit 2 checksum
// left as it is; the rest is a disk's header file, checked as the import
// checks it and then imported from that disk.
int RunUserDiskHeader(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool pilot = data[0] & 1;
    const int systemType = kSystemTypes[(data[0] >> 1) & 1];
    UseSystemType(systemType);
    Bytes file(data + 1, data + size);
    // Bit 2 clear means the checksum is recomputed: CRC-32Q for system type 3, the negated byte
    // sum for type 2. Byte 6 thus selects a company set of type 3 with its checksum untouched.
    if (!(data[0] & 4) && file.size() >= 4) {
        const std::uint32_t check = systemType == 3 ? Crc32Q(file.data() + 4, file.size() - 4)
                                                    : 0u - ByteSum(file.data() + 4, file.size() - 4);
        PutBE32(check, file.data());
    }
    const std::string disk = FreshScratchFolder("userdisk");
    WriteFileBytes(disk + "/HDRUSRDB.000", file.data(), file.size());
    std::vector<std::string> names;
    if (!ListFiles(disk, "*.*", &names))
        Fail("the disk folder does not list");
    CDiskHeader header;
    const bool read = pilot ? CheckPilotDiskHeader(disk + "/", names, header)
                            : CheckCompanyDiskHeader(disk + "/", names, systemType, header);
    if (read) {
        // Comparing a header with itself must succeed for any header that reads.
        if (!IsSameDiskSeries(header, header))
            Fail("a header is not of its own series");
        if (AnnouncedMembers(!pilot, header.contentMask, header.mode).size() > 16)
            Fail("more members announced than there are");
    }
    CNoDiskUi ui;
    const std::string destination = FreshScratchFolder("userdisk-imported");
    // The import is the left operand, so it runs whether or not the header read. The rule goes one
    // way: success requires a readable header, but a readable header may still fail to import, as
    // the disk holds no members.
    if (ImportUserDiskSet(!pilot, systemType, disk, destination, ui) && !read)
        Fail("an import from a disk whose header does not read");
    return 0;
}

// navdiskheader: byte 0 the system type (0 to 4) and how many other files
// the disk holds; the rest is the header file of a navigation data disk,
// checked as the installation checks it.
int RunNavDiskHeader(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    UseSystemType(3);
    // Byte 13, for example, gives system type 3 (13 % 5) and two extra files (13 / 5 % 4). This
    // type goes to the check as an argument and is separate from the type 3 in force.
    const int systemType = data[0] % 5;
    const std::string disk = FreshScratchFolder("navdisk");
    WriteFileBytes(disk + "/HDR0301.000", data + 1, size - 1);
    // The content is a single filler byte, since what matters here is how many files the folder
    // lists.
    for (int i = 0; i < (data[0] / 5) % 4; ++i)
        WriteFileBytes(disk + "/FILE" + std::to_string(i) + ".001", data, 1);
    std::vector<std::string> upper, names;
    if (!ListFiles(disk, "*.*", &upper, &names))
        Fail("the disk folder does not list");
    CNavDiskHeader header;
    // names includes the header file itself, so two extra files require a fileCount of 3.
    if (CheckNavDiskHeader(disk + "/", names, systemType, header) &&
        (header.diskCount > 15 || header.diskNumber > 15 || header.fileCount != names.size()))
        Fail("a header passes with fields out of range");
    return 0;
}

// Turns every member except the header into a seed for RunUserSet.
std::vector<Bytes> UserSetSeeds(bool pilot)
{
    std::vector<Bytes> seeds;
    for (int s = 0; s < 2; ++s) {
        const CUserBase& base = UserBase(pilot, kSystemTypes[s]);
        for (std::size_t i = 1; i < base.names.size(); ++i) {
            Bytes seed(base.bytes[i].size() + 1);
            // Inverse of the choice in RunUserSet: s = 1 and i = 3 give 5, which decodes to system
            // type 3 and member 3.
            seed[0] = static_cast<std::uint8_t>(s + 2 * (i - 1));
            std::copy(base.bytes[i].begin(), base.bytes[i].end(), seed.begin() + 1);
            seeds.push_back(std::move(seed));
        }
    }
    return seeds;
}

// Puts the selector in front of the content. The string may hold binary data, as the exportheader
// seeds do, because its length is used rather than a terminator.
Bytes TextSeed(std::uint8_t selector, const std::string& text)
{
    Bytes seed(text.size() + 1);
    seed[0] = selector;
    std::copy(text.begin(), text.end(), seed.begin() + 1);
    return seed;
}
}  // namespace

const std::vector<CFuzzTarget>& UserFuzzTargets()
{
    // The names appear again as literals in UserFuzzSeeds, so a renamed target must be changed
    // there too or it loses its seeds.
    static const std::vector<CFuzzTarget> targets = {
        {"companyset", RunCompanySet},
        {"pilotset", RunPilotSet},
        {"routeimport", RunRouteImport},
        {"waypointimport", RunWaypointImport},
        {"gpsreport", RunGpsReport},
        {"fplanstring", RunFPlanString},
        {"fplanset", RunFPlanSet},
        {"exportheader", RunExportHeader},
        {"userdiskheader", RunUserDiskHeader},
        {"navdiskheader", RunNavDiskHeader},
    };
    return targets;
}

// Seeds must follow the byte layout of the matching Run function. An unknown name gives an empty
// list, and a sample that cannot be built aborts through Fail.
std::vector<std::vector<std::uint8_t>> UserFuzzSeeds(const std::string& target)
{
    std::vector<Bytes> seeds;
    if (target == "companyset" || target == "pilotset") {
        seeds = UserSetSeeds(target == "pilotset");
    } else if (target == "routeimport") {
        const std::string text = std::string("ROUTES\n") + kDashes +
                                 "\nN R1 P Q KNAV NAVPT J55 BRAVO KBTH\n"
                                 "N R2 P Q KNAV DCT ENRTE DCT KBTH\n"
                                 // An airway whose exit fix is the airway's own name.
                                 "N R X 5 ALPHA J55 J55\n"
                                 "0 R3 P Q KNAV NDBX\nM R4 P Q NAVPT ALPHA\n";
        for (std::uint8_t selector = 0; selector < 4; ++selector)
            seeds.push_back(TextSeed(selector, text));
    } else if (target == "waypointimport") {
        // Selectors 0 to 3 cover both kinds of set with both system types. The text mixes spacing
        // styles, a malformed line and a latitude beyond 90 degrees.
        for (std::uint8_t selector = 0; selector < 4; ++selector)
            seeds.push_back(TextSeed(selector,
                                     "WPA, 40.5, -72.5\nWPB,41.25,-73.125\nNAVPT, 40.0, -73.0\n"
                                     "BAD LINE\nWPC, 91.0, 0.0\n"));
    } else if (target == "gpsreport") {
        // This target has no selector byte, so the seed is the file itself. The three speeds and
        // three oceanic values match the three rows after the heading line.
        CGpsRptData report;
        report.m_strRouteName = "KNAV-KBTH";
        report.m_strAlmanacFile = "current.alm";
        report.m_speeds = {250, 300, 420};
        report.m_oceanic = {0, 1, 0};
        report.m_lines = {GpsReportHeaderLine(), "KNAV 1200", "NAVPT 1210", "KBTH 1300"};
        seeds.push_back(report.ToBytes());
    } else if (target == "fplanstring") {
        // Besides the sample plan: one without procedures, one with a repeated CR tag and one with
        // no CR tag. There is no selector byte here either.
        for (const char* text : {kFlightPlan, ":CR:FUZZ2:DA:KNAV:R:NAVPT J55 BRAVO:AA:KBTH",
                                 ":CR:X:DA:KNAV:CR:Y:AA:KBTH", ":DA:KNAV:A:R05.BRAVO:AA:KBTH"})
            seeds.emplace_back(text, text + std::char_traits<char>::length(text));
    } else if (target == "exportheader") {
        // The headers of company and pilot sets as disk 2 of 3 of an export.
        for (const bool pilot : {false, true})
            for (const int systemType : kSystemTypes) {
                const CUserBase& base = UserBase(pilot, systemType);
                if (base.bytes.empty() || base.bytes[0].size() < 12)
                    continue;
                // A copy, because the cached base is shared and must keep its original header.
                Bytes header = base.bytes[0];
                header[10] = 0x23;
                const bool crc = systemType == 3;
                // Changing byte 10 invalidated the stored checksum, so it is recomputed for the
                // kind the selector will name.
                PutBE32(HeaderChecksum(header, crc), header.data());
                seeds.push_back(TextSeed(crc ? 1 : 0, std::string(header.begin(), header.end())));
                Bytes seed = seeds.back();
                seed[0] ^= 1;  // the other kind's checksum: left alone
                seeds.push_back(seed);
            }
    } else if (target == "userdiskheader") {
        for (int selector = 0; selector < 4; ++selector) {
            // The selector is decoded as in RunUserDiskHeader: bit 0 the kind, bit 1 the system
            // type. Bit 2 stays clear, so the run recomputes the checksum.
            const Bytes& header = UserBase(selector & 1, kSystemTypes[selector >> 1]).bytes[0];
            Bytes seed(header.size() + 1);
            seed[0] = static_cast<std::uint8_t>(selector);
            std::copy(header.begin(), header.end(), seed.begin() + 1);
            seeds.push_back(std::move(seed));
        }
    } else if (target == "navdiskheader") {
        // Headers of the builder for each group, under a system type that takes them.
        const struct {
            // Adding 5 asks RunNavDiskHeader for one extra file: selector 9 decodes to system type
            // 4 and one file beside the header.
            const char* header;
            std::uint8_t selector;
        } disks[] = {{"header group=0 cycle=301 expires=2030-01-28 name=HDR0301.000 disk=0x11", 0 + 5 * 1},
                     {"header group=2 cycle=801 expires=2030-01-28 name=HDR0301.000 disk=0x12", 2 + 5 * 1},
                     {"header group=3 cycle=1501 expires=2030-01-28 name=HDR0301.000 disk=0x11", 4 + 5 * 1}};
        for (const auto& d : disks) {
            CNavDbDescription desc;
            std::string error;
            const std::string folder = FreshScratchFolder("navdisk-seed");
            if (!ParseNavDbDescription(
                    std::string(d.header) + "\nregion USA\nvor SEA 47.4 -122.3 freq=116.80\n", desc, error) ||
                !WriteNavDbFolder(desc, folder, error))
                Fail("navigation disk seed: " + error);
            // Read before the next entry recreates the same folder. The other files are not kept,
            // as the target makes its own.
            const Bytes header = ReadFileBytes(folder + "/HDR0301.000");
            Bytes seed(header.size() + 1);
            seed[0] = d.selector;
            std::copy(header.begin(), header.end(), seed.begin() + 1);
            seeds.push_back(std::move(seed));
        }
    } else if (target == "fplanset") {
        // The second seed holds a 300-character line, an empty line and a one-character line, to
        // start from unusual lengths.
        seeds.push_back(TextSeed(0, "KNAV N40360W073480\nNAVPT N40000W073000\nKBTH N41000W072000\n"));
        seeds.push_back(TextSeed(1, std::string(300, 'A') + "\n\nB\n"));
    }
    return seeds;
}
