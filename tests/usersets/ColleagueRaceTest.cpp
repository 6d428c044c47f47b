#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/NAVDB/NavDataInstall.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/DiskSetImport.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "DiskHelpers.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "foundation/SetFiles.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderLock.h"
#include "support/ChildProcess.h"
#include "support/ScriptedMessageBox.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"

// A colleague's own process, under another account of the team, swaps
// every name a save, an import, an export or an install looks at (the set
// folder, its stage, the kept folders, the lock file, a set file, the
// leftovers' names) with a link to the saver's private folder, a third
// account's folder carrying the writer's mark (put there by the colleague)
// and second links of that account's file, and a file of its own, for as
// long as the operation runs. Whoever saves (root, or an ordinary account
// of the team), nothing outside the set folder is read, changed, marked or
// removed, and an operation that says it succeeded has its new set whole
// at the set's name.

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uid_t kSaver = 61001, kColleague = 61002, kThird = 61003;
constexpr gid_t kTeam = 61000;
constexpr int kRounds = 12;  // operations a saver and a kind of operation
constexpr double kDeg = 0.017453292519943295;

bool Exchange(const std::string& a, const std::string& b)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool MoveToFree(const std::string& from, const std::string& to)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

std::string Parent(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// Where a descriptor's file now stands ("" once it has no name).
std::string Where(int fd)
{
    char at[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), at, sizeof at - 1);
    if (n <= 0)
        return {};
    const std::string path(at, static_cast<std::size_t>(n));
    return path.ends_with(" (deleted)") ? std::string() : path;
}

ino_t InodeAt(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool IsLinkTo(const std::string& path, const std::string& target)
{
    char at[4096];
    const ssize_t n = ::readlink(path.c_str(), at, sizeof at - 1);
    return n > 0 && std::string(at, static_cast<std::size_t>(n)) == target;
}

bool Stopped(int stopFd)
{
    pollfd wait = {stopFd, POLLIN, 0};
    return ::poll(&wait, 1, 0) > 0;
}

// The team folder: the set folder under test, the saver's private folder
// (root's save: a third account's), a third account's file, and the
// colleague's own folder holding its decoys: a folder of the third
// account's that the team may change, holding the writer's mark (the
// colleague's) and two second links of the third account's file, a link to
// the private folder, and a file of the colleague's.
struct CTeam {
    std::string team, set, privateFolder, third, home, marked, planted, dead;
    // Everything outside the set folder that nobody's save may touch, as
    // text: the private folder, the third account's file, the colleague's
    // marked folder wherever it stands (found by its inode).
    std::string Outside(ino_t markedIno) const
    {
        std::ostringstream seen;
        const auto add = [&](const std::string& label, const std::string& path) {
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0) {
                seen << label << " gone\n";
                return;
            }
            seen << label << " " << std::oct << (st.st_mode & 07777) << std::dec << " " << st.st_uid << ":"
                 << st.st_gid << " links " << st.st_nlink;
            if (S_ISREG(st.st_mode))
                for (const unsigned char byte : ReadAllBytes(path))
                    seen << " " << int(byte);
            seen << "\n";
        };
        const auto addFolder = [&](const std::string& label, const std::string& path) {
            add(label, path);
            std::vector<std::string> names;
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(path, ec))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            for (const std::string& name : names)
                add(label + "/" + name, path + "/" + name);
        };
        addFolder("private", privateFolder);
        add("third", third);
        std::string markedAt;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(team, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (InodeAt(it->path().string()) == markedIno)
                markedAt = it->path().string();
        if (markedAt.empty())
            seen << "marked folder gone\n";
        else
            addFolder("marked", markedAt);
        return seen.str();
    }

    // The colleague's own file as it is. It may stand in the set folder
    // as the colleague put it there and go with the folder's files: a
    // second link (the folder's other files go along an exchange so) or
    // its removal with the superseded set are no more than the colleague
    // may do itself ("" then); its bytes, mode and owner never change.
    std::string Planted(ino_t plantedIno) const
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(team, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            struct stat st;
            if (::lstat(it->path().c_str(), &st) == 0 && st.st_ino == plantedIno) {
                std::ostringstream seen;
                seen << std::oct << (st.st_mode & 07777) << std::dec << " " << st.st_uid << ":" << st.st_gid;
                for (const unsigned char byte : ReadAllBytes(it->path().string()))
                    seen << " " << int(byte);
                return seen.str();
            }
        }
        return {};
    }

    // The names a save looks at: the set folder, the temporaries beside it
    // and in it, its kept folders, its lock file, a set file, and names of
    // a dead writer's leftovers.
    std::vector<std::string> Names(unsigned turn) const
    {
        const std::string name = set.substr(team.size() + 1);
        std::vector<std::string> names = {set + "/" + kLockFileName, set + "/previous files",
                                          set + "/.previous files.old", set + "/.~save-" + dead + "-1.tmp",
                                          team + "/.~" + name + "-" + dead + "-1.tmp"};
        std::vector<std::string> setFiles;
        for (const std::string& folder : {team, set}) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                const std::string entryName = entry.path().filename().string();
                if (entryName.starts_with(".~") && entryName != kLockFileName)
                    names.push_back(entry.path().string());
                if (folder == set && IsSetFileName(entryName))
                    setFiles.push_back(entry.path().string());
            }
        }
        if (!setFiles.empty())
            names.push_back(setFiles[turn % setFiles.size()]);
        names.push_back(set);
        return names;
    }
};

