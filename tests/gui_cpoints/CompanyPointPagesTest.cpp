/*
 * Drives the waypoint and airport tabs of a company window through their controls, then reads the
 * outcome back from the list rows, the count line, the stored records and the printed PDF.
 * OpenPage has to run first, because it sets the document and view that the other helpers use.
 * Answers are queued before a click: a click that opens a dialog or message box returns after it
 * has been answered. CModalScript handles the definition dialogs, m_boxes the message boxes. Two
 * tests at the end check the page arithmetic without a window.
 */
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Artefacts.h"
#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DocsFixture.h"
#include "ExpectLaidOut.h"
#include "foundation/GenStr.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "ui/controls/LatLonEdit.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/points/AirportDlg.h"
#include "ui/points/CompanyPointPages.h"
#include "ui/print/PrintJob.h"

// The company window's Waypoints and Airports pages on a builder-made
// navigation database: New, Edit, Delete, the in-use refusals, the count
// line, the printed list.
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

void WriteText(const std::string& path, const std::string& text)
{
    WriteAllBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

class CompanyPointPagesTest : public DocsTest {
protected:
    // A new company window of system type 2 with a navigation folder of
    // 15% of the FMS memory; the page of the tab shown.
    CPointViewPage* OpenPage(int tab)
    {
        // The system type is set before the command runs, the same order the saved-document
        // helpers of DocsTest keep.
        UseSystemType(2);
        m_nav.m_nFolderBytes = 2040730;  // 15.0002% of 13,604,864 bytes
        m_frame->show();
        m_commands.OnFileNewCompanyDB();
        m_doc = GetCompanyDocument();
        if (!m_doc)
            return nullptr;
        // Queued events are handled before the view is looked up, and again after the tab change
        // below.
        Pump();
        m_view = qobject_cast<CCompDbView*>(m_doc->GetFirstView());
        // Both the result of SelectTab and the active index are checked, so a tab change that did
        // not happen gives null instead of another tab's page.
        if (!m_view || !m_view->GetTabControl().SelectTab(tab) || m_view->GetActivePageIndex() != tab)
            return nullptr;
        Pump();
        return dynamic_cast<CPointViewPage*>(m_view->GetActivePage());
    }
    // Fills the company set from a description and refreshes the window.
    void Fill(const std::string& text)
    {
        // A failed ASSERT here returns from Fill alone; the calling test carries on with whatever
        // the set then holds.
        std::string error;
        ASSERT_TRUE(BuildCompanySet(text, m_doc->GetSet(), error)) << error;
        m_doc->UpdateAllViews();
    }
    // A copy of a point of the document; null when there is none.
    std::unique_ptr<CBaseDBRec> Point(EPointKind kind, int index) const
    {
        // The pointer goes into a unique_ptr before the result is tested, so a record handed out
        // together with a result of zero or less is still released.
        CBaseDBRec* raw = nullptr;
        const int got = m_doc->GetPoint(kind, index, &raw);
        std::unique_ptr<CBaseDBRec> rec(raw);
        return got > 0 ? std::move(rec) : nullptr;
    }
    static std::vector<std::string> Rows(CPointViewPage* page)
    {
        std::vector<std::string> rows;
        // The list's id comes from the page's own Info, which lets one helper serve both tabs. A
        // missing list yields no rows, just like an empty one.
        auto* list = page->GetDlgItemAs<QListWidget>(page->Info().list);
        for (int i = 0; list && i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
        return rows;
    }
    static void Click(CPointViewPage* page, int id)
    {
        auto* button = page->GetDlgItemAs<QPushButton>(id);
        ASSERT_NE(button, nullptr) << id;
        // QPushButton::click does nothing on a disabled button, so without this check a disabled
        // button would show up later as a puzzling wrong result.
        ASSERT_TRUE(button->isEnabled()) << id;
        // This call is synchronous: any modal dialog or message box the button opens has been
        // dealt with by the time it returns.
        button->click();
        Pump();
    }
    std::vector<std::string> BoxTexts() const
    {
        // Holds the boxes shown since the last m_boxes.Clear(), in order. Tests clear between
        // steps so that each comparison covers one step.
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    // A modal step that types a point into a definition dialog and confirms it.
    static CModalScript::Step Define(std::string ident, double latDeg, double lonDeg,
                                     std::string elevation = {})
    {
        // Captures by value, because the step runs later, from the script's timer, when the
        // arguments of Define are gone.
        return [=](CDialog& dlg) {
            dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, ident);
            dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(latDeg * kDeg);
            dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->SetLongitude(lonDeg * kDeg);
            // The waypoint ids above serve the airport dialog too; the elevation field is touched
            // only when a text was given, so waypoint steps leave it out.
            if (!elevation.empty())
                dlg.SetDlgItemText(CAirportDlg::IDC_ELEVATION, elevation);
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        };
    }
    // The text of a PDF when poppler is there (blanks dropped); empty otherwise.
    static std::string PdfText(const std::string& path)
    {
        // Searched on the PATH. An empty result tells the caller to skip its text checks.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            return {};
        QProcess p;
        // The final "-" sends the text to standard output, where it is read below.
        p.start(tool, {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
        p.waitForFinished(30000);
        std::string text = p.readAllStandardOutput().toStdString();
        // Blanks are dropped because the layout option pads columns with them. Expected strings
        // must therefore be written without blanks, as in "Page1of1"; line breaks stay.
        std::erase_if(text, [](char c) { return c == ' '; });
        return text;
    }

    // Both stay null until OpenPage has run, and the fixture does not delete them.
    CCompanyDBDoc* m_doc = nullptr;
    CCompDbView* m_view = nullptr;
};

TEST_F(CompanyPointPagesTest, WaypointNewEditCancelAndDelete)
{
    // Tab 1 holds the waypoints and tab 2 the airports.
    CPointViewPage* page = OpenPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CCompanyWaypointViewPage*>(page), nullptr);
    EXPECT_EQ(page->m_strCaption, "Waypoints");
    // Control ids on this page: 1201 count line, 1167 New, 1168 Edit, 1169 Delete, 1171
    // description. With nothing selected, Edit and Delete are disabled.
    EXPECT_EQ(page->GetDlgItemText(1201), "0 Waypoints (5000 Max)        FMS Memory Used: 15.0% ");
    EXPECT_FALSE(page->GetDlgItem(1168)->isEnabled());
    EXPECT_FALSE(page->GetDlgItem(1169)->isEnabled());

    // New: the navigation VOR's identifier is refused by the dialog, then a free one is stored.
    {
        // The script polls for as long as it lives, so each one gets its own block; two alive at
        // once would compete for the same dialog.
        CModalScript script;
        // Both attempts belong in one step: the refused OK leaves the same dialog open, and the
        // script answers a given dialog once.
        script.Add([](CDialog& dlg) {
            dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "NAVPT");
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
            dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "WPB");
            dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(40.5 * kDeg);
            dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LON)->SetLongitude(-73.5 * kDeg);
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        Click(page, 1167);
        EXPECT_TRUE(script.Done());
    }
    // One box, from the first OK; the second OK went through silently.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The ID you have chosen has already been used."}));
    m_boxes.Clear();
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"WPB"}));
    EXPECT_EQ(page->GetSelectedIndex(), 0);
    EXPECT_NE(page->GetDlgItemText(1171).find("WPB"), std::string::npos);
    EXPECT_TRUE(page->GetDlgItem(1168)->isEnabled());
    EXPECT_TRUE(m_doc->IsModified());
    // The text is cut before the memory figure, so the check does not depend on how much a stored
    // point adds to it.
    EXPECT_EQ(page->GetDlgItemText(1201).substr(0, 23), "1 Waypoints (5000 Max) ");

    // A second one that sorts first is selected and described.
    {
        CModalScript script;
        script.Add(Define("WPA", 41.0, -72.0));
        Click(page, 1167);
    }
    // WPA sorts before WPB, so the new point takes index 0 and WPB moves to 1.
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"WPA", "WPB"}));
    EXPECT_EQ(page->GetSelectedIndex(), 0);
    EXPECT_NE(page->GetDlgItemText(1171).find("WPA"), std::string::npos);

    // Edit with Cancel: the point is back, unchanged, at its place and selected.
    page->SelectIndex(1);
    // SelectIndex followed by the handler stands for a user's click on the row; the pair is used
    // together throughout these tests.
    page->OnSelchangeList();
    {
        CModalScript script;
        script.Add([](CDialog& dlg) {
            EXPECT_EQ(dlg.GetDlgItemText(CWaypointDlg::IDC_IDENT), "WPB");
            dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        });
        Click(page, 1168);
    }
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"WPA", "WPB"}));
    EXPECT_EQ(page->GetSelectedIndex(), 1);
    // The document is read as well as the list, since the list shows the identifier but would not
    // reveal a changed position.
    std::unique_ptr<CBaseDBRec> rec = Point(EPointKind::waypoint, 1);
    ASSERT_NE(rec, nullptr);
    EXPECT_NEAR(rec->GetLat().GetRadians() / kDeg, 40.5, 1e-4);

    // Edit with OK under the same identifier (the point itself does not count) and a new position.
    {
        CModalScript script;
        script.Add([](CDialog& dlg) {
            dlg.GetDlgItemAs<CLatLonEdit>(CWaypointDlg::IDC_LAT)->SetLatitude(42.25 * kDeg);
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        Click(page, 1168);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
    rec = Point(EPointKind::waypoint, 1);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetID(), "WPB");
    EXPECT_NEAR(rec->GetLat().GetRadians() / kDeg, 42.25, 1e-4);
    EXPECT_EQ(page->GetSelectedIndex(), 1);

    // Edit renaming the point: it moves to its new place and stays selected.
    {
        CModalScript script;
        script.Add([](CDialog& dlg) {
            dlg.SetDlgItemText(CWaypointDlg::IDC_IDENT, "AAA");
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        Click(page, 1168);
    }
    // Renaming WPB to AAA moves it from index 1 to 0, and the selection has to follow the point,
    // not the old index.
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"AAA", "WPA"}));
    EXPECT_EQ(page->GetSelectedIndex(), 0);
    SaveArtefact(m_frame->grab().toImage(), "company_waypoints_page.png");
    ExpectLaidOut(*page, "company waypoints page");

    // Delete asks; Cancel keeps, OK deletes (the Backspace key the same as the button).
    m_boxes.Answer(IDCANCEL);
    Click(page, 1169);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Delete Waypoint AAA?"}));
    EXPECT_EQ(Rows(page).size(), 2u);
    // A cancelled delete still clears the selection, so row 1 has to be selected again before the
    // next attempt.
    EXPECT_EQ(page->GetSelectedIndex(), -1);
    EXPECT_FALSE(page->GetDlgItem(1169)->isEnabled());
    m_boxes.Clear();
    page->SelectIndex(1);
    page->OnSelchangeList();
    m_boxes.Answer(IDOK);
    // Character code 8 is Backspace. It must ask the same question as the button before anything
    // is removed.
    page->OnPageChar(8, 1, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Delete Waypoint WPA?"}));
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"AAA"}));
    // AAA is left, but nothing is selected after a delete, so the description is empty.
    EXPECT_EQ(page->GetDlgItemText(1171), "");
}

