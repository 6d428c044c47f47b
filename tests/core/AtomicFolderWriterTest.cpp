#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/KeptFolderTexts.h"
#include "platform/core/AccessRules.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/File.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderListing.h"
#include "platform/core/FolderLock.h"
#include "support/ChildProcess.h"
#include "support/FolderKill.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A set's file: NAME.NNN, no Mac's companion ("._NAME").
bool IsNumbered(const std::string& name)
{
    return name.size() > 4 && name[name.size() - 4] == '.' && !name.starts_with("._") &&
           std::isdigit(static_cast<unsigned char>(name.back()));
}

// Whether this process's saves may go by exchange at all: an account
// without CAP_SYS_ADMIN cannot see a folder's trusted. attributes, and
// saves file by file.
bool SavesByExchange()
{
    CTempDir dir;
    return ExchangeKeepsAllOf(dir.Path());
}

// A folder's entries but the lock's own file (the lock tests look at it).
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != kLockFileName && entry.path().filename() != kOwnFolderMark)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(AtomicFolderWriter, CommitReplacesTheSetAndKeepsEverythingElse)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    std::filesystem::create_directories(target + "/notes");
    WriteAllBytes(target + "/HDRUSRDB.000", Bytes{1});
    WriteAllBytes(target + "/CROUTE.009", Bytes{2});
    WriteAllBytes(target + "/README.TXT", Bytes{3});
    WriteAllBytes(target + "/notes/a.txt", Bytes{4});

    CAtomicFolderWriter writer(target, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    EXPECT_EQ(writer.GetTargetPath(), target);
    EXPECT_TRUE(
        CAtomicFolderWriter::IsTemporaryName(std::filesystem::path(writer.GetStageName()).filename()));
    WriteAllBytes(writer.GetStagePath() + "/HDRUSRDB.000", Bytes{9});
    WriteAllBytes(writer.GetStagePath() + "/AIRPORT.001", Bytes{8});
    // Nothing changes before the commit.
    EXPECT_EQ(ReadAllBytes(target + "/HDRUSRDB.000"), Bytes{1});
    ASSERT_TRUE(writer.Commit().InPlace());

    EXPECT_EQ(Entries(target),
              (std::vector<std::string>{"AIRPORT.001", "HDRUSRDB.000", "README.TXT", "notes"}));
    EXPECT_EQ(ReadAllBytes(target + "/HDRUSRDB.000"), Bytes{9});
    EXPECT_EQ(ReadAllBytes(target + "/README.TXT"), Bytes{3});
    EXPECT_EQ(ReadAllBytes(target + "/notes/a.txt"), Bytes{4});
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"company"});
}

TEST(AtomicFolderWriter, FolderNamedLikeASetFileStays)
{
    // A user's folder is never part of the set, whatever its name: the
    // commit goes file by file around it.
    CTempDir dir;
    const std::string target = dir.File("plans");
    std::filesystem::create_directories(target + "/FPLWPTS.001");
    WriteAllBytes(target + "/FPLWPTS.001/mine.txt", Bytes{5});
    WriteAllBytes(target + "/HDRFPLAN.000", Bytes{1});

    CAtomicFolderWriter writer(target, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    WriteAllBytes(writer.GetStagePath() + "/HDRFPLAN.000", Bytes{9});
    ASSERT_TRUE(writer.Commit().InPlace());

    EXPECT_EQ(Entries(target), (std::vector<std::string>{"FPLWPTS.001", "HDRFPLAN.000"}));
    EXPECT_EQ(ReadAllBytes(target + "/FPLWPTS.001/mine.txt"), Bytes{5});
    EXPECT_EQ(ReadAllBytes(target + "/HDRFPLAN.000"), Bytes{9});
}

TEST(AtomicFolderWriter, AbandonedWriteLeavesTheTargetAlone)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    std::filesystem::create_directories(target);
    WriteAllBytes(target + "/HDRUSRDB.000", Bytes{1});
    {
        CAtomicFolderWriter writer(target + "/", IsNumbered);
        ASSERT_TRUE(writer.Begin());
        WriteAllBytes(writer.GetStagePath() + "/HDRUSRDB.000", Bytes{9});
    }
    EXPECT_EQ(Entries(target), std::vector<std::string>{"HDRUSRDB.000"});
    EXPECT_EQ(ReadAllBytes(target + "/HDRUSRDB.000"), Bytes{1});
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"company"});
}

TEST(AtomicFolderWriter, MissingTargetIsCreatedAndBadTargetsRefused)
{
    CTempDir dir;
    CAtomicFolderWriter writer(dir.File("new"), IsNumbered);
    ASSERT_TRUE(writer.Begin());
    WriteAllBytes(writer.GetStagePath() + "/WPT.001", Bytes{7});
    ASSERT_TRUE(writer.Commit().InPlace());
    EXPECT_EQ(Entries(dir.File("new")), std::vector<std::string>{"WPT.001"});

    for (const std::string& bad :
         {std::string("relative"), std::string("/"), dir.File("a/b/c"), std::string()}) {
        CAtomicFolderWriter refused(bad, IsNumbered);
        EXPECT_FALSE(refused.Begin()) << bad;
        EXPECT_FALSE(refused.Commit().InPlace()) << bad;
    }
}

// A folder that fails to be read part way (the staging folder or the
// target) fails the commit; the target keeps what it had and no temporary
// is left. The listing never throws.
TEST(AtomicFolderWriter, ListingErrorFailsTheCommit)
{
    for (const bool stage : {true, false}) {
        CTempDir dir;
        const std::string target = dir.File("company");
        std::filesystem::create_directories(target);
        WriteAllBytes(target + "/HDRUSRDB.000", Bytes{1});
        WriteAllBytes(target + "/README.TXT", Bytes{3});
        CAtomicFolderWriter writer(target, IsNumbered);
        ASSERT_TRUE(writer.Begin());
        WriteAllBytes(writer.GetStagePath() + "/HDRUSRDB.000", Bytes{9});
        WriteAllBytes(writer.GetStagePath() + "/WPT.001", Bytes{8});
        const std::string failing = stage ? writer.GetStageName() : target;
        SetFolderListingFault([&](const std::string& folder) {
            return std::filesystem::path(folder).lexically_normal() ==
                   std::filesystem::path(failing).lexically_normal();
        });
        bool committed = true;
        EXPECT_NO_THROW(committed = writer.Commit().InPlace()) << stage;
        SetFolderListingFault({});
        EXPECT_FALSE(committed) << stage;
        EXPECT_EQ(Entries(target), (std::vector<std::string>{"HDRUSRDB.000", "README.TXT"})) << stage;
        EXPECT_EQ(ReadAllBytes(target + "/HDRUSRDB.000"), Bytes{1});
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"company"});
    }

    // The listing itself: the entries read before the failure and the error.
    CTempDir dir;
    for (const char* name : {"a", "b", "c"})
        WriteAllBytes(dir.File(name), Bytes{1});
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code ec;
    EXPECT_TRUE(ListFolderEntries(dir.Path(), entries, ec));
    EXPECT_EQ(entries.size(), 3u);
    SetFolderListingFault([](const std::string&) { return true; });
    EXPECT_FALSE(ListFolderEntries(dir.Path(), entries, ec));
    SetFolderListingFault({});
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_FALSE(ListFolderEntries(dir.File("missing"), entries, ec));
    EXPECT_TRUE(entries.empty());
}

// Temporaries of ended processes go: stages beside the target, and in it
// stages, kept folders removed part way and copies of set files on their
// way in; those of a running process, and what is no temporary of the
// set's, stay.
TEST(AtomicFolderWriter, TemporariesOfKilledSavesAreRemoved)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    std::filesystem::create_directories(target);
    // A process that has ended.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    // Another process that runs (init), and this one.
    const std::string ended = std::to_string(child), running = "1", self = std::to_string(getpid());
    const struct {
        std::string path;
        bool folder;
        bool stays;
    } entries[] = {
        {dir.File(".~company-" + ended + "-1.tmp"), true, false},
        {dir.File(".~company-" + running + "-999.tmp"), true, true},
        {target + "/.~save-" + ended + "-2.tmp", true, false},
        {target + "/.~previous files-" + ended + "-3.tmp", true, false},
        {target + "/.~WPT.002-" + ended + "-4.tmp", false, false},
        {target + "/.~HDRUSRDB.000-" + ended + "-5.tmp", false, false},
        {target + "/.~WPT.002-" + running + "-6.tmp", false, true},
        {target + "/.~NOTES.TXT-" + ended + "-7.tmp", false, true},
        {target + "/.~WPT.002-x" + ended + "-8.tmp", false, true},
        // This process's own: stale unless held.
        {target + "/.~WPT.002-" + self + "-9.tmp", false, false},
        {target + "/.~HDRUSRDB.000-" + self + "-10.tmp", false, true},
    };
    for (const auto& e : entries) {
        if (e.folder) {
            std::filesystem::create_directories(e.path);
            WriteAllBytes(e.path + "/HDRUSRDB.000", Bytes{5});
            WriteAllBytes(e.path + "/" + kOwnFolderMark, {});
        } else {
            WriteAllBytes(e.path, Bytes{5});
        }
    }

    HoldTemporary(target + "/.~HDRUSRDB.000-" + self + "-10.tmp");
    CAtomicFolderWriter writer(target, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    for (const auto& e : entries)
        EXPECT_EQ(std::filesystem::exists(e.path), e.stays) << "I4 " << e.path;
    writer.Abandon();
    ReleaseTemporary(target + "/.~HDRUSRDB.000-" + self + "-10.tmp");
}

TEST(FileWriteFault, HookFailsTheWritesItChooses)
{
    CTempDir dir;
    int calls = 0;
    const FileWriteFaultHook previous = SetFileWriteFault([&](const std::string& path) {
        ++calls;
        return path.ends_with("bad.bin");
    });
    CFile good;
    ASSERT_TRUE(good.Open(dir.File("good.bin"), CFile::modeCreate | CFile::modeWrite));
    EXPECT_NO_THROW(good.Write("ab", 2));
    CFile bad;
    ASSERT_TRUE(bad.Open(dir.File("bad.bin"), CFile::modeCreate | CFile::modeWrite));
    try {
        bad.Write("ab", 2);
        ADD_FAILURE() << "no failure";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    SetFileWriteFault(previous);
    EXPECT_NO_THROW(bad.Write("ab", 2));
    EXPECT_EQ(calls, 2);
}

namespace {
// A target holding an old set, and a writer staging a new one over it.
struct SwapCase {
    CTempDir dir;
    std::string target = dir.File("company");
    // The old set is there before the writer is made (it holds to the folder it finds).
    bool made = MakeOldSet(target);
    CAtomicFolderWriter writer{target, IsNumbered};

    static bool MakeOldSet(const std::string& target)
    {
        std::filesystem::create_directories(target);
        WriteAllBytes(target + "/HDRUSRDB.000", Bytes{1});
        WriteAllBytes(target + "/CROUTE.001", Bytes{2});
        WriteAllBytes(target + "/WPT.002", Bytes{3});
        WriteAllBytes(target + "/NOTES.TXT", Bytes{4});
        return true;
    }

    SwapCase()
    {
        EXPECT_TRUE(made);
        EXPECT_TRUE(writer.Begin());
        WriteAllBytes(writer.GetStagePath() + "/HDRUSRDB.000", Bytes{9});
        WriteAllBytes(writer.GetStagePath() + "/CROUTE.001", Bytes{8});
        WriteAllBytes(writer.GetStagePath() + "/AIRPORT.002", Bytes{7});
    }
    std::vector<std::pair<std::string, Bytes>> Contents() const
    {
        std::vector<std::pair<std::string, Bytes>> files;
        for (const auto& name : Entries(target))
            if (!CAtomicFolderWriter::IsTemporaryName(name) &&
                std::filesystem::is_regular_file(target + "/" + name))
                files.emplace_back(name, ReadAllBytes(target + "/" + name));
        return files;
    }
};

const std::vector<std::pair<std::string, Bytes>> kOldSet = {
    {"CROUTE.001", {2}}, {"HDRUSRDB.000", {1}}, {"NOTES.TXT", {4}}, {"WPT.002", {3}}};
const std::vector<std::pair<std::string, Bytes>> kNewSet = {
    {"AIRPORT.002", {7}}, {"CROUTE.001", {8}}, {"HDRUSRDB.000", {9}}, {"NOTES.TXT", {4}}};

// Installs a folder fault hook for one scope.
struct ScopedFileOpFault {
    FileOpFaultHook previous;
    explicit ScopedFileOpFault(FileOpFaultHook hook) : previous(SetFileOpFault(std::move(hook))) {}
    ~ScopedFileOpFault() { SetFileOpFault(previous); }
};
}  // namespace

TEST(AtomicFolderWriter, FileByFileCommitPutsThePreviousSetBackWhenARenameFails)
{
    // The folders cannot be swapped (another file system), and the n-th
    // file moved into place fails, until a commit has fewer moves.
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        SwapCase c;
        const std::string stage = c.writer.GetStageName();
        int moves = 0;
        bool committed = false;
        {
            ScopedFileOpFault fault([&](EFileOp op, const std::string& from, const std::string&) {
                if (op == EFileOp::exchange)
                    return EXDEV;
                if (op == EFileOp::rename && from.starts_with(stage + "/") && ++moves == failAt)
                    return EIO;
                return 0;
            });
            committed = c.writer.Commit().InPlace();
        }
        EXPECT_EQ(committed, moves < failAt) << failAt;
        EXPECT_EQ(c.Contents(), committed ? kNewSet : kOldSet) << failAt;
        EXPECT_EQ(Entries(c.dir.Path()), std::vector<std::string>{"company"}) << failAt;
        EXPECT_EQ(Entries(c.target).size(), 4u) << failAt;
        EXPECT_TRUE(c.writer.GetLeftover().empty());
        if (committed)
            break;
        ++failures;
    }
    EXPECT_GE(failures, 3);
}

// A colleague who may write in the set folder exchanges a set file with a
// folder of its own as it is put in (the move fails), then a temporary the
// putting back makes with another folder between the writer's look and its
// rename; afterwards it puts everything back. The temporary's name never
// brings the colleague's folder in: the previous set is whole at its name,
// or the kept folder the refusal names holds it, and "not changed" is said
// only where the set is whole at its name.
TEST(AtomicFolderWriter, FileByFilePutsBackOnlyTheFilesItMade)
{
    SwapCase c;
    const std::string stage = c.writer.GetStageName();
    struct CDecoy {
        std::string home, at;  // at: the name it was exchanged with
        int fd = -1;
        ino_t ino = 0;
    };
    CDecoy decoys[2];
    decoys[0].home = c.dir.File("decoy-member");
    decoys[1].home = c.dir.File("decoy-temporary");
    for (CDecoy& d : decoys) {
        std::filesystem::create_directories(d.home);
        d.fd = ::open(d.home.c_str(), O_PATH | O_CLOEXEC);
        struct stat st;
        ASSERT_EQ(::fstat(d.fd, &st), 0);
        d.ino = st.st_ino;
    }
    const auto exchange = [](const std::string& a, const std::string& b) {
        return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
    };
    const auto put = [&](CDecoy& d, const std::string& name) {
        if (d.at.empty() && exchange(d.home, name))
            d.at = name;
    };
    ECommit result = ECommit::committed;
    {
        ScopedFileOpFault fault([&](EFileOp op, const std::string& from, const std::string& to) {
            if (op == EFileOp::exchange)
                return EXDEV;
            if (op == EFileOp::rename && from == stage + "/CROUTE.001")
                put(decoys[0], c.target + "/CROUTE.001");
            if (op == EFileOp::rename && from.starts_with(c.target + "/.~") && to == c.target + "/WPT.002")
                put(decoys[1], from);
            return 0;
        });
        result = c.writer.Commit().result;
    }
    ASSERT_FALSE(decoys[0].at.empty());
    EXPECT_FALSE(decoys[1].at.empty()) << "nothing was put back through a temporary";
    // The colleague puts back: its folder home, and what it took from a
    // name back to that name.
    for (CDecoy& d : decoys) {
        struct stat st;
        if (::lstat(d.at.c_str(), &st) == 0 && st.st_ino == d.ino) {
            EXPECT_TRUE(exchange(d.home, d.at)) << d.at;
        } else {
            if (::lstat(d.home.c_str(), &st) == 0) {
                EXPECT_EQ(::syscall(SYS_renameat2, AT_FDCWD, d.home.c_str(), AT_FDCWD, d.at.c_str(),
                                    RENAME_NOREPLACE),
                          0)
                    << d.at;
            }
            const std::string where = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(d.fd));
            EXPECT_EQ(::rename(where.c_str(), d.home.c_str()), 0) << where;
        }
        ::close(d.fd);
    }
    EXPECT_NE(result, ECommit::committed);
    const std::vector<std::pair<std::string, Bytes>> kept = {
        {"CROUTE.001", {2}}, {"HDRUSRDB.000", {1}}, {"WPT.002", {3}}};
    const std::string keptAt = c.writer.GetKeptPrevious();
    if (c.Contents() != kOldSet) {
        ASSERT_FALSE(keptAt.empty()) << "the previous set is neither at its name nor kept";
        std::vector<std::pair<std::string, Bytes>> there;
        for (const auto& name : Entries(keptAt))
            there.emplace_back(name, ReadAllBytes(keptAt + "/" + name));
        EXPECT_EQ(there, kept);
        EXPECT_EQ(c.writer.GetRefusal().find("not changed"), std::string::npos) << c.writer.GetRefusal();
    }
    for (const CDecoy& d : decoys)
        EXPECT_TRUE(std::filesystem::is_empty(d.home)) << d.home;
}

// A colleague puts a folder of its own under the header's name just as the
// files are listed for a file-by-file commit, and the header back just
// after; a later move fails. The folder did hold a set: the commit changes
// nothing, and says which file was replaced.
TEST(AtomicFolderWriter, FileByFileTakesNoHeaderPutAsideForAFolderWithoutASet)
{
    SwapCase c;
    const std::string stage = c.writer.GetStageName(), header = c.target + "/HDRUSRDB.000";
    const std::string decoy = c.dir.File("decoy");
    std::filesystem::create_directories(decoy);
    const auto exchange = [&] {
        return ::syscall(SYS_renameat2, AT_FDCWD, decoy.c_str(), AT_FDCWD, header.c_str(), RENAME_EXCHANGE) ==
               0;
    };
    bool aside = false;
    CCommitOutcome outcome;
    {
        ScopedFileOpFault fault([&](EFileOp op, const std::string& from, const std::string&) {
            if (op == EFileOp::exchange) {
                aside = exchange();
                return EXDEV;
            }
            // Back at the first step in the set folder after the listing.
            if (aside && (from == c.target || from.starts_with(c.target + "/")))
                aside = !exchange();
            return op == EFileOp::rename && from == stage + "/CROUTE.001" ? EIO : 0;
        });
        outcome = c.writer.Commit();
    }
    if (aside) {
        EXPECT_TRUE(exchange());
    }
    EXPECT_FALSE(outcome.InPlace());
    EXPECT_EQ(c.Contents(), kOldSet);
    EXPECT_NE(outcome.refusal.find("HDRUSRDB.000"), std::string::npos) << outcome.refusal;
    EXPECT_TRUE(std::filesystem::is_empty(decoy));
}

