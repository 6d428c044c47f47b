#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/ExportDisks.h"
#include "DATABASE/SETS/FlightPlanDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "foundation/FolderUtils.h"
#include "foundation/KeptFolderTexts.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/File.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/FolderLock.h"
#include "support/FolderKill.h"
#include "support/ScriptedMessageBox.h"
#include "support/SshfsMount.h"

// The disks of an export, interrupted at every step that changes them (a
// kill, or a fault that lasts: a full or pulled disk), whichever way the
// folder writer replaces the disk's set: a disk is either left as it was,
// or holds the whole new set, or holds no header file (and so never opens
// as a set).
namespace {

using Bytes = std::vector<unsigned char>;
// What a disk shows: its files by name, temporaries left out.
using Disk = std::map<std::string, Bytes>;
constexpr double kDeg = 0.017453292519943295;

Disk DiskFiles(const std::string& folder)
{
    Disk disk;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !IsTemporaryName(name))
            disk[name] = ReadAllBytes(entry.path().string());
    }
    return disk;
}

// Whether the writers' lock file stayed on a disk (it goes to the aircraft).
bool HoldsLockFile(const std::string& folder)
{
    return std::filesystem::exists(folder + "/" + kLockFileName);
}

bool HoldsHeader(const Disk& disk)
{
    return std::any_of(disk.begin(), disk.end(), [](const auto& file) {
        std::string upper = file.first;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        return upper.find("HDR") != std::string::npos;
    });
}

// Puts a disk back as it was (every file, temporaries included, goes first).
void Restore(const std::string& folder, const Disk& disk)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
    for (const auto& [name, bytes] : disk)
        WriteAllBytes(folder + "/" + name, bytes);
}

class DiskExport : public UserSetTest {
protected:
    // A pilot set of system type 3: the points PREFIX1 (and PREFIX2 when
    // asked) and the airport KPREFIX.
    std::unique_ptr<CPilotDBSet> SmallPilotSet(const std::string& prefix, bool second)
    {
        auto set = std::make_unique<CPilotDBSet>();
        set->SetSystemType(3);
        set->SetSetKind(3);
        EXPECT_EQ(set->CreateEmptySet(m_dir.File("unused"), 3), 0);
        AddPilotPoint(*set, false, prefix + "1", 40.5, -73.25);
        if (second)
            AddPilotPoint(*set, false, prefix + "2", 40.75, -73.5);
        AddPilotPoint(*set, true, "K" + prefix, 41.25, -72.5);
        return set;
    }

    // A folder holding the disk an earlier export left.
    std::string OldDisk(const std::string& name, const std::function<int(const std::string&)>& write)
    {
        const std::string folder = m_dir.File(name);
        std::filesystem::create_directories(folder);
        EXPECT_EQ(write(folder), 0);
        EXPECT_TRUE(HoldsHeader(DiskFiles(folder)));
        return folder;
    }

    // A system type 3 company set of description, made for export when
    // forExport.
    std::unique_ptr<CCompanyDBSet> MakeCompanySet(const std::string& description, bool forExport)
    {
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetSystemType(3);
        EXPECT_EQ(set->eCreateNew(m_dir.File("unused")), 0);
        std::string error;
        EXPECT_TRUE(BuildCompanySet(description, *set, error)) << error;
        if (forExport)
            PrepareCompanyExport(*set);
        return set;
    }

    // Writes a disk over an old one as the export does (the disk cleared,
    // then the set's disk written), killed before every folder step in
    // turn and failing from every step on, each way the disk's set is
    // replaced.
    void ExpectWholeOrHeaderless(const std::string& folder, const std::function<int()>& write)
    {
        CScriptedMessageBox boxes;
        const Disk before = DiskFiles(folder);
        const auto run = [&] { return ClearExportFolder(folder, true) == 1 && write() == 0; };
        ASSERT_TRUE(run());
        EXPECT_FALSE(HoldsLockFile(folder));
        const Disk after = DiskFiles(folder);
        ASSERT_TRUE(HoldsHeader(after));
        ASSERT_NE(after, before);
        // The next export of the disk leaves nothing of a failed one: no
        // previous files kept travel with it.
        const auto wholeOrHeaderless = [&] {
            const Disk now = DiskFiles(folder);
            EXPECT_TRUE(now == before || now == after || !HoldsHeader(now)) << ::testing::PrintToString(now);
            ASSERT_TRUE(run());
            EXPECT_EQ(DiskFiles(folder), after);
            EXPECT_EQ(KeptOnDisk(folder), std::vector<std::string>{});
        };
        StopAtEveryFolderStep([&] { Restore(folder, before); }, run, wholeOrHeaderless, wholeOrHeaderless,
                              [&] {
                                  EXPECT_EQ(DiskFiles(folder), after);
                                  EXPECT_FALSE(HoldsLockFile(folder));
                              },
                              4);
        Restore(folder, after);
    }

