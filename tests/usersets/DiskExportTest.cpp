#include <algorithm>
#include <cerrno>
#include <csignal>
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
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/File.h"
#include "support/ScriptedMessageBox.h"

// The disks of an export, interrupted at every step that changes them: a
// disk is either left as it was, or holds the whole new set, or holds no
// header file (and so never opens as a set).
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

// Calls onStep before every write, rename into place and removal of a file
// in the folder; true from it fails that step (a full or pulled disk).
class CDiskSteps {
public:
    CDiskSteps(const std::string& folder, std::function<bool()> onStep)
        : m_prefix(folder + "/"), m_onStep(std::move(onStep))
    {
        m_prevWrite = SetFileWriteFault([this](const std::string& path) { return Step(path); });
        m_prevStep = SetFileOpFault([this](EFileOp op, const std::string& from, const std::string& to) {
            if (op != EFileOp::rename && op != EFileOp::unlink)
                return 0;
            return Step(op == EFileOp::rename ? to : from) ? EIO : 0;
        });
    }
    ~CDiskSteps()
    {
        SetFileWriteFault(m_prevWrite);
        SetFileOpFault(m_prevStep);
    }

private:
    bool Step(const std::string& path)
    {
        return path.compare(0, m_prefix.size(), m_prefix) == 0 && m_onStep();
    }

    std::string m_prefix;
    std::function<bool()> m_onStep;
    FileWriteFaultHook m_prevWrite;
    FileOpFaultHook m_prevStep;
};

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

    // Writes a disk over an old one as the export does (the disk cleared,
    // then the set's disk written), first stopped at every step in turn,
    // then failing at every step in turn.
    void ExpectWholeOrHeaderless(const std::string& folder, const std::function<int()>& write)
    {
        CScriptedMessageBox boxes;
        const Disk before = DiskFiles(folder);
        const auto run = [&] { return ClearExportFolder(folder, true) == 1 && write() == 0; };

        std::vector<Disk> states;
        {
            CDiskSteps steps(folder, [&] {
                states.push_back(DiskFiles(folder));
                return false;
            });
            ASSERT_TRUE(run());
        }
        const Disk after = DiskFiles(folder);
        ASSERT_TRUE(HoldsHeader(after));
        ASSERT_NE(after, before);
        EXPECT_GE(states.size(), 4u);
        for (std::size_t i = 0; i < states.size(); ++i)
            EXPECT_TRUE(states[i] == before || states[i] == after || !HoldsHeader(states[i]))
                << "killed before step " << i + 1;

        int failures = 0;
        for (int failAt = 1;; ++failAt) {
            Restore(folder, before);
            int step = 0;
            bool done = false;
            {
                CDiskSteps steps(folder, [&] { return ++step == failAt; });
                done = run();
            }
            const Disk now = DiskFiles(folder);
            if (done) {
                EXPECT_EQ(now, after);
                break;
            }
            ++failures;
            EXPECT_TRUE(now == before || !HoldsHeader(now)) << "failed at step " << failAt;
        }
        EXPECT_EQ(failures, static_cast<int>(states.size()));

        // The program killed (SIGKILL: nothing of it runs any more) before
        // each step in turn, in a child process.
        for (std::size_t killAt = 1; killAt <= states.size(); ++killAt) {
            Restore(folder, before);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                std::size_t step = 0;
                CDiskSteps steps(folder, [&] {
                    if (++step == killAt)
                        ::raise(SIGKILL);
                    return false;
                });
                run();
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << killAt;
            const Disk now = DiskFiles(folder);
            EXPECT_TRUE(now == before || now == after || !HoldsHeader(now))
                << "killed before step " << killAt;
        }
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
}  // namespace

