#pragma once

#include <functional>
#include <string>

// Replaces the data files of a folder (a database set) so that a failed or
// interrupted save never leaves a mix of old and new files, and never
// loses the previous set: the new files are written into a hidden
// temporary folder beside the target, and Commit swaps the two folders in
// one rename (the files of other kinds in the target folder move along
// with it). Where the target's parent is not writable (a drive's root),
// the temporary folder lies inside the target and Commit moves the files
// into place one rename at a time. Until Commit succeeds the target stays
// as it was; an uncommitted temporary folder is removed.
class CAtomicFolderWriter {
public:
    // replaces(name) says whether an entry of the target folder belongs to
    // the content being replaced (it is dropped unless the new content has
    // it); every other entry is kept.
    CAtomicFolderWriter(std::string targetFolder, std::function<bool(const std::string& name)> replaces);
    ~CAtomicFolderWriter();
    CAtomicFolderWriter(const CAtomicFolderWriter&) = delete;
    CAtomicFolderWriter& operator=(const CAtomicFolderWriter&) = delete;

    // Creates the temporary folder (and the target when it is missing, its
    // parent existing); removes temporaries that killed saves of the same
    // target left behind. False when nothing can be written.
    bool Begin();
    // Where the new files go until Commit.
    const std::string& GetStagePath() const { return m_strStage; }
    const std::string& GetTargetPath() const { return m_strTarget; }
    // Flushes the new files and puts them in place; false leaves the
    // target as it was.
    bool Commit();
    // Removes the temporary folder; the target stays as it was.
    void Abandon() noexcept;

    // Whether a name is one of the temporaries this writer makes (listings
    // of data files skip them).
    static bool IsTemporaryName(const std::string& name);

private:
    // unsupported: the folders cannot be swapped where they are.
    bool CommitBySwap(bool& unsupported);
    bool CommitFileByFile();

    std::string m_strTarget;
    std::string m_strStage;
    std::function<bool(const std::string&)> m_replaces;
    bool m_bInside = false;  // temporary folder inside the target
};
