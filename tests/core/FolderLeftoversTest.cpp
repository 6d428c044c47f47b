#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderListing.h"
#include "platform/core/FolderLock.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

// What a save finds in the set folder and beside it: a lock file it fits
// only where it is its own, leftovers it removes only where they carry its
// mark, mounts that show other owners, and refusals that say why.

namespace {

using Bytes = std::vector<unsigned char>;
using Files = std::map<std::string, Bytes>;

// Accounts without a name on this machine: messages give their numbers.
constexpr uid_t kOwner = 65533, kColleague = 65531, kThird = 65529;
constexpr gid_t kTeam = 65530;

const Files kSaved = {{"HDRUSRDB.000", {1}}, {"WPT.001", {2}}};
const Files kNew = {{"HDRUSRDB.000", {11}}, {"WPT.001", {12}}, {"CROUTE.002", {13}}};
const Files kPrivate = {{"HDRUSRDB.000", {91}}, {"WPT.001", {92}}};

bool IsSetName(const std::string& name)
{
    return name.size() > 4 && name[name.size() - 4] == '.' && !name.starts_with("._") &&
           std::isdigit(static_cast<unsigned char>(name.back()));
}

bool IsHeader(const std::string& name)
{
    return name.starts_with("HDR");
}

void WriteSet(const std::string& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
        WriteAllBytes(folder + "/" + name, bytes);
}

// The plain files of a folder (the lock file left out).
Files FilesIn(const std::string& folder)
{
    return PlainFilesIn(folder, kLockFileName);
}

// Every name in a folder, the lock file left out.
std::vector<std::string> Names(const std::string& folder)
{
    return NamesIn(folder, kLockFileName);
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs work in a child as account (0: root), a member of group where one is
// given; its exit code.
int RunAs(uid_t account, const std::function<int()>& work, gid_t group = 0)
{
    return ExitCode(StartAs(account, work, group));
}

enum class ESave { committed, refused, notCommitted };

// A save of files into target by account (0: root), file by file where
// exchange is an errno; refusal gets its message.
ESave SaveAs(uid_t account, const std::string& target, const Files& files, std::string* refusal = nullptr,
             int exchange = 0, bool exportDisk = false, gid_t group = 0)
{
    CChildPipe text;
    const int code = RunAs(
        account,
        [&] {
            SetFileOpFault([exchange](EFileOp op, const std::string&, const std::string&) {
                return op == EFileOp::exchange ? exchange : 0;
            });
            CAtomicFolderWriter writer(target, IsSetName);
            writer.SetSetKeys(IsHeader);
            if (exportDisk) {
                writer.SetUse(EFolderUse::exportDisk);
                writer.SetNoLockFileLeft();
            }
            if (!writer.Begin()) {
                text.Write(writer.GetRefusal());
                return 1;
            }
            for (const auto& [name, bytes] : files)
                WriteAllBytes(writer.GetStagePath() + "/" + name, bytes);
            const CCommitOutcome outcome = writer.Commit();
            text.Write(outcome.refusal);
            return outcome.result == ECommit::committed ? 0 : 2;
        },
        group);
    const std::string said = text.Read();
    if (refusal)
        *refusal = said;
    return code == 0 ? ESave::committed : code == 1 ? ESave::refused : ESave::notCommitted;
}

bool Root()
{
    return ::geteuid() == 0;
}

// Whether this process's saves may go by exchange at all (an account
// without CAP_SYS_ADMIN saves file by file).
bool SavesByExchange()
{
    CTempDir dir;
    return ExchangeKeepsAllOf(dir.Path());
}

// A process that has ended: its temporaries are stale.
std::string EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
}

bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
}  // namespace

