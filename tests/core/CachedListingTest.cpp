#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/kcmp.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderLock.h"
#include "support/ChildProcess.h"
#include "support/SshfsMount.h"
#include "support/TempDir.h"

// The writer on a file system whose listings are cached as a share's are
// (sshfs: a directory handle lists what it listed first), and with a look
// or a removal failing once. This program stands between the code and the
// C library's readdir, fstatat and unlinkat (its own definitions, which
// the core library's calls reach first), under folders a case names.

namespace {

enum class ECache {
    off,
    perHandle,  // each open of a folder lists what its first reading listed (sshfs)
    perFolder,  // every open of a folder lists what its first one listed (an old listing)
};

struct CSnapshot {
    int fd = -1;  // a duplicate of the handle, kept for kcmp
    dev_t dev = 0;
    ino_t ino = 0;
    std::vector<dirent> entries;
};

struct CReader {
    std::size_t snapshot = 0;
    std::size_t next = 0;
};

struct CFaults {
    std::mutex mutex;
    std::string under;  // folders whose listings are cached, by path prefix
    ECache cache = ECache::off;
    std::vector<CSnapshot> snapshots;
    std::map<DIR*, CReader> readers;
    // fstatat of a name starting so fails with EIO this many times.
    std::string lookPrefix;
    int lookFailures = 0;
    // unlinkat of this name (a file) fails with EIO this many times.
    std::string unlinkName;
    int unlinkFailures = 0;
};

CFaults& Faults()
{
    static CFaults faults;
    return faults;
}

template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using ReaddirFn = dirent* (*)(DIR*);
using RewinddirFn = void (*)(DIR*);
using ClosedirFn = int (*)(DIR*);
using FstatatFn = int (*)(int, const char*, struct stat*, int);
using UnlinkatFn = int (*)(int, const char*, int);

bool SameHandle(int a, int b)
{
    const pid_t self = ::getpid();
    return ::syscall(SYS_kcmp, self, self, KCMP_FILE, a, b) == 0;
}

std::string PathOfFd(int fd)
{
    char path[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return size > 0 ? std::string(path, static_cast<std::size_t>(size)) : std::string();
}

// The next entry of a cached listing; nullptr at its end. Called with the
// lock held.
dirent* CachedEntry(CFaults& faults, DIR* dir)
{
    static const auto realReaddir = Real<ReaddirFn>("readdir");
    auto found = faults.readers.find(dir);
    if (found == faults.readers.end()) {
        const int fd = ::dirfd(dir);
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return nullptr;
        std::size_t index = faults.snapshots.size();
        for (std::size_t i = 0; i < faults.snapshots.size(); ++i) {
            const CSnapshot& snapshot = faults.snapshots[i];
            if (faults.cache == ECache::perHandle ? SameHandle(fd, snapshot.fd)
                                                  : snapshot.dev == st.st_dev && snapshot.ino == st.st_ino)
                index = i;
        }
        if (index == faults.snapshots.size()) {
            CSnapshot snapshot;
            snapshot.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            snapshot.dev = st.st_dev;
            snapshot.ino = st.st_ino;
            while (const dirent* entry = realReaddir(dir))
                snapshot.entries.push_back(*entry);
            faults.snapshots.push_back(std::move(snapshot));
        }
        found = faults.readers.emplace(dir, CReader{index, 0}).first;
    }
    CSnapshot& snapshot = faults.snapshots[found->second.snapshot];
    if (found->second.next >= snapshot.entries.size())
        return nullptr;
    return &snapshot.entries[found->second.next++];
}

bool Cached(CFaults& faults, DIR* dir)
{
    if (faults.cache == ECache::off || faults.under.empty())
        return false;
    if (faults.readers.count(dir))
        return true;
    const std::string path = PathOfFd(::dirfd(dir));
    return path == faults.under || path.starts_with(faults.under + "/");
}

// Sets the cache of listings under a folder; off forgets every listing.
void CacheListings(const std::string& under, ECache cache)
{
    CFaults& faults = Faults();
    const std::lock_guard<std::mutex> lock(faults.mutex);
    faults.under = under;
    faults.cache = cache;
    if (cache == ECache::off) {
        for (const CSnapshot& snapshot : faults.snapshots)
            ::close(snapshot.fd);
        faults.snapshots.clear();
        faults.readers.clear();
    }
}

void FailLooks(const std::string& prefix, int times)
{
    CFaults& faults = Faults();
    const std::lock_guard<std::mutex> lock(faults.mutex);
    faults.lookPrefix = prefix;
    faults.lookFailures = times;
}

void FailUnlink(const std::string& name, int times)
{
    CFaults& faults = Faults();
    const std::lock_guard<std::mutex> lock(faults.mutex);
    faults.unlinkName = name;
    faults.unlinkFailures = times;
}

}  // namespace

extern "C" {
dirent* readdir(DIR* dir)
{
    static const auto real = Real<ReaddirFn>("readdir");
    CFaults& faults = Faults();
    const std::lock_guard<std::mutex> lock(faults.mutex);
    if (!Cached(faults, dir))
        return real(dir);
    errno = 0;
    return CachedEntry(faults, dir);
}

dirent64* readdir64(DIR* dir)
{
    static_assert(sizeof(dirent) == sizeof(dirent64));
    return reinterpret_cast<dirent64*>(readdir(dir));
}

void rewinddir(DIR* dir) noexcept
{
    static const auto real = Real<RewinddirFn>("rewinddir");
    CFaults& faults = Faults();
    const std::lock_guard<std::mutex> lock(faults.mutex);
    // The handle lists its first listing again.
    if (const auto it = faults.readers.find(dir); it != faults.readers.end())
        it->second.next = 0;
    real(dir);
}

int closedir(DIR* dir)
{
    static const auto real = Real<ClosedirFn>("closedir");
    {
        CFaults& faults = Faults();
        const std::lock_guard<std::mutex> lock(faults.mutex);
        faults.readers.erase(dir);
    }
    return real(dir);
}

int fstatat(int dir, const char* name, struct stat* st, int flags) noexcept
{
    static const auto real = Real<FstatatFn>("fstatat");
    {
        CFaults& faults = Faults();
        const std::lock_guard<std::mutex> lock(faults.mutex);
        if (faults.lookFailures > 0 && !faults.lookPrefix.empty() &&
            std::string(name).starts_with(faults.lookPrefix)) {
            --faults.lookFailures;
            errno = EIO;
            return -1;
        }
    }
    return real(dir, name, st, flags);
}

int unlinkat(int dir, const char* name, int flags) noexcept
{
    static const auto real = Real<UnlinkatFn>("unlinkat");
    {
        CFaults& faults = Faults();
        const std::lock_guard<std::mutex> lock(faults.mutex);
        if (faults.unlinkFailures > 0 && flags == 0 && faults.unlinkName == name) {
            --faults.unlinkFailures;
            errno = EIO;
            return -1;
        }
    }
    return real(dir, name, flags);
}
}

namespace {

using Bytes = std::vector<unsigned char>;
using Files = std::map<std::string, Bytes>;

constexpr uid_t kOwner = 65533;

const Files kSaved = {{"HDRUSRDB.000", {1}}, {"WPT.001", {2}}};
const Files kNew = {{"HDRUSRDB.000", {11}}, {"WPT.001", {12}}, {"CROUTE.002", {13}}};

bool IsSetName(const std::string& name)
{
    return name.size() > 4 && name[name.size() - 4] == '.' && !name.starts_with("._") &&
           std::isdigit(static_cast<unsigned char>(name.back()));
}

bool IsHeader(const std::string& name)
{
    return name.starts_with("HDR");
}

// Written as the program's savers write: through the file writer.
bool WriteSet(const std::string& folder, const Files& files)
{
    return std::all_of(files.begin(), files.end(), [&](const auto& file) {
        return WriteFileAtomically(folder + "/" + file.first, file.second.data(), file.second.size());
    });
}

// The plain files of a folder, the lock file left out (listed uncached).
Files FilesIn(const std::string& folder)
{
    return PlainFilesIn(folder, kLockFileName);
}

// Every name in a folder, the lock file left out.
std::vector<std::string> Names(const std::string& folder)
{
    return NamesIn(folder, kLockFileName);
}

enum class EUse { save, exportDisk };

// A save (or an export) of files into target; its refusal in refusal.
CCommitOutcome Save(const std::string& target, const Files& files, EUse use, bool byExchange,
                    std::string* refusal = nullptr)
{
    const FileOpFaultHook before =
        SetFileOpFault([byExchange](EFileOp op, const std::string&, const std::string&) {
            return op == EFileOp::exchange && !byExchange ? EINVAL : 0;
        });
    CAtomicFolderWriter writer(target, IsSetName);
    writer.SetSetKeys(IsHeader);
    if (use == EUse::exportDisk) {
        writer.SetUse(EFolderUse::exportDisk);
        writer.SetKeepsNoPrevious(true);
        writer.SetNoLockFileLeft();
    }
    CCommitOutcome outcome;
    if (!writer.Begin()) {
        outcome.refusal = writer.GetRefusal();
    } else if (WriteSet(writer.GetStagePath(), files)) {
        outcome = writer.Commit();
    }
    SetFileOpFault(before);
    if (refusal)
        *refusal = outcome.refusal;
    return outcome;
}

bool Root()
{
    return ::geteuid() == 0;
}

}  // namespace

// Where each open of a folder lists what its first reading listed (as
// sshfs's handles do), every save and export lands in the folder chosen:
// into an empty folder and over a set, by exchange and file by file, by
// root and by an ordinary account; nothing is left beside or in it.
TEST(CachedListings, SavesAndExportsLandInTheFolderChosen)
{
    const struct {
        const char* name;
        EUse use;
        bool overASet;
        bool byExchange;
    } cases[] = {
        {"save into an empty folder, by exchange", EUse::save, false, true},
        {"save into an empty folder, file by file", EUse::save, false, false},
        {"save over a set, by exchange", EUse::save, true, true},
        {"save over a set, file by file", EUse::save, true, false},
        {"export over a disk's set, by exchange", EUse::exportDisk, true, true},
        {"export into an empty disk, file by file", EUse::exportDisk, false, false},
        {"export over a disk's set, file by file", EUse::exportDisk, true, false},
    };
    for (const uid_t saver : {uid_t{0}, kOwner}) {
        if (saver != 0 && !Root())
            continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (saver ? ", an account" : ", root"));
            CTempDir dir;
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
            const std::string target = dir.File("company");
            ASSERT_EQ(::mkdir(target.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0777), 0);
            if (c.overASet) {
                ASSERT_TRUE(WriteSet(target, kSaved));
            }
            if (saver != 0) {
                for (const auto& entry : std::filesystem::directory_iterator(target))
                    ASSERT_EQ(::chown(entry.path().c_str(), saver, saver), 0);
                ASSERT_EQ(::chown(target.c_str(), saver, saver), 0);
            }
            CChildPipe said;
            const int code = ExitCode(StartAs(saver, [&] {
                CacheListings(dir.Path(), ECache::perHandle);
                std::string refusal;
                const CCommitOutcome outcome = Save(target, kNew, c.use, c.byExchange, &refusal);
                CacheListings({}, ECache::off);
                said.Write(refusal);
                return outcome.result == ECommit::committed ? 0 : 1;
            }));
            EXPECT_EQ(code, 0) << said.Read();
            EXPECT_EQ(FilesIn(target), kNew);
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
            EXPECT_EQ(Names(target), (std::vector<std::string>{"CROUTE.002", "HDRUSRDB.000", "WPT.001"}));
        }
    }
}

