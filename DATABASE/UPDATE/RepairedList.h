#pragma once

#include <string>
#include <vector>

#include "DATABASE/UPDATE/UpdateReportFile.h"

// The list of the items the automatic repair repaired, as the read-only
// repaired-list dialog shows it (the dialog in ui/update draws it on the
// update report's template with Edit, Repair and Delete hidden).
//
// The texts are the report lines of the items the automatic repair took
// in hand, one for every time it met one (see CJepUpdateReport::AutoRepair);
// the list is sorted by ID (code page 1252 bytes) on Open, shown as rows of four columns, and printed
// to the repaired report file.
class CRepairedList {
public:
    static constexpr const char* kCaption = "Database Update Report - Auto Repaired";
    static constexpr const char* kHeaderText =
        "During the database update the following changes were detected and repaired.";

    // texts: the caller's array (not owned); the destructor empties it.
    explicit CRepairedList(std::vector<std::string>* texts);
    ~CRepairedList();
    CRepairedList(const CRepairedList&) = delete;
    CRepairedList& operator=(const CRepairedList&) = delete;

    // Sorts the texts by their ID (the text between the last two TABs, or
    // before the only TAB, trimmed) with the report's move-to-end sort.
    void Open();
    int GetCount() const;
    // The row of text i: the report's four columns.
    ReportRow GetRow(int index) const;
    std::vector<ReportRow> GetRows() const;
    // "%d Items repaired".
    std::string GetCountText() const;
    // Print: writes the repaired report of the rows in their present order;
    // the path, or empty when it could not be written (the user was told).
    std::string Print(const std::string& folder = std::string()) const;

    // The ID sort key of a report line.
    static std::string IdKey(const std::string& line);

private:
    std::vector<std::string>* m_pTexts;
};