// A writer fits a lock file it finds only where it can be nothing but a
// lock file of its own: empty, of one link, this account's, root's too.
// Any other file under the name keeps its mode; one the account may not
// write is refused, naming the folder, as before.
TEST(FolderLock, AFoundLockFileIsFittedOnlyWhereItIsEmptyOfOneLinkAndTheWritersOwn)
{
    if (!Root())
        GTEST_SKIP() << "needs root to switch accounts";
    const struct {
        const char* name;
        uid_t saver, fileOwner;
        Bytes bytes;
        bool secondLink;
        mode_t after;  // the file's mode after the writer held it
        bool held;
    } cases[] = {
        {"the writer's own, empty", kOwner, kOwner, {}, false, 0666, true},
        {"root's own, empty", 0, 0, {}, false, 0666, true},
        {"the writer's own diary", kOwner, kOwner, {'d', 'e', 'a', 'r'}, false, 0600, true},
        {"root's own notes", 0, 0, {'n'}, false, 0600, true},
        {"a second link", kOwner, kOwner, {}, true, 0600, true},
        {"a third account's notes, saved by root", 0, kThird, {'n'}, false, 0600, true},
        {"a third account's empty file, saved by root", 0, kThird, {}, false, 0600, true},
        {"a third account's notes, saved by an account", kOwner, kThird, {'n'}, false, 0600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        const std::string lockFile = dir.File(kLockFileName);
        WriteAllBytes(lockFile, c.bytes);
        ASSERT_EQ(::chown(lockFile.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
        if (c.secondLink) {
            ASSERT_EQ(::link(lockFile.c_str(), dir.File("elsewhere").c_str()), 0);
        }
        CChildPipe refusal;
        const int code = RunAs(c.saver, [&] {
            CFolderLock lock;
            const bool held = lock.Acquire(dir.Path(), ELockKind::exclusive, std::chrono::milliseconds(0));
            refusal.Write(lock.GetRefusal());
            return held ? 0 : 1;
        });
        const std::string said = refusal.Read();
        EXPECT_EQ(code, c.held ? 0 : 1);
        EXPECT_EQ(ModeOf(lockFile), c.after);
        EXPECT_EQ(ReadAllBytes(lockFile), c.bytes);
        struct stat st;
        ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.fileOwner);
        if (!c.held) {
            EXPECT_EQ(said,
                      "The folder " + dir.Path() +
                          " cannot be locked for this save: this account may not write its lock file "
                          ".~lock.tmp. Let every account that saves there write the folder and that file "
                          "(or remove the file while nobody uses the folder), then try again.");
        }
    }
}

// A folder under a leftover's name (a dead writer's stage beside or in the
// set folder, a kept copy being made, a kept folder on its way out or one
// repeating the set) is removed only where it carries the writer's mark:
// someone's private folder of set-file copies renamed there stays whole,
// whoever saves next (its owner, root), and the save goes on beside it.
TEST(AtomicFolderWriter, LeftoversWithoutTheWritersMarkStay)
{
    if (!Root())
        GTEST_SKIP() << "needs root to switch accounts";
    const std::string dead = EndedProcess();
    const std::string names[] = {
        ".previous files.old",
        ".previous files, 2.old",
        ".~save-" + dead + "-1.tmp",
        ".~previous files-" + dead + "-2.tmp",
        "previous files",
        "../.~company-" + dead + "-3.tmp",
    };
    for (const std::string& name : names)
        for (const uid_t saver : {kOwner, uid_t{0}})
            for (const bool marked : {false, true}) {
                SCOPED_TRACE(name + (saver ? ", saved by its owner" : ", saved by root") +
                             (marked ? ", marked" : ""));
                CTempDir dir;
                ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
                const std::string target = dir.File("company");
                ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
                ASSERT_EQ(::chmod(target.c_str(), 0777), 0);
                WriteSet(target, kSaved);
                const std::string folder =
                    std::filesystem::path(target + "/" + name).lexically_normal().string();
                // The owner's private folder, a copy of the set in place (a
                // kept folder repeating it would go).
                ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
                WriteSet(folder, kSaved);
                if (marked)
                    WriteAllBytes(folder + "/" + kOwnFolderMark, {});
                for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                    ASSERT_EQ(::chown(entry.path().c_str(), kOwner, kOwner), 0);
                    ASSERT_EQ(::chmod(entry.path().c_str(), 0600), 0);
                }
                ASSERT_EQ(::chown(folder.c_str(), kOwner, kOwner), 0);
                // The set's files the saver's; the folder, and its mark, its owner's.
                for (const auto& entry : std::filesystem::directory_iterator(target))
                    if (entry.path() != folder) {
                        ASSERT_EQ(::chown(entry.path().c_str(), saver, saver), 0);
                    }
                std::string refusal;
                EXPECT_EQ(SaveAs(saver, target, kNew, &refusal, EINVAL), ESave::committed) << refusal;
                EXPECT_EQ(FilesIn(target), kNew);
                if (marked) {
                    EXPECT_FALSE(std::filesystem::exists(folder));
                } else {
                    ASSERT_TRUE(std::filesystem::exists(folder));
                    EXPECT_EQ(FilesIn(folder), kSaved);
                    EXPECT_EQ(ModeOf(folder), 0700u);
                }
            }
}

// The mark counts only where it and its folder are the saver's (root's
// save: the folder's owner's). A colleague who may add files to the owner's
// sticky drop folder, but not empty it, adds a mark of its own and renames
// the folder to a leftover's name: the next save, the owner's or root's,
// leaves the folder and every file in it.
TEST(AtomicFolderWriter, AMarkAColleaguePlantedInADropFolderCountsForNothing)
{
    if (!Root())
        GTEST_SKIP() << "needs root to switch accounts";
    const std::string dead = EndedProcess();
    const std::string names[] = {
        ".previous files.old",
        ".~save-" + dead + "-1.tmp",
        ".~previous files-" + dead + "-2.tmp",
        "../.~company-" + dead + "-3.tmp",
    };
    Files drop;
    for (int n = 1; n <= 8; ++n)
        drop["WPT.00" + std::to_string(n)] = {static_cast<unsigned char>(n)};
    for (const std::string& name : names)
        for (const uid_t saver : {kOwner, uid_t{0}}) {
            SCOPED_TRACE(name + (saver ? ", saved by the owner" : ", saved by root"));
            CTempDir dir;
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
            const std::string target = dir.File("company");
            ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0777), 0);
            WriteSet(target, kSaved);
            for (const auto& entry : std::filesystem::directory_iterator(target))
                ASSERT_EQ(::chown(entry.path().c_str(), saver, saver), 0);
            const std::string folder = std::filesystem::path(target + "/" + name).lexically_normal().string();
            const std::string planted = dir.File("drop");
            ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
            WriteSet(planted, drop);
            for (const auto& entry : std::filesystem::directory_iterator(planted))
                ASSERT_EQ(::chown(entry.path().c_str(), kOwner, kOwner), 0);
            ASSERT_EQ(::chown(planted.c_str(), kOwner, kOwner), 0);
            ASSERT_EQ(::chmod(planted.c_str(), 01777), 0);
            // The colleague's own doing: its mark, and the rename.
            ASSERT_EQ(RunAs(kColleague,
                            [&] {
                                const int fd = ::open((planted + "/" + kOwnFolderMark).c_str(),
                                                      O_WRONLY | O_CREAT | O_EXCL, 0600);
                                return fd >= 0 && ::close(fd) == 0 &&
                                               ::rename(planted.c_str(), folder.c_str()) == 0
                                           ? 0
                                           : 1;
                            }),
                      0);
            std::string refusal;
            EXPECT_EQ(SaveAs(saver, target, kNew, &refusal, EINVAL), ESave::committed) << refusal;
            EXPECT_EQ(FilesIn(target), kNew);
            ASSERT_TRUE(std::filesystem::exists(folder));
            Files left = drop;
            left[kOwnFolderMark] = {};
            EXPECT_EQ(FilesIn(folder), left);
            EXPECT_EQ(ModeOf(folder), 01777u);
        }
}