// Where every open of the stage lists what its first one listed (an old
// listing), the commit refuses, naming the set's folder and how many of
// the files written it lists; the set stays, and the next save, listing
// what is there, finishes with nothing left over.
TEST(CachedListings, AStageListingFewerFilesThanWrittenRefuses)
{
    for (const bool byExchange : {true, false})
        for (const EUse use : {EUse::save, EUse::exportDisk}) {
            SCOPED_TRACE(std::string(byExchange ? "by exchange" : "file by file") +
                         (use == EUse::save ? ", a save" : ", an export"));
            CTempDir dir;
            const std::string target = dir.File("company");
            ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
            ASSERT_TRUE(WriteSet(target, kSaved));
            CacheListings(dir.Path(), ECache::perFolder);
            std::string refusal;
            const CCommitOutcome outcome = Save(target, kNew, use, byExchange, &refusal);
            CacheListings({}, ECache::off);
            EXPECT_EQ(outcome.result, ECommit::unchanged);
            EXPECT_EQ(refusal, std::string(use == EUse::save ? "The save's" : "The export's") +
                                   " temporary folder in " + target +
                                   " lists 0 of the 3 files written into it (the file system shows an old "
                                   "listing of the folder, as a share that caches its listings can), so the "
                                   "set was not changed. Turn off the share's caching of folder listings, or "
                                   "choose a folder on another disk, then try again.");
            EXPECT_EQ(FilesIn(target), kSaved);
            ASSERT_TRUE(Save(target, kNew, use, byExchange).InPlace());
            EXPECT_EQ(FilesIn(target), kNew);
            EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
            EXPECT_EQ(Names(target), (std::vector<std::string>{"CROUTE.002", "HDRUSRDB.000", "WPT.001"}));
        }
}

