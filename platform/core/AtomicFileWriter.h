#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Temporaries. Whatever the program writes beside a target before renaming
// it into place (a file, or a folder for a whole set) is named
// ".~NAME-PID-N.tmp" after the target's name NAME: hidden, and recognisable.
// Listings of data files leave such names out; the next save of the same
// target removes the ones a killed save left behind.

// A new temporary name beside the target (not created).
std::string TemporaryPathFor(const std::string& target);
// Whether a file name (no folder; any letter case) has the temporary pattern.
bool IsTemporaryName(const std::string& name);
// Removes the temporaries of the target that no running save owns: those of
// processes that have ended and this process's own that are not in use.
void RemoveStaleTemporaries(const std::string& target);
// Flushes a file or a folder to disk; false when it cannot be opened or synced.
bool SyncToDisk(const std::string& path);
// Puts a finished temporary file in place of the target: the file and the
// folder are synced before the rename and the folder after it. The
// temporary is removed on failure.
bool CommitTemporary(const std::string& temp, const std::string& target);

// While one lives on the thread, CommitTemporary and CAtomicFileWriter put
// a file whose folder is the given one in place without flushing the file
// or the folder: the folder is a stage that CAtomicFolderWriter::Commit
// flushes whole (every file and the folder, failing when any flush fails)
// before it replaces anything. Scopes nest; a file of any other folder is
// flushed as always.
class CDeferredStageSync {
public:
    explicit CDeferredStageSync(const std::string& stage);
    ~CDeferredStageSync();
    CDeferredStageSync(const CDeferredStageSync&) = delete;
    CDeferredStageSync& operator=(const CDeferredStageSync&) = delete;
    // Whether a scope in force defers the flushes of folder.
    static bool Defers(const std::string& folder);

private:
    std::string m_strStage;
    const CDeferredStageSync* m_pOuter;
};
// Removes a file (a link itself, never a folder); a read-only file is made
// writable and removed once more. True when it is gone, also when it was
// not there; false with errno set otherwise.
bool RemoveDataFile(const std::string& path);

// Test seam for the steps that change what a folder of data files shows:
// when a hook is installed, every rename of CommitTemporary and every
// removal of RemoveDataFile asks it first (path: the target or the file
// removed); a non-zero errno fails that step with it. Returns the previous
// hook; an empty one removes it.
enum class EFileStep { commit, remove };
using FileStepHook = std::function<int(EFileStep step, const std::string& path)>;
FileStepHook SetFileStepFault(FileStepHook hook);
// Test seam for SyncToDisk and the flush of CAtomicFileWriter::Commit: when
// a hook is installed, every flush asks it first (path: the file or folder
// flushed); a non-zero errno fails it.
using SyncFaultHook = std::function<int(const std::string& path)>;
SyncFaultHook SetSyncFault(SyncFaultHook hook);

// Writes a file so that a crash or a failed write never leaves it half
// written: the data go to a fresh temporary file in the same folder, which
// Commit flushes to disk and renames over the target. Until Commit succeeds
// the previous file stays untouched; an uncommitted temporary is removed.
class CAtomicFileWriter {
public:
    explicit CAtomicFileWriter(std::string targetPath);
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    // Creates the temporary file (removing stale ones of the target first);
    // false when the folder is missing or not writable. An existing target
    // lends its permissions to the new file.
    bool Open();
    bool Write(const void* data, std::size_t count);
    // Flushes, closes and renames into place; false leaves the target as it was.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon() noexcept;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetTargetPath() const { return m_strTarget; }
    const std::string& GetTempPath() const { return m_strTemp; }

private:
    std::string m_strTarget;
    std::string m_strTemp;
    int m_fd = -1;
    bool m_bFailed = false;
};

// Writes a whole file through CAtomicFileWriter.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t count);
