#pragma once

#include <string>
#include <vector>

#include "platform/core/Time.h"

// The update report text files: the items that still need attention
// (update report) or those the automatic repair worked on (repaired
// report), written into the user's temporary folder for the desktop's text
// viewer to show.
//
//   MDN_Nav_Data_Update_Report<mmddyy>.txt           update report
//   MDN_Nav_Data_Update_Report_Repaired<mmddyy>.txt  repaired report
//
// The file holds five header lines, then per distinct ID (column 2, rows
// in their given order) a numbered entry and one detail line per row.

enum class EReportKind { update, repaired };

// The four columns of one report row ("Route or User DB Proc", "Element",
// "ID", "Status"); missing columns count as empty.
using ReportRow = std::vector<std::string>;

// The file name for a day: base name + "%m%d%y" + ".txt".
std::string UpdateReportFileName(EReportKind kind, const CTime& day);
// The user's temporary folder ($TMPDIR when it names a folder, else /tmp).
std::string UserTemporaryFolder();
// A date as "%B %d, %Y" with the English month name whatever the locale.
std::string ReportDateText(const CTime& time);

// The whole text of a report file. navExpiry null: the expiry line names
// no date (no navigation database loaded).
std::string BuildUpdateReportText(const std::vector<ReportRow>& rows, EReportKind kind, const CTime& now,
                                  const CTime* navExpiry);

// Writes the report of the rows into folder (empty: the user's temporary
// folder), replacing a report of the same day, with today's date and the
// loaded navigation database's expiry date. Returns the file's path; empty
// when it could not be written, after telling the user ("Unable to write
// the update report file" and the path). The caller opens the file.
std::string WriteUpdateReport(const std::vector<ReportRow>& rows, EReportKind kind,
                              const std::string& folder = std::string());