    static void AddPilotPoint(CPilotDBSet& set, bool airport, const std::string& id, double lat, double lon)
    {
        std::unique_ptr<CUserPointRec> rec;
        if (airport)
            rec = std::make_unique<CAirportRec>();
        else
            rec = std::make_unique<CWaypointRec>();
        const std::uint16_t type = airport ? CPilotDBSet::typeAirport : CPilotDBSet::typeWaypoint;
        set.CreateDatabase(type);
        rec->SetIdent(id);
        rec->SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
        ASSERT_GE(set.AddRecord(type, *rec), 0) << id;
    }
};

// The disk check clears and makes through the folder chosen, never through
// a name changed after the choice: where the name leads elsewhere (a link
// to the user's private folder, another folder renamed into its place, a
// folder put where none was), nothing is removed or made, and the message
// says what stands there. A link among the folder's files is no file.
TEST_F(DiskExport, TheDiskCheckGoesThroughTheFolderChosen)
{
    const Disk mine = {{"HDRUSRDB.000", {1}}, {"M1.001", {2}}, {"M2.002", {3}}};
    const Disk oldExport = {{"HDRUSRDB.000", {4}}, {"WPT.001", {5}}};
    const auto fill = [](const std::string& folder, const Disk& files) {
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : files)
            WriteAllBytes(folder + "/" + name, bytes);
    };
    namespace fs = std::filesystem;
    struct CCase {
        const char* what;
        bool vrnl;
        bool oldExport;  // else no folder stands at the target's name
        std::function<void(const std::string& target, const std::string& mine)> after;
        std::string said;  // empty: the check passes
    };
    const std::vector<CCase> cases = {
        {"KRVC renamed, a link to a private folder at its name", true, true,
         [](const std::string& target, const std::string& privateFolder) {
             fs::rename(target, target + "-old");
             fs::create_directory_symlink(privateFolder, target);
         },
         " is not the folder chosen for the export: a link stands at its name now"},
        {"the drive folder renamed, a private folder renamed to its name", false, true,
         [](const std::string& target, const std::string& privateFolder) {
             fs::rename(target, target + "-old");
             fs::rename(privateFolder, target);
             fs::create_directory_symlink(target, privateFolder);  // found where the test looks
         },
         " is not the folder chosen for the export: another folder stands at its name now"},
        {"a link put where no KRVC stood", true, false,
         [](const std::string& target, const std::string& privateFolder) {
             fs::create_directory_symlink(privateFolder, target);
         },
         " was not there when the drive was chosen, and a link stands at its name now"},
        {"a link among the old export's files", true, true,
         [](const std::string& target, const std::string& privateFolder) {
             fs::create_symlink(privateFolder + "/M1.001", target + "/M1.001");
         },
         ""},
        {"KRVC made", true, false, nullptr, ""},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const CCase& c = cases[n];
        SCOPED_TRACE(c.what);
        const std::string drive = m_dir.File("stick" + std::to_string(n));
        const std::string privateFolder = m_dir.File("private" + std::to_string(n));
        const std::string target = ExportTargetFolder(drive, c.vrnl);
        fill(privateFolder, mine);
        fill(drive, {});
        if (c.oldExport)
            fill(target, oldExport);
        CFolderIdentity chosen = CFolderIdentity::Take(target);
        if (c.after)
            c.after(target, privateFolder);
        CScriptedMessageBox boxes;
        EXPECT_EQ(PrepareExportFolder(drive, c.vrnl, chosen, [] { return true; }), c.said.empty());
        EXPECT_EQ(DiskFiles(privateFolder), mine);
        if (c.said.empty()) {
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
            EXPECT_FALSE(fs::exists(target + "/HDRUSRDB.000"));
            EXPECT_FALSE(fs::exists(target + "/WPT.001"));
            const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            EXPECT_TRUE(chosen.IsFolder(fd)) << "the folder checked is the one the writer gets";
            ::close(fd);
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  "The folder " + target + c.said +
                      ".\nNothing was removed or exported there. Choose the drive again.");
        if (c.oldExport) {
            EXPECT_EQ(DiskFiles(target + "-old"), oldExport);
        }
    }
}

}  // namespace