// A look at a folder just made (the stage beside the set, the kept copy of
// a file-by-file commit) that fails once is tried again and the save goes
// on; one that keeps failing is told as its error, never as someone
// else's change, and the empty folder it left goes with the next save.
TEST(CachedListings, AFailedLookAtAFolderJustMadeIsTriedAgain)
{
    const struct {
        const char* name;
        const char* prefix;  // of the folder's name
        int failures;
        bool byExchange;
        const char* said;  // %T the set folder
    } cases[] = {
        {"the stage, once", ".~company-", 1, true, ""},
        {"the stage, twice", ".~company-", 2, true, ""},
        {"the kept copy, once", ".~previous files-", 1, false, ""},
        {"the kept copy, twice", ".~previous files-", 2, false, ""},
        {"the kept copy, lasting", ".~previous files-", 1000, false,
         "A folder of the save in %T could not be checked (Input/output error), so the save stopped and the "
         "set was not changed. Check the disk, then try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string target = dir.File("company");
        ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
        ASSERT_TRUE(WriteSet(target, kSaved));
        FailLooks(c.prefix, c.failures);
        std::string refusal;
        const CCommitOutcome outcome = Save(target, kNew, EUse::save, c.byExchange, &refusal);
        FailLooks({}, 0);
        std::string said = c.said;
        for (std::size_t at; (at = said.find("%T")) != std::string::npos;)
            said.replace(at, 2, target);
        EXPECT_EQ(refusal, said);
        EXPECT_EQ(FilesIn(target), said.empty() ? kNew : kSaved);
        EXPECT_EQ(refusal.find("someone else"), std::string::npos);
        ASSERT_TRUE(Save(target, kNew, EUse::save, c.byExchange).InPlace());
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
        EXPECT_EQ(Names(target), (std::vector<std::string>{"CROUTE.002", "HDRUSRDB.000", "WPT.001"}));
    }
}

// A removal of the stage that fails at one file keeps the writer's mark in
// it, so the next save, finding it a leftover of its own, removes it.
TEST(CachedListings, AStageRemovalThatFailsPartWayKeepsItsMark)
{
    CTempDir dir;
    const std::string target = dir.File("company");
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    ASSERT_TRUE(WriteSet(target, kSaved));
    std::string stage;
    {
        CAtomicFolderWriter writer(target, IsSetName);
        writer.SetSetKeys(IsHeader);
        ASSERT_TRUE(writer.Begin());
        stage = writer.GetStageName();
        ASSERT_TRUE(WriteSet(writer.GetStagePath(), kNew));
        FailUnlink("WPT.001", 1);
        writer.Abandon();
        FailUnlink({}, 0);
    }
    ASSERT_TRUE(std::filesystem::exists(stage));
    EXPECT_TRUE(std::filesystem::exists(stage + "/" + kOwnFolderMark));
    EXPECT_EQ(FilesIn(target), kSaved);
    ASSERT_TRUE(Save(target, kNew, EUse::save, true).InPlace());
    EXPECT_FALSE(std::filesystem::exists(stage));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"company"});
}