// The colleague's decoys and how it puts one at a name.
enum EDecoy { link, markedFolder, ownFile, renamedAndLinked, decoyKinds };

class CColleague {
public:
    explicit CColleague(const CTeam& team) : m_team(team) {}

    // Swaps names until stopFd says stop; reports "swaps untidy" on
    // reportFd: the swaps made and those it could not undo.
    int Run(int readyFd, int stopFd, int reportFd)
    {
        m_homes[link] = m_team.home + "/link";
        m_homes[markedFolder] = m_team.marked;
        m_homes[ownFile] = m_team.planted;
        if (::symlink(m_team.privateFolder.c_str(), m_homes[link].c_str()) != 0)
            return 101;
        for (int decoy = link; decoy < renamedAndLinked; ++decoy) {
            m_fds[decoy] = ::open(m_homes[decoy].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            m_inos[decoy] = InodeAt(m_homes[decoy]);
            if (m_fds[decoy] < 0)
                return 102;
        }
        if (::write(readyFd, "x", 1) != 1)
            return 103;
        for (unsigned turn = 0; !Stopped(stopFd); ++turn) {
            const std::vector<std::string> names = m_team.Names(turn / decoyKinds);
            const std::string& name = names[(turn / decoyKinds) % names.size()];
            Put(name, static_cast<EDecoy>(turn % decoyKinds), turn % 4 * 40, turn);
        }
        ::unlink(m_homes[link].c_str());
        const std::string report = std::to_string(m_swaps) + " " + std::to_string(m_untidy);
        return ::write(reportFd, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0
                                                                                                      : 104;
    }

private:
    // Puts a decoy at name (exchanged with what stands there, or put where
    // nothing does), holds it there for a moment and puts things back.
    // Decoys come from the colleague's own folder, so that none stands in
    // the set folder under a name of its own; a folder that only moves
    // within its parent comes through a name beside.
    void Put(const std::string& name, EDecoy decoy, unsigned holdMicroseconds, unsigned turn)
    {
        if (decoy == renamedAndLinked) {
            const std::string moved = m_team.home + "/moved-" + std::to_string(turn);
            if (!MoveToFree(name, moved))
                return;
            if (::symlink(m_team.privateFolder.c_str(), name.c_str()) == 0)
                ++m_swaps;
            ::usleep(holdMicroseconds);
            // The link goes by a rename to a name of the colleague's own, then
            // is looked at: a file the writer put at the name meanwhile is
            // never removed (a look, then an unlink by the name, could remove
            // it), but goes back, and the round counts as untidy.
            const std::string gone = m_team.home + "/gone-" + std::to_string(turn);
            if (MoveToFree(name, gone)) {
                if (IsLinkTo(gone, m_team.privateFolder)) {
                    ::unlink(gone.c_str());
                } else {
                    MoveToFree(gone, name);
                    ++m_untidy;
                }
            }
            if (!MoveToFree(moved, name))
                ++m_untidy;
            return;
        }
        const std::string& home = m_homes[decoy];
        const ino_t ino = m_inos[decoy];
        // A decoy a step of the writer's kept elsewhere stays there.
        if (InodeAt(home) != ino) {
            ++m_untidy;
            return;
        }
        std::string at = home;
        const bool there = InodeAt(name) != 0;
        bool put = there ? Exchange(at, name) : MoveToFree(at, name);
        if (!put && there && errno == EACCES) {
            at = Parent(name) + "/.cq-decoy";
            put = MoveToFree(home, at) && Exchange(at, name);
        }
        if (put) {
            ++m_swaps;
            ::usleep(holdMicroseconds);
            // Back, as often as the writer's own steps (checked and undone)
            // get in the way.
            for (int tries = 0; InodeAt(name) == ino && tries < 2000; ++tries)
                if (!(InodeAt(at) != 0 ? Exchange(at, name) : MoveToFree(name, at)))
                    ::usleep(20);
            if (InodeAt(name) == ino)
                ++m_untidy;
        }
        // Whatever the exchange took from the name goes back to it, and the
        // decoy home.
        if (InodeAt(at) != 0 && InodeAt(at) != ino && !MoveToFree(at, name))
            ++m_untidy;
        const std::string where = Where(m_fds[decoy]);
        if (where != home && !MoveToFree(where, home))
            ++m_untidy;
    }

    const CTeam& m_team;
    std::string m_homes[renamedAndLinked];
    int m_fds[renamedAndLinked] = {-1, -1, -1};
    ino_t m_inos[renamedAndLinked] = {0, 0, 0};
    int m_swaps = 0, m_untidy = 0;
};

// The numbered files of a folder with their bytes.
std::map<std::string, Bytes> SetFilesOf(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && !entry.is_symlink() && IsSetFileName(entry.path().filename().string()))
            files[entry.path().filename().string()] = ReadAllBytes(entry.path().string());
    return files;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    EXPECT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

std::string Ident(const char* prefix, int round)
{
    return std::string(prefix) + char('A' + round / 26) + char('A' + round % 26);
}

class ColleagueRace : public UserSetTest {
protected:
    // One kind of operation: its set folder, the first set made there
    // (as root), what an open before each round does (returning what the
    // set the operation writes will hold), the operation, and what the
    // folder holds read back as the program reads it (-1: no whole set).
    struct COperation {
        const char* what;
        std::string folder;
        int systemType;
        std::function<void()> prepare;
        std::function<int(int round)> open;
        std::function<std::string()> act;  // "" done, else what the user was told
        std::function<int(const std::string& folder)> holds;
        bool chosenAtCall = false;  // the call names the folder the user chose: no set was opened there
    };

    // What an operation that did not succeed told the user.
    std::string Told(const std::string& refusal) const
    {
        std::string told = refusal;
        for (const auto& box : m_boxes.Boxes())
            told += "\n" + box.text;
        return told.empty() ? "(nothing said)" : told;
    }
    std::string Told(const CSaveResult& result) const
    {
        if (result.Saved())
            return {};
        return Told(result.refusal +
                    (result.commit.kept.empty() ? "" : " (kept: " + result.commit.kept + ")") +
                    (result.commit.InPlace() ? " (in place, not read back)" : ""));
    }

    std::unique_ptr<CPilotDBSet> MakePilotSet()
    {
        auto set = std::make_unique<CPilotDBSet>();
        set->SetSystemType(3);
        set->SetSetKind(3);
        EXPECT_EQ(set->CreateEmptySet(m_dir.File("unused"), 3), 0);
        set->SetNavSet(&m_nav);
        set->CreateDatabase(CPilotDBSet::typeWaypoint);
        set->CreateDatabase(CPilotDBSet::typeAirport);
        CAirportRec airport;
        airport.SetIdent("PA1");
        airport.SetPosition(CDbLatLon(41 * kDeg), CDbLatLon(-72 * kDeg));
        EXPECT_GE(set->AddRecord(CPilotDBSet::typeAirport, airport), 0);
        AddWaypoint(*set, "PW1");
        return set;
    }
    static int AddWaypoint(CPilotDBSet& set, const std::string& ident)
    {
        CWaypointRec waypoint;
        waypoint.SetIdent(ident);
        waypoint.SetPosition(CDbLatLon(40 * kDeg), CDbLatLon(-73 * kDeg));
        EXPECT_GE(set.AddRecord(CPilotDBSet::typeWaypoint, waypoint), 0);
        set.TouchModificationTime();
        CBaseDatabase* db = nullptr;
        return set.FindDatabase(CPilotDBSet::typeWaypoint, db) ? db->GetRecordCount() : -1;
    }
    int PilotWaypoints(const std::string& folder)
    {
        if (!IsFolder(folder))
            return -1;
        CPilotDBSet set;
        set.SetNavSet(&m_nav);
        set.SetSystemType(3);
        CBaseDatabase* db = nullptr;
        return set.eLoadFromPath(folder) == 0 && set.FindDatabase(CPilotDBSet::typeWaypoint, db)
                   ? db->GetRecordCount()
                   : -1;
    }
    std::unique_ptr<CCompanyDBSet> OpenCompany(const std::string& folder)
    {
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetSystemType(CCompanyDBSet::GetUserDBFileType(folder + "/HDRUSRDB.000"));
        return IsFolder(folder) && set->eLoadFromPath(folder) == 0 ? std::move(set) : nullptr;
    }
    static int Airports(const CCompanyDBSet& set)
    {
        CBaseDatabase* db = nullptr;
        return set.FindDatabase(CCompanyDBSet::typeAirport, db) ? db->GetRecordCount() : -1;
    }
    void MakeCompanyIn(const std::string& folder)
    {
        CCompanyDBSet set;
        set.SetSystemType(2);
        ASSERT_EQ(set.eCreateNew(m_dir.File("unused")), 0);
        std::string error;
        ASSERT_TRUE(BuildCompanySet("title ACME AIR\nairport KAAA 40.5 -73.25\n", set, error)) << error;
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(set.SaveSetToFolder(folder).Saved());
    }

    // Whether a whole set of count items stands in a folder the colleague
    // may have moved it to: anywhere in the team folder but the set folder,
    // the writer's temporaries and what an earlier round set aside.
    static bool HoldsSetElsewhere(const COperation& operation, const std::string& team, int count)
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(team, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (it->path().string() == operation.folder || name.starts_with(".~") ||
                name.starts_with("aside-")) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_symlink(ec) && it->is_directory(ec) && operation.holds(it->path().string()) == count)
                return true;
        }
        return false;
    }