TEST_F(DiskExport, CompanyDisksAreWholeOrHeaderless)
{
    UseSystemType(3);
    const auto makeSet = [&](const std::string& description) { return MakeCompanySet(description, true); };
    auto old =
        makeSet("title OLD\nairport KOLD 40.0 -73.0\nairport KOLE 40.5 -73.5\nwaypoint OLDWP 41.0 -72.0\n");
    auto set = makeSet(
        "title NEW\nairport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\nwaypoint BRAVO 40.25 -72.5\n");

    // Two disks: the members split so that each disk holds one.
    const std::vector<CExportMember> members = ExportMembersOf(*set, true);
    ASSERT_EQ(members.size(), 2u);
    const std::vector<CExportDisk> disks =
        SplitIntoDisks(members, std::max(members[0].size, members[1].size) + 1);
    ASSERT_EQ(disks.size(), 2u);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::string folder = OldDisk("disk" + std::to_string(n), [&](const std::string& f) {
            return old->eSaveToDisk(f, 0, old->GetDatabaseCount() - 1, 1, 1);
        });
        const CExportDisk& disk = disks[static_cast<std::size_t>(n - 1)];
        ExpectWholeOrHeaderless(folder,
                                [&] { return set->eSaveToDisk(folder, disk.First(), disk.Last(), n, 2); });
        EXPECT_EQ(ReadAllBytes(folder + "/HDRUSRDB.000")[10], 0x10 * n + 2);
    }
}

// Through sshfs (a share that lists a directory handle's first listing
// again), an export onto an empty disk folder, and another over it, lands
// in the folder chosen.
TEST_F(DiskExport, ExportsThroughSshfsLand)
{
    SshfsMount mount;
    if (!mount.mounted)
        GTEST_SKIP() << "no sshfs from a local sshd here (needs root, sshfs, openssh-server)";
    UseSystemType(3);
    const std::string below = mount.below + "/disk", folder = mount.at + "/disk";
    ASSERT_EQ(::mkdir(below.c_str(), 0777), 0);
    int n = 0;
    for (const char* description : {"title OLD\nairport KOLD 40.0 -73.0\nwaypoint OLDWP 41.0 -72.0\n",
                                    "title NEW\nairport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\n"}) {
        SCOPED_TRACE(n);
        auto set = MakeCompanySet(description, true);
        const std::string local = m_dir.File("local" + std::to_string(n++));
        std::filesystem::create_directories(local);
        ASSERT_EQ(set->eSaveToDisk(local, 0, set->GetDatabaseCount() - 1, 1, 1), 0);
        EXPECT_EQ(set->eSaveToDisk(folder, 0, set->GetDatabaseCount() - 1, 1, 1), 0);
        EXPECT_TRUE(HoldsHeader(DiskFiles(below)));
        EXPECT_EQ(DiskFiles(below), DiskFiles(local));
    }
}

// A company set kept on the disk: a save of it that fails keeps its
// previous files and names them; a later export onto that disk keeps that
// folder, named by the export's outcome, and so does the one after it.
TEST_F(DiskExport, PreviousFilesASaveKeptOnTheDiskStay)
{
    UseSystemType(3);
    const auto makeSet = [&](const std::string& description) { return MakeCompanySet(description, false); };
    auto set = makeSet("title OLD\nairport KOLD 40.0 -73.0\nwaypoint OLDWP 41.0 -72.0\n");
    const std::string folder = m_dir.File("stick");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    const Disk saved = DiskFiles(folder);
    // The next save fails once its members move in, the medium failing from then on.
    auto edited = makeSet("title NEW\nairport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\n");
    bool failing = false;
    const FileOpFaultHook before =
        SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
            if (op == EFileOp::exchange)
                return EINVAL;
            // A file of the stage moving in.
            failing =
                failing || (op == EFileOp::rename && std::filesystem::path(to).parent_path() == folder &&
                            IsTemporaryName(std::filesystem::path(from).parent_path().filename().string()));
            return failing ? EIO : 0;
        });
    const CSaveResult failed = edited->SaveSetToFolder(folder);
    SetFileOpFault(before);
    const std::string kept = folder + "/previous files";
    ASSERT_FALSE(failed.Saved());
    ASSERT_EQ(failed.commit.kept, kept);
    ASSERT_EQ(DiskFiles(kept), saved);
    // Exports onto the stick, twice.
    PrepareCompanyExport(*edited);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(edited->eSaveToDisk(folder, 0, edited->GetDatabaseCount() - 1, 1, 1), 0);
        EXPECT_TRUE(HoldsHeader(DiskFiles(folder)));
        ASSERT_TRUE(std::filesystem::is_directory(kept));
        EXPECT_EQ(DiskFiles(kept), saved);
    }
}

