/*
 * Turns a commit's outcome, or the kept folders found in a target, into message text. The notices
 * begin with a blank line and are empty when there is nothing to tell, so a caller can append them
 * untested; KeptAfterCommitNote and the export text stand on their own. The two Show functions
 * display a box only when their outcome calls for one.
 */
#include "foundation/KeptFolderTexts.h"

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/MessageBox.h"

namespace {
// The text in where follows "in" directly, so it must bring its own leading space.
std::string FailedBefore(EKeptBy by, const std::string& where = "")
{
    return std::string("\n\nThe previous files of ") + (by == EKeptBy::install ? "an install" : "a save") +
           " that failed are kept in" + where + ":";
}

std::string WhyNotRenamed(int error)
{
    switch (error) {
        case EROFS:
            return "the medium is read-only";
        case EACCES:
        case EPERM:
            return "the folder may not be written";
        default:
            return "renaming failed (error " + std::to_string(error) + ")";
    }
}
}  // namespace

// The order of the tests decides the wording: a refusal is told only when nothing is kept, and
// noSetBefore comes ahead of keptUnnamed.
std::string KeptFilesNotice(const CCommitOutcome& outcome, EKeptBy by)
{
    if (outcome.kept.empty())
        return RefusalNotice(outcome.refusal);
    if (outcome.noSetBefore)
        return FailedBefore(by) + "\n" + outcome.kept;
    // Nonzero means the folder kept its hidden name; the value is the errno that WhyNotRenamed
    // puts into words.
    if (outcome.keptUnnamed)
        return "\n\nThe previous files could not be put back in place. They are kept in a hidden folder, "
               "whose "
               "visible name MDN could not give back because " +
               WhyNotRenamed(outcome.keptUnnamed) + ":\n" + outcome.kept;
    return "\n\nThe previous files could not be put back in place. They are kept in:\n" + outcome.kept;
}

std::string KeptAfterCommitNote(const std::string& target, const std::string& kept)
{
    return kept.empty()
               ? std::string()
               : "The new files are in place in " + target + ".\n\nThe previous files are kept in:\n" + kept;
}

std::string KeptPreviousNotice(const std::string& folder, EKeptBy by)
{
    std::vector<CUnnamedKept> unnamed;
    // One search gives both lists: the visible folders as its result, the hidden ones through the
    // pointer.
    const std::vector<std::string> kept = CAtomicFolderWriter::FindKeptPrevious(folder, &unnamed);
    // The visible folders share this one heading, while each hidden one below gets its own, since
    // its error may differ.
    std::string notice = kept.empty() ? std::string() : FailedBefore(by);
    for (const auto& path : kept)
        notice += "\n" + path;
    // Nothing removes these where they cannot be renamed: naming them is true.
    for (const auto& hidden : unnamed)
        notice += FailedBefore(by, " a hidden folder, whose visible name MDN could not give back because " +
                                       WhyNotRenamed(hidden.error)) +
                  "\n" + hidden.path;
    return notice;
}

std::string RefusalNotice(const std::string& refusal)
{
    return refusal.empty() ? std::string() : "\n\n" + refusal;
}

std::string ExportFailedText(const std::string& refusal)
{
    return refusal.empty() ? "Unable to Export. Check to see if disk is write-protected."
                           : "Unable to Export." + RefusalNotice(refusal);
}

void ShowKeptAfterCommit(const std::string& target, const CCommitOutcome& outcome)
{
    // The saves' help on kept previous files.
    if (outcome.result == ECommit::committedPreviousKept && !outcome.kept.empty())
        MdnMessageBox(KeptAfterCommitNote(target, outcome.kept), MB_OK | MB_ICONINFORMATION, 4100);
}

void ShowRefusalAfterCommit(const std::string& done, const CCommitOutcome& outcome, unsigned helpId)
{
    // A refusal without the new files in place shows nothing here; that text belongs in a failure
    // message.
    if (outcome.InPlace() && !outcome.refusal.empty())
        MdnMessageBox(done + RefusalNotice(outcome.refusal), MB_OK | MB_ICONWARNING, helpId);
}