TEST_F(DiskExport, CompanyDisksAreWholeOrHeaderless)
{
    UseSystemType(3);
    const auto makeSet = [&](const std::string& description) {
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetSystemType(3);
        EXPECT_EQ(set->eCreateNew(m_dir.File("unused")), 0);
        std::string error;
        EXPECT_TRUE(BuildCompanySet(description, *set, error)) << error;
        PrepareCompanyExport(*set);
        return set;
    };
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

// Header files of any name go before anything else is written, also when
// the disk was not cleared; a header that cannot be removed stops the disk.
TEST_F(DiskExport, OldHeadersGoFirst)
{
    UseSystemType(3);
    CScriptedMessageBox boxes;
    const CStringArray lines{"ABC  ,N401530,W0753015,,,,,,,\r\n"};
    CFlightPlanDBSet set;
    set.SetLineList(&lines);
    const std::string folder = m_dir.File("disk");
    std::filesystem::create_directories(folder);
    const Bytes stale{1, 2, 3};
    WriteAllBytes(folder + "/hdrusrdb.000", stale);
    WriteAllBytes(folder + "/HDR_EU.000", stale);
    WriteAllBytes(folder + "/README.TXT", stale);

    std::vector<std::string> order;
    {
        CDiskSteps steps(folder, [&] {
            const Disk now = DiskFiles(folder);
            order.push_back(HoldsHeader(now) && !now.count("HDRFPLAN.000") ? "old header" : "other");
            return false;
        });
        ASSERT_EQ(set.eExportToDisk(folder, 0, 1, 1, 1), 0);
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "old header");
    EXPECT_EQ(order[1], "old header");
    EXPECT_EQ(std::count(order.begin(), order.end(), "old header"), 2);
    const Disk disk = DiskFiles(folder);
    EXPECT_EQ(disk.size(), 3u);
    EXPECT_TRUE(disk.count("HDRFPLAN.000") && disk.count("FPLWPTS.001") && disk.count("README.TXT"));

    // A header that stays: nothing is written.
    WriteAllBytes(folder + "/HDRUSRDB.000", stale);
    std::filesystem::remove(folder + "/FPLWPTS.001");
    std::filesystem::remove(folder + "/HDRFPLAN.000");
    {
        CDiskSteps steps(folder, [] { return true; });
        EXPECT_NE(set.eExportToDisk(folder, 0, 1, 1, 1), 0);
    }
    EXPECT_EQ(DiskFiles(folder).size(), 2u);
    EXPECT_EQ(ReadAllBytes(folder + "/HDRUSRDB.000"), stale);
}

namespace {
// The steps that change a disk and the flushes of its folder, in order:
// "sync", "header" (an old header removed) or "member" (a member file
// removed or put in place). With failFlush, the first flush of the folder
// fails and so does every step after it (a stick pulled out).
class CFlushOrder {
public:
    CFlushOrder(const std::string& folder, bool failFlush) : m_folder(folder), m_failFlush(failFlush)
    {
        m_prevStep = SetFileOpFault([this](EFileOp op, const std::string& from, const std::string& to) {
            if (op == EFileOp::sync) {
                std::string bare = from;
                while (bare.size() > 1 && bare.back() == '/')
                    bare.pop_back();
                if (bare != m_folder)
                    return m_failed ? EIO : 0;
                events.push_back("sync");
                m_failed = m_failed || m_failFlush;
                return m_failed ? EIO : 0;
            }
            const std::string path = op == EFileOp::rename ? to : from;
            const std::string name = std::filesystem::path(path).filename().string();
            if ((op == EFileOp::rename || op == EFileOp::unlink) && path.rfind(m_folder + "/", 0) == 0 &&
                !IsTemporaryName(name))
                events.push_back(name.find("HDR") != std::string::npos ? "header" : "member");
            return m_failed ? EIO : 0;
        });
        m_prevWrite = SetFileWriteFault([this](const std::string&) { return m_failed; });
    }
    ~CFlushOrder()
    {
        SetFileOpFault(m_prevStep);
        SetFileWriteFault(m_prevWrite);
    }
    // Whether the folder was flushed after the last old header went and
    // before the first member changed.
    bool FlushedBetween() const
    {
        const auto member = std::find(events.begin(), events.end(), "member");
        const auto header = std::find(std::make_reverse_iterator(member), events.rend(), "header");
        return header != events.rend() && std::find(header.base(), member, "sync") != member;
    }

    std::vector<std::string> events;

private:
    std::string m_folder;
    bool m_failFlush;
    bool m_failed = false;
    FileOpFaultHook m_prevStep;
    FileWriteFaultHook m_prevWrite;
};
}  // namespace

// Writing over an older disk, the removal of its headers is flushed before
// any member changes; a flush that fails (and every step after it) leaves
// every old member on the disk and fails the export.
TEST_F(DiskExport, OldHeadersRemovalIsFlushedBeforeMembersChange)
{
    UseSystemType(3);
    CScriptedMessageBox boxes;
    auto old = SmallPilotSet("OLD", false);
    auto set = SmallPilotSet("NEW", false);
    const struct {
        const char* name;
        bool cleared;  // the export's clearing of the disk first
    } cases[] = {{"cleared, then written", true}, {"written over", false}};
    int disk = 0;
    for (const auto& c : cases) {
        for (const bool failFlush : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (failFlush ? ", the flush fails" : ""));
            const std::string folder = OldDisk("disk" + std::to_string(++disk), [&](const std::string& f) {
                return old->eExportToDisk(f, 0, old->GetDatabaseCount() - 1, 1, 1);
            });
            Disk members = DiskFiles(folder);
            members.erase("HDRUSRDB.000");
            ASSERT_GE(members.size(), 2u);
            bool done = false;
            std::vector<std::string> events;
            bool flushed = false;
            {
                CFlushOrder order(folder, failFlush);
                done = (!c.cleared || ClearExportFolder(folder, true) == 1) &&
                       set->eExportToDisk(folder, 0, set->GetDatabaseCount() - 1, 1, 1) == 0;
                events = order.events;
                flushed = order.FlushedBetween();
            }
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front(), "header");
            EXPECT_TRUE(flushed) << ::testing::PrintToString(events);
            EXPECT_EQ(done, !failFlush);
            if (failFlush) {
                EXPECT_EQ(DiskFiles(folder), members);
            }
        }
    }
}