TEST_F(CompanyPointPagesTest, PointsUsedByARouteAreNeitherEditedNorDeleted)
{
    CPointViewPage* page = OpenPage(1);
    ASSERT_NE(page, nullptr);
    // The route starts out with points that this description does not define, so at first it uses
    // neither ALPHA, BRAVO nor KAAA.
    Fill(
        "waypoint ALPHA 40.0 -72.0\n"
        "waypoint BRAVO 40.5 -72.5\n"
        "airport KAAA 40.5 -73.25\n"
        "route R1: KNAV NAVPT KBTH\n");
    // The route takes the company waypoint ALPHA and the company airport KAAA.
    {
        CBaseDBRec* raw = nullptr;
        ASSERT_EQ(m_doc->GetRoute(0, &raw), 1);
        // The record from GetRoute is owned here and edited as a copy; the document learns of the
        // new elements through ReplaceRoute below.
        std::unique_ptr<CBaseDBRec> copy(raw);
        auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
        ASSERT_NE(route, nullptr);
        for (const char* id : {"ALPHA", "KAAA"}) {
            CStringArray texts;
            CKeyList keys;
            m_doc->ListMatchingKeys(id, 0x6000000, &texts, &keys);
            // Exactly one match is required, because the first key is inserted without looking at
            // it; a second match could put a different point into the route.
            ASSERT_EQ(keys.GetSize(), 1) << id;
            ASSERT_GE(route->InsertElement(*keys.GetAt(0), 1), 0) << id;
        }
        ASSERT_TRUE(m_doc->ReplaceRoute(0, *route));
    }
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"ALPHA", "BRAVO"}));
    page->SelectIndex(0);
    page->OnSelchangeList();
    // No dialog script is set up for these two clicks: the refusal is a message box that appears
    // instead of the definition dialog or the delete question.
    Click(page, 1168);
    Click(page, 1169);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to edit, Waypoint is in use",
                                                    "Unable to delete, Waypoint is in use"}));
    // The mask isolates the icon bits, so the check does not depend on the button flags. The two
    // refusals carry different help ids.
    EXPECT_EQ(m_boxes.Boxes()[0].flags & MB_ICONMASK, unsigned{MB_ICONWARNING});
    EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4199u);
    EXPECT_EQ(m_boxes.Boxes()[1].helpId, 4198u);
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"ALPHA", "BRAVO"}));

    // BRAVO is used by nothing: it goes.
    m_boxes.Clear();
    page->SelectIndex(1);
    page->OnSelchangeList();
    m_boxes.Answer(IDOK);
    Click(page, 1169);
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"ALPHA"}));

    ASSERT_TRUE(m_view->GetTabControl().SelectTab(2));
    Pump();
    // The active page is fetched again after the tab change; the old pointer still refers to the
    // waypoint page.
    auto* airports = dynamic_cast<CPointViewPage*>(m_view->GetActivePage());
    ASSERT_NE(airports, nullptr);
    EXPECT_EQ(Rows(airports), (std::vector<std::string>{"KAAA"}));
    m_boxes.Clear();
    airports->SelectIndex(0);
    airports->OnSelchangeList();
    // On the airport page 1233 is Delete. KAAA is refused because the same route also took it.
    Click(airports, 1233);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to delete, airport is in use"}));
    EXPECT_EQ(Rows(airports), (std::vector<std::string>{"KAAA"}));
}