namespace {
// What a colleague's own process does to two names of a folder at once.
bool Exchange(const std::string& a, const std::string& b)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}
}  // namespace

// What a save checks is what it acts on. A kept folder on its way out,
// found marked and holding only the set's files, exchanged with someone's
// private folder while it is looked through: the private folder stays
// whole and unmarked. A set file whose access a new file takes, exchanged
// with a colleague's file once it was checked: the new file has the set
// file's access, not the colleague's.
TEST(AtomicFolderWriter, WhatASaveCheckedIsWhatItActsOn)
{
    {
        SCOPED_TRACE("a kept folder exchanged while it is looked through");
        CTempDir dir;
        const std::string target = dir.File("company");
        ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
        WriteSet(target, kSaved);
        const std::string outgoing = target + "/.previous files.old", victim = target + "/private";
        ASSERT_EQ(::mkdir(outgoing.c_str(), 0700), 0);
        WriteSet(outgoing, kSaved);
        WriteAllBytes(outgoing + "/" + kOwnFolderMark, {});
        ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
        WriteSet(victim, kPrivate);
        bool exchanged = false;
        SetFolderListingFault([&](const std::string& folder) {
            if (!exchanged && folder.ends_with("/.previous files.old"))
                exchanged = Exchange(outgoing, victim);
            return false;
        });
        CAtomicFolderWriter writer(target, IsSetName);
        writer.SetSetKeys(IsHeader);
        const bool begun = writer.Begin();
        SetFolderListingFault({});
        writer.Abandon();
        EXPECT_TRUE(begun);
        ASSERT_TRUE(exchanged);
        // The private folder, wherever the exchange put it, holds its files.
        const std::string holding =
            std::filesystem::exists(victim + "/" + kOwnFolderMark) ? outgoing : victim;
        ASSERT_TRUE(std::filesystem::exists(holding));
        EXPECT_EQ(FilesIn(holding), kPrivate);
        EXPECT_EQ(FilesIn(target), kSaved);
    }
    if (!Root())
        return;
    for (const int exchange : {0, EINVAL}) {
        SCOPED_TRACE(std::string("a set file exchanged once checked") + (exchange ? ", file by file" : ""));
        CTempDir dir;
        const std::string target = dir.File("company");
        ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0777), 0);
        WriteSet(target, kSaved);
        ASSERT_EQ(::chmod((target + "/WPT.001").c_str(), 0600), 0);
        const std::string planted = target + "/NOTES.TXT";
        WriteAllBytes(planted, {7});
        ASSERT_EQ(::chown(planted.c_str(), kColleague, kColleague), 0);
        ASSERT_EQ(::chmod(planted.c_str(), 0644), 0);
        bool exchanged = false;
        const FileOpFaultHook before =
            SetFileOpFault([&](EFileOp op, const std::string& path, const std::string&) {
                if (op == EFileOp::exchange)
                    return exchange;
                if (op == EFileOp::access && !exchanged && path.ends_with("/WPT.001"))
                    exchanged = Exchange(target + "/WPT.001", planted);
                return 0;
            });
        CAtomicFolderWriter writer(target, IsSetName);
        writer.SetSetKeys(IsHeader);
        ASSERT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kNew);
        const CCommitOutcome outcome = writer.Commit();
        SetFileOpFault(before);
        ASSERT_TRUE(exchanged);
        EXPECT_TRUE(outcome.InPlace()) << outcome.refusal;
        struct stat st;
        ASSERT_EQ(::stat((target + "/WPT.001").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// Root's stage, given the set folder's owner before the exchange, keeps
// its mark that owner's: stopped at the exchange, what it leaves goes with
// the next save, root's or the owner's.
TEST(AtomicFolderWriter, RootsStageGivenTheFoldersOwnerStaysTheWritersLeftover)
{
    if (!Root() || !SavesByExchange())
        GTEST_SKIP() << "needs root, and saves by exchange here";
    for (const uid_t next : {uid_t{0}, kOwner}) {
        SCOPED_TRACE(next ? "the owner's next save" : "root's next save");
        CTempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        const std::string target = dir.File("company");
        ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
        WriteSet(target, kSaved);
        for (const auto& entry : std::filesystem::directory_iterator(target))
            ASSERT_EQ(::chown(entry.path().c_str(), kOwner, kOwner), 0);
        ASSERT_EQ(::chown(target.c_str(), kOwner, kOwner), 0);
        // Stopped as the exchange would begin.
        EXPECT_EQ(RunAs(0,
                        [&] {
                            SetFileOpFault([](EFileOp op, const std::string&, const std::string&) {
                                if (op == EFileOp::exchange)
                                    ::_exit(7);
                                return 0;
                            });
                            CAtomicFolderWriter writer(target, IsSetName);
                            writer.SetSetKeys(IsHeader);
                            if (!writer.Begin())
                                return 1;
                            WriteSet(writer.GetStagePath(), kNew);
                            writer.Commit();
                            return 2;
                        }),
                  7);
        ASSERT_EQ(Names(dir.Path()).size(), 2u);
        std::string refusal;
        EXPECT_EQ(SaveAs(next, target, kNew, &refusal), ESave::committed) << refusal;
        EXPECT_EQ(FilesIn(target), kNew);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
    }
}

// Beside no set, a folder on its way out gets its visible name back and is
// named as the previous files only where the writer made it (its mark):
// a colleague's unmarked folder of that name stays as it is, unnamed, at a
// save (root's too) and an open.
TEST(AtomicFolderWriter, AnUnmarkedFolderOnItsWayOutIsNeverNamedAsKept)
{
    if (!Root())
        GTEST_SKIP() << "needs root to switch accounts";
    for (const uid_t saver : {kOwner, uid_t{0}}) {
        SCOPED_TRACE(saver ? "saved by the folder's owner" : "saved by root");
        CTempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        const std::string target = dir.File("company");
        ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0777), 0);
        const std::string outgoing = target + "/.previous files.old";
        ASSERT_EQ(::mkdir(outgoing.c_str(), 0700), 0);
        WriteSet(outgoing, kPrivate);
        for (const auto& entry : std::filesystem::directory_iterator(outgoing))
            ASSERT_EQ(::chown(entry.path().c_str(), kColleague, kColleague), 0);
        ASSERT_EQ(::chown(outgoing.c_str(), kColleague, kColleague), 0);
        EXPECT_TRUE(CAtomicFolderWriter::FindKeptPrevious(target).empty());
        std::string refusal;
        EXPECT_EQ(SaveAs(saver, target, kNew, &refusal), ESave::committed) << refusal;
        EXPECT_EQ(FilesIn(target), kNew);
        EXPECT_EQ(FilesIn(outgoing), kPrivate);
        EXPECT_FALSE(std::filesystem::exists(target + "/previous files"));
    }
}

