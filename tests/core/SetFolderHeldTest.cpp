#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/File.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/FolderLock.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

// The set folder a save writes is the one it held and locked at Begin:
// whatever a colleague renames or links at its name, or over one of its
// files, meanwhile, nothing outside it is written, and what the save says
// is true; a look that fails is told as the error it is.

namespace {

using Bytes = std::vector<unsigned char>;
using Files = std::map<std::string, Bytes>;

const Files kOlder = {{"AIRPORT.001", {2}}, {"HDRUSRDB.000", {1}}, {"WPT.003", {4}}, {"ZREF.004", {5}}};
const Files kNewer = {{"AIRPORT.001", {12}}, {"HDRUSRDB.000", {11}}, {"WPT.003", {14}}};
const Bytes kNotes{6};
constexpr uid_t kSaver = 65533, kColleague = 65534;

bool IsNumbered(const std::string& name)
{
    return name.size() > 4 && name[name.size() - 4] == '.' && !name.starts_with("._") &&
           std::isdigit(static_cast<unsigned char>(name.back()));
}

bool IsHeader(const std::string& name)
{
    return name.find("HDR") != std::string::npos;
}

void WriteSet(const std::string& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
        WriteAllBytes(folder + "/" + name, bytes);
}

// The plain set files of a folder (links, folders and temporaries left out).
Files SetFiles(const std::string& folder)
{
    Files files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !entry.is_symlink() && IsNumbered(name) &&
            !CAtomicFolderWriter::IsTemporaryName(name))
            files[name] = ReadAllBytes(entry.path().string());
    }
    return files;
}

// Every plain file under a folder with its bytes (no link followed).
Files FilesUnder(const std::string& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().string()] = ReadAllBytes(entry.path().string());
    return files;
}

// Runs work as root, or as the saver's account in a child.
int RunAs(bool asRoot, const std::function<int()>& work)
{
    return asRoot ? work() : ExitCode(StartAs(kSaver, work));
}

struct ScopedFault {
    FileOpFaultHook previous;
    explicit ScopedFault(FileOpFaultHook hook) : previous(SetFileOpFault(std::move(hook))) {}
    ~ScopedFault() { SetFileOpFault(previous); }
};

// How a commit goes: by exchange, file by file (no exchange there), file by
// file with the stage inside the set folder (the parent refuses it), or
// with the files copied in (another file system).
struct CommitWay {
    const char* name;
    int exchange;
    bool inside;
    bool copies;
};
const CommitWay kWays[] = {
    {"by exchange", 0, false, false},
    {"file by file", EINVAL, false, false},
    {"stage inside", 0, true, false},
    {"file by file, copies", EXDEV, false, true},
};

// The seam's answers that make a commit go its way.
int WayAnswer(const CommitWay& way, const std::string& target, EFileOp op, const std::string& from,
              const std::string& to)
{
    if (op == EFileOp::exchange)
        return way.exchange;
    if (op == EFileOp::make && way.inside && !from.starts_with(target + "/"))
        return EACCES;
    if (op == EFileOp::rename && way.copies && from.find("/.~company-") != std::string::npos &&
        to.starts_with(target + "/"))
        return EXDEV;
    return 0;
}

// A set folder every account may write, in a folder every account may
// write, beside the saver's private folder holding another set.
struct Scene {
    CTempDir dir;
    std::string target = dir.File("company");
    std::string aside = target + ".aside";
    std::string privateFolder = dir.File("private");

    void Prepare(uid_t saver)
    {
        std::filesystem::create_directories(target);
        WriteSet(target, kOlder);
        WriteAllBytes(target + "/NOTES.TXT", kNotes);
        std::filesystem::create_directories(privateFolder);
        WriteSet(privateFolder, {{"HDRUSRDB.000", {9}}, {"WPT.003", {9}}});
        for (const auto& entry : std::filesystem::directory_iterator(privateFolder)) {
            EXPECT_EQ(::chown(entry.path().c_str(), saver, saver), 0);
            EXPECT_EQ(::chmod(entry.path().c_str(), 0600), 0);
        }
        EXPECT_EQ(::chown(privateFolder.c_str(), saver, saver), 0);
        EXPECT_EQ(::chmod(privateFolder.c_str(), 0700), 0);
        for (const std::string& folder : {dir.Path(), target})
            EXPECT_EQ(::chmod(folder.c_str(), 0777), 0);
        for (const auto& entry : std::filesystem::directory_iterator(target))
            EXPECT_EQ(::chmod(entry.path().c_str(), 0666), 0);
    }
    // The set folder goes aside; a link to the private folder takes its name.
    bool SwapSetFolder() const
    {
        return ::rename(target.c_str(), aside.c_str()) == 0 &&
               ::symlink(privateFolder.c_str(), target.c_str()) == 0;
    }
};

// What a save came to, as the table checks it.
enum ESeen {
    inPlace = 0,  // the folder locked holds the new set
    refused = 1,  // refused saying the set folder was moved, the folder locked holds the old set
    other = 2,
    noSwap = 10,  // added where no swap came (the steps are over)
};
}  // namespace