TEST_F(CompanyPointPagesTest, AirportNewEditAndDelete)
{
    CPointViewPage* page = OpenPage(2);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CCompanyAirportViewPage*>(page), nullptr);
    EXPECT_EQ(page->m_strCaption, "Airports");
    // Control ids on this page: 1230 count line, 1231 New, 1232 Edit, 1233 Delete, 1234
    // description.
    EXPECT_EQ(page->GetDlgItemText(1230), "0 Airports (5000 Max)        FMS Memory Used: 15.0% ");
    {
        CModalScript script;
        script.Add(Define("KZZZ", 40.75, -73.5, "125"));
        Click(page, 1231);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"KZZZ"}));
    const std::string description = page->GetDlgItemText(1234);
    EXPECT_NE(description.find("Airport: KZZZ"), std::string::npos) << description;
    EXPECT_NE(description.find("Elev: 125ft."), std::string::npos) << description;
    std::unique_ptr<CBaseDBRec> rec = Point(EPointKind::airport, 0);
    ASSERT_NE(rec, nullptr);
    std::int32_t elevation = 0;
    rec->GetElevation(elevation);
    EXPECT_EQ(elevation, 125);
    // Kept for comparison after the cancelled edit, which must bring back the variation as well as
    // the elevation.
    const float magVar = dynamic_cast<CAirportRec&>(*rec).GetMagVarValue();

    // Edit with Cancel keeps elevation and variation; Edit with OK changes the elevation.
    {
        // One script covers two Edit clicks: the first dialog is cancelled by the first step, and
        // the second click's dialog gets the second step.
        CModalScript script;
        script.Add(CModalScript::Cancel());
        script.Add([](CDialog& dlg) {
            // Seeing 125 again shows that the cancelled edit left the stored elevation as it was.
            EXPECT_EQ(dlg.GetDlgItemText(CAirportDlg::IDC_ELEVATION), "125");
            dlg.SetDlgItemText(CAirportDlg::IDC_ELEVATION, "250");
            dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        Click(page, 1232);
        rec = Point(EPointKind::airport, 0);
        ASSERT_NE(rec, nullptr);
        rec->GetElevation(elevation);
        EXPECT_EQ(elevation, 125);
        EXPECT_EQ(dynamic_cast<CAirportRec&>(*rec).GetMagVarValue(), magVar);
        Click(page, 1232);
        // Done proves that both clicks really opened a dialog; an unopened one would leave its
        // step in the queue.
        EXPECT_TRUE(script.Done());
    }
    rec = Point(EPointKind::airport, 0);
    ASSERT_NE(rec, nullptr);
    rec->GetElevation(elevation);
    EXPECT_EQ(elevation, 250);
    EXPECT_EQ(page->GetSelectedIndex(), 0);
    SaveArtefact(m_frame->grab().toImage(), "company_airports_page.png");
    ExpectLaidOut(*page, "company airports page");

    m_boxes.Answer(IDOK);
    Click(page, 1233);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Delete Airport KZZZ?"}));
    EXPECT_TRUE(Rows(page).empty());
    EXPECT_EQ(page->GetDlgItemText(1230).substr(0, 21), "0 Airports (5000 Max)");
}

TEST_F(CompanyPointPagesTest, ListsPrintToPdf)
{
    CPointViewPage* page = OpenPage(1);
    ASSERT_NE(page, nullptr);
    Fill(
        "waypoint ALPHA 40.0 -72.0\n"
        "waypoint BRAVO 40.5 -72.5\n"
        "airport KAAA 40.5 -73.25\n");
    // Rows are numbered from 0, with the number padded on the left, and fields are separated by
    // tabs. The first 11 characters run up to the tab after the identifier.
    EXPECT_EQ(page->PrintRow(0).substr(0, 11), "  0.\tALPHA\t");
    // Two waypoints have indexes 0 and 1, so 2 is past the end and gives an empty row rather than
    // an error.
    EXPECT_EQ(page->PrintRow(2), "");

    const std::string waypoints = m_dir.File("waypoints.pdf");
    // The job prints the page that is active, which is why the tab is changed between the two
    // runs.
    ASSERT_TRUE(RunPrintJob(PrintHooksOf(m_view), EPrintMode::pdf, nullptr, nullptr,
                            QString::fromStdString(waypoints)));
    ASSERT_TRUE(m_view->GetTabControl().SelectTab(2));
    Pump();
    const std::string airports = m_dir.File("airports.pdf");
    ASSERT_TRUE(RunPrintJob(PrintHooksOf(m_view), EPrintMode::pdf, nullptr, nullptr,
                            QString::fromStdString(airports)));
    const std::string text = PdfText(waypoints);
    // Both print jobs have already been checked for success here, so skipping gives up just the
    // comparison of their text.
    if (text.empty())
        GTEST_SKIP() << "no pdftotext";
    EXPECT_NE(text.find("CompanyWaypointList(printed:March05,2026)"), std::string::npos) << text;
    EXPECT_NE(text.find("Page1of1"), std::string::npos) << text;
    EXPECT_NE(text.find("0.ALPHA"), std::string::npos) << text;
    EXPECT_NE(text.find("1.BRAVO"), std::string::npos) << text;
    const std::string airportText = PdfText(airports);
    EXPECT_NE(airportText.find("CompanyAirportList"), std::string::npos) << airportText;
    EXPECT_NE(airportText.find("0.KAAA"), std::string::npos) << airportText;
    // KAAA was described without an elevation, and the list prints that as 0ft.
    EXPECT_NE(airportText.find("0ft."), std::string::npos) << airportText;
}

TEST_F(CompanyPointPagesTest, ImportThenNewUpToTheCapacity)
{
    CPointViewPage* page = OpenPage(1);
    ASSERT_NE(page, nullptr);
    // A static can be used by the lambda below without a capture. Assigning it before each Import
    // click picks the file for that click.
    static std::string s_path;
    // The chooser is a static member shared by all pages, so the previous one is saved here and
    // put back at the end of the test.
    const auto prevChooser = CPointViewPage::s_chooseImportFile;
    CPointViewPage::s_chooseImportFile = [](QWidget*, std::string& path) {
        path = s_path;
        return !path.empty();
    };

    // Two waypoints, one of them the navigation VOR's identifier, and lines that are no waypoints.
    s_path = m_dir.File("few.txt");
    WriteText(s_path, "sib01, 47.000 , -120.000\nNAVPT,40,-73\nAB12,45.5\nTOOLONG,1,2\nAB12,0,10\n");
    Click(page, 1027);
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<std::string>{
            "2 waypoints added. 1 duplicate waypoint skipped.\n2 lines skipped:\nline 3: no comma after the "
            "latitude\nline 4: name too long"}));
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"AB12", "SIB01"}));
    EXPECT_TRUE(m_doc->IsModified());
    std::unique_ptr<CBaseDBRec> rec = Point(EPointKind::waypoint, 1);
    ASSERT_NE(rec, nullptr);
    // This factor differs from kDeg by about 1e-12 per degree, far below the tolerance of 1e-6.
    EXPECT_NEAR(rec->GetLat().GetRadians(), 47.0 * 0.017453292520882225, 1e-6);
    EXPECT_NEAR(rec->GetLon().GetRadians(), -120.0 * 0.017453292520882225, 1e-6);

    // Up to 4999 waypoints by import; New stores the 5000th, the next New finds the database full.
    std::string text;
    // i runs from 2 to 4998, giving 4997 new names; with AB12 and SIB01 that makes 4999. The
    // remainders keep latitudes at 79.5 or less and longitudes at 159.25 west or less: i = 2 gives
    // W0002,12.5,-12.25.
    for (int i = 2; i < 4999; ++i)
        text += FormatString("W%04d,%d.5,-%d.25\n", i, 10 + i % 70, 10 + i % 150);
    s_path = m_dir.File("many.txt");
    WriteText(s_path, text);
    m_boxes.Clear();
    Click(page, 1027);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"4997 waypoints added."}));
    EXPECT_EQ(Rows(page).size(), 4999u);
    EXPECT_EQ(page->GetDlgItemText(1201).substr(0, 26), "4999 Waypoints (5000 Max) ");
    m_boxes.Clear();
    {
        CModalScript script;
        script.Add(Define("ZZ001", 45.0, -70.0));
        Click(page, 1167);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(Rows(page).size(), 5000u);
    // ZZ001 sorts after W4998, so it takes the last of the 5000 places, index 4999.
    EXPECT_EQ(page->GetSelectedIndex(), 4999);
    {
        CModalScript script;
        // The same dialog comes back with the user's entries: answered from
        // a timer, since the script answers a dialog once.
        script.Add([](CDialog& dlg) {
            // A QPointer turns null if the dialog is destroyed before the timer fires, so the
            // callback never touches a dead dialog.
            QPointer<CDialog> again(&dlg);
            // Set up before OK is pressed below, so that the timer can fire while the dialog is
            // open for the second time and close it.
            QTimer::singleShot(50, [again] {
                if (!again)
                    return;
                EXPECT_TRUE(again->isVisible());
                EXPECT_EQ(again->GetDlgItemText(CWaypointDlg::IDC_IDENT), "ZZ002");
                again->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
            });
            // Define returns a step, which is called at once on this dialog: it types the entries
            // and presses OK. ZZ002 is an unused name, so the refusal comes from the capacity and
            // not from a duplicate.
            Define("ZZ002", 45.0, -70.0)(dlg);
        });
        Click(page, 1167);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The Waypoint Database is Full"}));
    // Still 5000: the refused point was not stored and none was lost.
    EXPECT_EQ(Rows(page).size(), 5000u);
    CPointViewPage::s_chooseImportFile = prevChooser;
}

TEST(PointPagePrintTest, PageCount)
{
    struct Case {
        int count, lines, pages;
    };
    // Pages round up: 30 records at 30 lines fill one page, and 31 need two. No records means no
    // pages. Zero lines per page is treated as one, so 5 records take 5 pages.
    for (const Case& c : {Case{0, 30, 0}, Case{1, 30, 1}, Case{30, 30, 1}, Case{31, 30, 2}, Case{5, 0, 5}})
        EXPECT_EQ(CPointViewPage::PrintPageCount(c.count, c.lines), c.pages) << c.count << " " << c.lines;
}

TEST(PointPagePrintTest, LinesPerPage)
{
    // (height - 3 x (h + 10) - 20) / (h + 10)
    struct Case {
        int height, text, lines;
    };
    // For 6600 and 100: 6600 - 330 - 20 = 6250, and 6250 / 110 rounds down to 56. For 1000 and 40:
    // 830 / 50 gives 16. For 50 and 40 the numerator is -120, and the result is raised to 1 line.
    for (const Case& c : {Case{6600, 100, 56}, Case{1000, 40, 16}, Case{50, 40, 1}})
        EXPECT_EQ(CPointViewPage::PrintLinesPerPage(c.height, c.text), c.lines) << c.height;
}

}  // namespace
