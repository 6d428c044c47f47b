#pragma once

#include <string>

struct CCommitOutcome;

// The words of the messages about a folder writer's outcome (kept previous
// files, refusals), for the saves, the imports, the installs and the opens.

// What wrote the folders kept: saves of a set, or installs.
enum class EKeptBy { save, install };
// What a failure message adds when previous files stay kept in a folder:
// put there by this commit, or, when the target held no set before it, by
// an earlier one that failed. Where none do, the commit's refusal (what
// was in the way), if any.
std::string KeptFilesNotice(const CCommitOutcome& outcome, EKeptBy by);
// The note after a commit into target that put the new files in place and
// kept the previous ones in kept (empty when kept is).
std::string KeptAfterCommitNote(const std::string& target, const std::string& kept);
// For the message that a folder holds no set: where failed saves (or
// installs) into it kept their previous files ("" when nowhere); a folder
// that keeps its hidden name (a read-only medium) is named with the reason.
std::string KeptPreviousNotice(const std::string& folder, EKeptBy by);
// What a refusal adds to a failure message ("" when there is none).
std::string RefusalNotice(const std::string& refusal);
// An export's failure: why, where a refusal says it (another writer, opens,
// the lock, an entry in the way), else the disk's likely cause.
std::string ExportFailedText(const std::string& refusal);

// After a commit into target that put the new files in place but kept the
// previous ones: shows KeptAfterCommitNote (said, not failed). Nothing for
// any other outcome.
void ShowKeptAfterCommit(const std::string& target, const CCommitOutcome& outcome);
// After a commit that put the new files in place but whose refusal says
// what it left where the user must look (an undo that failed): shows done
// (what was done and where, "The database was imported to ...") with it,
// as a warning. Nothing for any other outcome.
void ShowRefusalAfterCommit(const std::string& done, const CCommitOutcome& outcome, unsigned helpId = 0);