// Through sshfs itself (an sshd of this machine on the loopback, sshfs's
// defaults), saves and exports by root and by an ordinary account land in
// the folder chosen: the server's folder holds the new set, nothing else.
TEST(CachedListings, SavesAndExportsThroughSshfsLandInTheFolderChosen)
{
    SshfsMount mount;
    if (!mount.mounted)
        GTEST_SKIP() << "no sshfs from a local sshd here (needs root, sshfs, openssh-server)";
    const struct {
        const char* name;
        EUse use;
        bool overASet;
    } cases[] = {
        {"save into an empty folder", EUse::save, false},
        {"save over a set", EUse::save, true},
        {"export into an empty disk", EUse::exportDisk, false},
        {"export over a disk's set", EUse::exportDisk, true},
    };
    int n = 0;
    for (const uid_t saver : {uid_t{0}, kOwner})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (saver ? ", an account" : ", root"));
            const std::string name = "company" + std::to_string(n++);
            const std::string below = mount.below + "/" + name, target = mount.at + "/" + name;
            ASSERT_EQ(::mkdir(below.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(below.c_str(), 0777), 0);
            if (c.overASet) {
                ASSERT_TRUE(WriteSet(below, kSaved));
            }
            CChildPipe said;
            const int code = ExitCode(StartAs(saver, [&] {
                std::string refusal;
                const CCommitOutcome outcome = Save(target, kNew, c.use, true, &refusal);
                said.Write(refusal);
                return outcome.result == ECommit::committed ? 0 : 1;
            }));
            EXPECT_EQ(code, 0) << said.Read();
            EXPECT_EQ(FilesIn(below), kNew);
            EXPECT_EQ(Names(below), (std::vector<std::string>{"CROUTE.002", "HDRUSRDB.000", "WPT.001"}));
        }
    EXPECT_EQ(Names(mount.below).size(), 8u);
    for (const auto& name : Names(mount.below))
        EXPECT_TRUE(name.starts_with("company")) << name;
}