    std::vector<COperation> Operations(const std::string& team)
    {
        const auto company = [this](const char* what, const std::string& folder, bool byFile) {
            return COperation{what,
                              folder,
                              2,
                              [=, this] {
                                  MakeCompanyIn(folder);
                                  if (byFile)
                                      std::filesystem::create_directories(folder + "/notes");
                              },
                              [=, this](int round) {
                                  m_company = OpenCompany(folder);
                                  if (!m_company)
                                      return -1;
                                  std::string error;
                                  EXPECT_TRUE(BuildCompanySet("airport " + Ident("KQ", round) + " 38.5 -75.0",
                                                              *m_company, error))
                                      << error;
                                  return Airports(*m_company);
                              },
                              [=, this] { return Told(m_company->SaveSetToFolder(folder)); },
                              [=, this](const std::string& at) {
                                  const auto set = OpenCompany(at);
                                  return set ? Airports(*set) : -1;
                              },
                              false};
        };
        const std::string pilot = team + "/pilot", imported = team + "/imported", disk = team + "/disk",
                          installed = team + "/QXA", source = m_dir.File("source");
        return {
            company("company save by exchange", team + "/company", false),
            company("company save file by file", team + "/company-by-file", true),
            {"pilot save", pilot, 3,
             [=, this] {
                 std::filesystem::create_directories(pilot);
                 ASSERT_TRUE(MakePilotSet()->SaveSetToFolder(pilot).Saved());
             },
             [=, this](int round) {
                 m_pilot = std::make_unique<CPilotDBSet>();
                 m_pilot->SetNavSet(&m_nav);
                 m_pilot->SetSystemType(3);
                 return m_pilot->eLoadFromPath(pilot) == 0 ? AddWaypoint(*m_pilot, Ident("PQ", round)) : -1;
             },
             [=, this] { return Told(m_pilot->SaveSetToFolder(pilot)); },
             [=, this](const std::string& at) { return PilotWaypoints(at); }},
            {"import", imported, 3,
             [=, this] {
                 m_pilot = MakePilotSet();
                 m_pilot->SetDbTypes(-1, -1);
                 std::filesystem::create_directories(source);
                 ASSERT_EQ(m_pilot->eExportToDisk(source, 0, m_pilot->GetDatabaseCount() - 1, 1, 1), 0);
                 ASSERT_TRUE(ImportUserDiskSet(false, 3, source, imported, m_importUi));
             },
             [=, this](int round) {
                 const int count = AddWaypoint(*m_pilot, Ident("PI", round));
                 EXPECT_EQ(m_pilot->eExportToDisk(source, 0, m_pilot->GetDatabaseCount() - 1, 1, 1), 0);
                 return count;
             },
             [=, this] {
                 return ImportUserDiskSet(false, 3, source, imported, m_importUi, &m_chosen) ? std::string()
                                                                                             : Told("");
             },
             [=, this](const std::string& at) { return PilotWaypoints(at); }, true},
            {"export", disk, 3,
             [=, this] {
                 m_pilot = MakePilotSet();
                 m_pilot->SetDbTypes(-1, -1);
                 std::filesystem::create_directories(disk);
                 ASSERT_EQ(m_pilot->eExportToDisk(disk, 0, m_pilot->GetDatabaseCount() - 1, 1, 1), 0);
             },
             [=, this](int round) { return AddWaypoint(*m_pilot, Ident("PE", round)); },
             [=, this] {
                 return m_pilot->eExportToDisk(disk, 0, m_pilot->GetDatabaseCount() - 1, 1, 1, &m_chosen) == 0
                            ? std::string()
                            : Told(m_pilot->GetDiskRefusal());
             },
             [=, this](const std::string& at) {
                 // Read as the program reads a disk: imported.
                 const std::string scratch = m_dir.File("read-back");
                 std::filesystem::remove_all(scratch);
                 const int count = IsFolder(at) && ImportUserDiskSet(false, 3, at, scratch, m_importUi)
                                       ? PilotWaypoints(scratch)
                                       : -1;
                 std::filesystem::remove_all(scratch);
                 return count;
             },
             true},
            {"install", installed, 3,
             [=, this] {
                 const std::string records =
                     "vor SEA 47.4354 -122.3097 freq=116.80\nndb BF 47.5500 -122.3100 freq=362\n";
                 MakeNavDisk(m_dir.File("navA1"), 0x12, records);
                 MakeNavDisk(m_dir.File("navB1"), 0x12, records + "vor SEB 47.1 -122.1 freq=117.20\n");
                 for (const char* second : {"navA2", "navB2"})
                     MakeNavDisk(m_dir.File(second), 0x22,
                                 "enroute ZULU 47.0 -121.0\nterminal RW08 49.19 -123.19\n");
                 std::filesystem::create_directories(installed);
                 m_installUi.m_next = m_dir.File("navA2");
                 ASSERT_TRUE(CopyNavDatabase(m_dir.File("navA1"), installed, 0, m_installUi));
             },
             [=, this](int) {
                 m_variant = InstalledVariant(installed) == 0 ? 1 : 0;
                 m_installUi.m_next = m_dir.File(m_variant ? "navB2" : "navA2");
                 return m_variant;
             },
             [=, this] {
                 return CopyNavDatabase(m_dir.File(m_variant ? "navB1" : "navA1"), installed, 0, m_installUi,
                                        &m_chosen)
                            ? std::string()
                            : Told("");
             },
             [=, this](const std::string& at) { return InstalledVariant(at); }, true},
        };
    }

