#include <QPushButton>
#include <gtest/gtest.h>

#include "CompanySetBuilder.h"
#include "DocsFixture.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DBCommands.h"
#include "ui/update/JepUpdateDlg.h"

// The company document saves only after the update report ended with
// "&Done"; closing the report stops the save.
namespace {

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
    script.Add([](CDialog& dlg) {
        EXPECT_EQ(dlg.GetTemplateId(), static_cast<unsigned>(CJepUpdateDlg::IDD));
        EXPECT_EQ(dlg.GetDlgItemText(CJepUpdateDlg::IDC_COUNT), "1 Items found");
        dlg.close();
    });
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

}  // namespace