// The lock file an open or an export made goes from the folder it locked,
// never from whatever stands at that folder's name as it goes: a folder a
// colleague put there, with a file of its own under the lock file's name,
// keeps that file.
TEST(FolderLock, TheLockFileGoesOnlyFromTheFolderLocked)
{
    for (const bool exportDisk : {false, true}) {
        SCOPED_TRACE(exportDisk ? "an export" : "an open");
        CTempDir dir;
        const std::string folder = dir.File("disk"), moved = dir.File("disk.moved");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        WriteSet(folder, kSaved);
        bool put = false;
        const FolderLockFaultHook before = SetFolderLockFault([&](ELockCall call, const std::string&) {
            if (call == ELockCall::fileSystem && !put) {
                put = ::rename(folder.c_str(), moved.c_str()) == 0 && ::mkdir(folder.c_str(), 0755) == 0;
                WriteAllBytes(folder + "/" + kLockFileName, {'m', 'i', 'n', 'e'});
            }
            return 0;
        });
        if (exportDisk) {
            CAtomicFolderWriter writer(folder, IsSetName);
            writer.SetSetKeys(IsHeader);
            writer.SetUse(EFolderUse::exportDisk);
            writer.SetNoLockFileLeft();
            ASSERT_TRUE(writer.Begin());
            WriteSet(writer.GetStagePath(), kNew);
            EXPECT_TRUE(writer.Commit().InPlace());
        } else {
            CFolderLock lock;
            ASSERT_TRUE(lock.Acquire(folder, ELockKind::shared, std::chrono::milliseconds(0)));
            lock.Release();
        }
        SetFolderLockFault(before);
        ASSERT_TRUE(put);
        EXPECT_EQ(ReadAllBytes(folder + "/" + kLockFileName), (Bytes{'m', 'i', 'n', 'e'}));
        EXPECT_FALSE(std::filesystem::exists(moved + "/" + kLockFileName));
    }
}

