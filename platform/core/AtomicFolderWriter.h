#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/core/FileOps.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/FolderLock.h"

// Replaces the data files of a folder (a database set) so that a failed or
// interrupted save never leaves a mix of old and new files that opens, and
// never loses the previous set. The new files are written into a stage, a
// hidden temporary folder beside the target (inside it where the parent is
// not writable). Where it can, Commit swaps the two folders in one
// exchange, the target's other files going along as second links. Where it
// cannot (a mount point, another file system, no exchange of folders) or
// where the target holds folders or links of its own, which never leave
// it (a dead writer's temporary folder among them), or where the stage
// cannot have the target's owner, group and mode, its access lists and
// other extended attributes, nor a copy of one of its files its original's
// (a saver of another account), Commit puts the files in place one at a
// time, the previous files kept whole in a folder of the target until the
// new headers are in; so it does where an exchange would lose what this
// process cannot see or move (ExchangeKeepsAllOf, FileOps.h). Either way
// each new file has the access of the set's file it replaces, else of the
// set's header, else what the target lets in (AccessRules.h, "Access").
// A set's files are plain files of the target: a link under a set file's
// name, a folder under the name of a new file, or a set file this process
// cannot read or that is marked immutable (in a sticky folder: of another
// account than the saver's), stops Commit before anything changes, the
// refusal naming it; so does a stage that is no longer the
// folder Begin made (a link or another folder put under its name), nothing
// read, moved or removed through it, and one that lists fewer of the files
// written into it than are there (a share showing an old listing). Every
// held folder is listed from a fresh open of it.
//
// The target is resolved once, when the writer is made: a symbolic link
// (or a path below one) is written where it points, and the link stays.
// A set's save gives the folder as the set was opened or last saved
// (SetOpenedAs, FolderIdentity.h): where the path now leads elsewhere, or
// to another folder than that very one (another writer's exchange of it
// included), or where that folder could not be looked at then, Begin
// refuses, nothing written or locked. Where no folder stood there when it
// was chosen, Begin makes it, and refuses where anything stands there. Begin holds T by its
// descriptor (no link followed any more) and locks it through that
// descriptor, never by a second lookup of its name; until the hold ends
// every step in it (listing, keeping, unlinking, moving files in and out,
// headers, restoring, flushes, the lock file's second link) goes through
// that descriptor, never through its name, which anyone who may write its
// parent can change. The parent is held from Begin's start (opened once by
// its path; T is then looked at, made, held and checked at its name as one
// entry of it; let go where it cannot be read, or T held stands elsewhere:
// S goes inside T): S beside T is made, swept, checked and removed as one
// entry of it.
// Only the exchange uses T's name in its parent (both names entries of
// the parent held): T and S are checked to stand at their names before,
// and after it S at T's name and T at S's; where T does not, nothing is
// exchanged (or the exchange is undone, or what stands at S's name goes
// back to where T went) and the commit refuses, saying the set folder was
// moved or replaced. A file-by-file commit whose T was renamed meanwhile
// ends in the folder it locked, wherever that now stands; without locks
// it refuses. A lock that waited for another writer whose exchange moved
// T refuses, saying that another program saved the set meanwhile.
//
// Every folder the writer makes (S, the X of a kept copy, K and O, the X a
// kept folder is removed through) is held by its descriptor from its
// making on (FileOps.h: CHeldFolder): its files are written, read back,
// given their access, linked, moved, flushed and removed through it, never
// through its name, which anyone who may write beside it can change; the
// callers write and read S's files through GetStagePath, a path through
// that descriptor. Its renames and the exchange go by names and are checked
// afterwards: where the folder held is not what then stands at the new
// name, the step is undone and the commit refuses, saying that its
// temporary folder is no longer the one it made (I10). A look that fails
// (EIO, ...) is tried again, and one that keeps failing is no proof of a
// change: the step fails, and the refusal says the error. Every file
// linked or copied out of T (a kept copy, a second link for the exchange)
// is opened without following a link and must be the file listed, else
// the commit refuses naming it before anything changes.
//
// Names: T the target, S the stage, X a temporary (".~STEM-PID-N.tmp",
// FileOps.h), K a kept folder in T, named exactly "previous files" or
// "previous files, N" (N a plain decimal from 2 on), O a kept folder on its
// way out (K's name hidden: ".previous files.old", ".previous files,
// 2.old"). A set's headers are the names SetSetKeys takes; T holds a set
// when it holds one of them. Begin removes a K, an O or a stale X only when
// it carries the writer's mark (kOwnFolderMark, FileOps.h: every folder the
// writer makes gets it as it is made, the old set of an exchange before
// the exchange; a K loses it once a message names it, an O a message
// names keeps it; it counts only where it and its folder are the saver's,
// root's save the folder's owner's), opened once in T and checked,
// renamed and removed through that descriptor, and holds nothing
// but plain files of the set's names and temporaries (a stage beside T
// also files that T holds: second links), and a Mac's companions of them
// ("._NAME"); a folder holding anything else, without the mark, or named
// only like one of them, stays, and it removes them file by file, never a
// tree, the mark last (kept where a file could not be removed). So does
// the removal of S after an exchange.
//
// The states a killed or failed commit can leave, and the function that
// makes each:
//
//   state                       made by             T then holds       Begin; an open
//   1 stage beside: X=S         Begin               previous set       removes S (stale); -
//   2 stage inside: T/X=S       Begin, parent not   previous set       removes S (stale); -
//                               writable
//   3 kept copy being made:     KeepPrevious        previous set       removes X (stale); -
//     T/X (second links)
//   4 kept folder named: K      KeepPrevious        previous set, K    removes K (I5); -
//                               (NameKeptFolder);   repeating it
//                               RestorePrevious
//   5 target without a header   TakeOutPrevious;    no header, K       keeps K, the outcome
//                               TakeNewHeadersOut   whole              names it; names K
//   6 member copy: T/X          PlaceMembers,       as before it       removes X (stale); -
//                               RestorePrevious
//                               (across file
//                               systems)
//   7 new headers in =          PlaceHeaders;       new set whole;     removes O (I5); -
//     the commit point          KeepNewSet          O (or K if it
//                                                   kept its name)
//   8 kept folder on its way    FinishFileByFile    new set, T/X       removes X (stale); -
//     out: O renamed to X       (RemoveKeptFolder)  (the previous set)
//   9 old set after an          CommitBySwap        new set; S holds   removes S (stale); -
//     exchange = the commit                         the old one
//     point
//  10 exchange found changed    CommitBySwap        the new set (S)    removes S (stale)
//     that could not be         (RefuseNotUndone)   or what was put    where it stands
//     undone                                        at T's name;       beside; the old
//                                                   S is left as is;   set under S's
//                                                   the old set under  name stays
//                                                   S's name unmarked  (unmarked); -
//
// The transitions, each one function's:
//   (none) to 1 or 2    Begin
//   1 to 9              CommitBySwap (the exchange; S then goes: RemoveSuperseded,
//                       through its descriptor; kept where the look after the
//                       exchange kept failing)
//   1 to 1              CommitBySwap, T or S not at its name before the
//                       exchange, or S not at T's after it (undone: T,
//                       held, moved back where it stands at S's name and
//                       nothing took T's name; checked after)
//   1 to 10             CommitBySwap, the undo failing or not to be done
//                       (something at T's name stays there): S is never
//                       emptied; the refusal names where the old set is
//   T to 3 to 4         KeepPrevious (NameKeptFolder gives K its name)
//   4 to 5              TakeOutPrevious (old headers out, then old members)
//   5 to 5 (6)          PlaceMembers (MoveFileInto)
//   K to O              SendKeptOut
//   to 7                PlaceHeaders
//   7 to 8 to gone      FinishFileByFile (RemoveKept, RemoveKeptFolder)
//   after a failure:
//   O to K              PutPreviousBack
//   7 to 5              TakeNewHeadersOut; where a header stays, KeepNewSet
//                       puts the rest in (7)
//   5 to 4              RestorePrevious (RestoreFile), then K goes (RemoveKept)
//   4 to gone           PutPreviousBack (nothing changed: RemoveKept)
//   5, mixed, to 5      ClearMixedSet (the set's files out, K whole)
//   after a kill:
//   O to K              with no header in T (a kill between O's naming and
//                       7, or while the previous files go back): Begin
//                       (SettleKeptFolders) and an open (FindKeptPrevious)
//                       give O its visible name back, its own where that is
//                       free (NameOutgoingFolder), before they name it; no
//                       message names an O, but an open's where it cannot
//                       be renamed (a read-only medium, where nothing
//                       removes it): it says so
//   4, 7 to gone        Begin (SettleKeptFolders: RemoveKept, I5)
//   1, 2, 3, 6, 8, 9    Begin (RemoveStaleTemporaries)
//
// The commit point's own flush failing: after an exchange (9) the swap is
// done and Commit says committed, the old set in S until a later Begin
// (taking it back would need another exchange, as unsure); file by file
// (7) it is the failure of the new headers' move (I7): they go out again
// and the previous set comes back, committed only where a header cannot be
// taken out (I6).
//
// Invariants (the kill and fault tests name them):
//   I1 T holds the previous set whole, the new set whole, or no header.
//   I2 A kept folder (K or O) is whole: it gets its name only once it
//      holds every previous file, flushed, and loses it before it is
//      removed.
//   I3 While T holds no header after a commit began, a kept folder holds
//      the previous set whole and FindKeptPrevious lists it first.
//   I4 A temporary holds staged files, second links (copies) of files
//      kept elsewhere, or, past the commit point (8, 9), the superseded
//      set; Begin removes the stale ones.
//   I5 A kept folder beside a set is a K that a commit outcome named, one
//      that repeats that set byte for byte, or O; Begin removes the latter
//      two, so no kept folder stays that no message named, and a K a
//      message named stays (it no longer carries the writer's mark). Messages
//      name only K: a save into T without a set names the latest K in its
//      outcome (noSetBefore), as an open would; a success whose O cannot
//      get its name back names none (O is a leftover Begin removes). Only
//      where an O cannot be renamed (a read-only medium) is that O named,
//      with why: by an open of T without a set, and by a failure that kept
//      the previous files in it (keptUnnamed).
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
//   I8 One writer at a time, on every machine and account: Begin locks T
//      alone until Commit ends (or the caller's EndHold, reading back) or
//      Abandon; opens of T share the lock and wait for it (FolderLock.h).
//      The lock is a record lock of T's lock file (kLockFileName: made
//      with T's own permissions, left in place; on a local disk for
//      elsewhere removed as the hold ends), which shares carry to their
//      server, with a flock of T beside it; both are taken through T's
//      descriptor (T opened anew, the lock file opened and made in it),
//      the lock file re-checked at its name there, and
//      before an exchange S gets both (the lock file as a second link, or
//      a copy alike, locked; else no exchange). A lock file that cannot be
//      written, or a lock call failing otherwise, refuses the save
//      (GetRefusal); only where the file system says it has no locks, or
//      the medium is read-only, does the save go on unlocked.
//   I9 T's other entries (files, folders, links) stay, with their owner,
//      group and mode, and so does T's own, with its access lists and
//      extended attributes; a swap's second links are flushed into S
//      before the exchange.
//   I10 Nothing outside T and the writer's own folders changes: a link or
//      another folder put under the name of T, S, X, K or O at any instant
//      is never followed, written, re-moded, emptied or removed (but for
//      its name, where it is an empty folder), nor is a link put under the
//      name of a file of T; the commit ends with the new set in place (in
//      the folder locked), or refuses naming the changed folder or file.
//      S is checked before anything is done by its name (its files'
//      access included). An error of a check is told as that error.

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
    // kept is on its way out (O): the errno of the rename that could not
    // give it its visible name back (a medium turned read-only). 0 else.
    int keptUnnamed = 0;
    // The target held no set when the commit began: kept holds the
    // previous files a killed commit kept there (an open names it too).
    bool noSetBefore = false;
    // Why the commit did not go on (unchanged): an entry of the target in
    // the way of the set's files, named. Empty otherwise.
    std::string refusal = {};
    bool InPlace() const { return result == ECommit::committed || result == ECommit::committedPreviousKept; }
};

