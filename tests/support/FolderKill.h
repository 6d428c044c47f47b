#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KeptFolderTexts.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "support/ScriptedMessageBox.h"

// Runs work in a child process that is killed (SIGKILL: nothing of it runs
// any more) before its k-th folder operation (every one of
// CAtomicFolderWriter's but the flushes; a removal of a folder is also
// killed part way, one of its files gone), for k = 1, 2, ... until a run
// completes: prepare() sets the scene before each run, check(k) looks at
// what the killed run left. base answers the operations that go ahead (no
// exchange of folders, say). Returns the number of kill points.
int KillAtEveryFolderStep(const std::function<void()>& prepare, const std::function<void()>& work,
                          const std::function<void(int k)>& check, const FileOpFaultHook& base = {});

// The ways a folder is replaced: by an exchange of folders, or file by file
// where that exchange answers an errno (not supported, another mount).
struct FolderReplacePath {
    const char* name;
    int exchange;  // errno of the exchange of folders
};
inline constexpr FolderReplacePath kFolderReplacePaths[] = {
    {"folder swap", 0}, {"no exchange of folders", EINVAL}, {"mount point", EXDEV}};

// Answers the exchange of folders with path.exchange; the rest go ahead.
FileOpFaultHook ExchangeFault(const FolderReplacePath& path);

// A commit into folder whose exchange is found changed and whose undo
// fails, the new set at folder's name all the same: folder is moved aside
// as the exchange is checked after it, and back as the exchange back fails
// (EIO). exchanged tells whether the commit exchanged at all.
FileOpFaultHook UndoFailsAt(const std::string& folder, bool& exchanged);

// No exchange of folders (another file system); the failing-th file moved
// into folder (from the stage) fails, and no previous file can be put back
// (EIO). moves counts the files moved in.
FileOpFaultHook FailedSaveWithoutRollback(const std::string& folder, int failing, int& moves);

// Runs work with its k-th folder operation and every later one failing
// (EROFS; a removal of a folder stops part way), for k = 1, 2, ... until
// the run ends before its k-th operation: prepare() sets the scene before
// each run, check() looks at what each failed run left, succeeded() at
// what a run that succeeded despite the fault left. base answers the
// operations that go ahead. Returns the number of failed runs.
int FailAtEveryFolderStep(const std::function<void()>& prepare, const std::function<bool()>& work,
                          const std::function<void()>& check, const FileOpFaultHook& base = {},
                          const std::function<void()>& succeeded = {});

// Both of the above for each way of replacing a folder: at least minRuns
// kill points (killed() checks after each) and failed runs (failed(); a
// run that succeeded despite its fault: succeeded()).
void StopAtEveryFolderStep(const std::function<void()>& prepare, const std::function<bool()>& work,
                           const std::function<void()>& killed, const std::function<void()>& failed,
                           const std::function<void()>& succeeded, int minRuns);

// The kept folders in a set folder by their exact names, visible and on
// their way out, as a listing shows them (nothing renamed); the highest
// number first.
std::vector<std::string> KeptOnDisk(const std::string& target);

// After a commit into target that put the new files in place: a folder of
// previous files kept there is named by one box, the note that names the
// latest such folder; no box speaks of previous files otherwise.
void ExpectKeptNamedAfterCommit(const CScriptedMessageBox& boxes, const std::string& target);

// After a failed commit that kept the previous files: whether its message
// names the folder they were in as the message was given, onDisk being
// KeptOnDisk then (a hidden one, on its way out, named with why: the
// medium is read-only) and keptNow the one FindKeptPrevious lists first
// since (the same, by its visible name).
bool NamesKeptFolderThere(const std::string& message, const std::vector<std::string>& onDisk,
                          const std::string& keptNow, EKeptBy by);