// A kept folder that a failed save's message named is the user's: renamed
// to a leftover's name by a colleague, the next save leaves it whole.
TEST(AtomicFolderWriter, AKeptFolderAMessageNamedIsNeverTakenForALeftover)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    WriteSet(target, kSaved);
    CCommitOutcome outcome;
    {
        // File by file; the kept folder cannot go out of the way, so the
        // outcome names it.
        CAtomicFolderWriter writer(target, IsSetName);
        writer.SetSetKeys(IsHeader);
        const FileOpFaultHook before =
            SetFileOpFault([&](EFileOp op, const std::string&, const std::string& to) {
                if (op == EFileOp::exchange)
                    return EINVAL;
                return op == EFileOp::rename && to == target + "/.previous files.old" ? EIO : 0;
            });
        ASSERT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kNew);
        outcome = writer.Commit();
        SetFileOpFault(before);
    }
    ASSERT_EQ(outcome.result, ECommit::committedPreviousKept);
    ASSERT_EQ(outcome.kept, target + "/previous files");
    ASSERT_EQ(FilesIn(outcome.kept), kSaved);
    for (const std::string& leftover :
         {std::string(".previous files.old"), ".~previous files-" + EndedProcess() + "-1.tmp"}) {
        SCOPED_TRACE(leftover);
        const std::string renamed = target + "/" + leftover;
        ASSERT_EQ(::rename(outcome.kept.c_str(), renamed.c_str()), 0);
        CAtomicFolderWriter writer(target, IsSetName);
        writer.SetSetKeys(IsHeader);
        ASSERT_TRUE(writer.Begin());
        writer.Abandon();
        EXPECT_EQ(FilesIn(renamed), kSaved);
        ASSERT_EQ(::rename(renamed.c_str(), outcome.kept.c_str()), 0);
    }
}

