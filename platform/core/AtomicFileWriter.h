#pragma once

#include <cstddef>
#include <string>

#include "platform/core/FileOps.h"

// The temporaries, flushes and fault seam of the writers: FileOps.h.

// Puts a finished temporary file in place of the target: the file and the
// folder are synced before the rename and the folder after it. The
// temporary is removed on failure. In a stage (IsStage) nothing is synced:
// the stage's commit flushes it whole.
bool CommitTemporary(const std::string& temp, const std::string& target);

// Writes a file so that a crash or a failed write never leaves it half
// written: the data go to a fresh temporary file in the same folder, which
// Commit flushes to disk and renames over the target (no flush in a stage
// of CAtomicFolderWriter, flushed whole at its commit). Until Commit
// succeeds the previous file stays untouched; an uncommitted temporary is
// removed.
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