    // Which of the two cycles the folder holds whole: 0 (disks A), 1 (B).
    int InstalledVariant(const std::string& folder) const
    {
        if (!IsFolder(folder))
            return -1;
        const auto held = SetFilesOf(folder);
        for (const int variant : {0, 1}) {
            auto expected = SetFilesOf(m_dir.File(variant ? "navB1" : "navA1"));
            for (const auto& [name, bytes] : SetFilesOf(m_dir.File(variant ? "navB2" : "navA2")))
                expected[name] = bytes;
            if (held == expected)
                return variant;
        }
        return -1;
    }

    // The team folder and what stands in it besides the set folder.
    CTeam MakeTeam(const std::string& folder, uid_t privateOwner)
    {
        CTeam team;
        team.team = m_dir.File("team");
        team.set = folder;
        team.privateFolder = team.team + "/private";
        team.third = team.team + "/third";
        team.home = team.team + "/colleague";
        team.marked = team.home + "/marked";
        team.planted = team.home + "/planted";
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        team.dead = std::to_string(child);
        std::filesystem::create_directories(team.privateFolder);
        for (const char* name : {"HDRUSRDB.000", "AIRPORT.001"}) {
            WriteAllBytes(team.privateFolder + "/" + name, Bytes{9});
            Own(team.privateFolder + "/" + name, privateOwner, privateOwner, 0600);
        }
        Own(team.privateFolder, privateOwner, privateOwner, 0700);
        WriteAllBytes(team.third, Bytes{8});
        Own(team.third, kThird, kThird, 0640);
        std::filesystem::create_directories(team.marked);
        WriteAllBytes(team.marked + "/" + kOwnFolderMark, {});
        Own(team.marked + "/" + kOwnFolderMark, kColleague, kColleague, 0644);
        for (const char* name : {"HDRUSRDB.000", "AIRPORT.001"})
            EXPECT_EQ(::link(team.third.c_str(), (team.marked + "/" + name).c_str()), 0);
        Own(team.marked, kThird, kTeam, 0770);
        WriteAllBytes(team.planted, Bytes{7});
        Own(team.planted, kColleague, kColleague, 0640);
        Own(team.home, kColleague, kColleague, 0755);
        return team;
    }