// The set folder renamed aside and a link to the saver's private folder put
// at its name, before each file operation of each way of committing, by
// root and by an ordinary account: the private folder never changes, and
// the save either ends with the new set in the folder it locked or refuses
// saying that folder was moved or replaced, the old set untouched.
TEST(SetFolderHeld, SetFolderSwappedForALinkIsNeverWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the saver its private folder";
    for (const bool asRoot : {true, false})
        for (const auto& way : kWays) {
            SCOPED_TRACE(std::string(asRoot ? "root, " : "an account, ") + way.name);
            int swaps = 0;
            for (int step = 1; step < 120; ++step) {
                SCOPED_TRACE(step);
                Scene scene;
                scene.Prepare(asRoot ? 0 : kSaver);
                const Files privateBefore = FilesUnder(scene.privateFolder);
                const int seen = RunAs(asRoot, [&] {
                    int count = 0;
                    bool swapped = false;
                    const ScopedFault fault([&](EFileOp op, const std::string& from, const std::string& to) {
                        const auto names = [&](const std::string& path) {
                            return path == scene.target || path.starts_with(scene.target + "/");
                        };
                        if (!swapped && (names(from) || names(to)) && ++count == step)
                            swapped = scene.SwapSetFolder();
                        return WayAnswer(way, scene.target, op, from, to);
                    });
                    CAtomicFolderWriter writer(scene.target, IsNumbered);
                    writer.SetSetKeys(IsHeader);
                    if (!writer.Begin())
                        return static_cast<int>(other);
                    WriteSet(writer.GetStagePath(), kNewer);
                    const CCommitOutcome outcome = writer.Commit();
                    const int more = swapped ? 0 : noSwap;
                    const std::string held = swapped ? scene.aside : scene.target;
                    if (outcome.InPlace())
                        return (SetFiles(held) == kNewer ? inPlace : other) + more;
                    // The old set whole in the folder locked, wherever the
                    // swap (and an exchange undone) left it: where the
                    // colleague's link took the set's name, under the
                    // stage's name, which the refusal names.
                    const bool said =
                        outcome.refusal.find(" is no longer the folder") != std::string::npos ||
                        outcome.refusal.find(" was moved or replaced while") != std::string::npos;
                    const std::string leftIn = "the previous set now stands in ";
                    const std::size_t left = outcome.refusal.find(leftIn);
                    const std::string stage =
                        left == std::string::npos
                            ? std::string()
                            : outcome.refusal.substr(
                                  left + leftIn.size(),
                                  outcome.refusal.find(", and the new set") - left - leftIn.size());
                    const bool whole =
                        SetFiles(held) == kOlder ||
                        (std::filesystem::is_directory(std::filesystem::symlink_status(scene.target)) &&
                         SetFiles(scene.target) == kOlder) ||
                        (!stage.empty() && SetFiles(stage) == kOlder);
                    return (said && whole ? refused : other) + more;
                });
                EXPECT_EQ(FilesUnder(scene.privateFolder), privateBefore);
                if (seen >= noSwap) {
                    EXPECT_LE(seen, noSwap + refused);
                    break;
                }
                ++swaps;
                EXPECT_LE(seen, refused);
            }
            EXPECT_GT(swaps, 2) << "few steps name the set folder";
        }
}

