#include <QPushButton>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "CompanySetBuilder.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DocsFixture.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "platform/core/StringTable.h"
#include "ui/DiskNotEmptyDialog.h"
#include "ui/InsertDiskDialog.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DBCommands.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/update/JepUpdateDlg.h"

// The company document saves only after the update report ended with
// "&Done"; closing the report stops the save. The pilot document's report
// only informs.
namespace {
// The update report of one item, closed without "&Done".
void CloseReportOfOneItem(CDialog& dlg)
{
    EXPECT_EQ(dlg.GetTemplateId(), static_cast<unsigned>(CJepUpdateDlg::IDD));
    EXPECT_EQ(dlg.GetDlgItemText(CJepUpdateDlg::IDC_COUNT), "1 Items found");
    dlg.close();
}

TEST_F(DocsTest, CompanySaveGoesOnOnlyAfterTheUpdateReportsDone)
{
    UseSystemType(3);
    m_commands.OnFileNewCompanyDB();
    CCompanyDBDoc* doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    // A waypoint whose identifier the next navigation cycle uses.
    std::string error;
    ASSERT_TRUE(BuildCompanySet("waypoint NEWID 40.1 -73.2\n", doc->GetSet(), error)) << error;
    doc->MarkChanged();
    const std::string folder = m_dir.File("sets/FLEET");
    ChooseFolder(folder);
    doc->SaveDatabase();
    ASSERT_FALSE(doc->IsModified());
    const auto saved = FolderFiles(folder);

    // Opened again under the next cycle: the report runs on opening.
    doc->CloseDocument();
    Pump();
    m_extraNav = "enroute NEWID 40.5 -73.5\n";
    UseSystemType(3);
    CModalScript script;
    script.Add([](CDialog& dlg) { dlg.close(); });
    ChooseFolder(folder);
    m_commands.OnFileOpenCompDB();
    doc = GetCompanyDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    doc->MarkChanged();

    // The report is shown; closed without "&Done": no save, the user told.
    script.Add(CloseReportOfOneItem);
    doc->SaveDatabase();
    Pump();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(
        m_boxes.Boxes()[0].text,
        "Company Database cannot be saved until all elements have been updated to current Nav Database");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(FolderFiles(folder), saved);

    // "&Done": the save goes on.
    script.Add([](CDialog& dlg) { dlg.GetDlgItemAs<QPushButton>(IDOK)->click(); });
    doc->SaveDatabase();
    Pump();
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_FALSE(doc->IsModified());
}

// The pilot document's report only informs: closed without "&Done", the
// save still goes on.
TEST_F(DocsTest, PilotSaveGoesOnWhateverTheUpdateReportsOutcome)
{
    m_extraNav = "enroute GONE1 40.5 -73.5\n";
    UseSystemType(3);
    m_commands.OnFileNewPilotDB();
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    // A route through a point the next navigation cycle drops.
    CRouteFileSet resolver(m_state.m_pNav, true, 3);
    std::string error;
    auto route = BuildRoute("GONE", "KNAV GONE1 KBTH", resolver, error);
    ASSERT_NE(route, nullptr) << error;
    ASSERT_GE(doc->AddRoute(*route), 0);
    const std::string folder = m_dir.File("sets/PILOT1");
    ChooseFolder(folder);
    CModalScript script;
    doc->SaveDatabaseAs();
    Pump();
    ASSERT_FALSE(doc->IsModified());
    const auto saved = FolderFiles(folder);
    ASSERT_FALSE(saved.empty());

    doc->CloseDocument();
    Pump();
    m_extraNav.clear();
    UseSystemType(3);
    std::string found;
    script.Add([&found](CDialog& dlg) {
        found = dlg.GetDlgItemText(CJepUpdateDlg::IDC_COUNT);
        dlg.close();
    });
    ChooseFolder(folder);
    m_commands.OnFileOpenPilotDB();
    doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(found, "1 Items found");
    doc->MarkChanged();

    script.Add(CloseReportOfOneItem);
    doc->SaveDatabase();
    Pump();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_FALSE(doc->IsModified());
}

// The manual quotes the messages of the check and of the disk choice as the
// program shows them.
TEST(ManualTexts, TheCheckAndTheDiskChoiceQuoteTheProgramsMessages)
{
    std::ifstream in(MDN_MANUAL_DIR "/MDN_25_8_Users_Manual.html", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    // Line breaks and runs of blanks read as one blank.
    std::string manual;
    for (const char c : read.str()) {
        const char blank = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
        if (!(blank == ' ' && !manual.empty() && manual.back() == ' '))
            manual += blank;
    }
    ASSERT_FALSE(manual.empty());
    std::vector<std::string> texts;
    for (const unsigned id : {IDS_OLDER_NAVDB, IDS_COMPANY_NOT_SAVED, IDS_COMPANY_NOT_EXPORTED,
                              IDS_NOT_REMOVABLE, IDS_DRIVE_NOT_READY})
        texts.push_back(LoadString(id));
    CDiskNotEmptyDialog notEmpty(nullptr, nullptr);
    ASSERT_TRUE(notEmpty.Create());
    texts.push_back(notEmpty.GetDlgItemText(CDiskNotEmptyDialog::IDC_TEXT));
    CInsertDiskDialog insert(nullptr, true, false, false);
    ASSERT_TRUE(insert.Create());
    // Options are quoted in bold, messages in quotation marks.
    for (const int id : {CInsertDiskDialog::IDC_EXPORT_FOLDER, CInsertDiskDialog::IDC_KEEP_OPEN})
        EXPECT_NE(manual.find("<b>" + insert.GetDlgItemText(id) + "</b>"), std::string::npos)
            << insert.GetDlgItemText(id);
    EXPECT_NE(manual.find("<b>" + notEmpty.GetDlgItemText(CDiskNotEmptyDialog::IDC_DONT_SHOW) + "</b>"),
              std::string::npos);
    for (const std::string& text : texts) {
        ASSERT_FALSE(text.empty());
        EXPECT_NE(manual.find("\"" + text + "\""), std::string::npos) << text;
    }
}

}  // namespace