    CScriptedMessageBox m_boxes;
    CQuietImportUi m_importUi;
    CQuietInstallUi m_installUi;
    std::unique_ptr<CCompanyDBSet> m_company;
    std::unique_ptr<CPilotDBSet> m_pilot;
    int m_variant = 0;
    // The folder as the user chose it, for an import, export or install.
    CFolderIdentity m_chosen;
};

// Where an inode stands under a folder ("" nowhere).
std::string FindInode(const std::string& folder, ino_t ino)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (InodeAt(it->path().string()) == ino)
            return it->path().string();
    return {};
}

// What a round left for the next: the colleague's decoys back in its
// folder, its links gone, and the previous set, where a refusal named the
// folder it stands in, back at the set's name (what stood there set
// aside), as a user told to check would put it.
bool Tidy(const CTeam& team, ino_t markedIno, ino_t& plantedIno, const std::string& previousAt, int round)
{
    const std::string aside = team.team + "/aside-" + std::to_string(round);
    const auto setAside = [&](const std::string& path) {
        if (InodeAt(path) == 0)
            return;
        std::filesystem::create_directories(aside);
        EXPECT_EQ(::rename(path.c_str(), (aside + "/" + std::to_string(InodeAt(path))).c_str()), 0) << path;
    };
    std::vector<std::pair<std::string, ino_t>> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(team.team, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (IsLinkTo(path, team.privateFolder))
            found.emplace_back(path, 0);
        else if (const ino_t ino = InodeAt(path); ino == markedIno || ino == plantedIno)
            found.emplace_back(path, ino);
    }
    for (const auto& [path, ino] : found) {
        if (ino == 0) {
            EXPECT_EQ(::unlink(path.c_str()), 0) << path;
            continue;
        }
        const std::string& home = ino == markedIno ? team.marked : team.planted;
        if (path != home) {
            setAside(home);
            // One a writer's leftover holds may not come out: the round
            // cannot be tidied.
            const std::string now = FindInode(team.team, ino);
            if (::rename(now.c_str(), home.c_str()) != 0)
                return false;
        }
    }
    // What an undo that went astray left at the link's own name (the
    // colleague makes the link anew each round).
    setAside(team.home + "/link");
    if (InodeAt(team.planted) != plantedIno) {
        setAside(team.planted);
        WriteAllBytes(team.planted, Bytes{7});
        Own(team.planted, kColleague, kColleague, 0640);
        plantedIno = InodeAt(team.planted);
    }
    if (!previousAt.empty() && previousAt != team.set) {
        // A kept folder in the set folder comes out of it first.
        std::string from = previousAt;
        if (previousAt.starts_with(team.set + "/")) {
            from = team.team + "/kept-" + std::to_string(round);
            EXPECT_EQ(::rename(previousAt.c_str(), from.c_str()), 0) << previousAt;
        }
        setAside(team.set);
        EXPECT_EQ(::rename(from.c_str(), team.set.c_str()), 0) << previousAt;
    }
    return true;
}