// An export whose files cannot all go in, and whose previous files cannot
// all go back, leaves a disk without a set: its message says so and where
// the previous files are, and the next export leaves nothing of them.
TEST_F(DiskExport, DiskLeftWithoutASetSaysWhereThePreviousFilesAre)
{
    UseSystemType(3);
    auto old = MakeCompanySet("title OLD\nairport KOLD 40.0 -73.0\nwaypoint OLDWP 41.0 -72.0\n", true);
    auto set = MakeCompanySet("title NEW\nairport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0\n", true);
    const auto write = [](CCompanyDBSet& s, const std::string& f) {
        return s.eSaveToDisk(f, 0, s.GetDatabaseCount() - 1, 1, 1);
    };
    const std::string folder = OldDisk("disk", [&](const std::string& f) { return write(*old, f); });
    const Disk before = DiskFiles(folder);
    int moves = 0;
    const FileOpFaultHook saved = SetFileOpFault(FailedSaveWithoutRollback(folder, 2, moves));
    const int result = write(*set, folder);
    SetFileOpFault(saved);
    ASSERT_NE(result, 0);
    EXPECT_FALSE(HoldsHeader(DiskFiles(folder)));
    const std::string kept = folder + "/previous files";
    EXPECT_EQ(DiskFiles(kept), before);
    EXPECT_EQ(ExportFailedText(set->GetDiskRefusal()),
              "Unable to Export.\n\nThe new files could not all be put in place in " + folder +
                  ", and the disk holds no set now. Check the disk, then try again.\n\nThe previous files "
                  "could not be put back in place. They are kept in:\n" +
                  kept);
    ASSERT_EQ(write(*set, folder), 0);
    EXPECT_TRUE(HoldsHeader(DiskFiles(folder)));
    EXPECT_EQ(KeptOnDisk(folder), std::vector<std::string>{});
}

TEST_F(DiskExport, PilotDisksAreWholeOrHeaderless)
{
    UseSystemType(3);
    auto old = SmallPilotSet("OLD", true);
    auto set = SmallPilotSet("NEW", true);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::string folder = OldDisk("disk" + std::to_string(n), [&](const std::string& f) {
            return old->eExportToDisk(f, 0, old->GetDatabaseCount() - 1, 1, 1);
        });
        const int first = n == 1 ? 0 : 2;
        const int last = n == 1 ? 1 : set->GetDatabaseCount() - 1;
        ExpectWholeOrHeaderless(folder, [&] { return set->eExportToDisk(folder, first, last, n, 2); });
        EXPECT_EQ(ReadAllBytes(folder + "/HDRUSRDB.000")[10], 0x10 * n + 2);
    }
}

TEST_F(DiskExport, FlightPlanDiskIsWholeOrHeaderless)
{
    UseSystemType(3);
    const CStringArray oldLines{"OLD  ,N401530,W0753015,,,,,,,\r\n", "OLDER,N411530,W0743015,,,,,,,\r\n"};
    const CStringArray lines{"ABC  ,N401530,W0753015,,,,,,,\r\n", "XYZ  ,N360000,W1050000,,,,,,,\r\n"};
    CFlightPlanDBSet old;
    old.SetLineList(&oldLines);
    const std::string folder =
        OldDisk("disk", [&](const std::string& f) { return old.eExportToDisk(f, 0, 1, 1, 1); });
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    ExpectWholeOrHeaderless(folder, [&] { return set.eExportToDisk(folder, 0, 1, 1, 1); });
    EXPECT_EQ(DiskFiles(folder).size(), 2u);
}

