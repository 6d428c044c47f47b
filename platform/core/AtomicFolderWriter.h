#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

// Replaces the data files of a folder (a database set) so that a failed or
// interrupted save never leaves a mix of old and new files that opens, and
// never loses the previous set. The new files are written into a stage, a
// hidden temporary folder beside the target (inside it where the parent is
// not writable). Where it can, Commit swaps the two folders in one
// exchange, the target's other files going along as second links. Where it
// cannot (a mount point, another file system, no exchange of folders) or
// where the target holds folders or links of its own, which never leave
// it, Commit puts the files in place one at a time, the previous files
// kept whole in a folder of the target until the new headers are in.
//
// Names: T the target, S the stage, X a temporary (".~STEM-PID-N.tmp",
// FileOps.h), K a kept folder ("previous files", "previous files, 2", ...
// in T), O a kept folder on its way out (K's name hidden: ".previous
// files.old", ".previous files, 2.old"). A set's headers are the names
// SetSetKeys takes; T holds a set when it holds one of them.
//
// The states a killed or failed commit can leave:
//
//   state                       made by            T then holds       Begin; an open
//   1 stage beside: X=S         Begin              previous set       removes S (stale); -
//   2 stage inside: T/X=S       Begin, parent      previous set       removes S (stale); -
//                               not writable
//   3 kept copy being made:     Commit, file by    previous set       removes X (stale); -
//     T/X (second links)        file
//   4 kept folder named: K      Commit (before     previous set, K    removes K (I5); -
//                               the old headers    repeating it
//                               go, or once they
//                               are back)
//   5 target without a header   Commit (old        no header, K       keeps K; names K
//                               headers out)       whole
//   6 member copy: T/X          Commit (across     as before it       removes X (stale); -
//                               file systems,
//                               putting back)
//   7 new headers in =          Commit             new set whole;     removes O (I5); -
//     the commit point                             O (or K if it
//                                                  kept its name)
//   8 kept folder on its way    Commit, after 7    new set, T/X       removes X (stale); -
//     out: O renamed to X
//   9 old set after an          Commit (swap)      new set; S holds   removes S (stale); -
//     exchange                                     the old one
//   O with no header in T (a kill between O's naming and 7, or while the
//   previous files go back): Begin names it K again; an open names it.
//
// Invariants (the kill and fault tests name them):
//   I1 T holds the previous set whole, the new set whole, or no header.
//   I2 A kept folder (K or O) is whole: it gets its name only once it
//      holds every previous file, flushed, and loses it before it is
//      removed.
//   I3 While T holds no header after a commit began, a kept folder holds
//      the previous set whole and FindKeptPrevious lists it first.
//   I4 A temporary holds only staged files or second links (copies) of
//      files kept elsewhere; Begin removes the stale ones.
//   I5 A kept folder beside a set is a K that a commit outcome named, one
//      that repeats that set byte for byte, or O (named only when it could
//      not get its name back); Begin removes the latter two, so no kept
//      folder stays that no message named.
//   I6 Commit says the new set is in place exactly when every new file is
//      in T; "previous files kept, no set in place" exactly when T holds no
//      header and the named K the previous set. Past the commit point (a
//      new header in) a commit goes forward where it can: a header that
//      fails to go in is tried once more, and one that cannot be taken out
//      again keeps the new set. Only a fault that lasts through all of
//      that leaves some of several new headers in, reported as not in
//      place with the previous files kept.
//   I7 A flush that orders two steps and fails is the failure of the step
//      after it: the commit stops at its safe outcome.
//   I8 One writer at a time: Begin locks T (the folder itself, re-checked
//      after an exchange) until Commit or Abandon ends.
//   I9 T's other entries (files, folders, links) stay; a swap's second
//      links are flushed into S before the exchange.

// What a commit came to.
enum class ECommit {
    committed,              // the new set is in place
    committedPreviousKept,  // in place; the previous files stay kept (kept)
    unchanged,              // the target holds what it held
    previousKeptNoSet,      // not in place; the previous files are kept (kept), no set is in place
};
struct CCommitOutcome {
    ECommit result = ECommit::unchanged;
    std::string kept;  // the folder of previous files, when they stay kept
    bool InPlace() const { return result == ECommit::committed || result == ECommit::committedPreviousKept; }
};

class CAtomicFolderWriter {
public:
    // replaces(name) says whether an entry of the target folder belongs to
    // the content being replaced (it is dropped unless the new content has
    // it); every other entry is kept.
    CAtomicFolderWriter(std::string targetFolder, std::function<bool(const std::string& name)> replaces);
    ~CAtomicFolderWriter();
    CAtomicFolderWriter(const CAtomicFolderWriter&) = delete;
    CAtomicFolderWriter& operator=(const CAtomicFolderWriter&) = delete;

    // Creates the target when it is missing (its parent existing), locks it
    // (another writer of it has a few seconds to finish, else Begin fails
    // and GetRefusal says why), removes what killed saves of it left
    // (stale temporaries, kept folders by I5) and makes the stage. False
    // when nothing can be written.
    bool Begin();
    // After a Begin refused because another writer holds the target: the
    // message that says so, naming the folder (else empty).
    const std::string& GetRefusal() const { return m_strRefusal; }
    // Where the new files go until Commit. Its files are put in place
    // unflushed (FileOps.h: IsStage): Commit flushes them all.
    const std::string& GetStagePath() const { return m_strStage; }
    const std::string& GetTargetPath() const { return m_strTarget; }
    // Flushes the new files and puts them in place; the outcome says what
    // came of it. Ends the writer's hold of the target.
    CCommitOutcome Commit();
    // Removes the stage and ends the hold; the target stays as it was.
    void Abandon() noexcept;
    // After a Commit: a temporary holding a copy of the previous files that
    // could not be removed (empty when it was); Begin removes it later.
    const std::string& GetLeftover() const { return m_strLeftover; }
    // After a Commit: the folder holding the previous files when they stay
    // kept (the outcome's kept), else empty.
    const std::string& GetKeptPrevious() const { return m_strKeptPrevious; }
    // The folders of previous files that commits of target kept, in the
    // target (K and O) or (by older versions) beside it; the latest
    // (highest number) first.
    static std::vector<std::string> FindKeptPrevious(const std::string& target);
    // The entries without which the target does not open as a set (its
    // header files). Without it no entry counts as one.
    void SetSetKeys(std::function<bool(const std::string& name)> isKey) { m_isKey = std::move(isKey); }

    // Whether a name is one of the temporaries this writer makes (listings
    // of data files skip them).
    static bool IsTemporaryName(const std::string& name);

private:
    bool IsKey(const std::string& name) const { return m_isKey && m_isKey(name); }
    // Begin's part of I5.
    void SettleKeptFolders();
    // unsupported: the folders cannot be swapped where they are.
    bool CommitBySwap(bool& unsupported);
    ECommit CommitFileByFile();
    struct CPlacing;
    ECommit PutPreviousBack(CPlacing& p);
    void ClearMixedSet(const CPlacing& p);
    void EndHold() noexcept;

    std::string m_strTarget;
    std::string m_strStage;
    std::function<bool(const std::string&)> m_replaces;
    std::function<bool(const std::string&)> m_isKey;
    std::string m_strLeftover;
    std::string m_strKeptPrevious;
    std::string m_strRefusal;
    bool m_bInside = false;  // temporary folder inside the target
    int m_lock = -1;         // the target, locked
    // Second links in the stage to the target's other files, made for a swap.
    std::set<std::string> m_linked;
};