// A failed commit whose putting back fails too keeps the previous files
// whole, under a name no later save removes.
TEST(AtomicFolderWriter, PreviousFilesThatCannotBePutBackAreKept)
{
    const auto files = [](const std::string& folder) {
        std::vector<std::pair<std::string, Bytes>> out;
        for (const auto& name : Entries(folder))
            out.emplace_back(name, ReadAllBytes(folder + "/" + name));
        return out;
    };
    const struct {
        const char* name;
        int exchange;  // errno of the exchange of folders
        std::vector<std::pair<std::string, Bytes>> kept;
    } cases[] = {
        // The third file moved in fails, and CROUTE.001 cannot return.
        {"file by file", EXDEV, {{"CROUTE.001", {2}}, {"HDRUSRDB.000", {1}}, {"WPT.002", {3}}}},
        // Without an exchange of folders the files move one at a time too.
        {"no exchange", EINVAL, {{"CROUTE.001", {2}}, {"HDRUSRDB.000", {1}}, {"WPT.002", {3}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwapCase s;
        const std::string stage = s.writer.GetStageName();
        int moves = 0;
        {
            ScopedFileOpFault fault([&](EFileOp op, const std::string& from, const std::string& to) {
                if (op == EFileOp::exchange)
                    return c.exchange;
                if (op != EFileOp::rename)
                    return 0;
                return (from.starts_with(stage + "/") && ++moves == 3) ||
                               (to == s.target + "/CROUTE.001" && !from.starts_with(stage))
                           ? EIO
                           : 0;
            });
            EXPECT_FALSE(s.writer.Commit().InPlace());
        }
        const std::string kept = s.writer.GetKeptPrevious();
        EXPECT_EQ(kept, s.target + "/previous files");
        EXPECT_EQ(files(kept), c.kept);
        // No mix of new and previous files stays to be opened as a set.
        EXPECT_EQ(Entries(s.target), (std::vector<std::string>{"NOTES.TXT", "previous files"}));

        // Later saves leave the kept files alone.
        std::filesystem::create_directories(s.target);
        CAtomicFolderWriter later(s.target, IsNumbered);
        ASSERT_TRUE(later.Begin());
        WriteAllBytes(later.GetStagePath() + "/HDRUSRDB.000", Bytes{5});
        ASSERT_TRUE(later.Commit().InPlace());
        EXPECT_EQ(files(kept), c.kept);
    }
}

TEST(AtomicFolderWriter, OldCopyThatCannotBeRemovedIsReported)
{
    for (const bool swap : {true, false}) {
        SwapCase c;
        {
            ScopedFileOpFault fault([&](EFileOp op, const std::string&, const std::string&) {
                if (op == EFileOp::exchange && !swap)
                    return EBUSY;
                return op == EFileOp::remove ? EIO : 0;
            });
            ASSERT_TRUE(c.writer.Commit().InPlace()) << swap;
        }
        EXPECT_EQ(c.Contents(), kNewSet) << swap;
        const std::string leftover = c.writer.GetLeftover();
        ASSERT_FALSE(leftover.empty()) << swap;
        // A temporary, which a later save removes: the kept folder lost its
        // name before its removal.
        EXPECT_TRUE(CAtomicFolderWriter::IsTemporaryName(std::filesystem::path(leftover).filename()));
        EXPECT_TRUE(c.writer.GetKeptPrevious().empty());
        // The leftover holds the previous set's files.
        EXPECT_EQ(ReadAllBytes(leftover + "/WPT.002"), Bytes{3}) << swap;
    }
}

// Files written into a stage while their flushes are deferred arrive whole
// and the commit puts them in place; a file whose rename fails inside the
// stage fails and leaves no temporary; other folders are flushed as always.
// The writer's stage is flushed whole at its commit: files written into it
// are put in place unflushed, from Begin to the end of the commit; those
// of any other folder are flushed as always.
TEST(AtomicFolderWriter, StageFlushedAtItsCommit)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    const std::string other = dir.File("other");
    std::filesystem::create_directories(other);
    CAtomicFolderWriter writer(target, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    const std::string stage = writer.GetStagePath();
    EXPECT_TRUE(IsStage(stage));
    EXPECT_TRUE(IsStage(stage + "/"));
    EXPECT_FALSE(IsStage(other));
    EXPECT_FALSE(IsStage(stage + "/sub"));
    std::vector<std::string> flushed;
    const FileOpFaultHook before =
        SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
            if (op == EFileOp::sync)
                flushed.push_back(std::filesystem::path(from).filename().string());
            return op == EFileOp::rename && to.find("WPT.002") != std::string::npos ? EIO : 0;
        });
    const Bytes header(300, 7), route(70000, 9);
    ASSERT_TRUE(WriteFileAtomically(stage + "/HDRUSRDB.000", header.data(), header.size()));
    ASSERT_TRUE(WriteFileAtomically(stage + "/CROUTE.001", route.data(), route.size()));
    EXPECT_EQ(flushed, std::vector<std::string>{});
    ASSERT_TRUE(WriteFileAtomically(other + "/KEEP.001", route.data(), 10));
    EXPECT_FALSE(flushed.empty());
    EXPECT_FALSE(WriteFileAtomically(stage + "/WPT.002", route.data(), 10));
    EXPECT_EQ(Entries(stage), (std::vector<std::string>{"CROUTE.001", "HDRUSRDB.000"}));
    flushed.clear();
    ASSERT_TRUE(writer.Commit().InPlace());
    SetFileOpFault(before);
    for (const char* name : {"CROUTE.001", "HDRUSRDB.000"})
        EXPECT_EQ(std::count(flushed.begin(), flushed.end(), name), 1) << name;
    EXPECT_FALSE(IsStage(stage));
    EXPECT_EQ(Entries(target), (std::vector<std::string>{"CROUTE.001", "HDRUSRDB.000"}));
    EXPECT_EQ(ReadAllBytes(target + "/HDRUSRDB.000"), Bytes(300, 7));
    EXPECT_EQ(ReadAllBytes(target + "/CROUTE.001"), Bytes(70000, 9));
    EXPECT_EQ(ReadAllBytes(other + "/KEEP.001"), Bytes(10, 9));
    // Abandoned, a stage defers no more either.
    ASSERT_TRUE(writer.Begin());
    const std::string again = writer.GetStagePath();
    writer.Abandon();
    EXPECT_FALSE(IsStage(again));
}

namespace {
// Fills target with an old set, then, in a process that ends afterwards
// (its temporaries are then those of a killed save), stages a new set and
// commits it with hook installed. What the failed commit kept, "" when
// nothing; "committed" when it succeeded.
std::string CommitInAnEndedProcess(const std::string& target, const FileOpFaultHook& hook)
{
    std::filesystem::create_directories(target + "/notes");
    WriteAllBytes(target + "/notes/a.txt", Bytes{5});
    for (const auto& [name, bytes] : kOldSet)
        WriteAllBytes(target + "/" + name, bytes);
    const std::string report = target + ".report";
    const pid_t child = ::fork();
    if (child == 0) {
        CAtomicFolderWriter writer(target, IsNumbered);
        if (!writer.Begin())
            ::_exit(1);
        for (const auto& [name, bytes] : kNewSet)
            if (name != "NOTES.TXT")
                WriteAllBytes(writer.GetStagePath() + "/" + name, bytes);
        SetFileOpFault(hook);
        const bool committed = writer.Commit().InPlace();
        SetFileOpFault({});
        const std::string kept = committed ? "committed" : writer.GetKeptPrevious();
        WriteAllBytes(report, Bytes(kept.begin(), kept.end()));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Bytes kept = ReadAllBytes(report);
    std::filesystem::remove(report);
    return std::string(kept.begin(), kept.end());
}

// The files under a folder, by their paths below it; the writers' lock
// files aside.
std::map<std::string, Bytes> FilesUnder(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != kLockFileName &&
            entry.path().filename() != kOwnFolderMark)
            files[std::filesystem::relative(entry.path(), folder).string()] =
                ReadAllBytes(entry.path().string());
    return files;
}
}  // namespace

// A lasting fault (a stick turned read-only or pulled out: from the first
// failure on, every rename, exchange and removal fails) in the middle of a
// commit: the previous files are kept in a folder named so when it was
// made, and a later save, by another process, removes none of them; nor
// any folder of the target that the failed swap could not put back.
TEST(AtomicFolderWriter, FilesKeptByALastingFaultOutliveLaterSaves)
{
    const std::map<std::string, Bytes> oldSetFiles = {
        {"CROUTE.001", {2}}, {"HDRUSRDB.000", {1}}, {"WPT.002", {3}}};
    const struct {
        const char* name;
        int exchange;  // errno of the exchange of folders
        // Where the lasting fault starts: the n-th file moved into the
        // target (file by file), else the new set's rename into place.
        int failingMove;
        int keptBefore;  // folders of previous files kept by earlier saves
        const char* kept;
        std::map<std::string, Bytes> keptFiles;
    } cases[] = {
        {"file by file", EXDEV, 3, 0, "company/previous files", oldSetFiles},
        {"file by file, 101st kept folder", EXDEV, 3, 100, "company/previous files, 101", oldSetFiles},
        {"no exchange", EINVAL, 3, 0, "company/previous files", oldSetFiles},
        {"no exchange, the first file moved in", EINVAL, 1, 0, "company/previous files", oldSetFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("company");
        for (int n = 1; n <= c.keptBefore; ++n)
            std::filesystem::create_directories(target + "/previous files" +
                                                (n == 1 ? "" : ", " + std::to_string(n)));
        const std::string kept = CommitInAnEndedProcess(
            target, [c, target, moves = 0, failing = false](EFileOp op, const std::string& from,
                                                            const std::string& to) mutable {
                if (failing)
                    return EIO;
                if (op == EFileOp::exchange) {
                    failing = c.exchange == EIO;
                    return c.exchange;
                }
                if (op == EFileOp::rename && to.rfind(target, 0) == 0 &&
                    (c.failingMove ? IsNumbered(to) && ++moves == c.failingMove
                                   : to == target && from.find("/.~company-") != std::string::npos))
                    failing = true;
                return failing ? EIO : 0;
            });
        EXPECT_EQ(kept, c.kept[0] ? dir.File(c.kept) : "");
        const std::map<std::string, Bytes> before = FilesUnder(dir.Path());
        if (!kept.empty()) {
            EXPECT_EQ(FilesUnder(kept), c.keptFiles);
            const std::vector<std::string> found = CAtomicFolderWriter::FindKeptPrevious(target);
            EXPECT_EQ(found.size(), static_cast<std::size_t>(c.keptBefore + 1));
            EXPECT_NE(std::find(found.begin(), found.end(), kept), found.end());
        }
        // Every file of the old set, and the target's own folder, are
        // somewhere (a failed exchange leaves the set where it was).
        std::set<Bytes> contents;
        for (const auto& [path, bytes] : before)
            contents.insert(bytes);
        for (const auto& [name, bytes] : kOldSet)
            EXPECT_TRUE(contents.count(bytes)) << name;
        EXPECT_TRUE(contents.count(Bytes{5}));

        // A later save of the same target, once the fault is over.
        std::filesystem::create_directories(target);
        CAtomicFolderWriter later(target, IsNumbered);
        ASSERT_TRUE(later.Begin());
        WriteAllBytes(later.GetStagePath() + "/HDRUSRDB.000", Bytes{6});
        ASSERT_TRUE(later.Commit().InPlace());
        if (!kept.empty()) {
            EXPECT_EQ(FilesUnder(kept), c.keptFiles);
        }
        std::set<Bytes> after;
        for (const auto& [path, bytes] : FilesUnder(dir.Path()))
            after.insert(bytes);
        EXPECT_TRUE(after.count(Bytes{5})) << "the target's folder notes";
        for (const auto& [name, bytes] : kOldSet)
            EXPECT_TRUE(after.count(bytes) || c.exchange == EIO) << name;
    }
}

namespace {
using Files = std::map<std::string, Bytes>;

// A larger set over an older one, in a folder that may hold the user's own
// folder and the previous files an earlier failed save kept (partial, as
// an older version could leave them).
const Files kOlder = {
    {"AIRPORT.001", {2}}, {"CROUTE.002", {3}}, {"HDRUSRDB.000", {1}}, {"WPT.003", {4}}, {"ZREF.004", {5}}};
const Files kNewer = {{"AIRPORT.001", {12}}, {"CROUTE.002", {13}}, {"HDRUSRDB.000", {11}}, {"WPT.003", {14}}};
const Files kEarlierKept = {{"HDRUSRDB.000", {21}}, {"WPT.003", {24}}};
const Bytes kNotes{6}, kUserFile{7};

// The ways a commit goes: the folder swap, or one file at a time.
struct CommitPath {
    const char* name;
    int exchange;         // errno of the exchange of folders (0: it works)
    bool inside;          // the parent refuses the stage
    bool userFolder;      // the set folder holds a folder of the user's and kept previous files
    bool copies = false;  // files move in as copies (the stage on another file system)
};
const CommitPath kCommitPaths[] = {
    {"folder swap", 0, false, false},
    {"no exchange of folders", EINVAL, false, false},
    {"mount point", EXDEV, false, false},
    {"parent refuses the stage", 0, true, false},
    {"folder swap, folders in the set folder", 0, false, true},
    {"no exchange, folders in the set folder", EINVAL, false, true},
    {"mount point, files copied", EXDEV, false, false, true},
};

bool HasHeader(const Files& files)
{
    return std::any_of(files.begin(), files.end(),
                       [](const auto& f) { return f.first.find("HDR") != std::string::npos; });
}

// The set's files in a folder (temporaries and folders left out), NOTES.TXT
// left out as well.
Files SetFiles(const std::string& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !entry.is_symlink() && !CAtomicFolderWriter::IsTemporaryName(name) &&
            name != "NOTES.TXT")
            files[name] = ReadAllBytes(entry.path().string());
    }
    return files;
}

struct CommitScene {
    const CommitPath& path;
    CTempDir dir;
    std::string target = dir.File("company");

    explicit CommitScene(const CommitPath& p) : path(p) {}

    void Prepare()
    {
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(target);
        for (const auto& [name, bytes] : kOlder)
            WriteAllBytes(target + "/" + name, bytes);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        if (path.userFolder) {
            std::filesystem::create_directories(target + "/sub");
            WriteAllBytes(target + "/sub/a.txt", kUserFile);
            std::filesystem::create_directories(target + "/previous files");
            for (const auto& [name, bytes] : kEarlierKept)
                WriteAllBytes(target + "/previous files/" + name, bytes);
        }
    }
    // Answers the operations that go ahead as the path needs them.
    FileOpFaultHook Base() const
    {
        return [this](EFileOp op, const std::string& from, const std::string& to) {
            if (op == EFileOp::exchange)
                return path.exchange;
            if (op == EFileOp::make && path.inside && from.rfind(target + "/", 0) != 0)
                return EACCES;
            if (op == EFileOp::rename && path.copies && from.find("/.~company-") != std::string::npos &&
                to.rfind(target + "/", 0) == 0)
                return EXDEV;
            return 0;
        };
    }
    // Stages the newer set and commits it, with hook when one is given; the
    // kept previous files of a failed commit, or "committed" (what it kept
    // in keptByCommit).
    std::string keptByCommit;
    std::string notice;  // what a failure message adds
    ECommit outcome = ECommit::unchanged;
    std::string Commit(const FileOpFaultHook& hook)
    {
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        const FileOpFaultHook before = hook ? SetFileOpFault(hook) : FileOpFaultHook();
        std::string result = "begin failed";
        if (writer.Begin()) {
            EXPECT_EQ(writer.GetStageName().rfind(target + "/", 0) == 0, path.inside);
            for (const auto& [name, bytes] : kNewer)
                WriteAllBytes(writer.GetStagePath() + "/" + name, bytes);
            const CCommitOutcome committed = writer.Commit();
            outcome = committed.result;
            result = committed.InPlace() ? "committed" : committed.kept;
            keptByCommit = committed.kept;
            notice = KeptFilesNotice(committed, EKeptBy::save);
            EXPECT_EQ(committed.kept, writer.GetKeptPrevious());
            // A hidden folder only where its name could not be given back,
            // and then with why; what is named is there as it is named.
            EXPECT_EQ(std::filesystem::path(committed.kept).filename().string().starts_with("."),
                      committed.keptUnnamed != 0)
                << "I5: " << committed.kept;
            if (!committed.kept.empty()) {
                EXPECT_TRUE(std::filesystem::is_directory(committed.kept)) << "I5: " << committed.kept;
            }
        }
        if (hook)
            SetFileOpFault(before);
        return result;
    }
    // What a killed or failed commit may leave: the older set, the newer
    // one (not after a failure), or no header and the older set whole in
    // the kept folder listed first; every kept folder whole, the user's
    // files and folders where they were, and nothing but files in a
    // temporary.
    void Expect(const std::string& keptReported = "-")
    {
        ASSERT_TRUE(std::filesystem::is_directory(target));
        const Files now = SetFiles(target);
        EXPECT_TRUE(now == kOlder || now == kNewer || !HasHeader(now))
            << "I1 " << ::testing::PrintToString(now);
        if (keptReported != "-") {
            EXPECT_NE(now, kNewer) << "I6: a failure reported with the new set in place";
        }
        // Where no header is in, as an open names them.
        const std::vector<std::string> kept =
            HasHeader(now) ? KeptOnDisk(target) : CAtomicFolderWriter::FindKeptPrevious(target);
        if (!HasHeader(now)) {
            ASSERT_FALSE(kept.empty()) << "I3";
            for (const auto& folder : kept)
                EXPECT_FALSE(std::filesystem::path(folder).filename().string().starts_with("."))
                    << "I3 " << folder;
            EXPECT_EQ(FilesUnder(kept.front()), kOlder) << "I3 " << kept.front();
            if (keptReported != "-") {
                // A hidden one named by the failure has its visible name now.
                const std::string name = std::filesystem::path(keptReported).filename().string();
                EXPECT_EQ(
                    name.starts_with(".") ? target + "/" + name.substr(1, name.size() - 5) : keptReported,
                    kept.front())
                    << "I6";
            }
        }
        for (const auto& folder : kept)
            EXPECT_TRUE(FilesUnder(folder) == kOlder || FilesUnder(folder) == kEarlierKept)
                << "I2 " << folder;
        EXPECT_EQ(ReadAllBytes(target + "/NOTES.TXT"), kNotes) << "I9";
        if (path.userFolder) {
            EXPECT_EQ(FilesUnder(target + "/sub"), (Files{{"a.txt", kUserFile}})) << "I9";
            EXPECT_EQ(FilesUnder(target + "/previous files"), kEarlierKept) << "I5";
        }
        for (const std::string& folder : {dir.Path(), target})
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (!CAtomicFolderWriter::IsTemporaryName(entry.path().filename().string()) ||
                    !entry.is_directory())
                    continue;
                for (const auto& inner : std::filesystem::recursive_directory_iterator(entry.path()))
                    EXPECT_TRUE(inner.is_regular_file()) << "I4 " << inner.path();
            }
    }
    // A later save, once nothing fails any more: it goes through. A kept
    // folder that a commit named (named), or that stood beside no set,
    // stays as it was (one on its way out named again), and beside no set
    // the later save's outcome names the latest; one beside a set that no
    // message named, or on its way out, goes (I5).
    void ExpectLaterSave(const std::set<std::string>& named = {})
    {
        const std::vector<std::string> kept = KeptOnDisk(target);
        const bool hadSet = HasHeader(SetFiles(target));
        std::map<std::string, Files> keptFiles;
        for (const auto& folder : kept)
            keptFiles[folder] = FilesUnder(folder);
        CAtomicFolderWriter later(target, IsNumbered);
        later.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        ASSERT_TRUE(later.Begin());
        WriteAllBytes(later.GetStagePath() + "/HDRUSRDB.000", Bytes{31});
        const CCommitOutcome laterOutcome = later.Commit();
        ASSERT_TRUE(laterOutcome.InPlace());
        EXPECT_EQ(SetFiles(target), (Files{{"HDRUSRDB.000", {31}}}));
        EXPECT_EQ(ReadAllBytes(target + "/NOTES.TXT"), kNotes);
        const std::vector<std::string> after = KeptOnDisk(target);
        if (!hadSet && !kept.empty()) {
            EXPECT_EQ(laterOutcome.result, ECommit::committedPreviousKept) << "I5";
            EXPECT_TRUE(laterOutcome.noSetBefore);
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(laterOutcome.kept, after.front()) << "I5: the latest named";
        } else {
            EXPECT_EQ(laterOutcome.result, ECommit::committed);
            EXPECT_EQ(laterOutcome.kept, "");
        }
        for (const auto& folder : kept) {
            const bool outgoing = std::filesystem::path(folder).filename().string().starts_with(".");
            if (outgoing && !hadSet) {
                EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
                EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                                        [&](const auto& k) { return FilesUnder(k) == keptFiles[folder]; }))
                    << "I3: " << folder << " named again";
            } else if (hadSet && (outgoing || (!named.count(folder) && keptFiles[folder] != kEarlierKept))) {
                EXPECT_FALSE(std::filesystem::exists(folder)) << "I5: no message named " << folder;
            } else {
                ASSERT_TRUE(std::filesystem::exists(folder)) << "I5: " << folder;
                EXPECT_EQ(FilesUnder(folder), keptFiles[folder]) << "I2: " << folder;
            }
        }
        for (const auto& folder : after)
            EXPECT_FALSE(std::filesystem::path(folder).filename().string().starts_with("."))
                << "I5: on its way out after a commit " << folder;
        if (path.userFolder) {
            EXPECT_EQ(FilesUnder(target + "/sub"), (Files{{"a.txt", kUserFile}}));
        }
    }
    // After a commit that succeeded: the newer set whole, and what it
    // kept is the older set whole.
    void ExpectCommitted()
    {
        EXPECT_EQ(SetFiles(target), kNewer);
        Expect();
        if (!keptByCommit.empty()) {
            EXPECT_EQ(FilesUnder(keptByCommit), kOlder);
        }
    }
    // The temporaries left in the set folder and beside it.
    std::vector<std::string> Temporaries() const
    {
        std::vector<std::string> names;
        for (const std::string& folder : {dir.Path(), target})
            for (const auto& name : Entries(folder))
                if (CAtomicFolderWriter::IsTemporaryName(name))
                    names.push_back(name);
        return names;
    }
};
}  // namespace

// Killed before any step of any way of committing, a commit leaves the
// older set, the newer one, or no header and the older set whole in the
// kept folder an open names first; the user's folder stays in place.
TEST(AtomicFolderWriter, KilledCommitLeavesOneWholeSetOrNoHeader)
{
    for (const auto& path : kCommitPaths) {
        SCOPED_TRACE(path.name);
        CommitScene scene(path);
        const int steps = KillAtEveryFolderStep([&] { scene.Prepare(); }, [&] { scene.Commit({}); },
                                                [&](int) {
                                                    scene.Expect();
                                                    scene.ExpectLaterSave();
                                                    // What the killed commit left is gone.
                                                    EXPECT_EQ(scene.Temporaries(), std::vector<std::string>{})
                                                        << "I4";
                                                },
                                                scene.Base());
        EXPECT_GE(steps, 3);
        scene.Prepare();
        EXPECT_EQ(scene.Commit(scene.Base()), "committed");
        scene.ExpectCommitted();
        EXPECT_EQ(scene.keptByCommit, "");
        EXPECT_EQ(scene.Temporaries(), std::vector<std::string>{});
    }
}

// A lasting fault from any step on (the medium turned read-only: every
// later operation fails; a removal stops part way), of the commit or of
// the clean-up after it: the same holds, a failure is never reported with
// the newer set in place nor a success without it, the kept folder is the
// one the commit reports, there as it is reported (one that could not get
// its visible name back by its hidden name, and why), and a later save
// keeps it and the user's files.
TEST(AtomicFolderWriter, LastingFaultLeavesOneWholeSetOrNoHeaderAndNamesTheKeptFiles)
{
    for (const auto& path : kCommitPaths) {
        SCOPED_TRACE(path.name);
        CommitScene scene(path);
        std::string result;
        int hiddenNamed = 0;
        const int failures = FailAtEveryFolderStep(
            [&] { scene.Prepare(); },
            [&] {
                result = scene.Commit({});
                return result == "committed";
            },
            [&] {
                if (std::filesystem::path(result).filename().string().starts_with(".")) {
                    ++hiddenNamed;
                    EXPECT_EQ(scene.notice,
                              "\n\nThe previous files could not be put "
                              "back in place. They are kept in a hidden "
                              "folder, whose visible name MDN could not "
                              "give back because the medium is "
                              "read-only:\n" +
                                  result);
                }
                scene.Expect(result);
                if (!HasHeader(SetFiles(scene.target))) {
                    EXPECT_FALSE(result.empty()) << "I6";
                }
                scene.ExpectLaterSave({result});
            },
            scene.Base(),
            [&] {
                scene.ExpectCommitted();
                scene.ExpectLaterSave({scene.keptByCommit});
            });
        EXPECT_GE(failures, 3);
        // File by file, a fault from the kept folder's renaming on.
        if (path.exchange != 0 || path.inside) {
            EXPECT_GT(hiddenNamed, 0);
        }
    }
}

// One file at a time, the old header goes and is flushed before any member
// changes, and the new header comes last, flushed; the kept folder loses
// its name, flushed, before it is removed.
TEST(AtomicFolderWriter, FileByFileCommitRemovesTheHeaderFirstAndPutsItLast)
{
    CommitScene scene(kCommitPaths[2]);
    scene.Prepare();
    std::vector<std::string> events;
    const FileOpFaultHook base = scene.Base();
    const std::string target = scene.target;
    ASSERT_EQ(scene.Commit([&](EFileOp op, const std::string& from, const std::string& to) {
        const std::string path = op == EFileOp::rename ? to : from;
        const std::string name = std::filesystem::path(path).filename().string();
        if (path == target && op == EFileOp::sync)
            events.push_back("sync");
        else if (op == EFileOp::rename && from == target + "/previous files")
            events.push_back("previous files on their way out");
        else if (op == EFileOp::rename && from == target + "/.previous files.old")
            events.push_back("hide previous files");
        else if (op == EFileOp::remove && from.find("/.~previous files-") != std::string::npos)
            events.push_back("remove previous files");
        else if (std::filesystem::path(path).parent_path() == target && IsNumbered(name) &&
                 (op == EFileOp::rename || op == EFileOp::unlink))
            events.push_back((op == EFileOp::unlink ? "remove " : "place ") + name);
        return base(op, from, to);
    }),
              "committed");
    const std::vector<std::string> expected = {"sync",
                                               "remove HDRUSRDB.000",
                                               "sync",
                                               "remove ZREF.004",
                                               "place AIRPORT.001",
                                               "place CROUTE.002",
                                               "place WPT.003",
                                               "sync",
                                               "previous files on their way out",
                                               "sync",
                                               "place HDRUSRDB.000",
                                               "sync",
                                               "hide previous files",
                                               "sync",
                                               "remove previous files"};
    EXPECT_EQ(events, expected);
}

namespace {
// A commit without an exchange of folders whose files fail to move in from
// the first one on.
std::string FailedCommit(const std::string& target, bool travelling = false)
{
    CAtomicFolderWriter writer(target, IsNumbered);
    writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
    writer.SetKeepsNoPrevious(travelling);
    EXPECT_TRUE(writer.Begin());
    for (const auto& [name, bytes] : kNewer)
        WriteAllBytes(writer.GetStagePath() + "/" + name, bytes);
    bool failing = false;
    const FileOpFaultHook before =
        SetFileOpFault([&](EFileOp op, const std::string& from, const std::string&) {
            if (op == EFileOp::exchange)
                return EINVAL;
            failing = failing || (op == EFileOp::rename && from.rfind(writer.GetStageName(), 0) == 0);
            return failing ? EIO : 0;
        });
    EXPECT_FALSE(writer.Commit().InPlace());
    SetFileOpFault(before);
    return writer.GetKeptPrevious();
}
}  // namespace

