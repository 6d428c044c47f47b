#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

// Replaces the data files of a folder (a database set) so that a failed or
// interrupted save never leaves a mix of old and new files, and never
// loses the previous set: the new files are written into a hidden
// temporary folder beside the target, and Commit swaps the two folders in
// one rename (the files of other kinds in the target folder move along
// with it). Where the target's parent is not writable (a drive's root),
// the temporary folder lies inside the target and Commit moves the files
// into place one rename at a time, keeping the files it replaces until
// every rename succeeded and putting them back when one fails. Until
// Commit succeeds the target stays as it was; an uncommitted temporary
// folder is removed.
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
    // After a successful Commit: the folder holding the previous files
    // when it could not be removed (empty when it was).
    const std::string& GetLeftover() const { return m_strLeftover; }
    // After a failed Commit that could not put every previous file back:
    // the folder holding the previous files (empty when they are all back
    // in place). It gets its name when it is made, before any previous
    // file goes there, so no later save removes it: "previous files"
    // (", 2", ", 3" ...) in the target, or "<target> previous files" beside
    // it when the target itself is moved aside. The target then holds none
    // of the set's files.
    const std::string& GetKeptPrevious() const { return m_strKeptPrevious; }
    // The folders of previous files that failed commits of target kept
    // (sorted).
    static std::vector<std::string> FindKeptPrevious(const std::string& target);
    // The entries without which the target does not open as a set (its
    // header files). When previous files are kept, the target is left
    // without any of the replaced entries, these first, so that no mix of
    // new and previous files opens there. Without it every replaced entry
    // counts as one.
    void SetSetKeys(std::function<bool(const std::string& name)> isKey) { m_isKey = std::move(isKey); }

    // Whether a name is one of the temporaries this writer makes (listings
    // of data files skip them).
    static bool IsTemporaryName(const std::string& name);

private:
    // unsupported: the folders cannot be swapped where they are.
    bool CommitBySwap(bool& unsupported);
    bool CommitFileByFile();
    void ClearMixedSet(const std::string& kept, const std::set<std::string>& replaced,
                       const std::vector<std::string>& placed);

    std::string m_strTarget;
    std::string m_strStage;
    std::function<bool(const std::string&)> m_replaces;
    std::function<bool(const std::string&)> m_isKey;
    std::string m_strLeftover;
    std::string m_strKeptPrevious;
    bool m_bInside = false;  // temporary folder inside the target
    // Entries of the target moved into the stage for a swap could not go
    // back: removing the stage leaves them (and so the stage) in place.
    bool m_bStageHoldsOthers = false;
};

// Test seam for the folder operations of a commit: when a hook is
// installed, every rename, exchange and removal of a temporary asks it
// first; a non-zero errno fails that operation with it. Returns the
// previous hook; an empty one removes it.
enum class EFolderOp { rename, exchange, remove };
using FolderFaultHook = std::function<int(EFolderOp op, const std::string& from, const std::string& to)>;
FolderFaultHook SetFolderFault(FolderFaultHook hook);
