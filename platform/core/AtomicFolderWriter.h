#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

// Replaces the data files of a folder (a database set) so that a failed or
// interrupted save never leaves a mix of old and new files that opens, and
// never loses the previous set. The new files are written into a hidden
// temporary folder beside the target (inside it where the parent is not
// writable). Where it can, Commit swaps the two folders in one exchange,
// the target's other files going along as second links. Where it cannot
// (a mount point, another file system, no exchange of folders) or where the
// target holds folders or links of its own, which never leave it, Commit
// puts the files in place one at a time: the previous files are first kept
// whole in a folder "previous files" of the target, then the old headers go
// (flushed), the members move in, and the new headers come last (flushed).
// Killed at any point, the target holds the previous set, the new one, or
// no header beside the kept previous files. A temporary only ever holds
// staged files or second links to files that stay where they are; an
// uncommitted temporary folder is removed.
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
    // target left behind (stages, kept folders removed part way, copies of
    // set files on their way in). False when nothing can be written.
    bool Begin();
    // Where the new files go until Commit.
    const std::string& GetStagePath() const { return m_strStage; }
    const std::string& GetTargetPath() const { return m_strTarget; }
    // Flushes the new files and puts them in place; false leaves the
    // target as it was, or with the previous files kept (GetKeptPrevious).
    // True once the new set is whole in place, also when a fault came
    // after that and the new header could not be taken out again: the
    // previous files then stay kept (GetKeptPrevious).
    bool Commit();
    // Removes the temporary folder; the target stays as it was.
    void Abandon() noexcept;
    // After a Commit that succeeded, or failed with every previous file
    // back in place: a folder holding the previous files that could
    // not be removed (empty when it was). A kept folder loses its lasting
    // name before it is removed: what a removal stopped part way leaves is
    // a temporary, which a later Begin removes.
    const std::string& GetLeftover() const { return m_strLeftover; }
    // After a Commit that could not put every previous file back, or one
    // that succeeded with them kept (a new header could not be taken out
    // again after a fault, or the kept folder could not lose its name):
    // the folder holding the previous files (else empty):
    // "previous files" (", 2", ", 3" ...) in the target, numbered above
    // every folder kept before. It is made whole and flushed under a
    // temporary name and gets its lasting name before any previous file
    // changes, so it is never partial and no later save removes it. After
    // a failed Commit the target then holds no header. A target without a
    // header holds no set: its files are not kept.
    const std::string& GetKeptPrevious() const { return m_strKeptPrevious; }
    // The folders of previous files that commits of target kept, in the
    // target or (by older versions) beside it; the latest (highest number)
    // first.
    static std::vector<std::string> FindKeptPrevious(const std::string& target);
    // The entries without which the target does not open as a set (its
    // header files). When previous files are kept, the target is left
    // without any of the replaced entries, these first, so that no mix of
    // new and previous files opens there. Without it no entry counts as
    // one.
    void SetSetKeys(std::function<bool(const std::string& name)> isKey) { m_isKey = std::move(isKey); }

    // Whether a name is one of the temporaries this writer makes (listings
    // of data files skip them).
    static bool IsTemporaryName(const std::string& name);

private:
    // unsupported: the folders cannot be swapped where they are.
    bool CommitBySwap(bool& unsupported);
    bool CommitFileByFile();
    // After a failed file-by-file commit: the previous files back in place,
    // else the target cleared of the set; false. True when the new set
    // stays: allPlaced (every new file in) and a new header cannot be taken
    // out again.
    bool PutPreviousBack(const std::string& kept, const std::set<std::string>& replaced,
                         const std::vector<std::string>& removed, const std::vector<std::string>& placed,
                         bool allPlaced);
    void ClearMixedSet(const std::set<std::string>& replaced, const std::vector<std::string>& placed);

    std::string m_strTarget;
    std::string m_strStage;
    std::function<bool(const std::string&)> m_replaces;
    std::function<bool(const std::string&)> m_isKey;
    std::string m_strLeftover;
    std::string m_strKeptPrevious;
    bool m_bInside = false;  // temporary folder inside the target
    // Second links in the stage to the target's other files, made for a swap.
    std::set<std::string> m_linked;
};

// What a failure message adds when previous files are kept in a folder
// (empty when kept is).
std::string KeptFilesNotice(const std::string& kept);
// The note after a commit into target that put the new files in place and
// kept the previous ones in kept (empty when kept is).
std::string KeptAfterCommitNote(const std::string& target, const std::string& kept);
// What wrote the folders kept: saves of a set, or installs.
enum class EKeptBy { save, install };
// For the message that a folder holds no set: where failed saves (or
// installs) into it kept their previous files ("" when nowhere).
std::string KeptPreviousNotice(const std::string& folder, EKeptBy by);

// Test seam for the folder operations of a commit: when a hook is
// installed, every rename, exchange, removal of a temporary (remove),
// second link or copy (link), removal of a data file (unlink), folder made
// (make) and flush (sync) asks it first; a non-zero errno fails that
// operation with it. Returns the previous hook; an empty one removes it.
enum class EFolderOp { rename, exchange, remove, link, unlink, make, sync };
using FolderFaultHook = std::function<int(EFolderOp op, const std::string& from, const std::string& to)>;
FolderFaultHook SetFolderFault(FolderFaultHook hook);