// A header file of any name goes, and the numbered files with it, also
// when the disk was not cleared: the disk holds the new set and its other
// files; stopped at any step, it holds the old files, the new set, or no
// header.
TEST_F(DiskExport, OldHeadersOfAnyNameGo)
{
    UseSystemType(3);
    CScriptedMessageBox boxes;
    const CStringArray lines{"ABC  ,N401530,W0753015,,,,,,,\r\n"};
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    const std::string folder = m_dir.File("disk");
    std::filesystem::create_directories(folder);
    const Bytes stale{1, 2, 3};
    // Another kind's header, in lower case, and a member of its set.
    const Disk before = {{"hdr_eu.000", stale}, {"WPT.001", stale}, {"README.TXT", stale}};
    Restore(folder, before);
    ASSERT_EQ(set.eExportToDisk(folder, 0, 1, 1, 1), 0);
    const Disk after = DiskFiles(folder);
    EXPECT_EQ(after.size(), 3u);
    EXPECT_TRUE(after.count("HDRFPLAN.000") && after.count("FPLWPTS.001") && after.count("README.TXT"));

    const auto wholeOrHeaderless = [&] {
        const Disk now = DiskFiles(folder);
        EXPECT_TRUE(now == before || now == after || !HoldsHeader(now)) << ::testing::PrintToString(now);
    };
    StopAtEveryFolderStep([&] { Restore(folder, before); },
                          [&] { return set.eExportToDisk(folder, 0, 1, 1, 1) == 0; }, wholeOrHeaderless,
                          wholeOrHeaderless, [&] { EXPECT_EQ(DiskFiles(folder), after); }, 3);
}

// A disk is written under the lock of its folder: while another save,
// install or export holds the folder, the disk is not written and keeps its
// files; once the other is done it is.
TEST_F(DiskExport, DiskHeldByAnotherWriterIsLeftAlone)
{
    UseSystemType(3);
    const CStringArray lines{"ABC  ,N401530,W0753015,,,,,,,\r\n"};
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    const std::string folder = m_dir.File("disk");
    std::filesystem::create_directories(folder);
    const Disk before = {{"README.TXT", {1, 2, 3}}};
    Restore(folder, before);
    CAtomicFolderWriter other(folder, [](const std::string&) { return false; });
    ASSERT_TRUE(other.Begin());
    EXPECT_NE(set.eExportToDisk(folder, 0, 1, 1, 1), 0);
    EXPECT_EQ(DiskFiles(folder), before);
    // The refusal reaches the message, in place of the disk's likely cause.
    EXPECT_NE(set.GetDiskRefusal().find(folder), std::string::npos) << set.GetDiskRefusal();
    const std::string shown = ExportFailedText(set.GetDiskRefusal());
    EXPECT_TRUE(shown.starts_with("Unable to Export.\n\n")) << shown;
    EXPECT_EQ(shown.find("write-protected"), std::string::npos) << shown;
    other.Abandon();
    // The other writer's lock file goes with the export.
    EXPECT_TRUE(HoldsLockFile(folder));
    ASSERT_EQ(set.eExportToDisk(folder, 0, 1, 1, 1), 0);
    EXPECT_EQ(set.GetDiskRefusal(), "");
    EXPECT_FALSE(HoldsLockFile(folder));
    const Disk after = DiskFiles(folder);
    EXPECT_EQ(after.size(), 3u);
    EXPECT_TRUE(after.count("HDRFPLAN.000") && after.count("FPLWPTS.001") && after.count("README.TXT"));
}

// An export whose disk fills as its files are written says so, naming the
// disk's folder, and leaves the disk as it was.
TEST_F(DiskExport, AFullDiskIsSaidAsSuch)
{
    UseSystemType(3);
    const CStringArray lines{"ABC  ,N401530,W0753015,,,,,,,\r\n"};
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    const std::string folder = m_dir.File("disk");
    std::filesystem::create_directories(folder);
    const Disk before = {{"README.TXT", {1, 2, 3}}};
    Restore(folder, before);
    const FileWriteFaultHook previous = SetFileWriteFault([](const std::string&) { return true; });
    const int result = set.eExportToDisk(folder, 0, 1, 1, 1);
    SetFileWriteFault(previous);
    EXPECT_NE(result, 0);
    EXPECT_EQ(DiskFiles(folder), before);
    EXPECT_EQ(set.GetDiskRefusal(),
              "The disk holding " + folder +
                  " is full, so the disk was not changed. Make room on that disk, then try "
                  "again.");
}