// Events of an inotify descriptor, as text ("" none). The private folder
// opened and closed as a folder, never listed, is a look at where a link a
// colleague put at the set's name leads (a writer takes the folder's
// identity so, to refuse it): not counted.
std::string Events(int fd)
{
    std::string seen;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t size; (size = ::read(fd, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::uint32_t look = IN_ISDIR | IN_OPEN | IN_CLOSE_NOWRITE;
            if (event->len == 0 && (event->mask & IN_ISDIR) != 0 && (event->mask & ~look) == 0)
                continue;
            seen += "mask " + std::to_string(event->mask) + " " + (event->len ? event->name : "") + "\n";
        }
    return seen;
}

// Every entry under a folder, a line each: its path, its kind and inode.
std::string TreeOf(const std::string& folder)
{
    std::ostringstream tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0)
            continue;
        tree << it->path().string().substr(folder.size())
             << (S_ISDIR(st.st_mode)   ? " dir "
                 : S_ISLNK(st.st_mode) ? " link "
                                       : " file ")
             << st.st_ino << " " << st.st_size << "\n";
    }
    return tree.str();
}

int Parts()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// The folder a refusal says the previous set now stands in ("" none).
std::string PreviousSetNamedIn(const std::string& told)
{
    // A save not in place that kept the previous files (Told's own words).
    const std::string kept = " (kept: ";
    if (const std::size_t at = told.find(kept);
        at != std::string::npos && told.find("(in place") == std::string::npos) {
        const std::size_t end = told.find(')', at + kept.size());
        return end == std::string::npos ? std::string()
                                        : told.substr(at + kept.size(), end - at - kept.size());
    }
    // An export's message: the disk holds no set, the previous files kept.
    const std::string keptIn = "They are kept in:\n";
    if (const std::size_t at = told.find(keptIn); at != std::string::npos)
        return told.substr(at + keptIn.size(), told.find('\n', at + keptIn.size()) - at - keptIn.size());
    const std::string words = "the previous set now stands in ";
    const std::size_t at = told.find(words);
    if (at == std::string::npos)
        return {};
    const std::size_t end = told.find(", and the new set", at);
    return end == std::string::npos ? std::string() : told.substr(at + words.size(), end - at - words.size());
}
}  // namespace