// Previous files are kept only of a set (a folder without a header holds
// none: its whole set is kept already), in a folder numbered above every
// one kept before: the whole latest set is listed first and named by every
// failure after it.
TEST(AtomicFolderWriter, KeptFolderListedFirstHoldsTheLatestWholeSet)
{
    const struct {
        const char* name;
        std::vector<std::string> keptBefore;  // holding an older set
        int failures;                         // failed commits in a row
        const char* first;                    // the folder listed first
    } cases[] = {
        {"one failure", {}, 1, "previous files"},
        {"two failures in a row", {}, 2, "previous files"},
        {"only a later number left", {"previous files, 2"}, 1, "previous files, 3"},
        {"a gap in the numbers", {"previous files", "previous files, 3"}, 2, "previous files, 4"},
        // Older versions kept them beside the set folder.
        {"kept beside it by an older version", {"../company previous files, 4"}, 1, "previous files, 5"},
        {"beside it and in it",
         {"previous files, 6", "../company previous files, 2"},
         1,
         "previous files, 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("company");
        std::filesystem::create_directories(target);
        for (const auto& [name, bytes] : kOlder)
            WriteAllBytes(target + "/" + name, bytes);
        for (const auto& name : c.keptBefore) {
            std::filesystem::create_directories(target + "/" + name);
            for (const auto& [file, bytes] : kEarlierKept)
                WriteAllBytes(target + "/" + name + "/" + file, bytes);
        }
        std::vector<std::string> reported;
        for (int n = 0; n < c.failures; ++n)
            reported.push_back(FailedCommit(target));
        // The later failures found no header: nothing more is kept, and
        // they name the folder the first one kept.
        EXPECT_EQ(reported,
                  std::vector<std::string>(static_cast<std::size_t>(c.failures), target + "/" + c.first));
        EXPECT_FALSE(HasHeader(SetFiles(target)));
        const std::vector<std::string> kept = CAtomicFolderWriter::FindKeptPrevious(target);
        ASSERT_EQ(kept.size(), c.keptBefore.size() + 1);
        EXPECT_EQ(kept.front(), target + "/" + c.first);
        EXPECT_EQ(FilesUnder(kept.front()), kOlder);
    }
}

// Once the new set is whole in place the commit succeeds, whatever fails
// after that, and names the previous files when they stay kept; a failure
// never comes with the new set in place nor without the previous files
// kept whole. One fault or two, each once.
TEST(AtomicFolderWriter, NewSetInPlaceIsReportedAsCommitted)
{
    const struct {
        const char* name;
        // Fails the operation (once); placed: the new header HDRUSRDB.000
        // is in the target.
        std::function<int(EFileOp op, const std::string& name, bool placed)> fault;
        bool committed;
        bool kept;  // the previous files stay kept ("previous files")
    } cases[] = {
        {"the flush after the new header, then its removal",
         [](EFileOp op, const std::string& name, bool placed) {
             // Taking the header out is a rename back into the stage.
             return placed && ((op == EFileOp::sync && name == "company") ||
                               ((op == EFileOp::unlink || op == EFileOp::rename) && name == "HDRUSRDB.000"))
                        ? EIO
                        : 0;
         },
         true, true},
        {"the kept folder cannot lose its name",
         [](EFileOp op, const std::string& name, bool) {
             return op == EFileOp::rename && name == "previous files" ? EIO : 0;
         },
         true, true},
        {"the removal of the kept folder stops part way",
         [](EFileOp op, const std::string& name, bool) {
             return op == EFileOp::remove && name.starts_with(".~previous files-") ? EIO : 0;
         },
         true, false},
        {"the flush after the new header only",
         [](EFileOp op, const std::string& name, bool placed) {
             return placed && op == EFileOp::sync && name == "company" ? EIO : 0;
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommitScene scene(kCommitPaths[2]);
        scene.Prepare();
        const FileOpFaultHook base = scene.Base();
        bool placed = false;
        std::set<EFileOp> failed;
        const std::string result =
            scene.Commit([&](EFileOp op, const std::string& from, const std::string& to) {
                const std::string name =
                    std::filesystem::path(op == EFileOp::rename && to.ends_with(".000") ? to : from)
                        .filename()
                        .string();
                if (!failed.count(op) && c.fault(op, name, placed)) {
                    failed.insert(op);
                    // A removal stopped part way.
                    if (op == EFileOp::remove)
                        std::filesystem::remove(from + "/WPT.003");
                    return EIO;
                }
                placed = placed || (op == EFileOp::rename && to == scene.target + "/HDRUSRDB.000");
                return base(op, from, to);
            });
        EXPECT_EQ(result == "committed", c.committed) << result;
        EXPECT_EQ(scene.keptByCommit, c.kept ? scene.target + "/previous files" : "");
        EXPECT_EQ(scene.outcome, c.committed ? (c.kept ? ECommit::committedPreviousKept : ECommit::committed)
                                             : (c.kept ? ECommit::previousKeptNoSet : ECommit::unchanged));
        if (c.committed)
            scene.ExpectCommitted();
        else
            scene.Expect(result);
        // No folder of previous files is partial.
        for (const auto& folder : KeptOnDisk(scene.target))
            EXPECT_EQ(FilesUnder(folder), kOlder) << folder;
    }
}

namespace {
// What a case's fault sees of a commit so far; flushFailed: the flush the
// case is about failed.
struct FaultState {
    bool headerIn = false;
    bool headerFailed = false;
    bool restoring = false;
    bool linkedHeader = false;
    bool outgoing = false;
    bool exchanged = false;
    int syncsAfterHeader = 0;
    bool flushFailed = false;
};
// True fails the operation.
using StateFault = std::function<bool(FaultState& s, EFileOp op, const std::string& from,
                                      const std::string& to, const std::string& target)>;

// Fails the new header's first move into the target.
bool FailHeaderOnce(FaultState& s, EFileOp op, const std::string& from, const std::string& to,
                    const std::string& target)
{
    if (op != EFileOp::rename || to != target + "/HDRUSRDB.000" || from.starts_with(target + "/") ||
        s.headerFailed)
        return false;
    s.headerFailed = true;
    return true;
}

// Fails the first flush of folder once ready (then flushFailed).
bool FailFlushOnce(FaultState& s, bool ready, EFileOp op, const std::string& from, const std::string& folder)
{
    if (!ready || s.flushFailed || op != EFileOp::sync || from != folder)
        return false;
    s.flushFailed = true;
    return true;
}
}  // namespace

// A flush that orders two steps and fails is the failure of the step
// after it (I7): the commit stops at its safe outcome and says so; nothing
// goes back or out of the way after it, and a copy of the previous files
// stays until a later commit.
TEST(AtomicFolderWriter, FailedOrderingFlushStopsTheCommitAtItsSafeOutcome)
{
    if (!SavesByExchange())
        GTEST_SKIP() << "saves here go file by file";
    const struct {
        const char* name;
        std::size_t path;  // of kCommitPaths
        StateFault fault;
        ECommit outcome;
    } cases[] = {
        {"the flush after the kept folder loses its name", 2,
         [](FaultState& s, EFileOp op, const std::string& from, const std::string&,
            const std::string& target) {
             s.outgoing = s.outgoing || (op == EFileOp::rename && from == target + "/.previous files.old");
             return FailFlushOnce(s, s.outgoing, op, from, target);
         },
         ECommit::committed},
        {"the flush after the new header is taken out again", 2,
         [](FaultState& s, EFileOp op, const std::string& from, const std::string& to,
            const std::string& target) {
             s.headerIn = s.headerIn || (op == EFileOp::rename && to == target + "/HDRUSRDB.000");
             // The flush after the header fails, then the one after its removal.
             if (s.headerIn && op == EFileOp::sync && from == target && ++s.syncsAfterHeader == 1)
                 return true;
             return FailFlushOnce(s, s.syncsAfterHeader >= 1, op, from, target);
         },
         ECommit::previousKeptNoSet},
        {"the flush after the previous members are back", 2,
         [](FaultState& s, EFileOp op, const std::string& from, const std::string& to,
            const std::string& target) {
             if (FailHeaderOnce(s, op, from, to, target))
                 return true;
             s.restoring =
                 s.restoring || (op == EFileOp::link && from.find("/previous files/") != std::string::npos);
             return FailFlushOnce(s, s.restoring, op, from, target);
         },
         ECommit::previousKeptNoSet},
        {"the flush after the previous header is back", 2,
         [](FaultState& s, EFileOp op, const std::string& from, const std::string& to,
            const std::string& target) {
             if (FailHeaderOnce(s, op, from, to, target))
                 return true;
             s.linkedHeader =
                 s.linkedHeader || (op == EFileOp::link && from.ends_with("/previous files/HDRUSRDB.000"));
             return FailFlushOnce(s, s.linkedHeader, op, from, target);
         },
         ECommit::unchanged},
        {"the flush after the exchange", 0,
         [](FaultState& s, EFileOp op, const std::string& from, const std::string&,
            const std::string& target) {
             s.exchanged = s.exchanged || op == EFileOp::exchange;
             return FailFlushOnce(s, s.exchanged, op, from,
                                  std::filesystem::path(target).parent_path().string());
         },
         ECommit::committed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommitScene scene(kCommitPaths[c.path]);
        scene.Prepare();
        const FileOpFaultHook base = scene.Base();
        FaultState state;
        std::vector<std::string> afterFlush;  // what went back or out of the way after the failed flush
        scene.Commit([&](EFileOp op, const std::string& from, const std::string& to) {
            const bool after = state.flushFailed;
            const bool fails = c.fault(state, op, from, to, scene.target);
            // A removal of what holds the previous files.
            const auto previous = [&] {
                std::error_code ec;
                return std::filesystem::is_directory(from, ec) && SetFiles(from) == kOlder;
            };
            if (after && ((op == EFileOp::remove && previous()) || op == EFileOp::link ||
                          (op == EFileOp::rename && to.starts_with(scene.target + "/") &&
                           !IsTemporaryName(std::filesystem::path(to).filename().string()))))
                afterFlush.push_back(from + " -> " + to);
            return fails ? EIO : base(op, from, to);
        });
        EXPECT_TRUE(state.flushFailed);
        EXPECT_EQ(scene.outcome, c.outcome) << "I7";
        EXPECT_EQ(afterFlush, std::vector<std::string>{}) << "I7: steps after the failed flush";
        scene.Expect(scene.outcome == ECommit::previousKeptNoSet ? scene.keptByCommit : "-");
        // A copy of the previous files stays: a kept folder or a temporary.
        bool copy = false;
        for (const std::string& folder : {scene.dir.Path(), scene.target})
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                copy = copy || (entry.is_directory() && entry.path() != scene.target &&
                                SetFiles(entry.path().string()) == kOlder);
        EXPECT_TRUE(copy) << "I7";
        scene.ExpectLaterSave({scene.keptByCommit});
        EXPECT_EQ(scene.Temporaries(), std::vector<std::string>{}) << "I4";
    }
}

// A swap links the target's other files into the stage and flushes it
// before the exchange (I9): a power cut never leaves the set folder without
// the user's own files.
TEST(AtomicFolderWriter, SwapFlushesTheLinksBeforeTheExchange)
{
    if (!SavesByExchange())
        GTEST_SKIP() << "saves here go file by file";
    CommitScene scene(kCommitPaths[0]);
    scene.Prepare();
    std::vector<std::string> events;
    std::string stage;
    ASSERT_EQ(scene.Commit([&](EFileOp op, const std::string& from, const std::string& to) {
        if (op == EFileOp::link && from == scene.target + "/NOTES.TXT") {
            stage = std::filesystem::path(to).parent_path().string();
            events.push_back("link NOTES.TXT");
        } else if (op == EFileOp::sync && !stage.empty() && from == stage) {
            events.push_back("sync stage");
        } else if (op == EFileOp::exchange) {
            events.push_back("exchange");
        }
        return 0;
    }),
              "committed");
    EXPECT_EQ(events, (std::vector<std::string>{"link NOTES.TXT", "sync stage", "exchange"})) << "I9";
    EXPECT_EQ(ReadAllBytes(scene.target + "/NOTES.TXT"), kNotes);
}

namespace {

void WriteSet(const std::string& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
        WriteAllBytes(folder + "/" + name, bytes);
}
}  // namespace

// One writer of a folder at a time (I8), in one process or across two: a
// second Begin waits a little, then is refused with a message naming the
// folder, and nothing of the two mixes; once the first is done, the second
// goes ahead where the folder is still the one it found; after an exchange
// of folders moved that one away it refuses, and a writer made since goes
// ahead.
TEST(AtomicFolderWriter, OneWriterAtATime)
{
    const Files kFirst = {{"HDRUSRDB.000", {41}}, {"WPT.001", {42}}};
    const Files kSecond = {{"HDRUSRDB.000", {51}}, {"AIRPORT.002", {52}}};
    const auto keys = [](const std::string& name) { return name.find("HDR") != std::string::npos; };
    {
        SCOPED_TRACE("one process");
        CommitScene scene(kCommitPaths[0]);
        scene.Prepare();
        CAtomicFolderWriter first(scene.target, IsNumbered), second(scene.target, IsNumbered);
        first.SetSetKeys(keys);
        second.SetSetKeys(keys);
        ASSERT_TRUE(first.Begin());
        WriteSet(first.GetStagePath(), kFirst);
        EXPECT_FALSE(second.Begin()) << "I8";
        EXPECT_EQ(second.GetRefusal(), "The folder " + scene.target +
                                           " is being written by another save or install. Try again when it "
                                           "has finished.");
        EXPECT_EQ(second.GetStagePath(), "");
        struct stat before, after;
        ASSERT_EQ(::stat(scene.target.c_str(), &before), 0);
        EXPECT_EQ(first.Commit().result, ECommit::committed);
        EXPECT_EQ(SetFiles(scene.target), kFirst);
        ASSERT_EQ(::stat(scene.target.c_str(), &after), 0);
        if (after.st_ino != before.st_ino) {
            EXPECT_FALSE(second.Begin());
            EXPECT_TRUE(second.GetRefusal().starts_with("The folder " + scene.target +
                                                        " is no longer the folder this save held"))
                << second.GetRefusal();
        }
        CAtomicFolderWriter third(scene.target, IsNumbered);
        third.SetSetKeys(keys);
        CAtomicFolderWriter& next = after.st_ino != before.st_ino ? third : second;
        ASSERT_TRUE(next.Begin());
        EXPECT_EQ(next.GetRefusal(), "");
        WriteSet(next.GetStagePath(), kSecond);
        EXPECT_EQ(next.Commit().result, ECommit::committed);
        EXPECT_EQ(SetFiles(scene.target), kSecond);
    }
    const struct {
        const char* name;
        std::size_t path;  // of kCommitPaths
        bool commitsSoon;  // the first writer commits while the second waits
    } cases[] = {
        {"held all the while", 2, false},
        {"swapped meanwhile", 0, true},
        {"file by file meanwhile", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommitScene scene(kCommitPaths[c.path]);
        scene.Prepare();
        CChildPipe begun, release;
        const pid_t child = ::fork();
        if (child == 0) {
            SetFileOpFault(scene.Base());
            CAtomicFolderWriter first(scene.target, IsNumbered);
            first.SetSetKeys(keys);
            if (!first.Begin())
                ::_exit(1);
            WriteSet(first.GetStagePath(), kFirst);
            begun.Send();
            if (c.commitsSoon)
                ::usleep(300000);
            else
                release.Receive();
            ::_exit(first.Commit().result == ECommit::committed ? 0 : 2);
        }
        ASSERT_TRUE(begun.Receive());
        const FileOpFaultHook before = SetFileOpFault(scene.Base());
        struct stat held, now;
        ASSERT_EQ(::stat(scene.target.c_str(), &held), 0);
        CAtomicFolderWriter second(scene.target, IsNumbered);
        second.SetSetKeys(keys);
        const bool begun2 = second.Begin();
        ASSERT_EQ(::stat(scene.target.c_str(), &now), 0);
        // The first's exchange moved the folder the second waited for: it
        // says another program saved the set meanwhile, and writes nothing.
        const bool exchanged = now.st_ino != held.st_ino;
        EXPECT_EQ(begun2, c.commitsSoon && !exchanged) << "I8";
        if (exchanged) {
            EXPECT_EQ(second.GetRefusal(), "Another program saved the set in " + scene.target +
                                               " while this save waited for it, so nothing was written and "
                                               "this set was not saved there. Open the set again to see that "
                                               "save, or save this one elsewhere with Save As.");
        } else if (!begun2) {
            EXPECT_NE(second.GetRefusal().find(scene.target), std::string::npos);
            EXPECT_EQ(SetFiles(scene.target), kOlder);
            release.Send();
        } else {
            // The first is whole in place before the second writes.
            EXPECT_EQ(SetFiles(scene.target), kFirst);
            WriteSet(second.GetStagePath(), kSecond);
            EXPECT_EQ(second.Commit().result, ECommit::committed);
            EXPECT_EQ(SetFiles(scene.target), kSecond) << "I1";
        }
        SetFileOpFault(before);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (!begun2) {
            EXPECT_EQ(SetFiles(scene.target), kFirst);
            CAtomicFolderWriter third(scene.target, IsNumbered);
            ASSERT_TRUE((exchanged ? third : second).Begin());
        }
    }
}

namespace {
// Where the lock lives: on a local disk, on shares whose clients keep a
// folder's flock to themselves (it succeeds and excludes nobody), and where
// folders cannot be locked (the errno of each lock call, 0: it goes ahead).
struct LockMode {
    const char* name;
    int folder;     // flock of the folder
    int file;       // fcntl lock of the lock file
    int fileFlock;  // flock of the lock file
    CFolderLock::EWhere where;
    int link = 0;  // second link of the lock file
};
constexpr auto kBoth = CFolderLock::EWhere::folderAndFile;
constexpr auto kFile = CFolderLock::EWhere::file;
const LockMode kLockModes[] = {
    {"local disk", 0, 0, 0, kBoth},
    {"share: folder flock excludes nobody", kLockExcludesNobody, 0, 0, kBoth},
    {"share without OFD locks", kLockExcludesNobody, EINVAL, 0, kBoth},
    {"folder not lockable read-only", EBADF, 0, 0, kFile},
    {"no locks for folders", ENOLCK, 0, 0, kFile},
    {"folder locks not supported", EOPNOTSUPP, 0, 0, kFile},
    {"lasting EINTR", EINTR, 0, 0, kFile},
    {"no OFD locks", ENOSYS, EINVAL, 0, kFile},
    {"no links of the lock file", 0, 0, 0, kBoth, EPERM},
};

FolderLockFaultHook LockModeFault(const LockMode& mode)
{
    return [mode](ELockCall call, const std::string&) {
        switch (call) {
            case ELockCall::flockFolder:
                return mode.folder;
            case ELockCall::fcntlFile:
                return mode.file;
            case ELockCall::flockFile:
                return mode.fileFlock;
            case ELockCall::linkFile:
                return mode.link;
            case ELockCall::fileSystem:
            case ELockCall::fitFile:
                return 0;
        }
        return 0;
    };
}

// Installs a lock fault hook and a wait notice for a scope.
struct LockScene {
    FolderLockFaultHook before;
    ILockWaitNotice* noticeBefore;
    LockScene(const FolderLockFaultHook& hook, ILockWaitNotice* notice)
        : before(SetFolderLockFault(hook)), noticeBefore(SetLockWaitNotice(notice))
    {
    }
    ~LockScene()
    {
        SetFolderLockFault(before);
        SetLockWaitNotice(noticeBefore);
    }
};

// Records the waits told; the first runs whenFirst.
struct RecordedWaits : ILockWaitNotice {
    std::vector<std::string> texts;
    int over = 0;
    std::function<void()> whenFirst;
    void Waiting(const std::string& text) override
    {
        if (texts.empty() && whenFirst)
            whenFirst();
        texts.push_back(text);
    }
    void WaitOver() override { ++over; }
};

bool HasLockFile(const std::string& folder)
{
    return std::filesystem::exists(folder + "/" + kLockFileName);
}
}  // namespace

// Wherever the lock lives, two writers of a folder, two threads or two
// processes, never mix: the second waits, told so, while the first holds
// the folder, and goes on once the first set is whole in place, over a
// swap or file by file.
TEST(AtomicFolderWriter, TwoWritersNeverMixWhereverTheLockLives)
{
    const Files kFirst = {{"HDRUSRDB.000", {41}}, {"WPT.001", {42}}};
    const Files kSecond = {{"HDRUSRDB.000", {51}}, {"AIRPORT.002", {52}}};
    const auto keys = [](const std::string& name) { return name.find("HDR") != std::string::npos; };
    for (const LockMode& mode : kLockModes)
        for (const std::size_t path : {0u, 1u})
            for (const bool processes : {false, true}) {
                SCOPED_TRACE(std::string(mode.name) + ", " + kCommitPaths[path].name +
                             (processes ? ", processes" : ", threads"));
                CommitScene scene(kCommitPaths[path]);
                scene.Prepare();
                const FileOpFaultHook fileOpsBefore = SetFileOpFault(scene.Base());
                RecordedWaits waits;
                LockScene lockScene(LockModeFault(mode), &waits);
                CChildPipe begun, release;
                const auto first = [&] {
                    CAtomicFolderWriter writer(scene.target, IsNumbered);
                    writer.SetSetKeys(keys);
                    if (!writer.Begin())
                        return 1;
                    WriteSet(writer.GetStagePath(), kFirst);
                    begun.Send();
                    release.Receive();
                    return writer.Commit().result == ECommit::committed ? 0 : 2;
                };
                int firstResult = -1;
                std::thread thread;
                pid_t child = -1;
                if (processes) {
                    child = ::fork();
                    if (child == 0)
                        ::_exit(first());
                } else {
                    thread = std::thread([&] { firstResult = first(); });
                }
                ASSERT_TRUE(begun.Receive());
                // The second's wait lets the first commit and waits for its end.
                waits.whenFirst = [&] {
                    release.Send();
                    if (processes) {
                        int status = 0;
                        EXPECT_EQ(::waitpid(child, &status, 0), child);
                        firstResult = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    } else {
                        thread.join();
                    }
                };
                struct stat before, after;
                ASSERT_EQ(::stat(scene.target.c_str(), &before), 0);
                CAtomicFolderWriter second(scene.target, IsNumbered);
                second.SetSetKeys(keys);
                const bool secondBegun = second.Begin();
                ASSERT_EQ(::stat(scene.target.c_str(), &after), 0);
                if (waits.texts.empty()) {
                    waits.whenFirst();  // the first is not left waiting
                    FAIL() << "I8: the second did not wait";
                }
                EXPECT_EQ(waits.texts.front(),
                          "Waiting to save\n" + scene.target + "\nwhile it is being written elsewhere...");
                EXPECT_EQ(waits.over, 1);
                EXPECT_EQ(firstResult, 0);
                EXPECT_EQ(SetFiles(scene.target), kFirst) << "I8";
                // The first's exchange moved the folder the second waited
                // for: it says another program saved the set meanwhile.
                if (after.st_ino != before.st_ino) {
                    EXPECT_FALSE(secondBegun);
                    EXPECT_EQ(
                        second.GetRefusal(),
                        "Another program saved the set in " + scene.target +
                            " while this save waited for it, so nothing was written and this set was not "
                            "saved there. Open the set again to see that save, or save this one elsewhere "
                            "with Save As.");
                    if (thread.joinable())
                        thread.join();
                    SetFileOpFault(fileOpsBefore);
                    continue;
                }
                EXPECT_TRUE(secondBegun) << "I8";
                EXPECT_EQ(second.GetRefusal(), "");
                WriteSet(second.GetStagePath(), kSecond);
                EXPECT_EQ(second.Commit().result, ECommit::committed);
                EXPECT_EQ(SetFiles(scene.target), kSecond) << "I1";
                EXPECT_TRUE(HasLockFile(scene.target));
                if (thread.joinable())
                    thread.join();
                SetFileOpFault(fileOpsBefore);
            }
}

// Wherever the lock lives, the folder stays locked at its path through
// every step of a commit, also once an exchange put the stage there: an
// open, or another writer, would have to wait all the while.
TEST(AtomicFolderWriter, LockHoldsThroughEveryStepOfTheCommit)
{
    for (const LockMode& mode : kLockModes)
        for (const std::size_t path : {0u, 1u}) {
            SCOPED_TRACE(std::string(mode.name) + ", " + kCommitPaths[path].name);
            CommitScene scene(kCommitPaths[path]);
            scene.Prepare();
            LockScene lockScene(LockModeFault(mode), nullptr);
            int probes = 0, refused = 0;
            const FileOpFaultHook base = scene.Base();
            EXPECT_EQ(scene.Commit([&](EFileOp op, const std::string& from, const std::string& to) {
                for (const ELockKind kind : {ELockKind::shared, ELockKind::exclusive}) {
                    CFolderLock other;
                    ++probes;
                    if (!other.Acquire(scene.target, kind, std::chrono::milliseconds(0)))
                        ++refused;
                }
                return base(op, from, to);
            }),
                      "committed");
            EXPECT_GT(probes, 4);
            EXPECT_EQ(refused, probes) << "I8";
            CFolderLock after;
            EXPECT_TRUE(after.Acquire(scene.target, ELockKind::exclusive, std::chrono::milliseconds(0)));
            EXPECT_EQ(after.GetWhere(), mode.where);
        }
}

// Opens share the lock and writers hold it alone, wherever it lives; opens
// make the lock file too, and it stays. A refusal names the folder and
// says whether a writer holds it or opens read it.
TEST(FolderLock, OpensShareWritersHoldAlone)
{
    const auto none = std::chrono::milliseconds(0);
    for (const LockMode& mode : kLockModes) {
        SCOPED_TRACE(mode.name);
        CTempDir dir;
        const std::string folder = dir.Path();
        LockScene lockScene(LockModeFault(mode), nullptr);
        CFolderLock open1, open2, writer;
        ASSERT_TRUE(open1.Acquire(folder, ELockKind::shared, none));
        EXPECT_EQ(open1.GetWhere(), mode.where);
        EXPECT_TRUE(HasLockFile(folder));
        open1.Release();
        ASSERT_TRUE(writer.Acquire(folder, ELockKind::exclusive, none));
        EXPECT_EQ(writer.GetWhere(), mode.where);
        EXPECT_FALSE(open1.Acquire(folder, ELockKind::shared, none));
        EXPECT_EQ(open1.GetRefusal(), "The folder " + folder +
                                          " is being written by another save or install. Try again when it "
                                          "has finished.");
        writer.Release();
        EXPECT_TRUE(HasLockFile(folder));
        ASSERT_TRUE(open1.Acquire(folder, ELockKind::shared, none));
        EXPECT_EQ(open1.GetRefusal(), "");
        EXPECT_TRUE(open2.Acquire(folder, ELockKind::shared, none));
        const std::string byOpens =
            "The folder " + folder + " is being opened or read elsewhere. Try again when it has finished.";
        EXPECT_FALSE(writer.Acquire(folder, ELockKind::exclusive, none));
        EXPECT_EQ(writer.GetRefusal(), byOpens);
        open1.Release();
        EXPECT_FALSE(writer.Acquire(folder, ELockKind::exclusive, none));
        EXPECT_EQ(writer.GetRefusal(), byOpens);
        open2.Release();
        EXPECT_TRUE(writer.Acquire(folder, ELockKind::exclusive, none));
        EXPECT_EQ(writer.GetRefusal(), "");
    }
}

// Where the file system says it has no locks (every lock call fails so)
// saves go on, one after the other as the user made them, and nobody is
// told of another writer. A lock call that fails otherwise (interrupted
// all the while, an I/O error) is a lock that cannot be had: the save is
// refused at once, naming the folder, and the set stays as it was.
TEST(AtomicFolderWriter, WhereNoLockCanBeHadSavesGoOn)
{
    const Files kFirst = {{"HDRUSRDB.000", {41}}, {"WPT.001", {42}}};
    const Files kSecond = {{"HDRUSRDB.000", {51}}, {"AIRPORT.002", {52}}};
    // The errno of the OFD lock call (and the folder's flock), and of the
    // lock file's flock, the stand-in only where the kernel has no OFD locks.
    const struct {
        int error;
        int flock;
        bool goesOn;
    } cases[] = {{ENOLCK, ENOLCK, true}, {EOPNOTSUPP, EOPNOTSUPP, true},
                 {ENOSYS, ENOSYS, true}, {EINTR, EINTR, false},
                 {EIO, EIO, false},      {ESTALE, ESTALE, false},
                 {EIO, ENOLCK, false},   {ESTALE, ENOLCK, false},
                 {EINTR, ENOLCK, false}, {EBADF, EOPNOTSUPP, false},
                 {EINVAL, ENOLCK, true}, {EINVAL, EIO, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.error) + ", flock " + std::to_string(c.flock));
        CommitScene scene(kCommitPaths[0]);
        scene.Prepare();
        RecordedWaits waits;
        LockScene lockScene(
            [c](ELockCall call, const std::string&) {
                if (call == ELockCall::linkFile || call == ELockCall::fitFile)
                    return 0;
                return call == ELockCall::flockFile ? c.flock : c.error;
            },
            &waits);
        CAtomicFolderWriter first(scene.target, IsNumbered), second(scene.target, IsNumbered);
        if (!c.goesOn) {
            EXPECT_FALSE(first.Begin());
            EXPECT_EQ(first.GetRefusal(), "The folder " + scene.target +
                                              " cannot be locked against other saves: its lock file " +
                                              kLockFileName +
                                              " cannot be made or locked. Check the folder's disk or network "
                                              "connection, then try again.");
            EXPECT_EQ(first.GetStagePath(), "");
            EXPECT_EQ(waits.texts, std::vector<std::string>{});
            EXPECT_EQ(SetFiles(scene.target), kOlder);
            continue;
        }
        ASSERT_TRUE(first.Begin());
        ASSERT_TRUE(second.Begin());
        EXPECT_EQ(first.GetRefusal(), "");
        EXPECT_EQ(second.GetRefusal(), "");
        EXPECT_EQ(waits.texts, std::vector<std::string>{});
        WriteSet(first.GetStagePath(), kFirst);
        WriteSet(second.GetStagePath(), kSecond);
        struct stat before, after;
        ASSERT_EQ(::stat(scene.target.c_str(), &before), 0);
        EXPECT_EQ(first.Commit().result, ECommit::committed);
        EXPECT_EQ(SetFiles(scene.target), kFirst);
        ASSERT_EQ(::stat(scene.target.c_str(), &after), 0);
        // Without locks the first's exchange put a new folder at the name:
        // the second refuses it, never follows.
        const CCommitOutcome secondDone = second.Commit();
        if (after.st_ino != before.st_ino) {
            EXPECT_EQ(secondDone.result, ECommit::unchanged);
            EXPECT_TRUE(secondDone.refusal.starts_with("The folder " + scene.target +
                                                       " is no longer the folder this save held"))
                << secondDone.refusal;
            EXPECT_EQ(SetFiles(scene.target), kFirst);
        } else {
            EXPECT_EQ(secondDone.result, ECommit::committed);
            EXPECT_EQ(SetFiles(scene.target), kSecond);
        }
        CFolderLock lock;
        EXPECT_TRUE(lock.Acquire(scene.target, ELockKind::exclusive, std::chrono::milliseconds(0)));
        EXPECT_EQ(lock.GetWhere(), CFolderLock::EWhere::none);
    }
}

// The lock file gets its mode from the folder, whatever the umask: read
// and write for group and others as far as they may write the folder (read
// where they may only read it; a sticky folder's too), and the folder's
// group. One found stays as it is for an open; a writer fits its own, but
// never one with a second link.
TEST(FolderLock, LockFileTakesItsModeAndGroupFromTheFolder)
{
    const auto none = std::chrono::milliseconds(0);
    const bool root = ::geteuid() == 0;
    const gid_t group = 4242;
    const struct {
        mode_t folder, file;
    } cases[] = {{0755, 0644}, {0775, 0664}, {0777, 0666}, {0770, 0660},  {0750, 0640},
                 {0700, 0600}, {0711, 0600}, {0730, 0660}, {01777, 0666}, {03770, 0660}};
    const mode_t umaskBefore = ::umask(077);
    for (const auto& c : cases)
        for (const ELockKind kind : {ELockKind::shared, ELockKind::exclusive}) {
            SCOPED_TRACE(std::to_string(c.folder) + (kind == ELockKind::shared ? " open" : " writer"));
            CTempDir dir;
            const std::string folder = dir.File("set");
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
            if (root) {
                ASSERT_EQ(::chown(folder.c_str(), static_cast<uid_t>(-1), group), 0);
            }
            CFolderLock lock;
            ASSERT_TRUE(lock.Acquire(folder, kind, none));
            struct stat st;
            ASSERT_EQ(::stat((folder + "/" + kLockFileName).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.file);
            if (root) {
                EXPECT_EQ(st.st_gid, group);
            }
            // Made whole aside, then linked in: no temporary stays.
            EXPECT_EQ(Entries(folder), std::vector<std::string>{});
        }
    CTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string lockFile = dir.File(kLockFileName);
    WriteAllBytes(lockFile, {});
    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
    const auto modeNow = [&] {
        struct stat st;
        return ::stat(lockFile.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    CFolderLock lock;
    ASSERT_TRUE(lock.Acquire(dir.Path(), ELockKind::shared, none));
    EXPECT_EQ(modeNow(), 0600u) << "an open leaves it";
    ASSERT_TRUE(lock.Acquire(dir.Path(), ELockKind::exclusive, none));
    EXPECT_EQ(modeNow(), 0666u) << "a writer fits its own";
    // One with a second link is no lock file of the folder alone: it stays.
    lock.Release();
    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
    ASSERT_EQ(::link(lockFile.c_str(), dir.File("elsewhere").c_str()), 0);
    ASSERT_TRUE(lock.Acquire(dir.Path(), ELockKind::exclusive, none));
    EXPECT_EQ(modeNow(), 0600u);
    ::umask(umaskBefore);
}

// A save by exchange keeps the lock file as it was: the same file, or
// where the file system gives no second link, one of the same mode.
TEST(FolderLock, ExchangeKeepsTheLockFileAsItWas)
{
    if (!SavesByExchange())
        GTEST_SKIP() << "saves here go file by file";
    for (const int link : {0, EPERM}) {
        SCOPED_TRACE(link);
        CommitScene scene(kCommitPaths[0]);
        scene.Prepare();
        ASSERT_EQ(::chmod(scene.target.c_str(), 0777), 0);
        ASSERT_EQ(scene.Commit(scene.Base()), "committed");
        const std::string lockFile = scene.target + "/" + kLockFileName;
        struct stat folderBefore, before, folderAfter, after;
        ASSERT_EQ(::stat(scene.target.c_str(), &folderBefore), 0);
        ASSERT_EQ(::stat(lockFile.c_str(), &before), 0);
        EXPECT_EQ(before.st_mode & 07777, 0666u);
        LockScene lockScene(
            [link](ELockCall call, const std::string&) { return call == ELockCall::linkFile ? link : 0; },
            nullptr);
        ASSERT_EQ(scene.Commit(scene.Base()), "committed");
        ASSERT_EQ(::stat(scene.target.c_str(), &folderAfter), 0);
        ASSERT_EQ(::stat(lockFile.c_str(), &after), 0);
        EXPECT_NE(folderAfter.st_ino, folderBefore.st_ino) << "not by exchange";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino == before.st_ino, link == 0);
    }
    // A lock file that a check of the staged set left in the stage makes
    // way: the commit still goes by exchange, the folder's own taken along.
    CommitScene scene(kCommitPaths[0]);
    scene.Prepare();
    ASSERT_EQ(scene.Commit(scene.Base()), "committed");
    const std::string lockFile = scene.target + "/" + kLockFileName;
    struct stat folderBefore, before, folderAfter, after;
    ASSERT_EQ(::stat(scene.target.c_str(), &folderBefore), 0);
    ASSERT_EQ(::stat(lockFile.c_str(), &before), 0);
    CAtomicFolderWriter writer(scene.target, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    WriteSet(writer.GetStagePath(), kNewer);
    WriteAllBytes(writer.GetStagePath() + "/" + kLockFileName, {});
    EXPECT_EQ(writer.Commit().result, ECommit::committed);
    ASSERT_EQ(::stat(scene.target.c_str(), &folderAfter), 0);
    ASSERT_EQ(::stat(lockFile.c_str(), &after), 0);
    EXPECT_NE(folderAfter.st_ino, folderBefore.st_ino) << "not by exchange";
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// A writer held off by opens says that the folder is being opened or read
// elsewhere, and goes on once they are done.
TEST(FolderLock, WriterHeldOffByOpensSaysSo)
{
    CommitScene scene(kCommitPaths[0]);
    scene.Prepare();
    CFolderLock open;
    ASSERT_TRUE(open.Acquire(scene.target, ELockKind::shared, std::chrono::milliseconds(0)));
    RecordedWaits waits;
    waits.whenFirst = [&] { open.Release(); };
    LockScene lockScene({}, &waits);
    CAtomicFolderWriter writer(scene.target, IsNumbered);
    EXPECT_TRUE(writer.Begin());
    ASSERT_FALSE(waits.texts.empty());
    EXPECT_EQ(waits.texts.front(),
              "Waiting to save\n" + scene.target + "\nwhile it is being opened or read elsewhere...");
    EXPECT_EQ(waits.over, 1);
}

// A wait says what waits, whoever holds the folder: a save, an install, an
// import, an export or an open.
TEST(FolderLock, EveryWaitIsWordedForWhatWaits)
{
    CommitScene scene(kCommitPaths[0]);
    scene.Prepare();
    const std::string written = "\nwhile it is being written elsewhere...";
    const std::string opened = "\nwhile it is being opened or read elsewhere...";
    const struct {
        EFolderUse use;
        ELockKind held;  // by the other
        std::string text;
    } cases[] = {
        {EFolderUse::save, ELockKind::exclusive, "Waiting to save\n" + scene.target + written},
        {EFolderUse::install, ELockKind::exclusive, "Waiting to install into\n" + scene.target + written},
        {EFolderUse::install, ELockKind::shared, "Waiting to install into\n" + scene.target + opened},
        {EFolderUse::import, ELockKind::exclusive, "Waiting to import into\n" + scene.target + written},
        {EFolderUse::exportDisk, ELockKind::shared, "Waiting to export to\n" + scene.target + opened},
        {EFolderUse::open, ELockKind::exclusive, "Waiting to open\n" + scene.target + written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CFolderLock other;
        ASSERT_TRUE(other.Acquire(scene.target, c.held, std::chrono::milliseconds(0)));
        RecordedWaits waits;
        waits.whenFirst = [&] { other.Release(); };
        LockScene lockScene({}, &waits);
        if (c.use == EFolderUse::open) {
            const CFolderReadLock hold(scene.target);
            EXPECT_FALSE(hold.Refused());
        } else {
            CAtomicFolderWriter writer(scene.target, IsNumbered);
            writer.SetUse(c.use);
            EXPECT_TRUE(writer.Begin());
            writer.Abandon();
        }
        ASSERT_FALSE(waits.texts.empty());
        EXPECT_EQ(waits.texts.front(), c.text);
        EXPECT_EQ(waits.over, 1);
    }
}

// The writer can keep its hold past the commit, for reading back: nobody
// else gets the folder until it ends it.
TEST(AtomicFolderWriter, HoldKeptPastTheCommitUntilItEnds)
{
    const auto none = std::chrono::milliseconds(0);
    for (const std::size_t path : {0u, 1u}) {
        SCOPED_TRACE(kCommitPaths[path].name);
        CommitScene scene(kCommitPaths[path]);
        scene.Prepare();
        ScopedFileOpFault fault(scene.Base());
        CAtomicFolderWriter writer(scene.target, IsNumbered);
        ASSERT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kNewer);
        EXPECT_EQ(writer.Commit(CAtomicFolderWriter::EHold::keep).result, ECommit::committed);
        for (const ELockKind kind : {ELockKind::shared, ELockKind::exclusive}) {
            CFolderLock other;
            EXPECT_FALSE(other.Acquire(scene.target, kind, none)) << "I8";
        }
        writer.EndHold();
        CFolderLock other;
        EXPECT_TRUE(other.Acquire(scene.target, ELockKind::exclusive, none));
    }
}

namespace {

// A set folder that every account may write, in a folder every account may
// enter; the older set in it, made by this account.
struct SharedScene : CommitScene {
    SharedScene() : CommitScene(kCommitPaths[0])
    {
        Prepare();
        EXPECT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        EXPECT_EQ(::chmod(target.c_str(), 0777), 0);
    }
};

constexpr uid_t kFirstAccount = 65533, kSecondAccount = 65534, kThirdAccount = 65531;
}  // namespace

// Two accounts saving one folder at once never mix, on a local disk and as
// on a share whose folder flock excludes nobody, by exchange and file by
// file: the lock file the first made is one the second may write, and the
// second's commit keeps it.
TEST(FolderLock, TwoAccountsSaveUnderOneLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    const Files kFirst = {{"HDRUSRDB.000", {41}}, {"WPT.001", {42}}};
    const Files kSecond = {{"HDRUSRDB.000", {51}}, {"AIRPORT.002", {52}}};
    const auto keys = [](const std::string& name) { return name.find("HDR") != std::string::npos; };
    for (const std::size_t m : {0u, 1u})
        for (const std::size_t p : {0u, 1u}) {
            const LockMode& mode = kLockModes[m];
            const FolderReplacePath& path = kFolderReplacePaths[p];
            SCOPED_TRACE(std::string(mode.name) + ", " + path.name);
            SharedScene scene;
            const FileOpFaultHook fileOpsBefore = SetFileOpFault(ExchangeFault(path));
            LockScene lockScene(LockModeFault(mode), nullptr);
            CChildPipe begun, release, done;
            const pid_t first = StartAs(kFirstAccount, [&] {
                CAtomicFolderWriter writer(scene.target, IsNumbered);
                writer.SetSetKeys(keys);
                const bool begin = writer.Begin();
                begun.Send();
                if (!begin)
                    return 1;
                WriteSet(writer.GetStagePath(), kFirst);
                release.Receive();
                const bool committed = writer.Commit().result == ECommit::committed;
                done.Send();
                return committed ? 0 : 2;
            });
            EXPECT_TRUE(begun.Receive());
            struct stat made = {};
            EXPECT_EQ(::stat((scene.target + "/" + kLockFileName).c_str(), &made), 0);
            EXPECT_EQ(made.st_uid, kFirstAccount);
            EXPECT_EQ(made.st_mode & 07777, 0666u);
            // The second waits for the first, which commits meanwhile.
            const pid_t second = StartAs(kSecondAccount, [&] {
                RecordedWaits waits;
                waits.whenFirst = [&] {
                    release.Send();
                    done.Receive();
                };
                SetLockWaitNotice(&waits);
                CAtomicFolderWriter writer(scene.target, IsNumbered);
                writer.SetSetKeys(keys);
                const bool begin = writer.Begin();
                if (waits.texts.empty()) {
                    release.Send();  // the first is not left waiting
                    return 11;
                }
                if (!begin)
                    return 10;
                if (SetFiles(scene.target) != kFirst)
                    return 12;
                WriteSet(writer.GetStagePath(), kSecond);
                return writer.Commit().result == ECommit::committed ? 0 : 13;
            });
            EXPECT_EQ(ExitCode(second), 0) << "I8";
            EXPECT_EQ(ExitCode(first), 0);
            EXPECT_EQ(SetFiles(scene.target), kSecond) << "I1";
            struct stat after;
            ASSERT_EQ(::stat((scene.target + "/" + kLockFileName).c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, made.st_ino);
            EXPECT_EQ(after.st_mode, made.st_mode);
            SetFileOpFault(fileOpsBefore);
        }
}

// A lock file that is there but that another account may not open for
// writing (one an older version made through the umask) is a lock that
// cannot be had: that account's save is refused, naming the folder and
// what to do, and the set stays; its opens share the file where they may
// read it, and are refused where they may not.
TEST(FolderLock, LockFileAnotherAccountMayNotWriteRefusesTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    for (const mode_t mode : {0644, 0600}) {
        SCOPED_TRACE(mode);
        SharedScene scene;
        const std::string lockFile = scene.target + "/" + kLockFileName;
        WriteAllBytes(lockFile, {});
        ASSERT_EQ(::chmod(lockFile.c_str(), mode), 0);
        ASSERT_EQ(::chown(lockFile.c_str(), kFirstAccount, kFirstAccount), 0);
        CChildPipe saveRefusal, openRefusal;
        EXPECT_EQ(ExitCode(StartAs(kSecondAccount,
                                   [&] {
                                       CAtomicFolderWriter writer(scene.target, IsNumbered);
                                       const bool begun = writer.Begin();
                                       saveRefusal.Write(writer.GetRefusal());
                                       CFolderLock open;
                                       const bool opened = open.Acquire(scene.target, ELockKind::shared,
                                                                        std::chrono::milliseconds(0));
                                       openRefusal.Write(open.GetRefusal());
                                       return (begun ? 1 : 0) + (opened ? 2 : 0);
                                   })),
                  mode == 0644 ? 2 : 0);
        EXPECT_EQ(saveRefusal.Read(),
                  "The folder " + scene.target +
                      " cannot be locked for this save: this account may not write its "
                      "lock file .~lock.tmp. Let every account that saves there write the "
                      "folder and that file (or remove the file while nobody uses the "
                      "folder), then try again.");
        EXPECT_EQ(openRefusal.Read(),
                  mode == 0644 ? ""
                               : "The folder " + scene.target +
                                     " cannot be locked for reading: this account may not read its lock file "
                                     ".~lock.tmp. Let every account that opens or saves there read and write "
                                     "that file (or remove the file while nobody uses the folder), then try "
                                     "again.");
        EXPECT_EQ(SetFiles(scene.target), kOlder);
        struct stat st;
        ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, kFirstAccount);
    }
}

// Under the lock file's name only a plain file of the folder is a lock
// file: a link (to another account's private file, or dangling), a folder
// or a pipe is never opened through, re-moded or waited for. The save and
// the open are refused at once, the message naming what is there and what
// to do, and the set and the file a link points to stay as they were;
// once it is gone the save goes on.
TEST(FolderLock, OnlyAPlainFileOfTheFolderIsItsLockFile)
{
    const struct {
        const char* name;
        const char* what;
        std::function<int(const std::string& at, const std::string& privateFile)> make;
    } shapes[] = {
        {"link", "a link",
         [](const std::string& at, const std::string& p) { return ::symlink(p.c_str(), at.c_str()); }},
        {"dangling link", "a link",
         [](const std::string& at, const std::string& p) {
             return ::symlink((p + ".gone").c_str(), at.c_str());
         }},
        {"folder", "a folder",
         [](const std::string& at, const std::string&) { return ::mkdir(at.c_str(), 0777); }},
        {"pipe", "a pipe",
         [](const std::string& at, const std::string&) { return ::mkfifo(at.c_str(), 0666); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        CommitScene scene(kCommitPaths[0]);
        scene.Prepare();
        ASSERT_EQ(::chmod(scene.target.c_str(), 0777), 0);
        const std::string privateFile = scene.dir.File("private");
        WriteAllBytes(privateFile, {1, 2, 3});
        ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
        const std::string lockFile = scene.target + "/" + kLockFileName;
        ASSERT_EQ(shape.make(lockFile, privateFile), 0);
        RecordedWaits waits;
        LockScene lockScene({}, &waits);
        CAtomicFolderWriter writer(scene.target, IsNumbered);
        EXPECT_FALSE(writer.Begin());
        const std::string end = std::string(": its lock file .~lock.tmp is ") + shape.what +
                                ", not a plain file. Move it out of the folder or remove it, then try again.";
        EXPECT_EQ(writer.GetRefusal(),
                  "The folder " + scene.target + " cannot be locked for this save" + end);
        CFolderLock open;
        EXPECT_FALSE(open.Acquire(scene.target, ELockKind::shared, CFolderLock::kOpenWait));
        EXPECT_EQ(open.GetRefusal(), "The folder " + scene.target + " cannot be locked for reading" + end);
        EXPECT_EQ(waits.texts, std::vector<std::string>{}) << "refused at once";
        EXPECT_EQ(SetFiles(scene.target), kOlder);
        struct stat st;
        ASSERT_EQ(::stat(privateFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(ReadAllBytes(privateFile), (Bytes{1, 2, 3}));
        std::filesystem::remove(lockFile);
        ASSERT_TRUE(writer.Begin());
        EXPECT_EQ(writer.GetRefusal(), "");
        writer.Abandon();
        // A folder named through a link is the folder itself.
        const std::string linked = scene.dir.File("linked");
        ASSERT_EQ(::symlink(scene.target.c_str(), linked.c_str()), 0);
        EXPECT_TRUE(open.Acquire(linked, ELockKind::shared, CFolderLock::kOpenWait));
        EXPECT_EQ(open.GetRefusal(), "");
        EXPECT_EQ(waits.texts, std::vector<std::string>{});
    }
}

// An open leaves no lock file where it made one and nobody else holds the
// folder (a disk written for the aircraft stays without one): one that
// another open shares stays, and so does one an open found. A writer
// waiting on the file meanwhile gets the folder once it is gone, through a
// lock file of its own.
TEST(FolderLock, AnOpenRemovesTheLockFileItMadeWhereNobodyElseHoldsIt)
{
    const auto none = std::chrono::milliseconds(0);
    for (const LockMode& mode : kLockModes) {
        SCOPED_TRACE(mode.name);
        CTempDir dir;
        const std::string folder = dir.Path();
        RecordedWaits waits;
        LockScene lockScene(LockModeFault(mode), &waits);
        CFolderLock open, other, writer;
        ASSERT_TRUE(open.Acquire(folder, ELockKind::shared, none));
        EXPECT_TRUE(HasLockFile(folder));
        open.Release();
        EXPECT_FALSE(HasLockFile(folder));
        // Shared: it stays while the other holds it, and the other found it.
        ASSERT_TRUE(open.Acquire(folder, ELockKind::shared, none));
        ASSERT_TRUE(other.Acquire(folder, ELockKind::shared, none));
        open.Release();
        EXPECT_TRUE(HasLockFile(folder));
        other.Release();
        EXPECT_TRUE(HasLockFile(folder));
        std::filesystem::remove(folder + "/" + kLockFileName);
        // A writer waits for the open that made it.
        ASSERT_TRUE(open.Acquire(folder, ELockKind::shared, none));
        waits.whenFirst = [&] { open.Release(); };
        ASSERT_TRUE(writer.Acquire(folder, ELockKind::exclusive, CFolderLock::kWriterWait));
        EXPECT_FALSE(waits.texts.empty());
        EXPECT_EQ(writer.GetWhere(), mode.where);
        EXPECT_TRUE(HasLockFile(folder));
        EXPECT_FALSE(other.Acquire(folder, ELockKind::shared, none));
        writer.Release();
        EXPECT_TRUE(HasLockFile(folder)) << "a writer's stays";
        ASSERT_TRUE(open.Acquire(folder, ELockKind::shared, none));
        open.Release();
        EXPECT_TRUE(HasLockFile(folder)) << "one found stays";
    }
}

// A writer that opened the lock file an open made, and locks it just as
// the open ends and removes it, locks a file no longer at its name: it
// tries again, holds the folder through a lock file of its own, and keeps
// every other writer and open out, wherever the lock lives.
TEST(FolderLock, AWriterLockingARemovedLockFileTriesAgain)
{
    const auto none = std::chrono::milliseconds(0);
    for (const LockMode& mode : kLockModes) {
        SCOPED_TRACE(mode.name);
        CTempDir dir;
        const std::string folder = dir.Path();
        CFolderLock open, writer, other;
        bool armed = false, inTheWindow = false;
        RecordedWaits waits;
        waits.whenFirst = [&] {
            armed = false;
            open.Release();
        };
        const FolderLockFaultHook base = LockModeFault(mode);
        LockScene lockScene(
            [&](ELockCall call, const std::string& path) {
                // The writer has the open's lock file open: the open ends.
                if (call == ELockCall::fcntlFile && std::exchange(armed, false)) {
                    inTheWindow = true;
                    open.Release();
                }
                return base(call, path);
            },
            &waits);
        ASSERT_TRUE(open.Acquire(folder, ELockKind::shared, none));
        armed = true;
        ASSERT_TRUE(writer.Acquire(folder, ELockKind::exclusive, CFolderLock::kWriterWait));
        armed = false;
        // Where the folder's flock keeps the writer out, it waits instead.
        EXPECT_NE(inTheWindow, mode.folder == 0) << "the writer met the open's flock";
        EXPECT_EQ(writer.GetWhere(), mode.where);
        EXPECT_TRUE(HasLockFile(folder));
        EXPECT_FALSE(other.Acquire(folder, ELockKind::exclusive, none));
        EXPECT_FALSE(other.Acquire(folder, ELockKind::shared, none));
        writer.Release();
        EXPECT_TRUE(other.Acquire(folder, ELockKind::exclusive, none));
    }
}

// In a folder shared by its access list (a colleague named in it, and in
// its default list or not; the owner not), the lock file whoever makes it
// first lets the other in, under umask 022 and 077 alike: the colleague's
// and the owner's saves each go on after the other's.
TEST(FolderLock, LockFileOfAFolderSharedByItsAccessListLetsEveryWriterIn)
{
    if (::geteuid() != 0 || std::system("command -v setfacl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and setfacl";
    for (const mode_t mask : {022, 077})
        for (const bool colleagueFirst : {true, false})
            for (const bool defaultList : {true, false}) {
                SCOPED_TRACE(std::to_string(mask) +
                             (colleagueFirst ? ", the colleague first" : ", the owner first") +
                             (defaultList ? ", default list" : ", no default list"));
                CTempDir dir;
                ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
                const std::string folder = dir.File("company");
                ASSERT_EQ(::mkdir(folder.c_str(), 0770), 0);
                ASSERT_EQ(::chown(folder.c_str(), kFirstAccount, kFirstAccount), 0);
                const std::string colleague = std::to_string(kSecondAccount);
                const std::string entries =
                    "u:" + colleague + ":rwx" + (defaultList ? ",d:u:" + colleague + ":rwx" : std::string());
                if (std::system(("setfacl -m " + entries + " " + folder + " 2>/dev/null").c_str()) != 0)
                    GTEST_SKIP() << "no access lists here";
                const auto lockAs = [&](uid_t account) {
                    return ExitCode(StartAs(account, [&] {
                        ::umask(mask);
                        CAtomicFolderWriter writer(folder, IsNumbered);
                        const bool begun = writer.Begin();
                        writer.Abandon();
                        return begun ? 0 : 1;
                    }));
                };
                const uid_t first = colleagueFirst ? kSecondAccount : kFirstAccount;
                const uid_t second = colleagueFirst ? kFirstAccount : kSecondAccount;
                EXPECT_EQ(lockAs(first), 0);
                struct stat st;
                ASSERT_EQ(::stat((folder + "/" + kLockFileName).c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, first);
                EXPECT_EQ(lockAs(second), 0);
                EXPECT_EQ(lockAs(first), 0);
            }
}

namespace {
// A POSIX access list as the kernel stores it (system.posix_acl_access,
// system.posix_acl_default): version 2, then tag, permissions and id of
// each entry, little-endian, in the kernel's order.
std::string AccessList(std::initializer_list<std::tuple<unsigned, unsigned, unsigned>> entries)
{
    std::string bytes = {2, 0, 0, 0};
    for (const auto& [tag, perm, id] : entries)
        for (const unsigned value : {tag, tag >> 8, perm, perm >> 8, id, id >> 8, id >> 16, id >> 24})
            bytes.push_back(static_cast<char>(value & 0xFF));
    return bytes;
}
constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20,
                   kNoId = 0xFFFFFFFF;

// An extended attribute's value ("-" when there is none).
std::string Attribute(const std::string& path, const char* name)
{
    char value[512];
    const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "-" : std::string(value, static_cast<std::size_t>(size));
}

// What each set file of a folder gives: owner, group, mode and access list.
std::map<std::string, std::string> AccessOfSetFiles(const std::string& folder)
{
    std::map<std::string, std::string> access;
    for (const auto& [name, bytes] : SetFiles(folder)) {
        struct stat st = {};
        ::lstat((folder + "/" + name).c_str(), &st);
        access[name] = std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
                       std::to_string(st.st_mode & 07777) + " " +
                       Attribute(folder + "/" + name, "system.posix_acl_access");
    }
    return access;
}

constexpr gid_t kSharedGroup = 65530;

// How a colleague's folder is shared: a setgid folder of a group both
// accounts are members of, or an access list naming the colleague (the
// folder's group leaves them out).
struct SharedFolder {
    const char* name;
    mode_t mode;
    bool accessList;
};
const SharedFolder kSharedFolders[] = {
    {"setgid group folder 2770", 02770, false},
    {"setgid group folder 2775", 02775, false},
    {"folder shared by its access list", 0700, true},
};
}  // namespace

// A setgid group folder shared with a colleague by its access list, whose
// default list gives the group read only: whoever makes the lock file
// first (the owner, the colleague or a member of the group), every one of
// them locks after, under umask 022 and 077.
TEST(FolderLock, ALockFileLetsInEveryWriterWhateverTheDefaultListGives)
{
    if (::geteuid() != 0 || std::system("command -v setfacl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and setfacl";
    const uid_t accounts[] = {kFirstAccount, kSecondAccount, kThirdAccount};
    for (const mode_t mask : {022, 077})
        for (const uid_t first : accounts) {
            SCOPED_TRACE(std::to_string(mask) + ", made by " + std::to_string(first));
            CTempDir dir;
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
            const std::string folder = dir.File("company");
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chown(folder.c_str(), kFirstAccount, kSharedGroup), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);
            const std::string colleague = std::to_string(kSecondAccount);
            if (std::system(("setfacl -m u:" + colleague + ":rwx,d:u:" + colleague + ":rwx,d:g::r-x " +
                             folder + " 2>/dev/null")
                                .c_str()) != 0)
                GTEST_SKIP() << "no access lists here";
            const auto lockAs = [&](uid_t account) {
                // The colleague is of no group of the folder's.
                return ExitCode(StartAs(
                    account,
                    [&] {
                        ::umask(mask);
                        CFolderLock lock;
                        return lock.Acquire(folder, ELockKind::exclusive, std::chrono::milliseconds(0)) ? 0
                                                                                                        : 1;
                    },
                    account == kSecondAccount ? 0 : kSharedGroup));
            };
            EXPECT_EQ(lockAs(first), 0);
            for (const uid_t account : accounts)
                EXPECT_EQ(lockAs(account), 0) << account;
        }
}

// Saves by two accounts and root under umasks 022 and 077, by exchange and
// file by file, into a folder they share by its setgid group or by its
// access list: after each, the folder keeps its access lists and extended
// attributes, each account can read every set file and save again, a new
// file has the access a file made in the folder gets (the folder's group,
// the mode the folder's mode or default list gives, never the umask's),
// and a file that replaces one has that one's.
TEST(AtomicFolderWriter, EverySaveLeavesTheSetToWhoeverCouldUseIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    const auto keys = [](const std::string& name) { return name.find("HDR") != std::string::npos; };
    // Both accounts named, as a folder shared by its list names everyone.
    const std::string folderList = AccessList({{kUserObj, 7, kNoId},
                                               {kUser, 7, kFirstAccount},
                                               {kUser, 7, kSecondAccount},
                                               {kGroupObj, 0, kNoId},
                                               {kMask, 7, kNoId},
                                               {kOther, 0, kNoId}});
    // A file made in that folder with mode 0666: the owner's, the mask's
    // and the others' entries narrowed to rw.
    const std::string fileList = AccessList({{kUserObj, 6, kNoId},
                                             {kUser, 7, kFirstAccount},
                                             {kUser, 7, kSecondAccount},
                                             {kGroupObj, 0, kNoId},
                                             {kMask, 6, kNoId},
                                             {kOther, 0, kNoId}});
    for (const SharedFolder& shared : kSharedFolders)
        for (const mode_t mask : {022, 077})
            for (const int exchange : {0, EINVAL}) {
                SCOPED_TRACE(std::string(shared.name) + ", umask 0" + std::to_string(mask == 022 ? 22 : 77) +
                             (exchange ? ", no exchange" : ""));
                CTempDir dir;
                ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
                const std::string target = dir.File("company");
                std::filesystem::create_directories(target);
                ASSERT_EQ(
                    ::chown(target.c_str(), kFirstAccount, shared.accessList ? kFirstAccount : kSharedGroup),
                    0);
                ASSERT_EQ(::chmod(target.c_str(), shared.mode), 0);
                if (shared.accessList) {
                    for (const char* name : {"system.posix_acl_access", "system.posix_acl_default"})
                        if (::setxattr(target.c_str(), name, folderList.data(), folderList.size(), 0) != 0)
                            GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
                }
                const bool userAttributes = ::setxattr(target.c_str(), "user.mdn.note", "kept", 4, 0) == 0;
                const auto attributes = [&] {
                    return Attribute(target, "system.posix_acl_access") + "|" +
                           Attribute(target, "system.posix_acl_default") + "|" +
                           Attribute(target, "user.mdn.note");
                };
                const std::string folderBefore = attributes();
                // The first save makes every file; the later ones replace them.
                const struct {
                    uid_t account;
                    Files files;
                } saves[] = {
                    {kFirstAccount, kOlder}, {kSecondAccount, kNewer}, {0, kOlder}, {kFirstAccount, kNewer}};
                std::map<std::string, std::string> previous;
                for (const auto& save : saves) {
                    SCOPED_TRACE("saved by " + std::to_string(save.account));
                    const auto work = [&] {
                        ::umask(mask);
                        SetFileOpFault([exchange](EFileOp op, const std::string&, const std::string&) {
                            return op == EFileOp::exchange ? exchange : 0;
                        });
                        CAtomicFolderWriter writer(target, IsNumbered);
                        writer.SetSetKeys(keys);
                        if (!writer.Begin())
                            return 1;
                        WriteSet(writer.GetStagePath(), save.files);
                        return writer.Commit().result == ECommit::committed ? 0 : 2;
                    };
                    const pid_t saver = save.account ? StartAs(save.account, work, kSharedGroup) : ::fork();
                    if (saver == 0)
                        ::_exit(work());
                    ASSERT_EQ(ExitCode(saver), 0);
                    ASSERT_EQ(SetFiles(target), save.files);
                    EXPECT_EQ(attributes(), folderBefore) << "the folder's access";
                    if (userAttributes) {
                        EXPECT_EQ(Attribute(target, "user.mdn.note"), "kept");
                    }
                    // What a file the saver makes in the folder gets: the
                    // setgid folder's group, else the saver's own.
                    const std::string saverId = std::to_string(save.account);
                    const std::string madeInFolder =
                        shared.accessList
                            ? saverId + ":" + saverId + " " + std::to_string(0660) + " " + fileList
                            : saverId + ":" + std::to_string(kSharedGroup) + " " +
                                  std::to_string(shared.mode == 02770 ? 0660 : 0664) + " -";
                    const std::map<std::string, std::string> access = AccessOfSetFiles(target);
                    const auto modeOf = [](const std::string& given) {
                        const std::size_t at = given.find(' ') + 1;
                        return given.substr(at, given.find(' ', at) - at);
                    };
                    for (const auto& [name, given] : access) {
                        // A new file of a set takes its header's.
                        const std::string like = previous.count(name) ? name : "HDRUSRDB.000";
                        if (previous.empty()) {
                            EXPECT_EQ(given, madeInFolder) << name;
                        } else if (save.account == 0) {
                            // Root gives the owner too.
                            EXPECT_EQ(given, previous[like]) << name;
                        } else {
                            // Its mode; the group where the saver is a member
                            // of it. An owner or a group the saver cannot give
                            // is named in the list (the accounts read below).
                            EXPECT_EQ(modeOf(given), modeOf(previous[like])) << name;
                            if (!shared.accessList) {
                                EXPECT_EQ(given.substr(0, given.find(' ')),
                                          saverId + ":" + std::to_string(kSharedGroup))
                                    << name;
                            }
                        }
                    }
                    previous = access;
                    // Both accounts read every set file; an account of none of
                    // the folder's groups, named nowhere, writes none and reads
                    // them only where the folder lets others read.
                    for (const uid_t reader : {kFirstAccount, kSecondAccount, kThirdAccount}) {
                        const pid_t child = StartAs(
                            reader,
                            [&] {
                                for (const auto& [name, bytes] : save.files) {
                                    const std::string path = target + "/" + name;
                                    const bool othersRead = (shared.mode & S_IROTH) != 0;
                                    if (reader == kThirdAccount &&
                                        (::access(path.c_str(), W_OK) == 0 ||
                                         (::access(path.c_str(), R_OK) == 0) != othersRead))
                                        return 1;
                                    if (reader == kThirdAccount)
                                        continue;
                                    if (ReadAllBytes(path) != bytes)
                                        return 1;
                                }
                                return 0;
                            },
                            reader == kThirdAccount ? 0 : kSharedGroup);
                        EXPECT_EQ(ExitCode(child), 0) << "read by " << reader;
                    }
                }
            }
}

namespace {
// A save of files into target by an account (0: root; a member of group
// where one is given) under umask mask, by exchange where exchange is 0:
// 0 committed, 1 not begun, 2 not committed; the refusal, if any, told.
int SaveAs(uid_t account, gid_t group, const std::string& target, const Files& files, mode_t mask,
           int exchange = 0, CChildPipe* refusal = nullptr)
{
    const auto work = [&] {
        ::umask(mask);
        SetFileOpFault([exchange](EFileOp op, const std::string&, const std::string&) {
            return op == EFileOp::exchange ? exchange : 0;
        });
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        if (!writer.Begin()) {
            if (refusal)
                refusal->Write(writer.GetRefusal());
            return 1;
        }
        WriteSet(writer.GetStagePath(), files);
        const CCommitOutcome outcome = writer.Commit();
        if (refusal)
            refusal->Write(outcome.refusal);
        return outcome.result == ECommit::committed ? 0 : 2;
    };
    if (account != 0)
        return ExitCode(StartAs(account, work, group));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    return ExitCode(child);
}

// Whether an account (a member of group where one is given) may read (or
// write: R_OK, W_OK) a file.
bool MayAs(uid_t account, gid_t group, const std::string& path, int mode)
{
    return ExitCode(StartAs(
               account, [&] { return ::access(path.c_str(), mode) == 0 ? 0 : 1; }, group)) == 0;
}

// Whether an account reads every file of a set as it is.
bool ReadsAs(uid_t account, gid_t group, const std::string& folder, const Files& files)
{
    return ExitCode(StartAs(
               account,
               [&] {
                   for (const auto& [name, bytes] : files)
                       if (ReadAllBytes(folder + "/" + name) != bytes)
                           return 1;
                   return 0;
               },
               group)) == 0;
}
}  // namespace

// A folder its owner shares by its access list with one colleague alone
// (named, with a default entry; no setgid group): after the colleague's
// save, by exchange or file by file, under umask 022 or 077, the owner
// still reads every set file and saves, and the colleague after it.
TEST(AtomicFolderWriter, AFolderSharedWithOneColleagueStaysTheOwnersToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    const std::string list = AccessList({{kUserObj, 7, kNoId},
                                         {kUser, 7, kSecondAccount},
                                         {kGroupObj, 0, kNoId},
                                         {kMask, 7, kNoId},
                                         {kOther, 0, kNoId}});
    for (const mode_t mask : {022, 077})
        for (const int exchange : {0, EINVAL}) {
            SCOPED_TRACE(std::to_string(mask) + (exchange ? ", no exchange" : ""));
            CTempDir dir;
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
            const std::string target = dir.File("company");
            ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
            ASSERT_EQ(::chown(target.c_str(), kFirstAccount, kFirstAccount), 0);
            for (const char* name : {"system.posix_acl_access", "system.posix_acl_default"})
                if (::setxattr(target.c_str(), name, list.data(), list.size(), 0) != 0)
                    GTEST_SKIP() << "no access lists here";
            ASSERT_EQ(SaveAs(kFirstAccount, 0, target, kOlder, mask, exchange), 0);
            ASSERT_EQ(SaveAs(kSecondAccount, 0, target, kNewer, mask, exchange), 0);
            EXPECT_TRUE(ReadsAs(kFirstAccount, 0, target, kNewer));
            EXPECT_EQ(SaveAs(kFirstAccount, 0, target, kOlder, mask, exchange), 0);
            EXPECT_EQ(SetFiles(target), kOlder);
            EXPECT_TRUE(ReadsAs(kSecondAccount, 0, target, kOlder));
            EXPECT_EQ(SaveAs(kSecondAccount, 0, target, kNewer, mask, exchange), 0);
            EXPECT_TRUE(ReadsAs(kFirstAccount, 0, target, kNewer));
            EXPECT_FALSE(MayAs(kThirdAccount, 0, target + "/HDRUSRDB.000", R_OK));
        }
}

// A new set file gets write only for whoever may replace it in the folder:
// never for the saver's own group where it is not the folder's (others may
// share it), nor for a sticky folder's group or others, under umask 022 or
// 077 alike. The lock file, which holds nothing, is read and written by
// everyone who may write the folder.
TEST(AtomicFolderWriter, NewFilesAreWrittenOnlyByWhoeverMayReplaceThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    const struct {
        const char* name;
        mode_t mode;
        gid_t group;
        mode_t file;
        uid_t mayNot;  // writes no set file (a member of mayNotGroup)
        gid_t mayNotGroup;
        uid_t locks;  // may write the folder, so its lock file (of locksGroup)
        gid_t locksGroup;
    } cases[] = {
        // The folder's group, of which the saver is a member, writes.
        {"group folder 0775, not setgid", 0775, kSharedGroup, 0664, kThirdAccount, kFirstAccount,
         kSecondAccount, kSharedGroup},
        {"sticky group folder 3770", 03770, kSharedGroup, 0640, kSecondAccount, kSharedGroup, kSecondAccount,
         kSharedGroup},
        {"sticky folder 1777", 01777, 0, 0644, kSecondAccount, 0, kSecondAccount, 0},
    };
    for (const auto& c : cases)
        for (const mode_t mask : {022, 077}) {
            SCOPED_TRACE(std::string(c.name) + ", umask " + std::to_string(mask));
            CTempDir dir;
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
            const std::string target = dir.File("company");
            ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
            ASSERT_EQ(::chown(target.c_str(), 0, c.group), 0);
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
            ASSERT_EQ(SaveAs(kFirstAccount, kSharedGroup, target, kOlder, mask), 0);
            for (const auto& [name, bytes] : kOlder) {
                const std::string path = target + "/" + name;
                struct stat st;
                ASSERT_EQ(::stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, c.file) << name;
                EXPECT_FALSE(MayAs(c.mayNot, c.mayNotGroup, path, W_OK)) << name;
            }
            EXPECT_TRUE(MayAs(c.locks, c.locksGroup, target + "/" + kLockFileName, R_OK | W_OK));
        }
}

// A set kept in a private folder that its owner shares later (its group,
// 2775, the set files 0664) with the lock file it had, 0600: a colleague's
// save is refused until the owner's next save, which widens its own lock
// file; from then on both save.
TEST(FolderLock, APrivateFolderSharedLaterIsSavedByColleaguesOnceItsOwnerSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    CTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string target = dir.File("company");
    const std::string lockFile = target + "/" + kLockFileName;
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::chown(target.c_str(), kFirstAccount, kFirstAccount), 0);
    ASSERT_EQ(SaveAs(kFirstAccount, 0, target, kOlder, 077), 0);
    struct stat st;
    ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(target)) {
        const std::string path = entry.path().string();
        ASSERT_EQ(::chown(path.c_str(), kFirstAccount, kSharedGroup), 0);
        if (path != lockFile) {
            ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
        }
    }
    ASSERT_EQ(::chown(target.c_str(), kFirstAccount, kSharedGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02775), 0);
    EXPECT_EQ(SaveAs(kSecondAccount, kSharedGroup, target, kNewer, 022), 1);
    EXPECT_EQ(SaveAs(kFirstAccount, kSharedGroup, target, kOlder, 077), 0);
    ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(SaveAs(kSecondAccount, kSharedGroup, target, kNewer, 022), 0);
    EXPECT_EQ(SetFiles(target), kNewer);
    EXPECT_TRUE(ReadsAs(kFirstAccount, kSharedGroup, target, kNewer));
    EXPECT_EQ(SaveAs(kFirstAccount, kSharedGroup, target, kOlder, 077), 0);
}

// A new lock file that cannot be given its access (an I/O error) is never
// put in place, made aside or in place alike (a file system without
// links): the lock cannot be had, and the folder holds nothing of it; the
// next try makes it whole.
TEST(FolderLock, ALockFileWithoutItsAccessIsNeverPutInPlace)
{
    const mode_t umaskBefore = ::umask(077);
    for (const int link : {0, EPERM}) {
        SCOPED_TRACE(link);
        CTempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        {
            LockScene lockScene(
                [link](ELockCall call, const std::string&) {
                    return call == ELockCall::fitFile ? EIO : call == ELockCall::linkFile ? link : 0;
                },
                nullptr);
            CFolderLock lock;
            EXPECT_FALSE(lock.Acquire(dir.Path(), ELockKind::exclusive, std::chrono::milliseconds(0)));
            EXPECT_EQ(lock.GetRefusal(), "The folder " + dir.Path() +
                                             " cannot be locked against other saves: its lock file " +
                                             kLockFileName +
                                             " cannot be made or locked. Check the folder's disk or network "
                                             "connection, then try again.");
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
        CFolderLock lock;
        ASSERT_TRUE(lock.Acquire(dir.Path(), ELockKind::exclusive, std::chrono::milliseconds(0)));
        struct stat st;
        ASSERT_EQ(::stat(dir.File(kLockFileName).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
    ::umask(umaskBefore);
}

// A set file another account left unreadable to the saver (0600) stops the
// save before anything changes, by exchange or file by file, the refusal
// naming the file, its owner and why.
TEST(AtomicFolderWriter, ASetFileThisAccountCannotReadIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    const struct passwd* entry = ::getpwuid(kSecondAccount);
    const std::string owner = entry ? entry->pw_name : std::to_string(kSecondAccount);
    for (const int exchange : {0, EINVAL}) {
        SCOPED_TRACE(exchange);
        SharedScene scene;
        const std::string header = scene.target + "/HDRUSRDB.000";
        ASSERT_EQ(::chown(header.c_str(), kSecondAccount, kSecondAccount), 0);
        ASSERT_EQ(::chmod(header.c_str(), 0600), 0);
        CChildPipe refusal;
        EXPECT_EQ(SaveAs(kFirstAccount, 0, scene.target, kNewer, 022, exchange, &refusal), 2);
        EXPECT_EQ(refusal.Read(),
                  "The set file " + header + " belongs to " + owner +
                      " and cannot be read by this account. Ask its owner or the folder's "
                      "administrator to let this account read and replace it, then try again.");
        EXPECT_EQ(SetFiles(scene.target), kOlder);
    }
}

namespace {
// A folder mounted twice (or three times) through bindfs, record locks of
// files passed to the folder below and flocks of folders kept to each
// mount, as machines see a share. Each mount's bindfs holds the record
// locks of everyone through it as its own, and a close through it that
// bindfs is told of late ends them all: one that ends through a mount and
// one that then locks are kept to different mounts.
struct ShareMounts {
    CTempDir dir;
    std::string below = dir.File("below"), first = dir.File("first"), second = dir.File("second"),
                third = dir.File("third");
    bool mounted = false;
    explicit ShareMounts(bool withThird = false)
    {
        if (::geteuid() != 0 || std::system("command -v bindfs >/dev/null 2>&1") != 0)
            return;
        for (const std::string& folder : {below, first, second, third})
            std::filesystem::create_directories(folder);
        mounted = Mount(first) && Mount(second) && (!withThird || Mount(third));
    }
    ~ShareMounts()
    {
        for (const std::string& folder : {first, second, third})
            if (std::system(("umount -l " + folder + " 2>/dev/null").c_str()) != 0) {
                // Not mounted.
            }
    }
    bool Mount(const std::string& at) const
    {
        return std::system(("bindfs --multithreaded --enable-lock-forwarding " + below + " " + at +
                            " >/dev/null 2>&1")
                               .c_str()) == 0;
    }
};
}  // namespace

// Two machines saving one folder of a share (bindfs mounts) never mix: the
// second waits for the first and goes on once its set is whole in place;
// an open through one waits for a writer through the other, and a writer
// for an open.
TEST(FolderLock, TwoMachinesOfAShareSaveUnderOneLock)
{
    ShareMounts mounts(true);
    if (!mounts.mounted)
        GTEST_SKIP() << "bindfs cannot mount here";
    const Files kFirst = {{"HDRUSRDB.000", {41}}, {"WPT.001", {42}}};
    const Files kSecond = {{"HDRUSRDB.000", {51}}, {"AIRPORT.002", {52}}};
    const auto keys = [](const std::string& name) { return name.find("HDR") != std::string::npos; };
    const std::string below = mounts.below + "/company";
    const std::string viaFirst = mounts.first + "/company", viaSecond = mounts.second + "/company";
    std::filesystem::create_directories(below);
    WriteSet(below, kOlder);
    const auto none = std::chrono::milliseconds(0);
    {
        CFolderLock writer, open, refused;
        ASSERT_TRUE(writer.Acquire(viaFirst, ELockKind::exclusive, none));
        EXPECT_FALSE(refused.Acquire(mounts.third + "/company", ELockKind::shared, none));
        writer.Release();
        ASSERT_TRUE(open.Acquire(viaSecond, ELockKind::shared, none));
        EXPECT_FALSE(writer.Acquire(viaFirst, ELockKind::exclusive, none));
        EXPECT_EQ(
            writer.GetRefusal(),
            "The folder " + viaFirst + " is being opened or read elsewhere. Try again when it has finished.");
    }
    CChildPipe begun, release;
    const pid_t first = ::fork();
    if (first == 0) {
        CAtomicFolderWriter writer(viaFirst, IsNumbered);
        writer.SetSetKeys(keys);
        const bool begin = writer.Begin();
        begun.Send();
        if (!begin)
            ::_exit(1);
        WriteSet(writer.GetStagePath(), kFirst);
        release.Receive();
        ::_exit(writer.Commit().result == ECommit::committed ? 0 : 2);
    }
    ASSERT_TRUE(begun.Receive());
    RecordedWaits waits;
    int firstResult = -1;
    waits.whenFirst = [&] {
        release.Send();
        int status = 0;
        EXPECT_EQ(::waitpid(first, &status, 0), first);
        firstResult = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    LockScene lockScene({}, &waits);
    CAtomicFolderWriter second(viaSecond, IsNumbered);
    second.SetSetKeys(keys);
    const bool secondBegun = second.Begin();
    if (waits.texts.empty()) {
        waits.whenFirst();  // the first is not left waiting
        FAIL() << "I8: the second did not wait";
    }
    EXPECT_EQ(waits.texts.front(),
              "Waiting to save\n" + viaSecond + "\nwhile it is being written elsewhere...");
    EXPECT_EQ(firstResult, 0);
    ASSERT_TRUE(secondBegun);
    EXPECT_EQ(SetFiles(below), kFirst) << "I8";
    WriteSet(second.GetStagePath(), kSecond);
    EXPECT_EQ(second.Commit().result, ECommit::committed);
    EXPECT_EQ(SetFiles(below), kSecond) << "I1";
}

// Where the share keeps record locks per process (bindfs forwarding them,
// mounted twice as two machines) and the exchange is refused, a writer
// through the other mount tries the lock at every step of the commit, file
// by file, and never gets it: no descriptor of the lock file is closed
// while the hold lasts.
TEST(FolderLock, AShareNeverLetsAnotherWriterInDuringACommit)
{
    ShareMounts mounts;
    if (!mounts.mounted)
        GTEST_SKIP() << "bindfs cannot mount here";
    const std::string below = mounts.below + "/company";
    const std::string viaFirst = mounts.first + "/company", viaSecond = mounts.second + "/company";
    std::filesystem::create_directories(below);
    WriteSet(below, kOlder);
    int probes = 0, had = 0, exchanges = 0;
    ScopedFileOpFault fault([&](EFileOp op, const std::string&, const std::string&) {
        for (const ELockKind kind : {ELockKind::shared, ELockKind::exclusive}) {
            CFolderLock other;
            ++probes;
            if (other.Acquire(viaSecond, kind, std::chrono::milliseconds(0)))
                ++had;
        }
        exchanges += op == EFileOp::exchange;
        return op == EFileOp::exchange ? EINVAL : 0;
    });
    CAtomicFolderWriter writer(viaFirst, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    WriteSet(writer.GetStagePath(), kNewer);
    EXPECT_EQ(writer.Commit(CAtomicFolderWriter::EHold::keep).result, ECommit::committed);
    EXPECT_EQ(exchanges, 1) << "the exchange tried";
    EXPECT_GT(probes, 8);
    for (const ELockKind kind : {ELockKind::shared, ELockKind::exclusive}) {
        CFolderLock other;
        ++probes;
        had += other.Acquire(viaSecond, kind, std::chrono::milliseconds(0));
    }
    EXPECT_EQ(had, 0) << "I8, " << probes << " tries";
    writer.EndHold();
    CFolderLock after;
    EXPECT_TRUE(after.Acquire(viaSecond, ELockKind::exclusive, std::chrono::milliseconds(0)));
    EXPECT_EQ(SetFiles(below), kNewer);
}

// An access list written is the file's own, as the kernel stores it; an
// empty one removes the file's list.
TEST(FileOps, AnAccessListWrittenIsTheFilesAndAnEmptyOneRemovesIt)
{
    CTempDir dir;
    const std::string file = dir.File("HDRUSRDB.000");
    WriteAllBytes(file, {1});
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto entry = [](unsigned tag, unsigned perm, unsigned id) {
        return posix_acl_xattr_entry{static_cast<std::uint16_t>(tag), static_cast<std::uint16_t>(perm), id};
    };
    if (!WriteAccessList(fd, {entry(kUserObj, 6, kNoId), entry(kUser, 6, 4321), entry(kGroupObj, 4, kNoId),
                              entry(kMask, 6, kNoId), entry(kOther, 0, kNoId)})) {
        ::close(fd);
        GTEST_SKIP() << "no access lists here";
    }
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), AccessList({{kUserObj, 6, kNoId},
                                                                      {kUser, 6, 4321},
                                                                      {kGroupObj, 4, kNoId},
                                                                      {kMask, 6, kNoId},
                                                                      {kOther, 0, kNoId}}));
    EXPECT_EQ(ReadAccessList(fd).size(), 5u);
    EXPECT_TRUE(WriteAccessList(fd, {}));
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), "-");
    EXPECT_TRUE(ReadAccessList(fd).empty());
    ::close(fd);
}

// On a share (bindfs, a mount a machine) whoever ends, an open that made
// the lock file or an export's writer, leaves it in place: a writer or an
// open through the second mount that opened it before, and locks it after
// a writer through a third took the folder, meets that writer's lock.
// Never two hold the folder.
TEST(FolderLock, AShareKeepsTheLockFileSoNeverTwoHoldTheFolder)
{
    ShareMounts mounts(true);
    if (!mounts.mounted)
        GTEST_SKIP() << "bindfs cannot mount here";
    const auto none = std::chrono::milliseconds(0);
    int round = 0;
    for (const bool exportDisk : {false, true})
        for (const ELockKind latecomerKind : {ELockKind::exclusive, ELockKind::shared}) {
            SCOPED_TRACE(std::string(exportDisk ? "an export's writer" : "an open") + " ends, " +
                         (latecomerKind == ELockKind::exclusive ? "a writer" : "an open") + " comes late");
            const std::string name = "/folder" + std::to_string(++round);
            const std::string below = mounts.below + name;
            const std::string viaFirst = mounts.first + name, viaSecond = mounts.second + name;
            const std::string viaThird = mounts.third + name;
            std::filesystem::create_directories(below);
            WriteSet(below, kOlder);
            CFolderLock open, taker, latecomer;
            CAtomicFolderWriter exporter(viaFirst, IsNumbered);
            exporter.SetNoLockFileLeft();
            if (exportDisk) {
                ASSERT_TRUE(exporter.Begin());
                WriteSet(exporter.GetStagePath(), kNewer);
            } else {
                ASSERT_TRUE(open.Acquire(viaFirst, ELockKind::shared, none));
            }
            ASSERT_TRUE(HasLockFile(below));
            bool armed = true, takerHeld = false;
            LockScene lockScene(
                [&](ELockCall call, const std::string& path) {
                    // The latecomer has the lock file open: the first ends,
                    // and a writer through a third mount takes the folder.
                    if (call == ELockCall::fcntlFile && path.starts_with(viaSecond) &&
                        std::exchange(armed, false)) {
                        if (exportDisk)
                            EXPECT_EQ(exporter.Commit().result, ECommit::committed);
                        else
                            open.Release();
                        takerHeld = taker.Acquire(viaThird, ELockKind::exclusive, none);
                    }
                    return 0;
                },
                nullptr);
            const bool latecomerHeld = latecomer.Acquire(viaSecond, latecomerKind, none);
            EXPECT_FALSE(armed) << "the latecomer locked no file";
            EXPECT_TRUE(takerHeld);
            EXPECT_FALSE(takerHeld && latecomerHeld) << "I8: two hold the folder";
            EXPECT_TRUE(HasLockFile(below));
            taker.Release();
            latecomer.Release();
            EXPECT_TRUE(HasLockFile(below)) << "kept on a share";
        }
}

// A lock file is removed only where its file system is known to be local:
// where the look at it fails, or finds a share's, neither an open that made
// it nor an export's writer removes it; elsewhere neither leaves one.
TEST(FolderLock, ALockFileIsRemovedOnlyOnALocalFileSystem)
{
    for (const bool share : {false, true})
        for (const bool exportDisk : {false, true}) {
            SCOPED_TRACE(std::string(share ? "a share, " : "local, ") +
                         (exportDisk ? "an export" : "an open"));
            CTempDir dir;
            const std::string folder = dir.File("disk");
            std::filesystem::create_directories(folder);
            WriteSet(folder, kOlder);
            LockScene lockScene(
                [&](ELockCall call, const std::string&) {
                    return call == ELockCall::fileSystem && share ? EIO : 0;
                },
                nullptr);
            if (exportDisk) {
                CAtomicFolderWriter writer(folder, IsNumbered);
                writer.SetNoLockFileLeft();
                ASSERT_TRUE(writer.Begin());
                WriteSet(writer.GetStagePath(), kNewer);
                EXPECT_EQ(writer.Commit().result, ECommit::committed);
                EXPECT_EQ(SetFiles(folder), kNewer);
            } else {
                CFolderLock open;
                ASSERT_TRUE(open.Acquire(folder, ELockKind::shared, std::chrono::milliseconds(0)));
                ASSERT_TRUE(HasLockFile(folder));
            }
            EXPECT_EQ(HasLockFile(folder), share);
        }
}

// A set may carry several header names (a cycle from two disks): the
// commit says the new set is in place exactly when every new file is in
// the target, whichever two operations fail once each (I6).
TEST(AtomicFolderWriter, SetWithTwoHeaderNamesIsReportedInPlaceExactlyWhenWhole)
{
    const Files kOld = {{"HDRA.000", {1}}, {"WPT.001", {2}}};
    const Files kNew = {{"AIRPORT.002", {14}}, {"HDRA.000", {11}}, {"HDRB.000", {12}}, {"WPT.001", {13}}};
    // A header's move into the target, or out of it again (back to the stage or removed).
    const auto into = [](const std::string& header) {
        return [header](EFileOp op, const std::string& from, const std::string& to,
                        const std::string& target) {
            return op == EFileOp::rename && to == target + "/" + header && !from.starts_with(target + "/");
        };
    };
    const auto outOf = [](const std::string& header) {
        return [header](EFileOp op, const std::string& from, const std::string&, const std::string& target) {
            return (op == EFileOp::rename || op == EFileOp::unlink) && from == target + "/" + header;
        };
    };
    const auto flushAfter = [](const std::string& header) {
        auto placed = std::make_shared<bool>(false);
        return [header, placed](EFileOp op, const std::string& from, const std::string& to,
                                const std::string& target) {
            if (op == EFileOp::rename && to == target + "/" + header)
                *placed = true;
            return *placed && op == EFileOp::sync && from == target;
        };
    };
    using Fault = std::function<bool(EFileOp, const std::string&, const std::string&, const std::string&)>;
    const struct {
        const char* name;
        Fault first, second;  // each fails once
        bool inPlace;
    } cases[] = {
        {"the second header, then taking the first out", into("HDRB.000"), outOf("HDRA.000"), true},
        {"the flush after the headers, then taking the second out", flushAfter("HDRB.000"), outOf("HDRB.000"),
         true},
        {"the first header twice", into("HDRA.000"), into("HDRA.000"), false},
        {"the second header twice", into("HDRB.000"), into("HDRB.000"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("cycle");
        std::filesystem::create_directories(target);
        WriteSet(target, kOld);
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.starts_with("HDR"); });
        ASSERT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kNew);
        bool firstDone = false, secondDone = false;
        const FileOpFaultHook before =
            SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
                if (op == EFileOp::exchange)
                    return EINVAL;
                if (!firstDone && c.first(op, from, to, target)) {
                    firstDone = true;
                    return EIO;
                }
                if (firstDone && !secondDone && c.second(op, from, to, target)) {
                    secondDone = true;
                    return EIO;
                }
                return 0;
            });
        const CCommitOutcome outcome = writer.Commit();
        SetFileOpFault(before);
        EXPECT_TRUE(firstDone);
        const Files now = SetFiles(target);
        EXPECT_EQ(outcome.InPlace(), c.inPlace) << "I6";
        EXPECT_EQ(outcome.InPlace(), now == kNew) << "I6 " << ::testing::PrintToString(now);
        if (!outcome.InPlace()) {
            EXPECT_TRUE(now == kOld || !HasHeader(now)) << "I1 " << ::testing::PrintToString(now);
        }
        for (const auto& folder : KeptOnDisk(target))
            EXPECT_EQ(FilesUnder(folder), kOld) << "I2 " << folder;
    }
}

// A kept folder that a killed commit left beside a whole set, named by no
// message, is removed by the next commit (I5): one that repeats the set
// in place (killed before the old header went) or one on its way out
// (killed after the new header came in). One that stands beside no set
// gets its name back and stays.
TEST(AtomicFolderWriter, KeptFolderNoMessageNamedIsRemovedByTheNextCommit)
{
    const struct {
        const char* name;
        Files inTarget;
        const char* keptName;
        Files kept;
        bool stays;
        const char* after;  // its name after the next Begin
    } cases[] = {
        {"repeats the set in place", kOlder, "previous files", kOlder, false, ""},
        {"on its way out beside the new set", kNewer, ".previous files.old", kOlder, false, ""},
        {"on its way out beside no set",
         {{"WPT.003", {14}}},
         ".previous files.old",
         kOlder,
         true,
         "previous files"},
        {"named after a failure, beside a later set", kNewer, "previous files", kOlder, true,
         "previous files"},
        {"other bytes than the set in place", kOlder, "previous files", kNewer, true, "previous files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("company");
        std::filesystem::create_directories(target + "/" + c.keptName);
        WriteSet(target, c.inTarget);
        WriteSet(target + "/" + c.keptName, c.kept);
        WriteAllBytes(target + "/" + c.keptName + "/" + kOwnFolderMark, {});
        const std::vector<std::string> listed = KeptOnDisk(target);
        EXPECT_EQ(listed, std::vector<std::string>{target + "/" + c.keptName}) << "I3";
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        ASSERT_TRUE(writer.Begin());
        writer.Abandon();
        const std::vector<std::string> kept = KeptOnDisk(target);
        if (c.stays) {
            EXPECT_EQ(kept, std::vector<std::string>{target + "/" + c.after}) << "I5";
            if (!kept.empty()) {
                EXPECT_EQ(FilesUnder(kept.front()), c.kept);
            }
        } else {
            EXPECT_EQ(kept, std::vector<std::string>{}) << "I5";
        }
        EXPECT_EQ(SetFiles(target), c.inTarget);
    }
}

namespace {
// A set folder holding no header and a kept folder of a killed commit.
struct NoSetScene {
    CTempDir dir;
    std::string target = dir.File("company");
    explicit NoSetScene(const std::string& keptName, const Files& kept = kOlder)
    {
        std::filesystem::create_directories(target + "/" + keptName);
        WriteSet(target, {{"WPT.003", {14}}});
        WriteSet(target + "/" + keptName, kept);
        // One on its way out, as a killed commit leaves it: the writer's.
        if (keptName.starts_with("."))
            WriteAllBytes(target + "/" + keptName + "/" + kOwnFolderMark, {});
    }
    // Stages the newer set and commits it; fail: every move into the
    // target fails (no exchange of folders).
    CCommitOutcome Save(bool fail = false)
    {
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        EXPECT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kNewer);
        const FileOpFaultHook before =
            SetFileOpFault([&](EFileOp op, const std::string& from, const std::string&) {
                if (op == EFileOp::exchange)
                    return EINVAL;
                return fail && op == EFileOp::rename && from.starts_with(writer.GetStageName()) ? EIO : 0;
            });
        const CCommitOutcome outcome = writer.Commit();
        SetFileOpFault(before);
        return outcome;
    }
};
}  // namespace

// An open names the kept folders of a folder holding no set by their
// visible names only: one on its way out gets its own name back first (a
// new number where that is taken); one holding more than files, and
// folders named only like kept ones, are not named.
TEST(AtomicFolderWriter, OpenNamesKeptFoldersByTheirVisibleNames)
{
    const struct {
        const char* name;
        std::vector<std::string> folders;  // each holding kOlder
        std::vector<std::string> listed;   // FindKeptPrevious, latest first
        std::vector<std::string> after;    // the folders then
    } cases[] = {
        {"on its way out", {".previous files.old"}, {"previous files"}, {"previous files"}},
        {"on its way out, numbered",
         {".previous files, 3.old"},
         {"previous files, 3"},
         {"previous files, 3"}},
        {"on its way out, its name taken",
         {".previous files.old", "previous files"},
         {"previous files, 2", "previous files"},
         {"previous files", "previous files, 2"}},
        {"named only like kept folders",
         {"previous files, old", "previous files, notes", "previous files, 02", "previous files, 1",
          "previous files, 2x", ".previous files, notes.old", "previous files.old"},
         {},
         {".previous files, notes.old", "previous files, 02", "previous files, 1", "previous files, 2x",
          "previous files, notes", "previous files, old", "previous files.old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("company");
        for (const auto& folder : c.folders) {
            std::filesystem::create_directories(target + "/" + folder);
            WriteSet(target + "/" + folder, kOlder);
            // One on its way out, as a commit leaves it: the writer's.
            if (folder.starts_with("."))
                WriteAllBytes(target + "/" + folder + "/" + kOwnFolderMark, {});
        }
        std::vector<std::string> expected;
        for (const auto& name : c.listed)
            expected.push_back(target + "/" + name);
        EXPECT_EQ(CAtomicFolderWriter::FindKeptPrevious(target), expected) << "I3";
        EXPECT_EQ(Entries(target), c.after);
        for (const auto& folder : c.after)
            EXPECT_EQ(FilesUnder(target + "/" + folder), kOlder) << "I2 " << folder;
    }
    // One on its way out holding a folder of the user's stays as it is.
    CTempDir dir;
    const std::string target = dir.File("company");
    std::filesystem::create_directories(target + "/.previous files.old/mine");
    WriteAllBytes(target + "/.previous files.old/mine/notes.txt", kUserFile);
    EXPECT_EQ(CAtomicFolderWriter::FindKeptPrevious(target), std::vector<std::string>{});
    EXPECT_EQ(Entries(target), std::vector<std::string>{".previous files.old"});
}

// Two opens of one folder at once (they share its lock) both give a folder
// on its way out its name; the one whose rename loses lists again and names
// the folder that is there, not only an older one, nor none.
TEST(AtomicFolderWriter, OpensAtOnceNameTheKeptFolderThatIsThere)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    for (const char* folder : {"previous files", ".previous files, 2.old"}) {
        std::filesystem::create_directories(target + "/" + folder);
        WriteSet(target + "/" + folder, kOlder);
    }
    WriteAllBytes(target + "/.previous files, 2.old/" + kOwnFolderMark, {});
    const std::vector<std::string> expected{target + "/previous files, 2", target + "/previous files"};
    // The other open runs between this one's listing and its rename.
    std::vector<std::string> other;
    bool inOther = false;
    const FileOpFaultHook before =
        SetFileOpFault([&](EFileOp op, const std::string& from, const std::string&) {
            if (op == EFileOp::rename && from == target + "/.previous files, 2.old" && !inOther &&
                other.empty()) {
                inOther = true;
                other = CAtomicFolderWriter::FindKeptPrevious(target);
                inOther = false;
            }
            return 0;
        });
    const std::vector<std::string> slowed = CAtomicFolderWriter::FindKeptPrevious(target);
    SetFileOpFault(before);
    EXPECT_EQ(other, expected);
    EXPECT_EQ(slowed, expected);
    EXPECT_EQ(Entries(target), (std::vector<std::string>{"previous files", "previous files, 2"}));

    // Unforced: two opens in threads, round after round.
    for (int round = 0; round < 40; ++round) {
        CTempDir each;
        const std::string folder = each.File("company");
        std::filesystem::create_directories(folder + "/.previous files.old");
        WriteSet(folder + "/.previous files.old", kOlder);
        WriteAllBytes(folder + "/.previous files.old/" + kOwnFolderMark, {});
        std::vector<std::string> first, second;
        std::thread a([&] { first = CAtomicFolderWriter::FindKeptPrevious(folder); });
        second = CAtomicFolderWriter::FindKeptPrevious(folder);
        a.join();
        const std::vector<std::string> named{folder + "/previous files"};
        ASSERT_EQ(first, named) << "round " << round;
        ASSERT_EQ(second, named) << "round " << round;
        ASSERT_EQ(FilesUnder(folder + "/previous files"), kOlder);
    }
}

// Where a folder on its way out cannot get its name back (a write-protected
// stick, a read-only share), the open names it as it is and says why; it
// stays as it is.
TEST(AtomicFolderWriter, OpenOnAReadOnlyMediumNamesTheHiddenFolderAndWhy)
{
    const struct {
        int error;
        const char* why;
    } cases[] = {
        {EROFS, "the medium is read-only"},
        {EACCES, "the folder may not be written"},
        {EIO, "renaming failed (error 5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CTempDir dir;
        const std::string target = dir.File("company");
        const std::string hidden = target + "/.previous files.old";
        std::filesystem::create_directories(hidden);
        WriteSet(hidden, kOlder);
        WriteAllBytes(hidden + "/" + kOwnFolderMark, {});  // the writer's, as a commit leaves it
        const FileOpFaultHook before =
            SetFileOpFault([&](EFileOp op, const std::string&, const std::string&) {
                return op == EFileOp::rename ? c.error : 0;
            });
        std::vector<CUnnamedKept> unnamed;
        EXPECT_EQ(CAtomicFolderWriter::FindKeptPrevious(target, &unnamed), std::vector<std::string>{});
        ASSERT_EQ(unnamed.size(), 1u);
        EXPECT_EQ(unnamed[0].path, hidden);
        EXPECT_EQ(unnamed[0].error, c.error);
        EXPECT_EQ(
            KeptPreviousNotice(target, EKeptBy::save),
            std::string("\n\nThe previous files of a save that failed are kept in a hidden folder, whose "
                        "visible name MDN could not give back because ") +
                c.why + ":\n" + hidden);
        SetFileOpFault(before);
        EXPECT_EQ(Entries(target), std::vector<std::string>{".previous files.old"});
        EXPECT_EQ(FilesUnder(hidden), kOlder);
    }
    // One that holds a folder of the user's is none of ours: not named.
    CTempDir dir;
    const std::string target = dir.File("company");
    std::filesystem::create_directories(target + "/.previous files.old/mine");
    std::vector<CUnnamedKept> unnamed;
    const FileOpFaultHook before = SetFileOpFault(
        [](EFileOp op, const std::string&, const std::string&) { return op == EFileOp::rename ? EROFS : 0; });
    EXPECT_EQ(CAtomicFolderWriter::FindKeptPrevious(target, &unnamed), std::vector<std::string>{});
    SetFileOpFault(before);
    EXPECT_TRUE(unnamed.empty());
}

// A save into a folder holding no set (a killed commit left the previous
// files kept, and no open came in between) names the kept folder in its
// outcome as an open would, by its visible name; it then stays, also
// through later saves (I5).
TEST(AtomicFolderWriter, SaveIntoAFolderWithoutASetNamesTheKeptFolder)
{
    for (const char* keptName : {"previous files", ".previous files.old"}) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::string(keptName) + (fail ? ", failing" : ""));
            NoSetScene scene(keptName);
            const std::string kept = scene.target + "/previous files";
            const CCommitOutcome outcome = scene.Save(fail);
            EXPECT_EQ(outcome.result, fail ? ECommit::previousKeptNoSet : ECommit::committedPreviousKept);
            EXPECT_EQ(outcome.kept, kept);
            EXPECT_TRUE(outcome.noSetBefore);
            // A failure says whose previous files they are: not this save's.
            EXPECT_EQ(KeptFilesNotice(outcome, EKeptBy::save),
                      "\n\nThe previous files of a save that failed are kept in:\n" + kept);
            EXPECT_EQ(FilesUnder(kept), kOlder) << "I2";
            EXPECT_EQ(KeptOnDisk(scene.target), std::vector<std::string>{kept});
            EXPECT_EQ(HasHeader(SetFiles(scene.target)), !fail) << "I6";
            // Named, it stays beside the later set.
            const CCommitOutcome later = scene.Save();
            EXPECT_EQ(later.result, fail ? ECommit::committedPreviousKept : ECommit::committed);
            EXPECT_EQ(later.noSetBefore, fail);
            EXPECT_EQ(FilesUnder(kept), kOlder) << "I5";
            EXPECT_EQ(SetFiles(scene.target), kNewer);
        }
    }
}

// A colleague puts a folder of its own, carrying a mark like the writer's,
// under the kept folder's name while a save into a folder without a set
// runs: the kept folder the outcome names loses the writer's mark, the
// colleague's folder keeps its own.
TEST(AtomicFolderWriter, SaveWithoutASetUnmarksNoColleaguesFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the colleague's folder and mark their owners";
    NoSetScene scene("previous files");
    const std::string kept = scene.target + "/previous files", colleague = scene.dir.File("colleague");
    std::filesystem::create_directories(colleague);
    WriteAllBytes(colleague + "/" + kOwnFolderMark, {});
    ASSERT_EQ(::chown((colleague + "/" + kOwnFolderMark).c_str(), kSecondAccount, kSecondAccount), 0);
    ASSERT_EQ(::chown(colleague.c_str(), kSecondAccount + 1, kSecondAccount + 1), 0);
    CAtomicFolderWriter writer(scene.target, IsNumbered);
    writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
    ASSERT_TRUE(writer.Begin());
    WriteSet(writer.GetStagePath(), kNewer);
    ASSERT_EQ(::syscall(SYS_renameat2, AT_FDCWD, colleague.c_str(), AT_FDCWD, kept.c_str(), RENAME_EXCHANGE),
              0);
    const CCommitOutcome outcome = writer.Commit();
    EXPECT_TRUE(outcome.noSetBefore);
    EXPECT_TRUE(std::filesystem::exists(kept + "/" + kOwnFolderMark)) << "the colleague's mark was taken out";
    EXPECT_EQ(FilesUnder(colleague), kOlder);
}

// Past the commit point a lasting fault keeps the previous files on their
// way out (they cannot get their name back): the success names no folder,
// and the later save removes them without naming any either.
TEST(AtomicFolderWriter, SuccessUnderALastingFaultNamesNoHiddenFolder)
{
    CommitScene scene(kCommitPaths[2]);
    scene.Prepare();
    const FileOpFaultHook base = scene.Base();
    bool placed = false;
    const std::string result = scene.Commit([&](EFileOp op, const std::string& from, const std::string& to) {
        if (placed)
            return EROFS;
        placed = op == EFileOp::rename && to == scene.target + "/HDRUSRDB.000";
        return base(op, from, to);
    });
    EXPECT_EQ(result, "committed");
    EXPECT_EQ(scene.outcome, ECommit::committed) << "I5";
    EXPECT_EQ(scene.keptByCommit, "");
    EXPECT_EQ(SetFiles(scene.target), kNewer);
    EXPECT_EQ(KeptOnDisk(scene.target), std::vector<std::string>{scene.target + "/.previous files.old"});
    scene.ExpectLaterSave();
    EXPECT_EQ(KeptOnDisk(scene.target), std::vector<std::string>{});
}

// Begin removes only what a commit made: a kept folder or temporary of an
// exact name, carrying the writer's mark and holding nothing but the set's
// files and temporaries (a stage beside also files the set folder holds).
// Anything else stays, whatever its name, with all it holds.
TEST(AtomicFolderWriter, BeginRemovesOnlyWhatACommitMade)
{
    // A process that has ended: its temporaries are stale.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string dead = std::to_string(child);
    const Files photo = {{"photo.jpg", kUserFile}};
    const Files macCompanions = {{"._HDRUSRDB.000", {9}}, {"._WPT.003", {9}}};
    const Files older = kOlder;
    const auto with = [](Files files, const Files& more) {
        files.insert(more.begin(), more.end());
        return files;
    };
    const struct {
        const char* name;
        std::string folder;  // in the set folder; "../" beside it
        Files files;
        std::string subfolder;  // a folder of the user's in it, holding a.txt
        bool removed;
    } cases[] = {
        {"kept, repeating the set", "previous files", older, "", true},
        {"kept, repeating the set, numbered", "previous files, 12", older, "", true},
        {"on its way out", ".previous files.old", kNewer, "", true},
        {"on its way out, numbered", ".previous files, 2.old", kEarlierKept, "", true},
        {"kept, repeating the set and a folder of the user's", "previous files", older, "mine", false},
        {"kept, repeating the set and a photo", "previous files", with(older, photo), "", false},
        {"on its way out, a photo", ".previous files.old", photo, "", false},
        {"on its way out, a folder of the user's", ".previous files, 3.old", kEarlierKept, "mine", false},
        {"named roughly, repeating the set", "previous files, old", older, "", false},
        {"named roughly, repeating the set", "previous files, notes", older, "", false},
        {"named roughly, repeating the set", "previous files, 02", older, "", false},
        {"named roughly, on its way out", ".previous files, notes.old", photo, "", false},
        {"named roughly, on its way out", ".previous files, old.old", kEarlierKept, "", false},
        {"stale kept copy", ".~previous files-" + dead + "-1.tmp", kEarlierKept, "", true},
        {"stale kept copy, a photo", ".~previous files-" + dead + "-2.tmp", with(kEarlierKept, photo), "",
         false},
        {"stale stage inside", ".~save-" + dead + "-3.tmp", kNewer, "", true},
        {"stale stage inside, a folder", ".~save-" + dead + "-4.tmp", kNewer, "mine", false},
        {"stale stage beside, a second link", "../.~company-" + dead + "-5.tmp",
         with(kNewer, {{"NOTES.TXT", kNotes}}), "", true},
        {"stale stage beside, a photo", "../.~company-" + dead + "-6.tmp", with(kNewer, photo), "", false},
        {"kept, repeating the set, a Mac's companions", "previous files", with(older, macCompanions), "",
         true},
        {"on its way out, a Mac's companions", ".previous files.old", with(kNewer, macCompanions), "", true},
        {"stale kept copy, a Mac's companions", ".~previous files-" + dead + "-7.tmp",
         with(kEarlierKept, macCompanions), "", true},
        {"on its way out, a companion of a photo", ".previous files.old",
         with(kNewer, {{"._photo.jpg", {9}}}), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.folder);
        CTempDir dir;
        const std::string target = dir.File("company");
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        const std::string folder = std::filesystem::path(target + "/" + c.folder).lexically_normal().string();
        std::filesystem::create_directories(folder);
        WriteSet(folder, c.files);
        WriteAllBytes(folder + "/" + kOwnFolderMark, {});
        Files all = c.files;
        if (!c.subfolder.empty()) {
            std::filesystem::create_directories(folder + "/" + c.subfolder);
            WriteAllBytes(folder + "/" + c.subfolder + "/a.txt", kUserFile);
            all[c.subfolder + "/a.txt"] = kUserFile;
        }
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        ASSERT_TRUE(writer.Begin());
        writer.Abandon();
        if (c.removed) {
            EXPECT_FALSE(std::filesystem::exists(folder)) << "I5";
        } else {
            ASSERT_TRUE(std::filesystem::exists(folder));
            EXPECT_EQ(FilesUnder(folder), all);
        }
        EXPECT_EQ(SetFiles(target), kOlder);
        // Nothing else left behind: no temporary holding what was removed.
        std::size_t entries = 0;
        for (const std::string& f : {dir.Path(), target})
            entries += Entries(f).size();
        EXPECT_EQ(entries, kOlder.size() + 3 - (c.removed ? 1 : 0))
            << ::testing::PrintToString(Entries(target));
    }
}

namespace {
std::atomic<bool> s_fatInUserSpace{false};
}  // namespace

// This program's own fchmod and link: while s_fatInUserSpace is set they
// are refused as on a FAT stick mounted in user space.
extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (s_fatInUserSpace) {
        errno = ENOSYS;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}
extern "C" int link(const char* from, const char* to) noexcept
{
    if (s_fatInUserSpace) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_link, from, to));
}

// Where files get neither a mode nor a second link, the kept copy and the
// members moved across file systems are copies of their bytes, and a save
// over a set goes through.
TEST(AtomicFolderWriter, SaveWhereFilesGetNoModeNorSecondLink)
{
    for (const std::size_t path : {2u, 6u}) {
        CommitScene scene(kCommitPaths[path]);
        SCOPED_TRACE(scene.path.name);
        scene.Prepare();
        s_fatInUserSpace = true;
        const std::string result = scene.Commit(scene.Base());
        s_fatInUserSpace = false;
        EXPECT_EQ(result, "committed");
        scene.ExpectCommitted();
    }

    CTempDir dir;
    const Bytes bytes(70000, 3);
    WriteAllBytes(dir.File("a"), bytes);
    std::filesystem::permissions(dir.File("a"), std::filesystem::perms::owner_read);
    s_fatInUserSpace = true;
    EXPECT_TRUE(CopyFileData(dir.File("a"), dir.File("b")));
    s_fatInUserSpace = false;
    EXPECT_EQ(ReadAllBytes(dir.File("b")), bytes);
    // No copy over a file, of a folder or of a missing file; nothing is left.
    WriteAllBytes(dir.File("c"), Bytes{1});
    EXPECT_FALSE(CopyFileData(dir.File("a"), dir.File("c")));
    EXPECT_EQ(ReadAllBytes(dir.File("c")), Bytes{1});
    EXPECT_FALSE(CopyFileData(dir.File("missing"), dir.File("d")));
    EXPECT_FALSE(CopyFileData(dir.Path(), dir.File("e")));
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a", "b", "c"}));
}

// A target that is a symbolic link is written where the link points, on
// every way of committing; the link stays.
TEST(AtomicFolderWriter, LinkTargetIsWrittenWhereItPoints)
{
    for (const auto& path : kCommitPaths) {
        SCOPED_TRACE(path.name);
        CommitScene scene(path);
        scene.Prepare();
        const std::string link = scene.dir.File("link");
        std::filesystem::create_directory_symlink(scene.target, link);
        const FileOpFaultHook before = SetFileOpFault(scene.Base());
        CAtomicFolderWriter writer(link + "/", IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        ASSERT_TRUE(writer.Begin());
        EXPECT_EQ(writer.GetTargetPath(), scene.target);
        WriteSet(writer.GetStagePath(), kNewer);
        EXPECT_EQ(writer.Commit().result, ECommit::committed);
        SetFileOpFault(before);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::read_symlink(link), scene.target);
        EXPECT_EQ(SetFiles(scene.target), kNewer);
        EXPECT_EQ(ReadAllBytes(scene.target + "/NOTES.TXT"), kNotes);
        EXPECT_EQ(Entries(scene.dir.Path()), (std::vector<std::string>{"company", "link"}));
    }
}

namespace {
// A process that has ended: its temporaries are stale.
std::string EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return std::to_string(child);
}

// A lock file a killed writer made under its temporary name and never
// linked into place goes with the next Begin; a live writer's stays.
TEST(AtomicFolderWriter, BeginRemovesALockFileNeverLinked)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    std::filesystem::create_directory(target);
    const std::string dead = target + "/.~lock-" + EndedProcess() + "-1.tmp";
    const std::string live = target + "/.~lock-" + std::to_string(::getppid()) + "-999.tmp";
    WriteAllBytes(dead, Bytes{});
    WriteAllBytes(live, Bytes{});
    CAtomicFolderWriter writer(target, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    writer.Abandon();
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
}

// The newer set committed into target, a company set's way.
bool CommitNewerSet(const std::string& target)
{
    CAtomicFolderWriter writer(target, IsNumbered);
    writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
    if (!writer.Begin())
        return false;
    WriteSet(writer.GetStagePath(), kNewer);
    return writer.Commit().InPlace();
}

// Where the exchange cannot give the stage what the folder has of its
// access (copying an attribute fails), the commit goes file by file and the
// folder keeps its own; a failure giving a new file its access stops the
// commit before anything changes. Killed at every step, or failing from any
// step on, the folder keeps its access lists and attributes.
TEST(AtomicFolderWriter, FolderKeepsItsAccessWhenAttributesCannotBeCopied)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    const std::string list = AccessList({{kUserObj, 7, kNoId},
                                         {kUser, 7, kSecondAccount},
                                         {kGroupObj, 5, kNoId},
                                         {kMask, 7, kNoId},
                                         {kOther, 5, kNoId}});
    const auto prepare = [&] {
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        ::setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0);
        ::setxattr(target.c_str(), "system.posix_acl_default", list.data(), list.size(), 0);
        ::setxattr(target.c_str(), "user.mdn.note", "kept", 4, 0);
    };
    prepare();
    const std::string before = Attribute(target, "system.posix_acl_access") + "|" +
                               Attribute(target, "system.posix_acl_default") + "|" +
                               Attribute(target, "user.mdn.note");
    if (before.starts_with("-|-|-"))
        GTEST_SKIP() << "no extended attributes here";
    const auto expectKept = [&] {
        EXPECT_EQ(Attribute(target, "system.posix_acl_access") + "|" +
                      Attribute(target, "system.posix_acl_default") + "|" +
                      Attribute(target, "user.mdn.note"),
                  before);
        const Files now = SetFiles(target);
        EXPECT_TRUE(now == kOlder || now == kNewer || !HasHeader(now)) << ::testing::PrintToString(now);
    };
    // A folder without lists whose parent got a default list after it was
    // made: the stage and its files inherit lists that neither the folder
    // nor a file made in it has, and the save gives them none.
    {
        CTempDir other;
        const std::string bare = other.File("company");
        std::filesystem::create_directories(bare);
        ASSERT_EQ(::chmod(bare.c_str(), 0755), 0);
        WriteSet(bare, {{"HDRUSRDB.000", {1}}});
        ASSERT_EQ(::chmod((bare + "/HDRUSRDB.000").c_str(), 0640), 0);
        ASSERT_EQ(::setxattr(other.Path().c_str(), "system.posix_acl_default", list.data(), list.size(), 0),
                  0);
        struct stat bareBefore, bareAfter;
        ASSERT_EQ(::stat(bare.c_str(), &bareBefore), 0);
        EXPECT_TRUE(CommitNewerSet(bare));
        ASSERT_EQ(::stat(bare.c_str(), &bareAfter), 0);
        if (SavesByExchange()) {
            EXPECT_NE(bareAfter.st_ino, bareBefore.st_ino) << "by exchange";
        }
        EXPECT_EQ(
            Attribute(bare, "system.posix_acl_access") + "|" + Attribute(bare, "system.posix_acl_default"),
            "-|-");
        EXPECT_EQ(bareAfter.st_mode, bareBefore.st_mode);
        for (const auto& [name, bytes] : kNewer) {
            struct stat st;
            ASSERT_EQ(::stat((bare + "/" + name).c_str(), &st), 0);
            EXPECT_EQ(Attribute(bare + "/" + name, "system.posix_acl_access"), "-") << name;
            // The new members take the header's.
            EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
        }
    }
    struct stat folderBefore;
    ASSERT_EQ(::stat(target.c_str(), &folderBefore), 0);
    // The folder's attributes cannot be given to the stage: file by file.
    int stageCopies = 0;
    {
        ScopedFileOpFault fault([&](EFileOp op, const std::string& from, const std::string&) {
            if (op == EFileOp::exchange)
                ADD_FAILURE() << "exchanged";
            // The stage itself, beside the target.
            if (op != EFileOp::access || std::filesystem::path(from).parent_path() != dir.Path())
                return 0;
            ++stageCopies;
            return EPERM;
        });
        EXPECT_TRUE(CommitNewerSet(target));
    }
    EXPECT_EQ(stageCopies, SavesByExchange() ? 1 : 0);
    struct stat folderAfter;
    ASSERT_EQ(::stat(target.c_str(), &folderAfter), 0);
    EXPECT_EQ(folderAfter.st_ino, folderBefore.st_ino) << "file by file";
    EXPECT_EQ(SetFiles(target), kNewer);
    expectKept();
    // A new file's access cannot be given: nothing changes.
    prepare();
    {
        ScopedFileOpFault fault([&](EFileOp op, const std::string& from, const std::string&) {
            return op == EFileOp::access && from.ends_with("/WPT.003") ? EIO : 0;
        });
        EXPECT_FALSE(CommitNewerSet(target));
    }
    EXPECT_EQ(SetFiles(target), kOlder);
    expectKept();
    StopAtEveryFolderStep(
        prepare, [&] { return CommitNewerSet(target); }, expectKept, expectKept, expectKept, 3);
}

// A target holding the older set, the user's notes and what a dead writer
// left that holds the user's files: a stage inside and a kept copy, each
// with a photo, a folder, a link and an empty folder.
struct DeadWriterScene {
    CTempDir dir;
    std::string target = dir.File("company");
    std::string dead = EndedProcess();
    std::vector<std::string> folders = {target + "/.~save-" + dead + "-1.tmp",
                                        target + "/.~previous files-" + dead + "-2.tmp"};

    void Prepare()
    {
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        for (const auto& folder : folders) {
            std::filesystem::create_directories(folder + "/mine");
            std::filesystem::create_directories(folder + "/empty");
            WriteAllBytes(folder + "/photo.jpg", kUserFile);
            WriteAllBytes(folder + "/mine/notes.txt", kNotes);
            std::filesystem::create_symlink("../NOTES.TXT", folder + "/link");
            WriteAllBytes(folder + "/HDRUSRDB.000", Bytes{1});
        }
    }
    bool Commit() { return CommitNewerSet(target); }
    // The dead writer's folders hold the user's files they held (a removal
    // killed part way may take the set's file); the target one set whole
    // or no header.
    void Expect() const
    {
        for (const auto& folder : folders) {
            SCOPED_TRACE(folder);
            ASSERT_TRUE(std::filesystem::is_directory(folder));
            Files files = FilesUnder(folder);
            files.erase("HDRUSRDB.000");
            files.erase("../NOTES.TXT");  // the link, by where it points
            EXPECT_EQ(files, (Files{{"mine/notes.txt", kNotes}, {"photo.jpg", kUserFile}}));
            ASSERT_TRUE(std::filesystem::is_symlink(folder + "/link"));
            EXPECT_EQ(std::filesystem::read_symlink(folder + "/link"), "../NOTES.TXT");
            EXPECT_TRUE(std::filesystem::is_directory(folder + "/empty"));
        }
        const Files now = SetFiles(target);
        EXPECT_TRUE(now == kOlder || now == kNewer || !HasHeader(now)) << ::testing::PrintToString(now);
        EXPECT_EQ(ReadAllBytes(target + "/NOTES.TXT"), kNotes);
    }
};
}  // namespace

// A dead writer's folder holding the user's files never goes with the
// superseded set: the exchange gives way to file by file, whose kills and
// lasting faults leave it as well.
TEST(AtomicFolderWriter, DeadWritersFolderWithTheUsersFilesStays)
{
    DeadWriterScene scene;
    StopAtEveryFolderStep([&] { scene.Prepare(); }, [&] { return scene.Commit(); }, [&] { scene.Expect(); },
                          [&] { scene.Expect(); },
                          [&] {
                              scene.Expect();
                              EXPECT_EQ(SetFiles(scene.target), kNewer);
                          },
                          3);
    scene.Prepare();
    EXPECT_TRUE(scene.Commit());
    scene.Expect();
    EXPECT_EQ(SetFiles(scene.target), kNewer);
}

// A set's files are files of the set folder: a link under a set file's
// name (a member or the header), or a folder under the name of a file the
// new set brings, stops the commit before anything changes, on every
// path, and the refusal names it. A folder the new set does not need
// stays beside it.
TEST(AtomicFolderWriter, LinkOrFolderUnderASetFilesNameIsNamed)
{
    const struct {
        const char* name;
        std::string entry;
        bool link;
        bool committed;
        const char* says;
    } cases[] = {
        {"a member is a link", "AIRPORT.001", true, false, "is a link to ../outside/AIRPORT.001"},
        {"the header is a link", "HDRUSRDB.000", true, false, "is a link to ../outside/HDRUSRDB.000"},
        {"a member not brought is a link", "ZREF.004", true, false, "is a link to ../outside/ZREF.004"},
        {"a folder under a new file's name", "CROUTE.002", false, false, "is in the way of the set's file"},
        {"a folder in another letter case", "wpt.003", false, false, "is in the way of the set's file"},
        {"a folder the new set does not bring", "WPT.099", false, true, ""},
    };
    for (const auto& path : kFolderReplacePaths)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(path.name) + ": " + c.name);
            CTempDir dir;
            const std::string target = dir.File("company");
            std::filesystem::create_directories(target);
            std::filesystem::create_directories(dir.File("outside"));
            WriteSet(target, kOlder);
            const std::string entry = target + "/" + c.entry;
            if (c.link) {
                std::filesystem::rename(entry, dir.File("outside/" + c.entry));
                std::filesystem::create_symlink("../outside/" + c.entry, entry);
            } else {
                std::filesystem::remove(entry);
                std::filesystem::create_directories(entry + "/inside");
                WriteAllBytes(entry + "/inside/a.txt", kUserFile);
            }
            const Files before = FilesUnder(dir.Path());
            const std::vector<std::string> entriesBefore = Entries(target);
            CAtomicFolderWriter writer(target, IsNumbered);
            writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
            ASSERT_TRUE(writer.Begin());
            WriteSet(writer.GetStagePath(), kNewer);
            const FileOpFaultHook hook = SetFileOpFault(ExchangeFault(path));
            const CCommitOutcome outcome = writer.Commit();
            SetFileOpFault(hook);
            EXPECT_EQ(outcome.InPlace(), c.committed);
            EXPECT_EQ(outcome.refusal, writer.GetRefusal());
            if (c.committed) {
                EXPECT_EQ(SetFiles(target), kNewer);
                EXPECT_EQ(FilesUnder(entry), (Files{{"inside/a.txt", kUserFile}}));
                continue;
            }
            EXPECT_EQ(outcome.result, ECommit::unchanged);
            EXPECT_NE(outcome.refusal.find(entry + " " + c.says), std::string::npos) << outcome.refusal;
            EXPECT_EQ(FilesUnder(dir.Path()), before);
            EXPECT_EQ(std::filesystem::is_symlink(entry), c.link);
            EXPECT_EQ(Entries(target), entriesBefore);
        }
}

// A save by exchange leaves the folder and the user's files with their
// owner, group and mode; where the saver cannot give them (another
// account: the kernel refuses it a second link to the user's file), the
// save goes file by file and the user's file stays the one it was.
TEST(AtomicFolderWriter, SaveKeepsTheOwnerGroupAndModeOfTheFolderAndItsFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to give files to other accounts";
    const uid_t owner = 4321, saver = 5432;
    for (const bool otherAccount : {false, true}) {
        SCOPED_TRACE(otherAccount ? "saved by another account" : "saved by root");
        CTempDir dir;
        const std::string target = dir.File("company");
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        ::chmod(dir.Path().c_str(), 0777);
        ASSERT_EQ(::chown(target.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0777), 0);
        ASSERT_EQ(::chown((target + "/NOTES.TXT").c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod((target + "/NOTES.TXT").c_str(), 0644), 0);
        for (const auto& [name, bytes] : kOlder)
            ::chmod((target + "/" + name).c_str(), 0666);
        struct stat notesBefore;
        ASSERT_EQ(::stat((target + "/NOTES.TXT").c_str(), &notesBefore), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (otherAccount && (::setgid(saver) != 0 || ::setuid(saver) != 0))
                _exit(2);
            CAtomicFolderWriter writer(target, IsNumbered);
            writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
            if (!writer.Begin())
                _exit(3);
            WriteSet(writer.GetStagePath(), kNewer);
            _exit(writer.Commit().result == ECommit::committed ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(SetFiles(target), kNewer);
        struct stat folder, notes;
        ASSERT_EQ(::stat(target.c_str(), &folder), 0);
        ASSERT_EQ(::stat((target + "/NOTES.TXT").c_str(), &notes), 0);
        EXPECT_EQ(folder.st_uid, owner);
        EXPECT_EQ(folder.st_gid, owner);
        EXPECT_EQ(folder.st_mode & 07777, 0777u);
        EXPECT_EQ(notes.st_uid, owner);
        EXPECT_EQ(notes.st_gid, owner);
        EXPECT_EQ(notes.st_mode & 07777, 0644u);
        EXPECT_EQ(notes.st_ino, notesBefore.st_ino);
        EXPECT_EQ(ReadAllBytes(target + "/NOTES.TXT"), kNotes);
    }

    // Killed at every step, or failing from any step on: the folder and
    // the user's file keep their owner, group and mode.
    CTempDir dir;
    const std::string target = dir.File("company");
    const auto prepare = [&] {
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        for (const std::string& path : {target, target + "/NOTES.TXT"}) {
            ASSERT_EQ(::chown(path.c_str(), owner, owner + 1), 0);
            ASSERT_EQ(::chmod(path.c_str(), path == target ? 0751 : 0604), 0);
        }
    };
    const auto expectOwners = [&] {
        for (const std::string& path : {target, target + "/NOTES.TXT"}) {
            struct stat st;
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
            EXPECT_EQ(st.st_uid, owner) << path;
            EXPECT_EQ(st.st_gid, owner + 1) << path;
            EXPECT_EQ(st.st_mode & 07777, path == target ? 0751u : 0604u) << path;
        }
        const Files now = SetFiles(target);
        EXPECT_TRUE(now == kOlder || now == kNewer || !HasHeader(now)) << ::testing::PrintToString(now);
    };
    StopAtEveryFolderStep(
        prepare, [&] { return CommitNewerSet(target); }, expectOwners, expectOwners, expectOwners, 3);
}

// A stage swapped for a link to another folder (by someone who may write
// beside the target) as its files are given their access, or before it
// takes the target's owner and mode, is never re-moded through the link:
// the folder it points to and a file there named as a set file keep
// their modes.
TEST(AtomicFolderWriter, StageReplacedByALinkIsNeverReModed)
{
    const struct {
        const char* name;
        EFileOp op;
        const char* file;  // the stage is swapped as this file is worked on
    } cases[] = {{"giving the files access", EFileOp::access, "/HDRUSRDB.000"},
                 {"taking the target's owner", EFileOp::link, "/NOTES.TXT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only an exchange takes the target's owner.
        if (c.op == EFileOp::link && !SavesByExchange())
            continue;
        CommitScene scene(kCommitPaths[0]);
        scene.Prepare();
        ASSERT_EQ(::chmod(scene.target.c_str(), 0777), 0);
        ASSERT_EQ(::chmod((scene.target + "/HDRUSRDB.000").c_str(), 0666), 0);
        const std::string elsewhere = scene.dir.File("private");
        std::filesystem::create_directories(elsewhere);
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0700), 0);
        WriteAllBytes(elsewhere + "/HDRUSRDB.000", {9});
        ASSERT_EQ(::chmod((elsewhere + "/HDRUSRDB.000").c_str(), 0600), 0);
        bool swapped = false;
        const FileOpFaultHook base = scene.Base();
        scene.Commit([&](EFileOp op, const std::string& from, const std::string& to) {
            const std::string& file = op == EFileOp::link ? to : from;
            if (op == c.op && !swapped && file.ends_with(c.file)) {
                const std::string stage = std::filesystem::path(file).parent_path().string();
                swapped = ::rename(stage.c_str(), (stage + ".moved").c_str()) == 0 &&
                          ::symlink(elsewhere.c_str(), stage.c_str()) == 0;
            }
            return base(op, from, to);
        });
        ASSERT_TRUE(swapped);
        // Nothing is taken through the name: the previous set stays whole.
        EXPECT_EQ(scene.outcome, ECommit::unchanged);
        EXPECT_EQ(SetFiles(scene.target), kOlder);
        EXPECT_EQ(ReadAllBytes(elsewhere + "/HDRUSRDB.000"), Bytes{9});
        struct stat st;
        ASSERT_EQ(::stat(elsewhere.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(::stat((elsewhere + "/HDRUSRDB.000").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

namespace {
// What a colleague who may write beside the writer's folders can reach:
// a private folder of the saver's and a third account's file.
struct Outside {
    struct Entry {
        Bytes bytes;
        mode_t mode;
        uid_t uid;
        gid_t gid;
        nlink_t links;
        bool operator==(const Entry&) const = default;
    };
    std::map<std::string, Entry> files;
    mode_t privateMode = 0;
    std::set<std::string> planted;  // the colleague's folder, wherever it went

    bool operator==(const Outside&) const = default;
};
// A commit whose folders a colleague swaps, once, at one step: at the
// step-th file operation that names one of them (0: right after Begin), the
// folder under that name goes aside and a link to the private folder, or
// the colleague's folder of hard links to the third file, takes its name.
struct SwapScene {
    CTempDir dir;
    std::string target = dir.File("company");
    std::string privateFolder = dir.File("private");
    std::string third = dir.File("third");
    std::string planted = dir.File("planted");
    ino_t plantedIno = 0;

    void Prepare(uid_t saver, uid_t colleague)
    {
        std::filesystem::create_directories(target);
        for (const auto& [name, bytes] : kOlder)
            WriteAllBytes(target + "/" + name, bytes);
        std::filesystem::create_directories(privateFolder);
        for (const char* name : {"HDRUSRDB.000", "AIRPORT.001"}) {
            WriteAllBytes(privateFolder + "/" + name, Bytes{9});
            EXPECT_EQ(::chmod((privateFolder + "/" + name).c_str(), 0600), 0);
            EXPECT_EQ(::chown((privateFolder + "/" + name).c_str(), saver, saver), 0);
        }
        EXPECT_EQ(::chmod(privateFolder.c_str(), 0700), 0);
        EXPECT_EQ(::chown(privateFolder.c_str(), saver, saver), 0);
        WriteAllBytes(third, Bytes{8});
        EXPECT_EQ(::chown(third.c_str(), colleague + 1, colleague + 1), 0);
        EXPECT_EQ(::chmod(third.c_str(), 0640), 0);
        std::filesystem::create_directories(planted);
        for (const char* name : {"HDRUSRDB.000", "AIRPORT.001", "WPT.003"})
            EXPECT_EQ(::link(third.c_str(), (planted + "/" + name).c_str()), 0);
        EXPECT_EQ(::chown(planted.c_str(), colleague, colleague), 0);
        EXPECT_EQ(::chmod(planted.c_str(), 0777), 0);
        struct stat st;
        EXPECT_EQ(::stat(planted.c_str(), &st), 0);
        plantedIno = st.st_ino;
        for (const std::string& folder : {dir.Path(), target})
            EXPECT_EQ(::chmod(folder.c_str(), 0777), 0);
    }

    Outside Look() const
    {
        Outside seen;
        const auto add = [&](const std::string& path) {
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0)
                seen.files[path] = {ReadAllBytes(path), st.st_mode & 07777, st.st_uid, st.st_gid,
                                    st.st_nlink};
        };
        for (const auto& entry : std::filesystem::directory_iterator(privateFolder))
            add(entry.path().string());
        add(third);
        struct stat st;
        if (::stat(privateFolder.c_str(), &st) == 0)
            seen.privateMode = st.st_mode & 07777;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (!entry.is_symlink() && entry.is_directory() && ::lstat(entry.path().c_str(), &st) == 0 &&
                st.st_ino == plantedIno)
                for (const auto& inner : std::filesystem::directory_iterator(entry.path()))
                    seen.planted.insert(inner.path().filename().string());
        return seen;
    }

    // The folder a path names of the class swapped (the stage, or a kept
    // folder: in the making, named, on its way out or to its removal).
    static bool OfClass(const std::string& name, bool stage)
    {
        return stage ? name.starts_with(".~company-") || name.starts_with(".~save-")
                     : name.starts_with(".~previous files-") || name == "previous files" ||
                           name == ".previous files.old";
    }
    std::string FolderIn(const std::string& path, bool stage) const
    {
        if (!path.starts_with(dir.Path() + "/"))
            return {};
        std::string folder = dir.Path();
        for (const auto& part : std::filesystem::path(path.substr(dir.Path().size() + 1))) {
            folder += "/" + part.string();
            if (OfClass(part.string(), stage))
                return folder;
        }
        return {};
    }
    bool Swap(const std::string& folder, bool toLink) const
    {
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            ::rename(folder.c_str(), (folder + ".aside").c_str()) != 0)
            return false;
        return toLink ? ::symlink(privateFolder.c_str(), folder.c_str()) == 0
                      : ::rename(planted.c_str(), folder.c_str()) == 0;
    }

    // 0 in place; 1 refused (at Begin or Commit), saying a folder of the
    // writer's was changed; 2 otherwise; 3 no Begin for another reason;
    // 10 more where no swap came from here.
    int Run(const CommitPath& path, bool stage, bool toLink, int step)
    {
        int seen = 0;
        bool swapped = false;
        const auto swapAt = [&](const std::string& folder) {
            struct stat st;
            if (!folder.empty() && !swapped && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                ++seen == step)
                swapped = Swap(folder, toLink);
        };
        ScopedFileOpFault fault([&](EFileOp op, const std::string& from, const std::string& to) {
            swapAt(FolderIn(from, stage));
            if (!swapped && FolderIn(from, stage).empty())
                swapAt(FolderIn(to, stage));
            if (op == EFileOp::exchange)
                return path.exchange;
            if (op == EFileOp::make && path.inside && !from.starts_with(target + "/"))
                return EACCES;
            if (op == EFileOp::rename && path.copies && from.find("/.~company-") != std::string::npos &&
                to.starts_with(target + "/"))
                return EXDEV;
            return 0;
        });
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        if (!writer.Begin())
            return writer.GetRefusal().find("is no longer the folder the save made") != std::string::npos
                       ? 1 + (swapped ? 0 : 10)
                       : 3;
        if (step == 0 && stage)
            swapped = Swap(writer.GetStageName(), toLink);
        WriteSet(writer.GetStagePath(), kNewer);
        const CCommitOutcome outcome = writer.Commit();
        const int more = swapped ? 0 : 10;
        if (outcome.InPlace())
            return (SetFiles(target) == kNewer ? 0 : 2) + more;
        const bool named = outcome.refusal.find("is no longer the folder the save made") != std::string::npos;
        return (named && (SetFiles(target) == kOlder || !outcome.kept.empty()) ? 1 : 2) + more;
    }
};
}  // namespace

// Whatever a colleague who may write beside the set folder or in it puts
// under the name of one of the writer's own folders, at any step of any
// way of committing (a link to the saver's private folder, a folder of
// hard links to a third account's file), the save changes nothing outside
// the set folder and its own temporaries: it ends with the new set in
// place, or refuses saying that its temporary folder was changed. As root,
// and as an ordinary account saving into a folder others may write.
TEST(WriterFolderSwaps, SwappedFoldersAreNoDoorsOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the colleague and the third account their files";
    const CommitPath* paths[] = {&kCommitPaths[0], &kCommitPaths[1], &kCommitPaths[3], &kCommitPaths[6]};
    for (const bool asRoot : {true, false}) {
        const uid_t saver = asRoot ? ::geteuid() : kFirstAccount;
        for (const CommitPath* path : paths)
            for (const bool stage : {true, false})
                for (const bool toLink : {true, false}) {
                    // An exchange keeps no previous files.
                    if (!stage && path->exchange == 0 && !path->inside)
                        continue;
                    SCOPED_TRACE(std::string(asRoot ? "as root, " : "as an account, ") + path->name +
                                 (stage ? ", the stage" : ", a kept folder") +
                                 (toLink ? " swapped for a link" : " swapped for a colleague's folder"));
                    for (int step = stage ? 0 : 1; step < 80; ++step) {
                        SCOPED_TRACE(step);
                        SwapScene scene;
                        scene.Prepare(saver, kSecondAccount);
                        const Outside before = scene.Look();
                        const int result =
                            asRoot ? scene.Run(*path, stage, toLink, step) : ExitCode(StartAs(saver, [&] {
                                return scene.Run(*path, stage, toLink, step);
                            }));
                        if (result >= 10) {
                            EXPECT_LT(result, 12);
                            EXPECT_GT(step, 1) << "no step names the folder";
                            break;
                        }
                        EXPECT_LE(result, 1);
                        EXPECT_EQ(scene.Look(), before);
                    }
                }
    }
}

namespace {
// A colleague's own process (no help from the writer) that watches the
// folder beside the set and the set folder, and swaps each of the writer's
// folders for the link or the colleague's folder as its name appears
// (made or renamed to), each name once, until told to stop; it says so on
// readyFd once it watches. Exits with the number of swaps made.
int WatchAndSwap(const SwapScene& scene, bool toLink, int readyFd, int stopFd)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    const int beside = ::inotify_add_watch(fd, scene.dir.Path().c_str(), IN_CREATE | IN_MOVED_TO);
    const int inSet = ::inotify_add_watch(fd, scene.target.c_str(), IN_CREATE | IN_MOVED_TO);
    if (fd < 0 || beside < 0 || inSet < 0 || ::write(readyFd, "x", 1) != 1)
        return 101;
    std::set<std::string> swapped;
    int made = 0;
    pollfd waits[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            return 102;
        if (waits[1].revents != 0)
            break;
        const ssize_t size = ::read(fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len != 0 ? event->name : "";
            if ((event->mask & IN_ISDIR) == 0 || name.ends_with(".aside") ||
                !(SwapScene::OfClass(name, true) || SwapScene::OfClass(name, false)))
                continue;
            const std::string folder = (event->wd == beside ? scene.dir.Path() : scene.target) + "/" + name;
            if (swapped.insert(folder).second && scene.Swap(folder, toLink))
                ++made;
        }
    }
    return std::min(made, 100);
}
}  // namespace

// The same, with the swaps made as a colleague would make them: by another
// account's process watching the folders (inotify), at whatever instant it
// sees each name. Every save ends with the new set in place or refuses
// saying so, and nothing outside the set folder changes.
TEST(WriterFolderSwaps, AColleaguesWatcherFindsNoDoorOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the colleague and the third account their files";
    const CommitPath* paths[] = {&kCommitPaths[0], &kCommitPaths[1], &kCommitPaths[3], &kCommitPaths[6]};
    int swaps = 0;
    for (const bool asRoot : {true, false}) {
        const uid_t saver = asRoot ? ::geteuid() : kFirstAccount;
        for (const CommitPath* path : paths)
            for (const bool toLink : {true, false})
                for (int round = 0; round < 4; ++round) {
                    SCOPED_TRACE(std::string(asRoot ? "as root, " : "as an account, ") + path->name +
                                 (toLink ? ", links" : ", a colleague's folder") + ", round " +
                                 std::to_string(round));
                    SwapScene scene;
                    scene.Prepare(saver, kSecondAccount);
                    const Outside before = scene.Look();
                    CChildPipe ready, stop;
                    const pid_t watcher = StartAs(kSecondAccount, [&] {
                        return WatchAndSwap(scene, toLink, ready.fds[1], stop.fds[0]);
                    });
                    ASSERT_TRUE(ready.Receive()) << "the watcher could not watch";
                    const int result =
                        asRoot ? scene.Run(*path, true, toLink, -1)
                               : ExitCode(StartAs(saver, [&] { return scene.Run(*path, true, toLink, -1); }));
                    stop.Send();
                    const int made = ExitCode(watcher);
                    ASSERT_GE(made, 0);
                    ASSERT_LE(made, 100);
                    swaps += made;
                    EXPECT_LE(result % 10, 1);
                    EXPECT_EQ(scene.Look(), before);
                }
    }
    EXPECT_GT(swaps, 0) << "the watcher never swapped a folder";
}

// A refusal over a changed temporary folder speaks of the operation that
// met it, and names the folder it stood in, never the hidden one.
TEST(WriterFolderSwaps, RefusalSpeaksOfItsOperation)
{
    const struct {
        EFolderUse use;
        const char* words;
        bool nothingInItsPlace;  // the stage renamed away, its name left free
    } cases[] = {{EFolderUse::save, "The save's temporary folder ", false},
                 {EFolderUse::install, "The installation's temporary folder ", false},
                 {EFolderUse::import, "The import's temporary folder ", false},
                 {EFolderUse::exportDisk, "The export's temporary folder ", false},
                 {EFolderUse::save, "The save's temporary folder ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.words) + (c.nothingInItsPlace ? ", nothing in its place" : ""));
        CTempDir dir;
        const std::string target = dir.File("company");
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys([](const std::string& name) { return name.find("HDR") != std::string::npos; });
        writer.SetUse(c.use);
        ASSERT_TRUE(writer.Begin());
        const std::string stage = writer.GetStageName();
        WriteSet(writer.GetStagePath(), kNewer);
        ASSERT_EQ(::rename(stage.c_str(), (stage + ".aside").c_str()), 0);
        if (!c.nothingInItsPlace)
            std::filesystem::create_directories(stage);
        const CCommitOutcome outcome = writer.Commit();
        EXPECT_EQ(outcome.result, ECommit::unchanged);
        EXPECT_EQ(outcome.refusal.rfind(std::string(c.words) + "in " + FolderOfPath(stage) +
                                            " is no longer the folder the save made",
                                        0),
                  0u)
            << outcome.refusal;
        EXPECT_EQ(outcome.refusal.find("/.~"), std::string::npos) << outcome.refusal;
        EXPECT_EQ(SetFiles(target), kOlder);
        // The folder put there stays; the stage's files went through its descriptor.
        EXPECT_EQ(std::filesystem::is_directory(stage), !c.nothingInItsPlace);
        EXPECT_TRUE(std::filesystem::is_empty(stage + ".aside"));
    }
}

// The stage's files are reached through the writer's descriptor, and a
// message naming one of them by that path names the set's folder instead.
TEST(WriterFolderSwaps, MessagesNameTheSetsFolder)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    CAtomicFolderWriter writer(target, IsNumbered);
    ASSERT_TRUE(writer.Begin());
    const std::string at = writer.GetStagePath();
    ASSERT_TRUE(at.starts_with("/proc/self/fd/")) << at;
    WriteAllBytes(at + "/HDRUSRDB.000", Bytes{9});
    EXPECT_EQ(ReadAllBytes(writer.GetStageName() + "/HDRUSRDB.000"), Bytes{9});
    EXPECT_EQ(ShownPaths("Cannot read " + at + "/HDRUSRDB.000; " + at + "."),
              "Cannot read " + target + "/HDRUSRDB.000; " + target + ".");
    // Another descriptor's path whose number begins alike is left as it is.
    EXPECT_EQ(ShownPaths(at + "7/X"), at + "7/X");
    writer.Abandon();
    EXPECT_EQ(ShownPaths(at + "/X"), at + "/X");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"company"});
}

// A folder that travels keeps no previous files of its own failed writes:
// once the new set is in, the kept folders they made go (companions a Mac
// left in them too); one holding the user's files stays, named, and so
// does one that a failed save of a set living there kept and named.
TEST(AtomicFolderWriter, TravellingFolderKeepsNoPreviousFilesOfItsOwn)
{
    const auto keys = [](const std::string& name) { return name.find("HDR") != std::string::npos; };
    const auto travellingCommit = [&](const std::string& target) {
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys(keys);
        writer.SetKeepsNoPrevious(true);
        EXPECT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kNewer);
        return writer.Commit();
    };
    Files photoKept = kOlder;
    photoKept["photo.jpg"] = kUserFile;
    const struct {
        const char* name;
        bool byTravelling;  // kept by a failed write of the travelling folder
        bool photo;         // the user put a file into it
    } cases[] = {
        {"a failed write's, only the program's own", true, false},
        {"a failed write's, holding a photo", true, true},
        {"a failed save's of a set kept there", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("disk");
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        // The failed write or save left no header and the previous set kept.
        const std::string kept = FailedCommit(target, c.byTravelling);
        ASSERT_EQ(kept, target + "/previous files");
        ASSERT_FALSE(HasHeader(SetFiles(target)));
        WriteAllBytes(kept + "/._HDRUSRDB.000", Bytes{9});
        if (c.photo)
            WriteAllBytes(kept + "/photo.jpg", kUserFile);
        const CCommitOutcome outcome = travellingCommit(target);
        EXPECT_EQ(SetFiles(target), kNewer);
        EXPECT_EQ(ReadAllBytes(target + "/NOTES.TXT"), kNotes);
        if (c.byTravelling && !c.photo) {
            EXPECT_EQ(outcome.result, ECommit::committed);
            EXPECT_EQ(outcome.kept, "");
            EXPECT_EQ(Entries(target), (std::vector<std::string>{"AIRPORT.001", "CROUTE.002", "HDRUSRDB.000",
                                                                 "NOTES.TXT", "WPT.003"}));
        } else {
            EXPECT_EQ(outcome.result, ECommit::committedPreviousKept);
            EXPECT_EQ(outcome.kept, kept);
            std::map<std::string, Bytes> held = FilesUnder(kept);
            std::erase_if(held, [](const auto& f) { return f.first.starts_with("."); });
            EXPECT_EQ(held, c.photo ? photoKept : kOlder);
            // And the next write, with the set in place, leaves it too.
            EXPECT_EQ(travellingCommit(target).result, ECommit::committed);
            EXPECT_TRUE(std::filesystem::is_directory(kept));
        }
    }
}

namespace {
// This process's descriptors of files under folder whose names are gone.
int HeldRemovedFilesOf(const std::string& folder)
{
    int held = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::string to = std::filesystem::read_symlink(fd.path(), linkError).string();
        held += !linkError && to.starts_with(folder + "/") && to.ends_with(" (deleted)");
    }
    return held;
}

// Waits up to five seconds for the room of folder's removed files to be given back.
int HeldAfterAWhile(const std::string& folder)
{
    int held = HeldRemovedFilesOf(folder);
    for (int k = 0; k < 500 && held > 0; ++k) {
        ::usleep(10000);
        held = HeldRemovedFilesOf(folder);
    }
    return held;
}
}  // namespace

namespace {
// The threads of this process.
int Threads()
{
    std::error_code ec;
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task", ec);
    return static_cast<int>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// The descriptors of this process that are pipes.
std::set<int> PipeFds()
{
    std::set<int> pipes;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError).string().starts_with("pipe:"))
            pipes.insert(std::stoi(fd.path().filename().string()));
    }
    return pipes;
}
}  // namespace

// The file layer's closing thread starts only when a removal hands it a
// file. A child forked without exec holds no end of its pipe, so the
// parent's exit, which ends the thread, never waits for the child: the
// child outlives it. (A process of its own: the thread is the process's.)
TEST(ClosingThread, StartsWithAFileAndNeverKeepsAnExitWaitingForAChild)
{
    if (Threads() != 1)
        GTEST_SKIP() << "another thread runs in this process; run the case alone (as ctest does)";
    CTempDir dir;
    const auto all = [](const std::string&) { return true; };
    CChildPipe report;  // the grandchild's: whether it holds the pipe, then that it outlived its parent
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ::close(report.fds[0]);
        const auto folderWith = [&](const std::string& name, bool file) {
            const std::string folder = dir.File(name);
            std::filesystem::create_directory(folder);
            if (file)
                WriteAllBytes(folder + "/WPT.001", {1});
            return folder;
        };
        // Nothing handed over: no thread.
        if (!RemoveOwnFolder(folderWith("kept", true), all) ||
            !RemoveOwnFolder(folderWith("empty", false), all, true) || Threads() != 1)
            ::_exit(10);
        const std::set<int> before = PipeFds();
        if (!RemoveOwnFolder(folderWith("freed", true), all, true) || Threads() != 2)
            ::_exit(11);
        std::set<int> closer;
        for (const int fd : PipeFds())
            if (!before.contains(fd))
                closer.insert(fd);
        if (closer.size() != 2)
            ::_exit(12);
        int alive[2];
        if (::pipe(alive) != 0)
            ::_exit(13);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(alive[1]);
            bool holds = false;
            for (const int fd : closer)
                holds = holds || ::fcntl(fd, F_GETFD) != -1;
            const char held = holds ? 'h' : 'n';
            if (::write(report.fds[1], &held, 1) != 1 || holds)
                ::exit(1);
            // Its parent's exit ends; then this child ends too.
            char c = 0;
            if (::read(alive[0], &c, 1) == 0 && ::write(report.fds[1], "o", 1) == 1)
                ::exit(0);
            ::exit(1);
        }
        ::exit(child > 0 ? 0 : 14);
    }
    ::close(report.fds[1]);
    report.fds[1] = -1;
    char held = 0, outlived = 0;
    EXPECT_EQ(::read(report.fds[0], &held, 1), 1);
    EXPECT_EQ(held, 'n') << "the child holds the closing thread's pipe";
    int status = -1;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(::read(report.fds[0], &outlived, 1), held == 'n' ? 1 : 0);
    EXPECT_EQ(outlived, held == 'n' ? 'o' : 0) << "the parent's exit waited for its child";
}

// A folder removed with its room given back apart is gone, every name of it,
// when the call returns; its files are then let go of before long. A
// refused folder stays whole, and nothing of it is held.
TEST(AtomicFolderWriter, RemovedFolderGivesItsRoomBackApart)
{
    CTempDir dir;
    const auto all = [](const std::string&) { return true; };
    const std::string old = dir.File("old");
    ASSERT_TRUE(std::filesystem::create_directory(old));
    WriteSet(
        old,
        {{"HDRUSRDB.000", {1}}, {"WPT.001", std::vector<unsigned char>(1 << 20, 7)}, {"._WPT.001", {2}}});
    ASSERT_TRUE(RemoveOwnFolder(old, all, true));
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_EQ(HeldAfterAWhile(old), 0);

    const std::string mixed = dir.File("mixed");
    ASSERT_TRUE(std::filesystem::create_directories(mixed + "/inner"));
    WriteSet(mixed, {{"WPT.001", {3}}});
    errno = 0;
    EXPECT_FALSE(RemoveOwnFolder(mixed, all, true));
    EXPECT_EQ(errno, ENOTEMPTY);
    EXPECT_EQ(Entries(mixed), (std::vector<std::string>{"WPT.001", "inner"}));
    EXPECT_EQ(HeldRemovedFilesOf(mixed), 0);

    // A commit by exchange leaves no old set beside the target.
    CommitScene scene(kCommitPaths[0]);
    scene.Prepare();
    ASSERT_EQ(scene.Commit(FileOpFaultHook()), "committed");
    EXPECT_EQ(scene.Temporaries(), std::vector<std::string>{});
    EXPECT_EQ(HeldAfterAWhile(std::filesystem::path(scene.target).parent_path().string()), 0);
}

namespace {
// Sets a file's inode flags (FS_IMMUTABLE_FL ...); false where the file
// system has none.
bool SetInodeFlags(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return set;
}
}  // namespace

// What an exchange would lose goes file by file instead: the folder's
// trusted. attributes, which an ordinary account cannot see, stay through
// its save; an immutable file of the user's stays where it is, and no
// hidden folder is left with it. A set file marked immutable or
// append-only, which no save can replace, is named before anything
// changes.
TEST(AtomicFolderWriter, WhatAnExchangeCannotKeepStaysWhereItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    {
        SharedScene scene;
        if (::setxattr(scene.target.c_str(), "trusted.mdn.note", "kept", 4, 0) != 0)
            GTEST_SKIP() << "no trusted attributes here";
        EXPECT_EQ(SaveAs(kSecondAccount, 0, scene.target, kNewer, 022), 0);
        EXPECT_EQ(SetFiles(scene.target), kNewer);
        EXPECT_EQ(Attribute(scene.target, "trusted.mdn.note"), "kept");
    }
    for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
        SCOPED_TRACE(flag);
        CommitScene scene(kCommitPaths[0]);
        scene.Prepare();
        const std::string notes = scene.target + "/NOTES.TXT";
        if (!SetInodeFlags(notes, flag))
            GTEST_SKIP() << "no immutable files here";
        EXPECT_TRUE(CommitNewerSet(scene.target));
        SetInodeFlags(notes, 0);
        EXPECT_EQ(SetFiles(scene.target), kNewer);
        EXPECT_EQ(ReadAllBytes(notes), kNotes);
        EXPECT_EQ(Entries(scene.dir.Path()), std::vector<std::string>{"company"});
        EXPECT_EQ(Entries(scene.target), (std::vector<std::string>{"AIRPORT.001", "CROUTE.002",
                                                                   "HDRUSRDB.000", "NOTES.TXT", "WPT.003"}));
        const std::string header = scene.target + "/HDRUSRDB.000";
        ASSERT_TRUE(SetInodeFlags(header, flag));
        CAtomicFolderWriter writer(scene.target, IsNumbered);
        ASSERT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kOlder);
        const CCommitOutcome outcome = writer.Commit();
        SetInodeFlags(header, 0);
        EXPECT_EQ(outcome.result, ECommit::unchanged);
        EXPECT_EQ(outcome.refusal, "The set file " + header +
                                       " is marked immutable or append-only, which even its owner cannot "
                                       "replace. Ask its owner or the folder's administrator to let this "
                                       "account read and replace it, then try again.");
        EXPECT_EQ(SetFiles(scene.target), kNewer);
    }
}