// A folder of previous files on its way out (O) that could not get its
// visible name back: where it is, and the rename's errno.
struct CUnnamedKept {
    std::string path;
    int error = 0;
};

class CAtomicFolderWriter {
public:
    // replaces(name) says whether an entry of the target folder belongs to
    // the content being replaced (it is dropped unless the new content has
    // it); every other entry is kept. With taken, the folder as it was
    // taken for this path (opened, chosen or last saved: FolderIdentity.h)
    // without a link on the way, the path is not resolved again: the writer
    // goes on from the folder above that the identity holds (a path through
    // a link is, to see that it leads where it led).
    CAtomicFolderWriter(std::string targetFolder, std::function<bool(const std::string& name)> replaces,
                        const CFolderIdentity* taken = nullptr);
    ~CAtomicFolderWriter();
    CAtomicFolderWriter(const CAtomicFolderWriter&) = delete;
    CAtomicFolderWriter& operator=(const CAtomicFolderWriter&) = delete;

    // Creates the target when it is missing (its parent existing), locks it
    // (another writer or an open of it has a few seconds to finish, the
    // wait told through ILockWaitNotice, else Begin fails and GetRefusal
    // says why), removes what killed saves of it left
    // (stale temporaries, kept folders by I5) and makes the stage. False
    // when nothing can be written.
    bool Begin();
    // After a Begin refused because another writer or opens hold the
    // target, or its lock cannot be had, or the target is one this account
    // may not list, enter and write, or is marked immutable or append-only,
    // or cannot be reached, or a Commit refused because an
    // entry of the target is in the way of the set's files (a link under a
    // set file's name, a folder under a new file's name): the message that
    // says so, naming it (else empty).
    const std::string& GetRefusal() const { return m_strRefusal; }
    // Where the new files go until Commit: a path through the writer's
    // descriptor of the stage (FileOps.h: CHeldFolder::Anchored), so that
    // whatever someone puts under the stage's name meanwhile, the files are
    // written and read back in the stage Begin made. For this process's
    // own use only, never for a message. Its files are put in place
    // unflushed (FileOps.h: IsStage): Commit flushes them all.
    const std::string& GetStagePath() const { return m_strStageAt; }
    // The stage's name beside (or in) the target.
    const std::string& GetStageName() const { return m_strStage; }
    const std::string& GetTargetPath() const { return m_strTarget; }
    // From Begin to the end of the hold: a path through the descriptor of
    // the set folder held (after a Commit that kept the hold, the one it put
    // in place), for reading it back whatever stands at its name meanwhile.
    // Empty where none is held. For this process's own use only.
    const std::string& GetHeldTargetPath() const { return m_strTargetAt; }
    // The set folder as the user opened or chose it, or as the last save of
    // it left it (GetSetFolder): Begin writes there only where the path
    // given still leads where it led and the folder at it is that very one
    // (FolderIdentity.h), else refuses saying it is no longer that folder;
    // an identity of no folder is made by Begin, one that could not be
    // taken refuses. Without it (or for another path) the folder is the one
    // the path leads to as the writer is made, a link there followed then
    // and never after.
    void SetOpenedAs(const CFolderIdentity& opened);
    // After a Commit that put the new set in place: the set folder now (an
    // exchange makes a new one), for the next save's SetOpenedAs.
    const CFolderIdentity& GetSetFolder() const { return m_setFolder; }
    // Flushes the new files and puts them in place; the outcome says what
    // came of it. Ends the writer's hold of the target, or with EHold::keep
    // keeps it until EndHold (or Abandon, Begin, the writer's end): a caller
    // that reads its files back does so before another writer can replace
    // them.
    enum class EHold { end, keep };
    CCommitOutcome Commit(EHold hold = EHold::end);
    // Removes the stage and ends the hold; the target stays as it was.
    void Abandon() noexcept;
    void EndHold() noexcept;
    // The target is a disk written for elsewhere (an aircraft's): no lock
    // file stays on it once the hold ends, where its file system is local
    // (on a share it stays: FolderLock.h).
    void SetNoLockFileLeft() { m_bNoLockFileLeft = true; }
    // What the writing is for, as a wait for the lock tells it (a save's
    // unless set).
    void SetUse(EFolderUse use) { m_use = use; }
    // After a Commit: a temporary holding a copy of the previous files that
    // could not be removed (empty when it was); Begin removes it later.
    const std::string& GetLeftover() const { return m_strLeftover; }
    // After a Commit: the folder holding the previous files when they stay
    // kept (the outcome's kept), else empty.
    const std::string& GetKeptPrevious() const { return m_strKeptPrevious; }
    // The folders of previous files that commits of target kept, in the
    // target or (by older versions) beside it, by their exact names; the
    // latest (highest number) first. For a message naming them where the
    // target holds no set (an open that found none): a folder on its way
    // out (O) gets its visible name (K) first, and is left out where it
    // cannot or where it holds more than files; one that holds only files
    // but cannot be renamed (a read-only medium) goes to unnamed, when
    // given. Safe with other opens of target at once.
    static std::vector<std::string> FindKeptPrevious(const std::string& target,
                                                     std::vector<CUnnamedKept>* unnamed = nullptr);
    // The entries without which the target does not open as a set (its
    // header files). Without it no entry counts as one.
    void SetSetKeys(std::function<bool(const std::string& name)> isKey) { m_isKey = std::move(isKey); }

