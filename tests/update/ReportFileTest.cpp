/*
 * Checks the text report of affected or repaired user data, from the wording to the file on disk,
 * and the list that shows repaired items. Rows of four columns (owner, type, ID, status) go
 * through BuildUpdateReportText and are compared with complete expected texts, so spacing and
 * capitals count too. WriteUpdateReport then puts such a text into a temporary folder, with clock
 * and message boxes replaced so that date and failure message are predictable. The last test feeds
 * tab-separated lines to CRepairedList and looks at its rows, its sort key and the caller's vector
 * afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/UPDATE/RepairedList.h"
#include "DATABASE/UPDATE/UpdateReportFile.h"
#include "UpdateFixture.h"
#include "platform/core/Clock.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The update report files and the repaired list.
namespace {

// 2026-03-05 13:45:30 UTC; the navigation database expires 2026-04-16.
constexpr std::int64_t kNow = 1772718330;
// Exactly midnight UTC, so in a time zone west of UTC this would print as April 15.
constexpr std::int64_t kExpiry = 1776297600;

const char* const kHeader =
    "Nav Database Update Report\n"
    "Date: March 05, 2026\n"
    "Current Nav Database Expires: April 16, 2026\n"
    "\n";

// Rows that share an ID become one numbered entry: both A rows stand under number 1, which takes
// type and status from the first of them, so "found in another area db" appears nowhere. Detail
// types keep their case under the WAYPOINT headings and turn to capitals under USER WAYPOINT, SID
// LEG and AIRWAY; the expected texts pin both forms.
TEST(UpdateReportFile, EntriesByIdWithDetailLines)
{
    // The dates in the text are calendar days, so the zone is fixed before any is formatted.
    CScopedTimeZone tz("UTC");
    const std::vector<ReportRow> rows = {
        {"KJFK-KLAX (R1)", "Waypoint", "A", "has been moved 0.500 nm"},
        {"KBOS-KLAX", "Airway", "A", "found in another area db"},
        {"", "User Waypoint", "B", "Reference point has been moved 1.250 nm"},
    };
    const CTime now(kNow), expiry(kExpiry);
    EXPECT_EQ(BuildUpdateReportText(rows, EReportKind::update, now, &expiry),
              std::string(kHeader) +
                  "The following user data items have been affected:\n"
                  "     1. WAYPOINT A has been moved 0.500 nm\n"
                  "           KJFK-KLAX (R1): Waypoint\n"
                  "           KBOS-KLAX: Airway\n"
                  "     2. USER WAYPOINT B Reference point has been moved 1.250 nm\n"
                  "           : USER WAYPOINT\n");

    // A procedure reference moved: "WAYPOINT " in the repaired report only.
    const std::vector<ReportRow> proc = {{"KSEA / RNAV1", "SID Leg", "FIX1", "has been moved 0.300 nm"}};
    EXPECT_EQ(BuildUpdateReportText(proc, EReportKind::update, now, &expiry),
              std::string(kHeader) +
                  "The following user data items have been affected:\n"
                  "     1. SID LEG FIX1 has been moved 0.300 nm\n"
                  "           KSEA / RNAV1: SID LEG\n");
    // Without an expiry time the label stays and only the date is left out, so the line ends in a
    // space.
    EXPECT_EQ(BuildUpdateReportText(proc, EReportKind::repaired, now, nullptr),
              "Nav Database Update Report\n"
              "Date: March 05, 2026\n"
              "Current Nav Database Expires: \n"
              "\n"
              "The following user data items have been repaired:\n"
              "     1. WAYPOINT FIX1 has been moved 0.300 nm\n"
              "           KSEA / RNAV1: SID Leg\n");
    // An empty first ID is still an entry.
    EXPECT_EQ(BuildUpdateReportText({{"X", "Airway", "", "s"}}, EReportKind::update, now, &expiry),
              std::string(kHeader) +
                  "The following user data items have been affected:\n"
                  "     1. AIRWAY  s\n"
                  "           X: AIRWAY\n");
}

TEST(UpdateReportFile, NamesDatesAndWrite)
{
    CScopedTimeZone tz("UTC");
    const CTime day(kNow);
    // The date in the name is month, day and two-digit year: March 5, 2026 gives 030526.
    EXPECT_EQ(UpdateReportFileName(EReportKind::update, day), "MDN_Nav_Data_Update_Report030526.txt");
    EXPECT_EQ(UpdateReportFileName(EReportKind::repaired, day),
              "MDN_Nav_Data_Update_Report_Repaired030526.txt");
    // English month names whatever the locale; the day with two digits.
    EXPECT_EQ(ReportDateText(CTime(2025, 9, 7, 12, 0, 0)), "September 07, 2025");

    // WriteUpdateReport gets no time from its caller, so the clock must be fixed before the call
    // for the file name to be known.
    CFixedClock clock(kNow);
    CScopedClock scoped(clock);
    CTempDir dir;
    CScriptedMessageBox boxes;
    // Names of sets made elsewhere ("R\u00FC\u20AC", "M\u00DCN") as UTF-8,
    // which a Linux editor shows.
    const std::vector<ReportRow> rows = {{"R\xC3\xBC\xE2\x82\xAC", "Waypoint", "M\xC3\x9CN", "s"}};
    const std::string path = WriteUpdateReport(rows, EReportKind::update, dir.Path());
    EXPECT_EQ(path, dir.File("MDN_Nav_Data_Update_Report030526.txt"));
    const auto bytes = ReadAllBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("     1. WAYPOINT M\xC3\x9CN s\n           R\xC3\xBC\xE2\x82\xAC: Waypoint\n"),
              std::string::npos);
    // The same day again replaces the file.
    EXPECT_EQ(WriteUpdateReport({}, EReportKind::update, dir.Path()), path);
    // The first report held a row and this one holds none, so equal sizes show that nothing of the
    // longer text was left behind. The comparison text has no expiry date, as none was given to
    // the write.
    EXPECT_EQ(ReadAllBytes(path).size(),
              BuildUpdateReportText({}, EReportKind::update, CTime(kNow), nullptr).size());
    // No box so far means that the single box counted below comes from the failed write alone.
    EXPECT_TRUE(boxes.Boxes().empty());

    // A folder that is not there: the user is told, no path.
    EXPECT_EQ(WriteUpdateReport(rows, EReportKind::update, dir.File("missing/deeper")), "");
    // An assertion that stops the test, because the next line reads the first box.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to write the update report file\n" + dir.File("missing/deeper") +
                                         "/" + "MDN_Nav_Data_Update_Report030526.txt");

    // The temporary folder comes from TMPDIR when that is a folder.
    {
        CScopedEnv env("TMPDIR", dir.Path());
        EXPECT_EQ(UserTemporaryFolder(), dir.Path());
    }
    {
        // This folder was never created, so the variable is set but unusable and the fallback
        // applies.
        CScopedEnv env("TMPDIR", dir.File("none"));
        EXPECT_EQ(UserTemporaryFolder(), "/tmp");
    }
}

// The lines arrive in the order WPT2, BBB, ALN1 and must come out as ALN1, BBB, WPT2. Padding
// blanks around the columns are gone from the rows, and a blank first column becomes an empty
// string.
TEST(RepairedList, SortsByIdAndEmptiesTheCallersTexts)
{
    std::vector<std::string> texts = {
        " \tUser Waypoint \tWPT2\tReference point has been moved 0.500 nm",
        "KJFK-KLAX\tWaypoint     \tBBB                      \thas been moved 0.250 nm",
        " \tAlignment \tALN1\tReference point found in another area db",
    };
    {
        // The list works on the caller's vector through a pointer. The inner block ends the list's
        // life before the vector is checked for being empty, so the vector must outlive the list.
        CRepairedList list(&texts);
        list.Open();
        EXPECT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.GetCountText(), "3 Items repaired");
        EXPECT_EQ(list.GetRow(0),
                  (ReportRow{"", "Alignment", "ALN1", "Reference point found in another area db"}));
        EXPECT_EQ(list.GetRow(1), (ReportRow{"KJFK-KLAX", "Waypoint", "BBB", "has been moved 0.250 nm"}));
        EXPECT_EQ(list.GetRow(2)[2], "WPT2");
        // Row 3 is one past the end and gives an empty row, not an error.
        EXPECT_TRUE(list.GetRow(3).empty());
    }
    EXPECT_TRUE(texts.empty());
    // In these cases the key is the trimmed field in front of the last tab, which in a four-column
    // line is the ID. A line without a tab has an empty key.
    EXPECT_EQ(CRepairedList::IdKey("a\t b \tc"), "b");
    EXPECT_EQ(CRepairedList::IdKey(" x \tc"), "x");
    EXPECT_EQ(CRepairedList::IdKey("none"), "");
}

}  // namespace