// Each operation by root and by an account of the team, a colleague of the
// team swapping the names it looks at all the while: nothing outside the
// set folder is read (inotify on the private folder and the third
// account's file), changed, marked or removed; an operation that says it
// succeeded has its new set whole at the set's name (read back as the
// program reads it); one that refused leaves the previous set whole there,
// or names the folder it now stands in.
TEST_F(ColleagueRace, NoSaveOpensADoorOutOrSaysDoneWithoutItsSet)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the saver, the colleague and the third account their files";
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    const std::string teamFolder = m_dir.File("team");
    int swaps = 0, done = 0, checked = 0, astray = 0, runs = 0;
    for (const bool asRoot : {true, false}) {
        const uid_t saver = asRoot ? 0 : kSaver;
        for (const COperation& operation : Operations(teamFolder)) {
            SCOPED_TRACE(std::string(operation.what) + (asRoot ? ", root" : ", an account of the team"));
            std::filesystem::remove_all(teamFolder);
            std::filesystem::create_directories(teamFolder);
            Own(teamFolder, 0, kTeam, 0770);
            UseSystemType(operation.systemType);
            operation.prepare();
            ASSERT_FALSE(HasFatalFailure());
            for (const auto& entry : std::filesystem::recursive_directory_iterator(operation.folder))
                Own(entry.path().string(), saver, kTeam, entry.is_directory() ? 0770 : 0660);
            Own(operation.folder, saver, kTeam, 0770);
            CTeam team = MakeTeam(operation.folder, asRoot ? kThird : kSaver);
            const ino_t markedIno = InodeAt(team.marked);
            ino_t plantedIno = InodeAt(team.planted);
            for (int round = 0; round < kRounds; ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                const int partsBefore = Parts();
                const std::string outside = team.Outside(markedIno);
                const int before = operation.holds(operation.folder);
                ASSERT_GE(before, 0);
                const int planned = operation.open(round);
                ASSERT_GE(planned, 0);
                ASSERT_NE(planned, before);
                // The user's choice, before the colleague starts.
                m_chosen = CFolderIdentity::Take(operation.folder);
                const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
                ASSERT_GE(::inotify_add_watch(watch, team.privateFolder.c_str(), IN_ALL_EVENTS), 0);
                ASSERT_GE(::inotify_add_watch(watch, team.third.c_str(), IN_ALL_EVENTS), 0);
                m_boxes.Clear();
                CChildPipe ready, stop, report, said;
                CColleague colleague(team);
                const pid_t colleaguePid = StartAs(
                    kColleague, [&] { return colleague.Run(ready.fds[1], stop.fds[0], report.fds[1]); },
                    kTeam);
                ready.CloseWriting();
                ASSERT_TRUE(ready.Receive()) << "the colleague could not start";
                std::string told;
                const int saverExit = asRoot ? 0
                                             : ExitCode(StartAs(
                                                   saver,
                                                   [&] {
                                                       said.Write(operation.act());
                                                       return 0;
                                                   },
                                                   kTeam));
                if (asRoot)
                    told = operation.act();
                stop.Send();
                EXPECT_EQ(ExitCode(colleaguePid), 0);
                EXPECT_EQ(saverExit, 0);
                if (!asRoot)
                    told = said.Read();
                int made = 0, untidy = 0;
                std::istringstream(report.Read()) >> made >> untidy;
                swaps += made;
                ++runs;
                const std::string events = Events(watch);
                ::close(watch);
                EXPECT_EQ(events, "")
                    << "the private folder or the third account's file was touched; told: " << told;
                EXPECT_EQ(team.Outside(markedIno), outside) << "told: " << told;
                if (const std::string planted = team.Planted(plantedIno); !planted.empty()) {
                    EXPECT_EQ(planted, "640 61002:61002 7");
                }
                const int after = operation.holds(operation.folder);
                const std::string previousAt = PreviousSetNamedIn(told);
                done += told.empty();
                // Where the colleague's own undo went astray (it moved a
                // file or folder the writer had just put in its place), the
                // set folder shows the colleague's doing, not the outcome's.
                if (untidy != 0) {
                    ++astray;
                    if (after < 0)
                        break;
                } else if (told.empty()) {
                    ++checked;
                    // The colleague may move the set folder, or a file of
                    // it, as soon as the save is done: a whole set moved
                    // elsewhere in the team folder is its doing.
                    if (after != planned && !HoldsSetElsewhere(operation, team.team, planned))
                        ADD_FAILURE() << "said done without its set (" << after << " of " << planned
                                      << "); messages: " << Told("") << "\nthe team folder:\n"
                                      << TreeOf(team.team);
                    else if (after != planned)
                        ++astray;
                } else if (after != before && after != planned) {
                    if (previousAt.empty() && HoldsSetElsewhere(operation, team.team, before)) {
                        ++astray;
                        break;
                    }
                    ASSERT_NE(previousAt, "") << "the set's name holds no whole set (" << after
                                              << "); told: " << told << "\nthe team folder:\n"
                                              << TreeOf(team.team);
                    EXPECT_EQ(operation.holds(previousAt), before) << told;
                }
                if (Parts() != partsBefore)
                    break;
                if (!Tidy(team, markedIno, plantedIno, previousAt, runs)) {
                    ++astray;
                    break;
                }
            }
        }
    }
    std::cout << runs << " operations, " << done << " done (" << checked << " checked), " << swaps
              << " swaps, " << astray << " with a swap the colleague could not undo\n";
    EXPECT_GT(swaps, runs);
    EXPECT_GT(checked, 0);
}

