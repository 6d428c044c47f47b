/*
 * Turns report rows into a text and stores it under a dated file name. WriteUpdateReport drives
 * the work: it gets the expiry date from the application state, has BuildUpdateReportText make the
 * whole text in memory, then writes it in one go. The builder takes the time as an argument and
 * touches no file.
 */
#include "DATABASE/UPDATE/UpdateReportFile.h"

#include <cstdlib>
#include <filesystem>

#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/AppState.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\UPDRPT";
constexpr const char* kDetailIndent = "           ";  // eleven blanks

const std::string& Column(const ReportRow& row, std::size_t i)
{
    // Static because a reference is returned; a local string would be gone before the caller reads
    // it.
    static const std::string empty;
    return i < row.size() ? row[i] : empty;
}

bool IsPointElement(const std::string& element)
{
    // The match is exact, so the caller trims trailing blanks first.
    return element == "Orig. Airport" || element == "Waypoint" || element == "Dest. Airport";
}
}  // namespace

std::string UpdateReportFileName(EReportKind kind, const CTime& day)
{
    const char* base =
        kind == EReportKind::repaired ? "MDN_Nav_Data_Update_Report_Repaired" : "MDN_Nav_Data_Update_Report";
    return std::string(base) + day.Format("%m%d%y") + ".txt";
}

std::string UserTemporaryFolder()
{
    std::error_code ec;
    // A relative TMPDIR is passed over, and the error code keeps a failing directory check from
    // throwing; both end in /tmp.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/' && std::filesystem::is_directory(tmp, ec))
        return tmp;
    return "/tmp";
}

std::string ReportDateText(const CTime& time)
{
    return time.FormatEnglish("%B %d, %Y");
}

std::string BuildUpdateReportText(const std::vector<ReportRow>& rows, EReportKind kind, const CTime& now,
                                  const CTime* navExpiry)
{
    const bool repaired = kind == EReportKind::repaired;
    std::string text = "Nav Database Update Report\n";
    text += "Date: " + ReportDateText(now) + "\n";
    text +=
        "Current Nav Database Expires: " + (navExpiry ? ReportDateText(*navExpiry) : std::string()) + "\n\n";
    text += repaired ? "The following user data items have been repaired:\n"
                     : "The following user data items have been affected:\n";
    std::string lastId;
    int number = 0;
    for (const ReportRow& row : rows) {
        const std::string& route = Column(row, 0);
        const std::string& id = Column(row, 2);
        // Only neighbouring rows share an entry, so rows must come grouped by ID: A, A, B gives
        // two entries, A, B, A three. The count is tested because lastId starts empty and would
        // match a first row without an ID.
        if (number > 0 && id == lastId) {
            text += kDetailIndent + route + ": " + Column(row, 1) + "\n";
            continue;
        }
        ++number;
        lastId = id;
        const std::string element = TrimRightCopy(Column(row, 1));
        const std::string& status = Column(row, 3);
        std::string label, elementText;
        if (IsPointElement(element)) {
            label = "WAYPOINT ";
            elementText = element;
        } else if (status.rfind("has been moved", 0) == 0 && repaired) {
            // Reached in a repaired report when the status begins with these words, whatever the
            // element is.
            label = "WAYPOINT ";
            elementText = element;
        } else {
            // Element "Airway", ID V12 and status "is gone" give "AIRWAY V12 is gone" after the
            // number.
            label = UpperAscii(element) + " ";
            elementText = UpperAscii(element);
        }
        text += FormatString("%6d. ", number) + label + id + " " + status + "\n";
        text += kDetailIndent + route + ": " + elementText + "\n";
    }
    return text;
}

std::string WriteUpdateReport(const std::vector<ReportRow>& rows, EReportKind kind, const std::string& folder)
{
    // One clock reading serves header and file name, so both name the same day even across
    // midnight.
    const CTime now = CTime::GetCurrentTime();
    CTime expiry;
    const bool loaded = GetAppState().GetNavExpirationDate(expiry);
    const std::string text = BuildUpdateReportText(rows, kind, now, loaded ? &expiry : nullptr);
    const std::string path =
        JoinPath(folder.empty() ? UserTemporaryFolder() : folder, UpdateReportFileName(kind, now));
    if (!WriteFileAtomically(path, text.data(), text.size())) {
        MDN_LOG(kSrc, ("Report not written: " + path).c_str(), 1);
        MdnMessageBox("Unable to write the update report file\n" + path, MB_OK | MB_ICONERROR);
        return {};
    }
    return path;
}