// A link to the saver's private file renamed over a file of the set folder
// just after it was listed (before its second link or copy is made): the
// save refuses naming that file before anything changes, and nothing of the
// private file is read into the set folder or its kept copies.
TEST(SetFolderHeld, ALinkRenamedOverAListedFileIsNeverCopied)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the saver its private folder";
    const struct {
        const char* way;
        int exchange;
        const char* name;  // the file replaced: a set file kept, or one that goes along
    } cases[] = {{"file by file", EINVAL, "WPT.003"}, {"by exchange", 0, "NOTES.TXT"}};
    for (const bool asRoot : {true, false})
        for (const auto& c : cases) {
            // An account without CAP_SYS_ADMIN saves file by file.
            if (!asRoot && c.exchange == 0)
                continue;
            SCOPED_TRACE(std::string(asRoot ? "root, " : "an account, ") + c.way);
            Scene scene;
            scene.Prepare(asRoot ? 0 : kSaver);
            const std::string secret = scene.privateFolder + "/WPT.003";
            const std::string file = scene.target + "/" + c.name;
            const std::string link = scene.dir.File("link");
            ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
            ASSERT_EQ(::lchown(link.c_str(), kColleague, kColleague), 0);
            const int seen = RunAs(asRoot, [&] {
                bool renamed = false;
                const ScopedFault fault([&](EFileOp op, const std::string& from, const std::string&) {
                    if (op == EFileOp::link && from == file && !renamed)
                        renamed = ::rename(link.c_str(), file.c_str()) == 0;
                    return op == EFileOp::exchange ? c.exchange : 0;
                });
                CAtomicFolderWriter writer(scene.target, IsNumbered);
                writer.SetSetKeys(IsHeader);
                if (!writer.Begin())
                    return 3;
                WriteSet(writer.GetStagePath(), kNewer);
                const CCommitOutcome outcome = writer.Commit();
                if (!renamed)
                    return 4;
                if (outcome.result != ECommit::unchanged)
                    return 2;
                return outcome.refusal.starts_with("The file " + file +
                                                   " is no longer the file this save listed")
                           ? 0
                           : 1;
            });
            EXPECT_EQ(seen, 0);
            // The set folder holds the old set and the link, nothing of the
            // private file's bytes.
            Files expected = kOlder;
            if (std::string(c.name) != "NOTES.TXT")
                expected.erase(c.name);
            EXPECT_EQ(SetFiles(scene.target), expected);
            for (const auto& [path, bytes] : FilesUnder(scene.target))
                EXPECT_NE(bytes, Bytes{9}) << path;
            struct stat st;
            EXPECT_EQ(::lstat(file.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(ReadAllBytes(secret), Bytes{9});
        }
}

// An I/O error at a look that checks a held folder (the stage, a kept
// folder, the set folder), once, twice running, or lasting, at each such
// look of each way of committing: no error is told as someone else's
// change, the set is never lost (the folder holds the old set or the new
// one whole, or no header beside the kept old set), and a save that did
// not put the new set in place says why.
TEST(SetFolderHeld, AnErrorAtACheckIsNoSwapAndLosesNothing)
{
    const struct {
        const char* name;
        int length;  // looks failing from the step on; 0: all that follow
    } faults[] = {{"once", 1}, {"twice running", 2}, {"lasting", 0}};
    for (const auto& way : kWays)
        for (const auto& fault : faults) {
            SCOPED_TRACE(std::string(way.name) + ", " + fault.name);
            int reached = 0;
            for (int step = 1; step < 60; ++step) {
                SCOPED_TRACE(step);
                Scene scene;
                scene.Prepare(0);
                int count = 0;
                const ScopedFault hook([&](EFileOp op, const std::string& from, const std::string& to) {
                    if (op == EFileOp::check && ++count >= step &&
                        (fault.length == 0 || count < step + fault.length))
                        return EIO;
                    return WayAnswer(way, scene.target, op, from, to);
                });
                CAtomicFolderWriter writer(scene.target, IsNumbered);
                writer.SetSetKeys(IsHeader);
                ASSERT_TRUE(writer.Begin());
                WriteSet(writer.GetStagePath(), kNewer);
                const CCommitOutcome outcome = writer.Commit();
                if (count < step)
                    break;
                ++reached;
                EXPECT_EQ(outcome.refusal.find("someone else"), std::string::npos) << outcome.refusal;
                const Files now = SetFiles(scene.target);
                if (outcome.InPlace()) {
                    EXPECT_EQ(now, kNewer);
                } else {
                    EXPECT_FALSE(outcome.refusal.empty());
                    EXPECT_EQ(outcome.kept.empty() ? now : SetFiles(outcome.kept), kOlder);
                }
                EXPECT_EQ(ReadAllBytes(scene.target + "/NOTES.TXT"), kNotes);
            }
            EXPECT_GT(reached, 0) << "no look at a held folder";
        }
}

// An exchange the file system answers with an error: where it cannot
// exchange there (ENOTEMPTY: a plain rename in its place) the save goes
// file by file; otherwise it says the error, the set unchanged.
TEST(SetFolderHeld, AnExchangeRefusedGoesFileByFileOrSaysWhy)
{
    const struct {
        int error;
        bool inPlace;
    } cases[] = {{ENOTEMPTY, true}, {EINVAL, true}, {EIO, false}, {EACCES, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        Scene scene;
        scene.Prepare(0);
        bool asked = false;
        const ScopedFault hook([&](EFileOp op, const std::string&, const std::string&) {
            if (op != EFileOp::exchange)
                return 0;
            asked = true;
            return c.error;
        });
        CAtomicFolderWriter writer(scene.target, IsNumbered);
        writer.SetSetKeys(IsHeader);
        ASSERT_TRUE(writer.Begin());
        WriteSet(writer.GetStagePath(), kNewer);
        const CCommitOutcome outcome = writer.Commit();
        if (!asked)
            GTEST_SKIP() << "this account saves file by file";
        EXPECT_EQ(outcome.InPlace(), c.inPlace);
        EXPECT_EQ(SetFiles(scene.target), c.inPlace ? kNewer : kOlder);
        const std::string said = c.inPlace
                                     ? std::string()
                                     : "The new set could not be put in place of " + scene.target + " (" +
                                           std::strerror(c.error) +
                                           "), so the set was not changed. Check the disk, then try again.";
        EXPECT_EQ(outcome.refusal, said);
    }
}

// The new set's folder moved away from the set's name just after the
// exchange put it there, and the exchange back failing: neither folder is
// emptied (the new set whole where it went, the old set whole under the
// stage's name), and the save says the set folder was moved.
TEST(SetFolderHeld, AnExchangeThatCannotBeUndoneEmptiesNothing)
{
    Scene scene;
    scene.Prepare(0);
    bool exchanged = false, swapped = false;
    int looks = 0;  // at the set's name, from the exchange on: before it, then after it
    std::string stage;
    const ScopedFault hook([&](EFileOp op, const std::string& from, const std::string& to) {
        if (op == EFileOp::exchange && !exchanged) {
            exchanged = true;
            stage = from;
            return 0;
        }
        if (op == EFileOp::check && exchanged && from == scene.target && ++looks == 2)
            swapped = scene.SwapSetFolder();
        return op == EFileOp::exchange && from == scene.target && to == stage ? EIO : 0;
    });
    CAtomicFolderWriter writer(scene.target, IsNumbered);
    writer.SetSetKeys(IsHeader);
    ASSERT_TRUE(writer.Begin());
    WriteSet(writer.GetStagePath(), kNewer);
    const CCommitOutcome outcome = writer.Commit();
    if (!exchanged)
        GTEST_SKIP() << "this account saves file by file";
    ASSERT_TRUE(swapped);
    EXPECT_EQ(outcome.result, ECommit::unchanged);
    EXPECT_TRUE(outcome.refusal.starts_with("The folder " + scene.target +
                                            " was moved or replaced while the save was"))
        << outcome.refusal;
    EXPECT_EQ(SetFiles(scene.aside), kNewer);
    EXPECT_EQ(SetFiles(stage), kOlder);
    EXPECT_EQ(ReadAllBytes(stage + "/NOTES.TXT"), kNotes);
}

namespace {
// The refusals where the set folder was moved or replaced.
std::string MovedSinceOpened(const std::string& folder)
{
    return "The folder " + folder +
           " is no longer the one the set was opened from or last saved to: it was moved, removed or "
           "replaced "
           "since (by another program's save, a rename, a link or another folder put under its name, or its "
           "disk taken out and put back), so nothing was written or locked there and the set was not saved. "
           "Open the set again to see what is there now, or save this one elsewhere with Save As.";
}
std::string MovedWhileSaving(const std::string& folder)
{
    return "The folder " + folder +
           " is no longer the folder this save held: it was moved, removed or replaced while the save was in "
           "progress (by another program's save, a rename, or a link or another folder put under its name), "
           "so nothing was written through its name and the set there was not changed. Check which folder "
           "stands at " +
           folder + " now, then try again.";
}

// A save of kNewer into the folder opened as opened (none: chosen as the
// writer is made); the set folder after it where it went in place.
struct CSaved {
    bool begun = false;
    CCommitOutcome outcome;
    std::string refusal;
    CFolderIdentity folder;
};
CSaved SaveOpened(const std::string& target, const CFolderIdentity* opened,
                  const std::function<void()>& beforeCommit = {})
{
    CSaved saved;
    // As a set's save: the folder taken goes to the writer as it is made.
    CAtomicFolderWriter writer(target, IsNumbered, opened);
    writer.SetSetKeys(IsHeader);
    if (opened)
        writer.SetOpenedAs(*opened);
    saved.begun = writer.Begin();
    saved.refusal = writer.GetRefusal();
    if (!saved.begun)
        return saved;
    WriteSet(writer.GetStagePath(), kNewer);
    if (beforeCommit)
        beforeCommit();
    saved.outcome = writer.Commit();
    saved.refusal = saved.outcome.refusal;
    saved.folder = writer.GetSetFolder();
    return saved;
}

// Makes the set folder's lock file, as every save there leaves it.
void LeaveLockFile(const std::string& target)
{
    CFolderLock lock;
    EXPECT_TRUE(lock.Acquire(target, ELockKind::exclusive, std::chrono::milliseconds(0)));
}

// Where no lock can be had: every lock call answers ENOLCK.
struct ScopedNoLocks {
    FolderLockFaultHook previous;
    ScopedNoLocks()
        : previous(SetFolderLockFault([](ELockCall call, const std::string&) {
              return call == ELockCall::flockFolder || call == ELockCall::fcntlFile ||
                             call == ELockCall::flockFile
                         ? ENOLCK
                         : 0;
          }))
    {
    }
    ~ScopedNoLocks() { SetFolderLockFault(previous); }
};
}  // namespace

// A link to the saver's private folder put at the set's name after the set
// was opened, after a save of it (by exchange: a new folder), or after the
// writer was made, by root and by an ordinary account: the save refuses
// saying the folder was moved or replaced, and nothing is written, locked
// or made anywhere (no lock file in the private folder).
TEST(SetFolderHeld, ALinkPutAtTheSetsNameIsNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the saver its private folder";
    enum EWhen { sinceOpened, sinceLastSave, sinceWriterMade };
    const struct {
        const char* name;
        EWhen when;
    } cases[] = {{"since the open", sinceOpened},
                 {"since the last save", sinceLastSave},
                 {"since the writer was made", sinceWriterMade}};
    for (const bool asRoot : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(asRoot ? "root, " : "an account, ") + c.name);
            Scene scene;
            scene.Prepare(asRoot ? 0 : kSaver);
            const Files privateBefore = FilesUnder(scene.privateFolder);
            const std::string expected =
                c.when == sinceWriterMade ? MovedWhileSaving(scene.target) : MovedSinceOpened(scene.target);
            const int seen = RunAs(asRoot, [&] {
                CFolderIdentity opened = CFolderIdentity::Take(scene.target);
                if (c.when == sinceLastSave) {
                    const CSaved first = SaveOpened(scene.target, &opened);
                    if (!first.outcome.InPlace())
                        return 3;
                    opened = first.folder;
                }
                if (c.when != sinceWriterMade && !scene.SwapSetFolder())
                    return 4;
                CAtomicFolderWriter writer(scene.target, IsNumbered);
                writer.SetSetKeys(IsHeader);
                if (c.when == sinceWriterMade) {
                    if (!scene.SwapSetFolder())
                        return 4;
                } else {
                    writer.SetOpenedAs(opened);
                }
                if (writer.Begin())
                    return 1;
                if (writer.GetRefusal() != expected) {
                    std::fprintf(stderr, "%s\n", writer.GetRefusal().c_str());
                    return 2;
                }
                return 0;
            });
            EXPECT_EQ(seen, 0);
            EXPECT_EQ(FilesUnder(scene.privateFolder), privateBefore);
            EXPECT_EQ(SetFiles(scene.aside), c.when == sinceLastSave ? kNewer : kOlder);
        }
}

// The set folder opened is saved wherever what the user gave leads to it,
// through the link the set was opened through; after another writer's
// exchange (a new folder at the name) it is no longer there: refused, the
// other writer's set as it left it.
TEST(SetFolderHeld, TheFolderOpenedIsSavedThroughItsLinkNotAfterAnExchange)
{
    Scene scene;
    scene.Prepare(0);
    LeaveLockFile(scene.target);
    const std::string link = scene.dir.File("link");
    ASSERT_EQ(::symlink(scene.target.c_str(), link.c_str()), 0);
    const CFolderIdentity throughLink = CFolderIdentity::Take(link);
    EXPECT_TRUE(throughLink.ThroughLink());
    EXPECT_EQ(throughLink.GetResolved(), scene.target);
    const CSaved saved = SaveOpened(link, &throughLink);
    EXPECT_EQ(saved.refusal, "");
    EXPECT_TRUE(saved.outcome.InPlace());
    EXPECT_EQ(SetFiles(scene.target), kNewer);
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    const CFolderIdentity opened = CFolderIdentity::Take(scene.target);
    WriteSet(scene.target, kOlder);
    ASSERT_EQ(::stat(scene.target.c_str(), &st), 0);
    const ino_t before = st.st_ino;
    // Another writer's save of the folder, chosen as its writer was made.
    ASSERT_TRUE(SaveOpened(scene.target, nullptr).outcome.InPlace());
    ASSERT_EQ(::stat(scene.target.c_str(), &st), 0);
    if (st.st_ino == before)
        GTEST_SKIP() << "saves here go file by file";
    WriteSet(scene.target, kOlder);
    const CSaved after = SaveOpened(scene.target, &opened);
    EXPECT_EQ(after.refusal, MovedSinceOpened(scene.target));
    EXPECT_FALSE(after.begun);
    EXPECT_EQ(SetFiles(scene.target), kOlder);
}

// The saver's private folder (of the set folder's owner) renamed to the
// set's name, with and without locks (the lock layer answering ENOLCK), by
// root and by the saver: after the open, or between Begin and Commit. The
// private folder is never written; the save refuses saying the set folder
// was moved or replaced, or (with a lock, file by file) ends in the folder
// it locked.
TEST(SetFolderHeld, ThePrivateFolderRenamedToTheSetsNameIsNeverTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the saver its private folder";
    const struct {
        const char* name;
        bool locks;
        bool sinceOpened;  // else between Begin and Commit
    } cases[] = {{"locks, since the open", true, true},
                 {"locks, before the commit", true, false},
                 {"no locks, since the open", false, true},
                 {"no locks, before the commit", false, false}};
    for (const bool asRoot : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(asRoot ? "root, " : "an account, ") + c.name);
            Scene scene;
            scene.Prepare(kSaver);
            ASSERT_EQ(::chown(scene.target.c_str(), kSaver, kSaver), 0);
            LeaveLockFile(scene.target);
            const Files privateBefore = FilesUnder(scene.privateFolder);
            const auto swap = [&] {
                return ::rename(scene.target.c_str(), scene.aside.c_str()) == 0 &&
                       ::rename(scene.privateFolder.c_str(), scene.target.c_str()) == 0;
            };
            // 0 refused, 1 in place in the folder locked, else what went wrong.
            const int seen = RunAs(asRoot, [&] {
                std::optional<ScopedNoLocks> noLocks;
                if (!c.locks)
                    noLocks.emplace();
                const CFolderIdentity opened = CFolderIdentity::Take(scene.target);
                if (c.sinceOpened && !swap())
                    return 4;
                bool swapped = c.sinceOpened;
                const CSaved saved = SaveOpened(scene.target, &opened, [&] { swapped = swap(); });
                if (!swapped)
                    return 4;
                if (saved.outcome.InPlace())
                    return 1;
                const std::string expected =
                    c.sinceOpened ? MovedSinceOpened(scene.target) : MovedWhileSaving(scene.target);
                if (saved.refusal != expected) {
                    std::fprintf(stderr, "%s\n", saved.refusal.c_str());
                    return 2;
                }
                return 0;
            });
            const bool fileByFileLocked = c.locks && !c.sinceOpened && seen == 1;
            EXPECT_TRUE(seen == 0 || fileByFileLocked) << seen;
            EXPECT_EQ(SetFiles(scene.aside), fileByFileLocked ? kNewer : kOlder);
            ASSERT_EQ(::rename(scene.target.c_str(), scene.privateFolder.c_str()), 0);
            EXPECT_EQ(FilesUnder(scene.privateFolder), privateBefore);
            struct stat st;
            ASSERT_EQ(::stat(scene.privateFolder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
}

// The new set's folder moved away from the set's name just after the
// exchange put it there: the undo moves the old set's folder back only
// from the stage's name, and only to a free name. With nothing there it is
// back, the save refused. With a colleague's folder (the saver's private
// one) at the set's name, that stays where it is, and the old set stays
// whole under the stage's name, unmarked (no later save takes it for a
// leftover), the refusal naming it. With the old set moved on, the
// colleague's folder at the stage's name and a link at the set's, nothing
// is moved.
TEST(SetFolderHeld, TheUndoMovesBackOnlyTheFolderItHolds)
{
    enum EPut { nothing, atTheSetsName, atTheStagesName };
    const struct {
        const char* name;
        EPut put;
    } cases[] = {{"nothing at the set's name", nothing},
                 {"a colleague's folder at the set's name", atTheSetsName},
                 {"a colleague's folder at the stage's name", atTheStagesName}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.Prepare(kSaver);
        const Files privateBefore = FilesUnder(scene.privateFolder);
        const std::string olderAside = scene.dir.File("older");
        bool exchanged = false, moved = false;
        int looks = 0;
        std::string stage;
        const ScopedFault hook([&](EFileOp op, const std::string& from, const std::string&) {
            if (op == EFileOp::exchange && !exchanged) {
                exchanged = true;
                stage = from;
            }
            if (op != EFileOp::check || !exchanged || from != scene.target || ++looks != 2)
                return 0;
            moved = ::rename(scene.target.c_str(), scene.aside.c_str()) == 0;
            if (c.put == atTheSetsName)
                moved = moved && ::rename(scene.privateFolder.c_str(), scene.target.c_str()) == 0;
            if (c.put == atTheStagesName)
                moved = moved && ::rename(stage.c_str(), olderAside.c_str()) == 0 &&
                        ::rename(scene.privateFolder.c_str(), stage.c_str()) == 0 &&
                        ::symlink(olderAside.c_str(), scene.target.c_str()) == 0;
            return 0;
        });
        const CSaved saved = SaveOpened(scene.target, nullptr);
        if (!exchanged)
            GTEST_SKIP() << "this account saves file by file";
        ASSERT_TRUE(moved);
        EXPECT_EQ(saved.outcome.result, ECommit::unchanged);
        EXPECT_EQ(SetFiles(scene.aside), c.put == nothing ? Files{} : kNewer);
        switch (c.put) {
            case nothing:
                EXPECT_TRUE(saved.refusal.starts_with("The save's temporary folder in " + scene.dir.Path() +
                                                      " is no longer the folder the save made"))
                    << saved.refusal;
                EXPECT_EQ(SetFiles(scene.target), kOlder);
                EXPECT_EQ(ReadAllBytes(scene.target + "/NOTES.TXT"), kNotes);
                continue;
            case atTheSetsName:
                EXPECT_EQ(
                    saved.refusal,
                    "The folder " + scene.target +
                        " was moved or replaced while the save was in progress (another folder or a link was "
                        "put at its name), and undoing the save failed: the previous set now stands in " +
                        stage + ", and the new set wherever that change put it. Check both.");
                EXPECT_EQ(SetFiles(stage), kOlder);
                EXPECT_EQ(ReadAllBytes(stage + "/NOTES.TXT"), kNotes);
                EXPECT_FALSE(std::filesystem::exists(stage + "/" + kOwnFolderMark));
                ASSERT_EQ(::rename(scene.target.c_str(), scene.privateFolder.c_str()), 0);
                break;
            case atTheStagesName:
                EXPECT_EQ(saved.refusal, MovedWhileSaving(scene.target));
                EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(scene.target)));
                EXPECT_EQ(SetFiles(olderAside), kOlder);
                ASSERT_EQ(::rename(stage.c_str(), scene.privateFolder.c_str()), 0);
                break;
        }
        EXPECT_EQ(FilesUnder(scene.privateFolder), privateBefore);
    }
}

// A writer's lock goes through the folder it holds: its lock file is made
// there, found the held folder's; once the folder no longer stands at its
// name (a link to the private folder put there), nothing is locked or made
// anywhere and the holder is told to look again.
TEST(SetFolderHeld, TheLockIsTakenThroughTheFolderHeld)
{
    Scene scene;
    scene.Prepare(0);
    const Files privateBefore = FilesUnder(scene.privateFolder);
    CHeldFolder held;
    ASSERT_TRUE(held.HoldUnlisted({AT_FDCWD, scene.target, scene.target, false}));
    const auto none = std::chrono::milliseconds(0);
    CFolderLock lock;
    ASSERT_TRUE(lock.Acquire(held.Fd(), scene.target, ELockKind::exclusive, none, EFolderUse::save));
    EXPECT_FALSE(lock.Moved());
    EXPECT_TRUE(lock.IsOf(held.Fd()));
    EXPECT_TRUE(std::filesystem::is_regular_file(scene.target + "/" + kLockFileName));
    lock.Release();
    ASSERT_EQ(::unlink((scene.target + "/" + kLockFileName).c_str()), 0);
    ASSERT_TRUE(scene.SwapSetFolder());
    EXPECT_FALSE(lock.Acquire(held.Fd(), scene.target, ELockKind::exclusive, none, EFolderUse::save));
    EXPECT_TRUE(lock.Moved());
    EXPECT_EQ(lock.GetRefusal(), "");
    EXPECT_EQ(FilesUnder(scene.privateFolder), privateBefore);
    EXPECT_FALSE(std::filesystem::exists(scene.aside + "/" + kLockFileName));
}

// The folder the set folder stands in renamed aside between Begin and
// Commit, and a link to another folder holding a set of the same name put
// at its path: the stage beside, the exchange and the stage's removal go
// through the folder held, so the save ends in the set folder it locked
// and the other folder is neither written nor left a temporary.
TEST(SetFolderHeld, TheFolderAboveSwappedForALinkIsNeverWrittenThrough)
{
    for (const int exchange : {0, EINVAL}) {
        SCOPED_TRACE(exchange == 0 ? "by exchange" : "file by file");
        CTempDir dir;
        const std::string team = dir.File("team"), moved = dir.File("team.moved"), other = dir.File("other");
        for (const std::string& folder : {team + "/company", other + "/company"})
            std::filesystem::create_directories(folder);
        WriteSet(team + "/company", kOlder);
        WriteSet(other + "/company", {{"HDRUSRDB.000", {9}}, {"WPT.003", {9}}});
        const Files otherBefore = FilesUnder(other);
        const ScopedFault fault([&](EFileOp op, const std::string&, const std::string&) {
            return op == EFileOp::exchange ? exchange : 0;
        });
        CAtomicFolderWriter writer(team + "/company", IsNumbered);
        writer.SetSetKeys(IsHeader);
        ASSERT_TRUE(writer.Begin()) << writer.GetRefusal();
        WriteSet(writer.GetStagePath(), kNewer);
        ASSERT_EQ(::rename(team.c_str(), moved.c_str()), 0);
        ASSERT_EQ(::symlink(other.c_str(), team.c_str()), 0);
        const CCommitOutcome outcome = writer.Commit();
        EXPECT_TRUE(outcome.InPlace()) << outcome.refusal;
        EXPECT_EQ(SetFiles(moved + "/company"), kNewer);
        EXPECT_EQ(FilesUnder(other), otherBefore);
        for (const std::string& folder : {moved, other})
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                EXPECT_FALSE(CAtomicFolderWriter::IsTemporaryName(entry.path().filename().string()))
                    << entry.path();
    }
}

// A folder above that the saver may write and enter but not list cannot be
// held: the stage goes inside the set folder, and the save goes on.
TEST(SetFolderHeld, AFolderAboveThatCannotBeListedTakesNoStage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save as another account";
    CTempDir dir;
    const std::string team = dir.File("team"), target = team + "/company";
    std::filesystem::create_directories(target);
    WriteSet(target, kOlder);
    for (const auto& entry : std::filesystem::directory_iterator(target))
        ASSERT_EQ(::chown(entry.path().c_str(), kSaver, kSaver), 0);
    ASSERT_EQ(::chown(target.c_str(), kSaver, kSaver), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(team.c_str(), 0333), 0);
    const int seen = RunAs(false, [&] {
        CAtomicFolderWriter writer(target, IsNumbered);
        writer.SetSetKeys(IsHeader);
        if (!writer.Begin())
            return 1;
        if (writer.GetStagePath().empty() || !writer.GetStageName().starts_with(target + "/"))
            return 2;
        WriteSet(writer.GetStagePath(), kNewer);
        return writer.Commit().InPlace() ? 0 : 3;
    });
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(SetFiles(target), kNewer);
    for (const std::string& folder : {team, target})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_TRUE(entry.path().filename() == kLockFileName ||
                        !CAtomicFolderWriter::IsTemporaryName(entry.path().filename().string()))
                << entry.path();
}

// A path is taken where the kernel's lookup leads: links above its last
// part, at it (absolute, relative, one to another, dangling) and ".."
// after a link; a folder that is not there yet is named in the folder it
// would be made in.
TEST(SetFolderHeld, TheFolderTakenIsWhereThePathLeads)
{
    CTempDir dir;
    const std::string d = std::filesystem::canonical(dir.Path()).string();
    std::filesystem::create_directories(d + "/real/set");
    for (const auto& [link, to] :
         std::vector<std::pair<std::string, std::string>>{{"up", "real"},
                                                          {"abs", d + "/real/set"},
                                                          {"real/rel", "set"},
                                                          {"real/chain", "rel"},
                                                          {"real/dangling", "../real/new"},
                                                          {"real/loop", "loop"}})
        ASSERT_EQ(::symlink(to.c_str(), (d + "/" + link).c_str()), 0) << link;
    struct Case {
        std::string path, resolved;
        bool throughLink, known;
    };
    const std::vector<Case> cases = {
        {"/real/set", "/real/set", false, true},      {"/real/set/", "/real/set", false, true},
        {"/up/set", "/real/set", true, true},         {"/abs", "/real/set", true, true},
        {"/real/rel", "/real/set", true, true},       {"/real/chain", "/real/set", true, true},
        {"/real/dangling", "/real/new", true, false}, {"/up/new", "/real/new", true, false},
        {"/up/set/../set", "/real/set", true, true},  {"/real/set/..", "/real", false, true},
        {"/real/loop", "/real/loop", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CFolderIdentity taken = CFolderIdentity::Take(d + c.path);
        EXPECT_EQ(taken.GetResolved(), d + c.resolved);
        EXPECT_EQ(taken.ThroughLink(), c.throughLink);
        EXPECT_EQ(taken.IsKnown(), c.known);
    }
}

// The folder above the set folder is held from the set's open on, never
// looked up by its path again: renamed away since (another folder put at
// its path), the save refuses and changes neither set. A path given
// through a link is resolved again: the link turned elsewhere since, the
// save refuses too.
TEST(SetFolderHeld, TheFolderAboveIsHeldFromTheOpen)
{
    const Files other = {{"HDRUSRDB.000", {9}}, {"WPT.003", {9}}};
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link turned elsewhere" : "renamed away");
        CTempDir dir;
        const std::string team = dir.File("team"), moved = dir.File("team.moved"), door = dir.File("door");
        const std::string target = (throughLink ? door : team) + "/company";
        std::filesystem::create_directories(team + "/company");
        WriteSet(team + "/company", kOlder);
        if (throughLink) {
            ASSERT_EQ(::symlink(team.c_str(), door.c_str()), 0);
        }
        const CFolderIdentity opened = CFolderIdentity::Take(target);
        ASSERT_EQ(::rename(team.c_str(), moved.c_str()), 0);
        std::filesystem::create_directories(dir.File("other/company"));
        WriteSet(dir.File("other/company"), other);
        if (throughLink) {
            ASSERT_EQ(::unlink(door.c_str()), 0);
            ASSERT_EQ(::symlink(dir.File("other").c_str(), door.c_str()), 0);
        } else {
            ASSERT_EQ(::rename(dir.File("other").c_str(), team.c_str()), 0);
        }
        const CSaved saved = SaveOpened(target, &opened);
        EXPECT_FALSE(saved.begun);
        EXPECT_EQ(saved.refusal, MovedSinceOpened(target));
        EXPECT_EQ(SetFiles(target), other);
        EXPECT_EQ(SetFiles(moved + "/company"), kOlder);
    }
}

namespace {
// A colleague's step, done by another account in a child; true where it
// was done.
bool AsColleague(const std::function<bool()>& step)
{
    return ExitCode(StartAs(kColleague, [&] { return step() ? 0 : 1; })) == 0;
}

std::string NotLookedAtWhenOpened(const std::string& folder, int error)
{
    return "The folder " + folder + " could not be looked at when the set was opened or last saved (" +
           std::strerror(error) +
           "), so this cannot tell whether the folder there now is that one: nothing was written or locked "
           "there and the set was not saved. Open the set again, or save it elsewhere with Save As.";
}
std::string PutSinceChosen(const std::string& folder)
{
    return "Something now stands at " + folder +
           ", where no folder stood when it was chosen, so nothing was written or locked there and the set "
           "was not saved. Check what is there, then save the set with Save As again.";
}
std::string SavedWhileWaiting(const std::string& folder)
{
    return "Another program saved the set in " + folder +
           " while this save waited for it, so nothing was written and this set was not saved there. Open "
           "the set again to see that save, or save this one elsewhere with Save As.";
}
}  // namespace

// A folder is taken for the set only where it is the very folder the open
// (or the choice) held, whatever a colleague can copy or link into another:
// the lock file linked into another folder of the set folder's owner (its
// older set; its sticky drop folder) renamed to the set's name; the set
// folder removed where there are no locks and the owner's private folder
// renamed to its name; a folder put at a name that was free at the choice;
// a set whose folder could not be looked at as it was opened (one I/O
// error), a link put at its name since. Each save refuses saying what it
// saw, and nothing is written in any folder.
TEST(SetFolderHeld, OnlyTheFolderIdentifiedIsTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as the set folder's owner and a colleague";
    enum EMove { lockLinkedOlder, lockLinkedSticky, removedNoLocks, putAtFreeName, ioErrorAtOpen };
    const struct {
        const char* name;
        EMove move;
    } cases[] = {{"lock file linked into the owner's older set", lockLinkedOlder},
                 {"lock file linked into the owner's sticky drop folder", lockLinkedSticky},
                 {"set folder removed without locks", removedNoLocks},
                 {"a folder put at a name free at the choice", putAtFreeName},
                 {"an I/O error at the open's look", ioErrorAtOpen}};
    for (const bool asRoot : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(asRoot ? "root, " : "the owner, ") + c.name);
            Scene scene;
            scene.Prepare(kSaver);
            ASSERT_EQ(::chown(scene.target.c_str(), kSaver, kSaver), 0);
            LeaveLockFile(scene.target);
            ASSERT_EQ(::chmod((scene.target + "/" + kLockFileName).c_str(), 0666), 0);
            // The owner's other folder: its older set (team-writable), or a
            // sticky drop folder of its set-named backups.
            const std::string other = scene.dir.File(c.move == lockLinkedSticky ? "drop" : "company-2025");
            std::filesystem::create_directories(other);
            WriteSet(other, {{"HDRUSRDB.000", {7}}, {"WPT.003", {7}}});
            for (const auto& entry : std::filesystem::directory_iterator(other))
                ASSERT_EQ(::chown(entry.path().c_str(), kSaver, kSaver), 0);
            ASSERT_EQ(::chown(other.c_str(), kSaver, kSaver), 0);
            ASSERT_EQ(::chmod(other.c_str(), c.move == lockLinkedSticky ? 03777 : 0777), 0);
            const Files otherBefore = FilesUnder(other), privateBefore = FilesUnder(scene.privateFolder);
            const std::string fresh = scene.dir.File("NEW");
            const std::string target = c.move == putAtFreeName ? fresh : scene.target;
            std::optional<ScopedNoLocks> noLocks;
            if (c.move == removedNoLocks)
                noLocks.emplace();
            std::optional<CFolderIdentity> opened;
            if (c.move == ioErrorAtOpen) {
                int faults = 0;
                const FolderIdentityFaultHook previous =
                    SetFolderIdentityFault([&](const std::string& above) {
                        return above == scene.dir.Path() && faults++ == 0 ? EIO : 0;
                    });
                opened = CFolderIdentity::Take(target);
                SetFolderIdentityFault(previous);
                ASSERT_EQ(opened->GetError(), EIO);
            } else {
                opened = CFolderIdentity::Take(target);
            }
            const auto move = [&] {
                switch (c.move) {
                    case lockLinkedOlder:
                    case lockLinkedSticky:
                        return ::link((scene.target + "/" + kLockFileName).c_str(),
                                      (other + "/" + kLockFileName).c_str()) == 0 &&
                               ::rename(scene.target.c_str(), scene.aside.c_str()) == 0 &&
                               ::rename(other.c_str(), scene.target.c_str()) == 0;
                    case removedNoLocks:
                        std::filesystem::remove_all(scene.target);
                        return ::rename(scene.privateFolder.c_str(), scene.target.c_str()) == 0;
                    case putAtFreeName:
                        return ::rename(scene.privateFolder.c_str(), fresh.c_str()) == 0;
                    case ioErrorAtOpen:
                        return ::rename(scene.target.c_str(), scene.aside.c_str()) == 0 &&
                               ::symlink(scene.privateFolder.c_str(), scene.target.c_str()) == 0;
                }
                return false;
            };
            // The set folder's removal comes between Begin and Commit (done
            // in the saver's process: who does it is nothing the save can
            // see), the others by the colleague since the open or the choice.
            if (c.move != removedNoLocks) {
                ASSERT_TRUE(AsColleague(move));
            }
            bool moved = c.move != removedNoLocks;
            const int seen = RunAs(asRoot, [&] {
                const CSaved saved = SaveOpened(target, &*opened, [&] {
                    if (c.move == removedNoLocks)
                        moved = move();
                });
                const std::string expected = c.move == removedNoLocks  ? MovedWhileSaving(target)
                                             : c.move == putAtFreeName ? PutSinceChosen(target)
                                             : c.move == ioErrorAtOpen ? NotLookedAtWhenOpened(target, EIO)
                                                                       : MovedSinceOpened(target);
                if (saved.outcome.InPlace() || saved.refusal != expected) {
                    std::fprintf(stderr, "%s\n", saved.refusal.c_str());
                    return 2;
                }
                return moved ? 0 : 3;
            });
            EXPECT_EQ(seen, 0);
            // Nothing written anywhere: the other folder, the private one and
            // the old set where the colleague left them.
            const std::string otherNow =
                c.move == lockLinkedOlder || c.move == lockLinkedSticky ? scene.target : other;
            const std::string privateNow = c.move == removedNoLocks  ? scene.target
                                           : c.move == putAtFreeName ? fresh
                                                                     : scene.privateFolder;
            Files otherExpected;
            for (const auto& [path, bytes] : otherBefore)
                otherExpected[otherNow + path.substr(other.size())] = bytes;
            Files otherFound = FilesUnder(otherNow);
            otherFound.erase(otherNow + "/" + kLockFileName);
            EXPECT_EQ(otherFound, otherExpected);
            Files privateExpected;
            for (const auto& [path, bytes] : privateBefore)
                privateExpected[privateNow + path.substr(scene.privateFolder.size())] = bytes;
            EXPECT_EQ(FilesUnder(privateNow), privateExpected);
            if (c.move != removedNoLocks && c.move != putAtFreeName) {
                EXPECT_EQ(SetFiles(scene.aside), kOlder);
            }
        }
}