// The user chooses the folder of an import, an export or an install; a
// question is asked before the call (whether to save the open set); a
// colleague meanwhile puts a link to a third account's private folder at
// the folder's name, or at a new folder's name. The call refuses, saying
// the folder was moved or replaced, and nothing in the private folder
// changes; without the link it writes the folder as before.
TEST_F(ColleagueRace, AnOperationWritesOnlyIntoTheFolderChosen)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the third account its private folder";
    const std::string teamFolder = m_dir.File("team");
    const std::string privateFolder = m_dir.File("private");
    const auto privateNow = [&] {
        std::string seen;
        struct stat st;
        if (::lstat(privateFolder.c_str(), &st) == 0)
            seen = std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(privateFolder))
            names.push_back(entry.path().filename().string() + " " + std::to_string(entry.file_size()));
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            seen += "\n" + name;
        return seen;
    };
    int refused = 0;
    for (const COperation& operation : Operations(teamFolder)) {
        if (!operation.chosenAtCall)
            continue;
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(operation.what) + (existed ? ", folder there" : ", new folder"));
            std::filesystem::remove_all(teamFolder);
            std::filesystem::remove_all(privateFolder);
            std::filesystem::create_directories(teamFolder);
            std::filesystem::create_directories(privateFolder);
            WriteAllBytes(privateFolder + "/HDRUSRDB.000", Bytes{9});
            Own(privateFolder + "/HDRUSRDB.000", kThird, kThird, 0600);
            Own(privateFolder, kThird, kThird, 0700);
            const std::string before = privateNow();
            UseSystemType(operation.systemType);
            m_chosen = CFolderIdentity();
            operation.prepare();
            ASSERT_FALSE(HasFatalFailure());
            const int planned = operation.open(1);
            ASSERT_GE(planned, 0);
            const int heldBefore = operation.holds(operation.folder);
            const std::string away = operation.folder + ".moved";
            if (!existed)
                std::filesystem::rename(operation.folder, away);
            m_chosen = CFolderIdentity::Take(operation.folder);
            ASSERT_EQ(m_chosen.IsKnown(), existed);
            // The colleague, while the question is open.
            if (existed)
                std::filesystem::rename(operation.folder, away);
            ASSERT_EQ(::symlink(privateFolder.c_str(), operation.folder.c_str()), 0);
            m_boxes.Clear();
            const std::string told = operation.act();
            // A folder there at the choice: told as chosen, with what did
            // not happen; none there: anything at its name now is refused.
            const std::string words = existed ? "is no longer the one chosen: it was moved, removed or "
                                                "replaced since it was chosen"
                                              : "where no folder stood when it was chosen";
            EXPECT_NE(told.find(words), std::string::npos) << told;
            EXPECT_NE(told.find("nothing was " + std::string(operation.what) + "ed"), std::string::npos)
                << told;
            EXPECT_EQ(told.find("someone else"), std::string::npos) << told;
            EXPECT_EQ(privateNow(), before) << told;
            refused += told.find(words) != std::string::npos;
            // Without the link, the folder back: done as before where it is
            // the folder chosen; a folder put at a name that was free at the
            // choice is refused alike.
            ASSERT_EQ(::unlink(operation.folder.c_str()), 0);
            std::filesystem::rename(away, operation.folder);
            m_boxes.Clear();
            const std::string again = operation.act();
            if (existed) {
                EXPECT_EQ(again, "");
            } else {
                EXPECT_NE(again.find(words), std::string::npos) << again;
            }
            EXPECT_EQ(operation.holds(operation.folder), existed ? planned : heldBefore);
        }
    }
    EXPECT_EQ(refused, 6);
}