    // For a folder that travels (an export disk): once the new set is in
    // place, Commit removes the folders of previous files that its failed
    // commits kept (marked so) and that hold only the program's own files,
    // so that none stays named by no message; a folder holding anything
    // else, or kept by a commit of another writer (a set saved there),
    // stays kept.
    void SetKeepsNoPrevious(bool on) { m_bKeepsNoPrevious = on; }

    // Whether a name is one of the temporaries this writer makes (listings
    // of data files skip them).
    static bool IsTemporaryName(const std::string& name);

private:
    bool IsKey(const std::string& name) const { return m_isKey && m_isKey(name); }
    // A name of the set's files (no temporary).
    bool IsSetFile(const std::string& name) const;
    // Removes a kept folder of the target (held, at name) holding the set's
    // files (and the files kept names), marked first with mark; empty when
    // it is gone, else what stays.
    std::string RemoveKept(CHeldFolder& folder, const std::string& name,
                           const std::set<std::string>& kept = {}, bool mark = false) const;
    // Begin's part of I5.
    void SettleKeptFolders();
    // Whether a kept folder holds only the set's files (and temporaries,
    // and their companions); names the set's files.
    bool HoldsOnlyOwnFiles(const CHeldFolder& folder, std::vector<std::string>& setFiles) const;
    // After a commit put the new set in place: removes the kept folders
    // of the program's own (SetKeepsNoPrevious).
    void ClearKeptFolders(CCommitOutcome& outcome);
    // Where Begin found no set: the outcome names the kept folder it found.
    CCommitOutcome NameNoSetKept(CCommitOutcome& outcome);
    // unsupported: the folders cannot be swapped where they are.
    bool CommitBySwap(bool& unsupported);
    // The target's files that go along into the stage, as listed (each
    // checked to be the one linked); unsupported where it holds anything
    // but plain files.
    using CListed = std::vector<std::pair<std::string, struct stat>>;
    bool ListLinkedAlong(CListed& toLink, bool& unsupported) const;
    // Links (or copies) them into the stage, flushed; unsupported where a
    // copy cannot have its original's owner and mode.
    bool LinkAlong(const CListed& toLink, bool& unsupported);
    // After the exchange: the stage holds the set folder, the target the
    // superseded set; the writer goes on with the set folder.
    void TakeExchanged(bool checked);
    // The exchange found changed and could not be undone: the stage stays
    // as it stands, the outcome says where the new set is.
    CCommitOutcome RefuseNotUndone(CCommitOutcome& outcome);
    // The folder opened or chosen (SetOpenedAs), else the one the path led
    // to as the writer was made.
    const CFolderIdentity& Identified() const { return m_bOpened ? m_opened : m_chosen; }
    // Where the folders cannot be held (no /proc).
    std::string NoProcRefusal() const;
    // What a refusal says was not done, in the words of the writing's use.
    std::string UseConsequence() const;
    // The refusal where the set folder itself was moved or replaced.
    std::string MovedRefusal() const;
    // The refusal where it was so since it was opened (SetOpenedAs).
    std::string MovedSinceOpenedRefusal() const;
    // Where no folder stood when it was chosen and something stands there now.
    std::string PutSinceChosenRefusal() const;
    // Where the folder could not be looked at (error): when it was opened
    // or chosen (atChoice), or now.
    std::string NotLookedAtRefusal(int error, bool atChoice) const;
    // Where the folder held was moved while the lock waited for another
    // holder: that holder's exchange.
    std::string SavedWhileWaitingRefusal() const;
    // A held folder of the save (the set folder, the stage) that could not
    // be listed: the refusal naming it and the error.
    std::string ListRefusal(const CHeldFolder& folder, int error) const;
    // Notes that refusal for the listing of folder that just failed (errno);
    // false.
    bool NoteListFailure(const CHeldFolder& folder) const;
    // Begin's steps, in order. What is refused before anything changes
    // (a path that is no folder, one moved since it was opened); a missing
    // one is made. False with the refusal set.
    bool TargetMayBeSaved();
    // The set folder held and locked (HoldAndLockTarget), and its anchored
    // path. False with the refusal set.
    bool HoldLockedTarget();
    // What killed saves left: stale stages beside and inside, copies, and
    // kept folders by I5 (SettleKeptFolders); only the writer's marked own.
    void SweepLeftovers();
    // The stage, held from its making on; false with the refusal set and
    // the hold ended.
    bool MakeStage();
    // Commit's steps, in order. What stops the stage before anything changes (a file in the way, one
    // left out of its listing, access, flushing): the refusal, else empty.
    std::string WhyStageMayNotGo() const;
    // Where no exchange put the set in place: the refusal of what it found
    // (or left), none where the set goes file by file.
    std::optional<CCommitOutcome> RefuseUnswapped(CCommitOutcome& outcome);
    // A commit that did not put the set in place: its refusal.
    void NameWhyNotInPlace(CCommitOutcome& outcome);
    // The stage goes: emptied and removed where the set is in place.
    void LetStageGo(bool inPlace);
    // Refuses the commit with refusal, the stage abandoned.
    CCommitOutcome RefuseCommit(CCommitOutcome& outcome, std::string refusal);
    // Begin's hold of the set folder at its name, no link followed, found
    // to be the one opened (or chosen); then its lock, through the
    // descriptor held. False with the refusal set.
    bool HoldTarget();
    bool HoldAndLockTarget();
    // The refusal where a file of the target was replaced after it was listed.
    std::string ReplacedFileRefusal(const std::string& name) const;
    void UnlinkCopies();
    // A file written into the stage that its listing leaves out (a share
    // showing an old listing): the refusal naming the set's folder (empty
    // when every one is listed).
    std::string FindUnlistedStaged() const;
    // A link under a set file's name, a folder under the name of a file of
    // the stage, or a set file that cannot be replaced (WhyNotReplaceable):
    // the refusal naming it (empty when none is in the way).
    std::string FindInTheWay() const;
    // Gives each new file of the stage the access of the file it replaces
    // where that is the set's (its owner the header's or this account),
    // else of the target's header, else of a file made in the target
    // (FileOps.h: GiveFolderAccess). The refusal naming the file that could
    // not be given it, and why (empty when each was).
    std::string GiveStagedFilesAccess() const;
    // After the exchange: the superseded set (S) goes.
    void RemoveSuperseded();
    // One file at a time, the transitions of the table in order.
    ECommit CommitFileByFile();
    struct CPlacing;
    bool ListPlacing(CPlacing& p) const;
    // After a failure put the previous files back: whether the target holds
    // each of them, and none of the new ones.
    bool PreviousSetWhole(const CPlacing& p) const;
    bool KeepPrevious(CPlacing& p) const;
    bool TakeOutPrevious(CPlacing& p) const;
    bool PlaceMembers(CPlacing& p) const;
    bool SendKeptOut(CPlacing& p) const;
    bool PlaceHeaders(CPlacing& p) const;
    ECommit FinishFileByFile(CPlacing& p);
    // After a failed step of CommitFileByFile.
    ECommit PutPreviousBack(CPlacing& p);
    // False when a new header stays in; forward then says what came of it.
    bool TakeNewHeadersOut(CPlacing& p, ECommit& forward);
    ECommit KeepNewSet(const CPlacing& p, const std::vector<std::string>& takenOut);
    // The kept folder a failure names: K, or O where it kept that name.
    void NameKeptAfterFailure(const CPlacing& p);
    bool RestorePrevious(const CPlacing& p) const;
    void ClearMixedSet(const CPlacing& p);
    void DropStage() noexcept;
    // The stage's name, its descriptor and its marks go (what it holds stays).
    void ForgetStage() noexcept;
    // 0 where the stage's name still stands for the folder Begin made (no
    // link or other folder a colleague put there); ESTALE where it does
    // not; the errno of a check that failed otherwise.
    int CheckStage() const;
    // The stage's name: in the folder held where it is inside it, else in
    // the parent held.
    CPlace StagePlace() const;
    // The set folder's name in the parent held (by its path where unheld).
    CPlace TargetPlace() const;
    // Holds the folder the set folder stands in, where it can be read (Begin
    // lets it go where the set folder held does not stand at its name there):
    // the one the path was resolved in, reopened through its descriptor.
    // False where that folder no longer stands where it stood.
    bool HoldParent();
    // Refuses the commit: the stage's name stood for something else
    // (ESTALE), or could not be checked (error).
    CCommitOutcome RefuseReplacedStage(CCommitOutcome& outcome, int error = ESTALE);
    // Why no save can go on in the target open as fd (O_PATH will do: an
    // account kept out of it, a folder marked immutable or append-only);
    // empty where nothing stops it.
    std::string WhyFolderRefuses(int fd) const;
    // "The save's temporary folder", in the words of the writing's use.
    std::string TemporaryFolderWords() const;
    // The refusal where one of the writer's folders is no longer the one it made.
    std::string ChangedRefusal(const std::string& folder) const;