// Two programs saving one set back to back: the second waits for the
// first's lock, and the first's exchange puts a new set folder at the name
// meanwhile. The waiting save says another program saved the set, never
// that the folder was moved or replaced, and writes nothing.
TEST(SetFolderHeld, ASaveThatWaitedForAnotherProgramsSaveSaysSo)
{
    Scene scene;
    scene.Prepare(0);
    const CFolderIdentity opened = CFolderIdentity::Take(scene.target);
    CChildPipe holding, go;
    const pid_t first = StartAs(::geteuid(), [&] {
        CAtomicFolderWriter writer(scene.target, IsNumbered);
        writer.SetSetKeys(IsHeader);
        if (!writer.Begin())
            return 1;
        WriteSet(writer.GetStagePath(), kNewer);
        holding.Send();
        go.Receive();
        // Long enough for the second to be waiting.
        ::usleep(300000);
        return writer.Commit().InPlace() ? 0 : 2;
    });
    ASSERT_TRUE(holding.Receive());
    go.Send();
    struct stat before;
    ASSERT_EQ(::stat(scene.target.c_str(), &before), 0);
    const CSaved second = SaveOpened(scene.target, &opened);
    ASSERT_EQ(ExitCode(first), 0);
    struct stat after;
    ASSERT_EQ(::stat(scene.target.c_str(), &after), 0);
    if (after.st_ino == before.st_ino)
        GTEST_SKIP() << "saves here go file by file: the second goes on in the same folder";
    EXPECT_FALSE(second.begun);
    EXPECT_EQ(second.refusal, SavedWhileWaiting(scene.target));
    EXPECT_EQ(SetFiles(scene.target), kNewer);
}