// The kind of a FUSE mount comes from the mount table, by the device of the
// file system: a line of another device, or a line cut short, gives none.
TEST(FolderLock, MountKindIsReadFromTheMountTable)
{
    const struct {
        const char* line;
        unsigned major, minor;
        const char* kind;
    } cases[] = {
        {"45 27 7:0 / /media/stick rw,nosuid,nodev,relatime - fuseblk /dev/loop0 rw,user_id=0", 7, 0,
         "fuseblk"},
        {"46 27 0:40 / /mnt/server rw,relatime - fuse.sshfs me@server:/data rw,user_id=0", 0, 40,
         "fuse.sshfs"},
        {"47 27 0:41 / /mnt/b rw,relatime shared:5 master:1 - fuse /tmp/b rw", 0, 41, "fuse"},
        {"48 27 8:17 / /data rw,relatime - ext4 /dev/sdb1 rw", 8, 17, "ext4"},
        {"45 27 7:0 / /media/stick rw - fuseblk /dev/loop0 rw", 7, 1, ""},
        {"45 27 7:0 / /media/stick rw - fuseblk /dev/loop0 rw", 0, 7, ""},
        {"45 27 17:0 / /media/stick rw - fuseblk /dev/loop0 rw", 7, 0, ""},
        {"45 27 7:0 / /media/stick rw", 7, 0, ""},
        {"45 27 7:x / /media/stick rw - fuseblk /dev/loop0 rw", 7, 0, ""},
        {"45 27", 7, 0, ""},
        {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(MountKindIn(c.line, makedev(c.major, c.minor)), c.kind);
    }
}

namespace {
// A FUSE mount of its own for a test, taken down as it goes.
struct FuseMount {
    CTempDir dir;
    std::string image = dir.File("fat.img"), below = dir.File("below"), at = dir.File("at");
    std::string loop;
    bool mounted = false;
    FuseMount() { ::chmod(dir.Path().c_str(), 0755); }
    ~FuseMount()
    {
        if (mounted && !Run("umount " + at))
            Run("umount -l " + at);
        // The driver lets go of the device as it ends.
        for (int tries = 0; !loop.empty() && tries < 50; ++tries) {
            if (Run("losetup -d " + loop) && !Run("losetup " + loop))
                break;
            ::usleep(100000);
        }
    }
    // bindfs showing every file as owner's, as a share without id mapping
    // (whose server, not the shown owner, decides who may write).
    bool ShowingOwner(uid_t owner)
    {
        if (!Root() || !Run("command -v bindfs") || ::access("/dev/fuse", R_OK | W_OK) != 0)
            return false;
        std::filesystem::create_directories(below);
        std::filesystem::create_directories(at);
        ::chmod(below.c_str(), 0777);
        mounted = Run("bindfs --force-user=" + std::to_string(owner) + " --perms=a+rwX " + below + " " + at);
        return mounted;
    }
    // A FAT image through fusefat, every file shown as root's: from a file
    // (kind "fuse.fusefat"), or through a loop device (kind "fuseblk").
    bool Fat(bool blockDevice)
    {
        if (!Root() || !Run("command -v fusefat") || !Run("command -v mkfs.vfat") ||
            ::access("/dev/fuse", R_OK | W_OK) != 0)
            return false;
        std::filesystem::create_directories(at);
        if (!Run("truncate -s 16M " + image) || !Run("mkfs.vfat " + image))
            return false;
        std::string source = image;
        if (blockDevice) {
            const std::string listed = dir.File("loop");
            if (std::system(("losetup -f --show " + image + " > " + listed + " 2>/dev/null").c_str()) != 0)
                return false;
            loop = ReadAllText(listed);
            while (!loop.empty() && (loop.back() == '\n' || loop.back() == ' '))
                loop.pop_back();
            source = loop;
        }
        mounted = Run("fusefat -o rw+,allow_other" +
                      (blockDevice ? ",blkdev,fsname=" + loop : std::string()) + " " + source + " " + at);
        return mounted;
    }
};
}  // namespace

// Saves and exports by an ordinary account on FUSE mounts that show every
// file under another owner go on as anywhere: the folder the writer made is
// known by what it is. An export's lock file goes on a FUSE file system of a
// local block device; over a file (as over a network) it stays.
TEST(AtomicFolderWriter, SavesOnFuseMountsThatShowOtherOwnersGoOn)
{
    const struct {
        const char* name;
        int mount;  // 0 bindfs, 1 fusefat of a file, 2 fusefat of a block device
        bool lockFileStays;
    } cases[] = {
        {"bindfs --force-user", 0, true},
        {"fusefat, an image file", 1, true},
        {"fusefat, a block device", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FuseMount mount;
        if (!(c.mount == 0 ? mount.ShowingOwner(kThird) : mount.Fat(c.mount == 2))) {
            std::cout << "[ SKIPPED  ] " << c.name << ": cannot mount here\n";
            continue;
        }
        const std::string target = mount.at + "/company";
        ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
        ::chmod(target.c_str(), 0777);  // FAT keeps no modes
        std::string refusal;
        EXPECT_EQ(SaveAs(kOwner, target, kSaved, &refusal), ESave::committed) << refusal;
        EXPECT_EQ(SaveAs(kColleague, target, kNew, &refusal), ESave::committed) << refusal;
        EXPECT_EQ(FilesIn(target), kNew);
        EXPECT_EQ(SaveAs(kOwner, target, kSaved, &refusal, 0, true), ESave::committed) << refusal;
        EXPECT_EQ(FilesIn(target), kSaved);
        EXPECT_EQ(std::filesystem::exists(target + "/" + kLockFileName), c.lockFileStays);
        // Nothing else left, beside the set or in it.
        EXPECT_EQ(Names(mount.at), std::vector<std::string>{"company"});
        EXPECT_EQ(Names(target), (std::vector<std::string>{"HDRUSRDB.000", "WPT.001"}));
    }
}

namespace {
bool Chattr(const std::string& flags, const std::string& path)
{
    return Run("chattr " + flags + " " + path);
}
}  // namespace

// Saves that cannot go on say why, naming the file or folder, before
// anything changes, and leave nothing behind: another account's set file
// in a sticky folder (root's save too), a folder marked immutable or
// append-only, a folder the account may not enter.
TEST(AtomicFolderWriter, SavesThatCannotGoOnSayWhyAndLeaveNothing)
{
    if (!Root())
        GTEST_SKIP() << "needs root to switch accounts";
    enum class EScene { sticky, immutable, appendOnly, closed, closedParent };
    const std::string kSticky =
        "The set file %T/HDRUSRDB.000 belongs to 65533, and in the folder %T (sticky: each account replaces "
        "only its own files) no other account replaces it. Ask 65533 to save the set, or the folder's "
        "administrator to give the file to this account, then try again.";
    const std::string kMarked =
        "The folder %T is marked immutable or append-only, so nothing in it can be replaced, not even by its "
        "owner; nothing was changed. Ask its administrator to remove the mark, then try again.";
    const struct {
        const char* name;
        EScene scene;
        mode_t mode;
        uid_t saver;
        std::string said;  // %T stands for the set folder
        bool atBegin;
    } cases[] = {
        {"sticky group folder 3770", EScene::sticky, 03770, kColleague, kSticky, false},
        {"sticky folder 1777", EScene::sticky, 01777, kColleague, kSticky, false},
        {"sticky folder 1777, root", EScene::sticky, 01777, 0, kSticky, false},
        {"immutable", EScene::immutable, 0777, kOwner, kMarked, true},
        {"append-only", EScene::appendOnly, 0777, kOwner, kMarked, true},
        {"append-only, root", EScene::appendOnly, 0777, 0, kMarked, true},
        {"0700 of another account", EScene::closed, 0700, kColleague,
         "The folder %T belongs to 65533 and does not let this account list, enter and write it, so nothing "
         "was changed. Ask its owner or administrator to let this account write the folder, then try again.",
         true},
        // As the opens say it: the folder in the way named (%D, the one that holds %T).
        {"in a 0700 folder of another account", EScene::closedParent, 0777, kColleague,
         "%T cannot be reached by this account: the folder %D may not be entered, so nothing was changed. "
         "Ask that folder's owner or administrator to let this account in, then try again.",
         true},
    };
    for (const auto& c : cases)
        for (const int exchange : {0, EINVAL}) {
            SCOPED_TRACE(std::string(c.name) + (exchange ? ", file by file" : ""));
            CTempDir dir;
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
            const std::string target = dir.File("company");
            ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
            WriteSet(target, kSaved);
            for (const auto& entry : std::filesystem::directory_iterator(target)) {
                ASSERT_EQ(::chown(entry.path().c_str(), kOwner, kTeam), 0);
                ASSERT_EQ(::chmod(entry.path().c_str(), 0664), 0);
            }
            ASSERT_EQ(::chown(target.c_str(), kOwner, kTeam), 0);
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
            if (c.scene == EScene::closedParent) {
                ASSERT_EQ(::chown(dir.Path().c_str(), kOwner, kOwner), 0);
                ASSERT_EQ(::chmod(dir.Path().c_str(), 0700), 0);
            }
            const bool marked = c.scene == EScene::immutable || c.scene == EScene::appendOnly;
            if (marked && !Chattr(c.scene == EScene::immutable ? "+i" : "+a", target)) {
                std::cout << "[ SKIPPED  ] " << c.name << ": no such marks here\n";
                continue;
            }
            std::string said;
            const ESave saved = SaveAs(c.saver, target, kNew, &said, exchange, false, kTeam);
            if (marked) {
                EXPECT_TRUE(Chattr(c.scene == EScene::immutable ? "-i" : "-a", target));
            }
            EXPECT_EQ(saved, c.atBegin ? ESave::refused : ESave::notCommitted);
            std::string expected = c.said;
            for (std::size_t at; (at = expected.find("%T")) != std::string::npos;)
                expected.replace(at, 2, target);
            for (std::size_t at; (at = expected.find("%D")) != std::string::npos;)
                expected.replace(at, 2, dir.Path());
            EXPECT_EQ(said, expected);
            EXPECT_EQ(FilesIn(target), kSaved);
            EXPECT_EQ(Names(target), (std::vector<std::string>{"HDRUSRDB.000", "WPT.001"}));
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
        }
}

// A save into a folder not yet made, whose folder this account may enter
// but not write: the refusal names that folder, and nothing is made.
TEST(AtomicFolderWriter, SaveThatMayNotMakeItsFolderNamesTheFolderInTheWay)
{
    if (!Root())
        GTEST_SKIP() << "needs root to switch accounts";
    CTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string sets = dir.File("sets");
    ASSERT_EQ(::mkdir(sets.c_str(), 0755), 0);
    ASSERT_EQ(::chown(sets.c_str(), kOwner, kOwner), 0);
    const std::string target = sets + "/company";
    std::string said;
    EXPECT_EQ(SaveAs(kColleague, target, kNew, &said), ESave::refused);
    EXPECT_EQ(said,
              target + " cannot be made by this account: the folder " + sets +
                  " may not be written, so nothing was changed. Ask that folder's owner or administrator "
                  "to let this account write it, then try again.");
    EXPECT_EQ(Names(sets), std::vector<std::string>{});
}

// An open of a folder marked append-only leaves nothing there: no lock file
// it could never remove, no temporary of one.
TEST(FolderLock, AnOpenOfAnAppendOnlyFolderLeavesNothing)
{
    CTempDir dir;
    if (!Root() || !Chattr("+a", dir.Path()))
        GTEST_SKIP() << "no append-only mark here";
    {
        const CFolderReadLock lock(dir.Path());
        EXPECT_FALSE(lock.Refused()) << lock.GetRefusal();
    }
    EXPECT_TRUE(Chattr("-a", dir.Path()));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir.File(kLockFileName)));
}