    std::string m_strTarget;
    // The path as given, as the writer was made; and as opened, where kept.
    CFolderIdentity m_chosen;
    CFolderIdentity m_opened;
    bool m_bOpened = false;
    CFolderIdentity m_setFolder;
    // The set folder, held from Begin to the end of the hold (no link
    // followed; the one the user gave was followed as the writer was
    // made): every step in it goes through m_target.In; what takes a path
    // takes m_strTargetAt, a path through the descriptor.
    CHeldFolder m_target;
    std::string m_strTargetAt;
    // The folder the set folder stands in, held from Begin as the set
    // folder is (unheld where it cannot be read: the stage goes inside).
    // The stage beside, its sweep, the exchange and the flush after it go
    // through it.
    CHeldFolder m_parent;
    std::string m_strStage;
    std::string m_strStageAt;  // through m_stage's descriptor
    CHeldFolder m_stage;
    unsigned m_nChangesAtBegin = 0;        // HeldFolderChanges when Begin ran
    bool m_bStageChanged = false;          // a checked step of the stage found another folder
    bool m_bTargetMoved = false;           // the set folder did not stand at its name for the exchange
    bool m_bNotUndone = false;             // an exchange found changed could not be undone
    bool m_bMade = false;                  // Begin made the set folder (none stood there when chosen)
    mutable std::string m_strListRefusal;  // a held folder that could not be listed
    int m_nExchangeError = 0;              // an exchange refused otherwise than for want of one
    unsigned m_nCheckFailuresAtBegin = 0;
    mutable std::string m_strReplacedFile;  // a file found replaced after it was listed
    std::function<bool(const std::string&)> m_replaces;
    std::function<bool(const std::string&)> m_isKey;
    std::string m_strLeftover;
    std::string m_strKeptPrevious;
    int m_nKeptUnnamed = 0;  // m_strKeptPrevious is an O: why it is
    std::string m_strRefusal;
    // The kept folder named first when Begin found no set in the target.
    std::string m_strNoSetKept;
    bool m_bInside = false;  // temporary folder inside the target
    bool m_bKeepsNoPrevious = false;
    bool m_bNoLockFileLeft = false;
    EFolderUse m_use = EFolderUse::save;
    CFolderLock m_lock;  // the target, locked
    // Second links in the stage to the target's other files, made for a swap.
    std::set<std::string> m_linked;
};