// Someone's exchange of the set folder's name with another folder beside it
// comes between the save's own exchange and its look after it: the folder
// that came to the stage's name goes back to its own name, the old set to
// the stage's (and is removed), and the new set stays in place. No folder of
// anyone's is left under a hidden name.
TEST(SetFolderHeld, AFolderExchangedToTheStagesNameIsPutBack)
{
    Scene scene;
    scene.Prepare(0);
    const Files privateBefore = FilesUnder(scene.privateFolder);
    bool exchanged = false, swapped = false;
    std::string stage;
    int stageLooks = 0;
    const ScopedFault hook([&](EFileOp op, const std::string& from, const std::string& to) {
        if (op == EFileOp::exchange && !exchanged) {
            exchanged = true;
            stage = from;
        }
        // The second look at the stage's name is the one after the exchange:
        // the old set stands there; the colleague swaps it with the private
        // folder.
        if (op == EFileOp::check && exchanged && from == stage && ++stageLooks == 2)
            swapped = ::renameat2(AT_FDCWD, stage.c_str(), AT_FDCWD, scene.privateFolder.c_str(),
                                  RENAME_EXCHANGE) == 0;
        (void)to;
        return 0;
    });
    const CSaved saved = SaveOpened(scene.target, nullptr);
    if (!exchanged)
        GTEST_SKIP() << "this account saves file by file";
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(saved.outcome.InPlace()) << saved.refusal;
    EXPECT_EQ(SetFiles(scene.target), kNewer);
    EXPECT_EQ(FilesUnder(scene.privateFolder), privateBefore);
    for (const auto& entry : std::filesystem::directory_iterator(scene.dir.Path()))
        EXPECT_FALSE(CAtomicFolderWriter::IsTemporaryName(entry.path().filename().string())) << entry.path();
}