// A parent folder marked append-only takes no stage beside the set: the
// save goes on with one inside, and the parent gets nothing new.
TEST(AtomicFolderWriter, AnAppendOnlyParentTakesNoStage)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    WriteSet(target, kSaved);
    if (!Root() || !Chattr("+a", dir.Path()))
        GTEST_SKIP() << "no append-only mark here";
    std::string said;
    const ESave saved = SaveAs(0, target, kNew, &said);
    EXPECT_TRUE(Chattr("-a", dir.Path()));
    EXPECT_EQ(saved, ESave::committed) << said;
    EXPECT_EQ(FilesIn(target), kNew);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
}

// Without /proc a save cannot hold its temporary folder: the refusal names
// the set's folder, never the hidden temporary, and nothing stays.
TEST(AtomicFolderWriter, WithoutProcTheRefusalNamesTheSetFolder)
{
    if (!Root())
        GTEST_SKIP() << "needs root to hide /proc";
    CTempDir dir;
    const std::string target = dir.File("company");
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    WriteSet(target, kSaved);
    for (const EFolderUse use : {EFolderUse::save, EFolderUse::install}) {
        SCOPED_TRACE(use == EFolderUse::save ? "save" : "install");
        CChildPipe refusal;
        const int code = RunAs(0, [&] {
            // /proc hidden in a mount namespace of the child's own.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                return 3;
            CAtomicFolderWriter writer(target, IsSetName);
            writer.SetSetKeys(IsHeader);
            writer.SetUse(use);
            const bool begun = writer.Begin();
            refusal.Write(writer.GetRefusal());
            return begun ? 0 : 1;
        });
        const std::string said = refusal.Read();
        if (code == 3)
            GTEST_SKIP() << "cannot hide /proc here";
        EXPECT_EQ(code, 1);
        EXPECT_EQ(said, "The folder " + target +
                            " cannot be held by this process (/proc is not mounted), so nothing was changed. "
                            "Mount /proc, then try again.");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
        EXPECT_EQ(Names(target), (std::vector<std::string>{"HDRUSRDB.000", "WPT.001"}));
    }
}
