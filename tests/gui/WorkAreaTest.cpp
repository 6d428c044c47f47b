// The document windows in the main window at its default size on a laptop
// screen: each opens wholly inside the work area and in front, and Cascade
// and Tile leave every one usable.
#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "Artefacts.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/SETS/UserDBSet.h"
#include "NavDbBuilder.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "gps/AlmanacBuilder.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "support/TempDir.h"
#include "tools/routebuild/RouteDbBuilder.h"
#include "tools/routebuild/RouteFileSet.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/PilotDbView.h"
#include "ui/gps/GpsDefView.h"
#include "ui/gps/GpsRptView.h"
#include "ui/routes/RouteViewPage.h"
#include "ui/views/TabViewPage.h"

namespace {

// Turns degrees into radians, the unit the CLat and CLon values below are built from.
constexpr double kDeg = M_PI / 180.0;

// The main window's size: as large as at 1280x800, the default on a
// 1366x768 screen, and that screen whole.
class WorkArea : public AppFixture, public ::testing::WithParamInterface<QSize> {
protected:
    // Prepares what the application starts from in Start: a navigation database folder, an almanac
    // file and the settings that point at both. The files come first, and a failed assertion ends
    // SetUp, so the test body does not run on half of them.
    void SetUp() override
    {
        CNavDbDescription desc;
        std::string error;
        // The text is parsed and then written out as a folder; KSEA and KPDX are the idents the
        // route in the prediction test is built from.
        ASSERT_TRUE(ParseNavDbDescription(
            "header group=3 cycle=1508 region1=\"N AMERICA\" region2=\"EUROPE\" expires=2030-01-28\n"
            "region USA\n"
            "airport KSEA 47.4490 -122.3093 elev=433\n"
            "airport KPDX 45.5887 -122.5975 elev=31\n"
            "runway KSEA 16L 47.4638 -122.3079 heading=163 length=11901\n"
            "raw kind=16 count=2\n"
            "region EUR\n"
            "airport EGLL 51.4706 -0.4619 elev=83\n"
            "raw kind=17 count=1\n",
            desc, error))
            << error;
        ASSERT_TRUE(WriteNavDbFolder(desc, navFolder, error)) << error;
        const std::string yuma = YumaText(GpsConstellation(31, 860, 503808.0));
        WriteAllBytes(almanac, std::vector<unsigned char>(yuma.begin(), yuma.end()));
        auto s = Settings();
        s->WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
        s->WriteProfileInt("FMS1\\Preferences", "Program Mode", 3);
        s->WriteProfileInt("FMS1\\Preferences", "Load Nav", 1);
        s->WriteProfileString("FMS1", "PATH", navFolder);
        s->WriteProfileInt("FMS1", "MRU Order", 0);
        s->WriteProfileInt("FMS1\\Preferences", "Load Almanac", 1);
        s->WriteProfileString("FMS1\\Almanac", "Almanac Filename", almanac);
    }

    // Every window wholly inside the work area.
    static void ExpectInside(QMdiArea& area, const char* when)
    {
        // Window geometries are relative to the viewport, so the room starts at 0,0; a window that
        // touches its edge still counts as inside.
        const QRect room(QPoint(0, 0), area.viewport()->size());
        for (QMdiSubWindow* child : area.subWindowList())
            EXPECT_TRUE(room.contains(child->geometry()))
                << when << ": " << child->windowTitle().toStdString() << " at " << child->x() << ","
                << child->y() << " " << child->width() << "x" << child->height() << " in " << room.width()
                << "x" << room.height();
    }
    // The view is never squeezed below what its controls need: where the
    // window is smaller, it scrolls over the whole view.
    static void ExpectViewReachable(QMdiSubWindow& child, const char* when)
    {
        const std::string name = std::string(when) + ": " + child.windowTitle().toStdString();
        // The cast is unchecked: it relies on the area's windows being CMDIChildWnd objects.
        const QWidget* view = static_cast<CMDIChildWnd&>(child).GetView();
        auto* scroller = qobject_cast<QScrollArea*>(child.widget());
        ASSERT_TRUE(view && scroller) << name;
        // A view without a minimum hint reports an invalid size, which counts as no minimum.
        const QSize need = view->minimumSizeHint().isValid() ? view->minimumSizeHint() : QSize(0, 0);
        EXPECT_GE(view->width(), need.width()) << name;
        EXPECT_GE(view->height(), need.height()) << name;
        const QSize shown = scroller->viewport()->size();
        // The scroll range has to equal the hidden part: a view 900 wide in a viewport of 700
        // needs a maximum of 200, and one that fits needs 0.
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), std::max(0, view->width() - shown.width()))
            << name;
        EXPECT_EQ(scroller->verticalScrollBar()->maximum(), std::max(0, view->height() - shown.height()))
            << name;
    }

    // Scrolled to its far corner, the window shows the end of all its view
    // holds: the size the view asks for, its controls, and the report's
    // drawn texts and waypoint list.
    static void ExpectContentInSight(QMdiSubWindow& child, const char* when)
    {
        const std::string name = std::string(when) + ": " + child.windowTitle().toStdString();
        QWidget* view = static_cast<CMDIChildWnd&>(child).GetView();
        auto* scroller = qobject_cast<QScrollArea*>(child.widget());
        ASSERT_TRUE(view && scroller) << name;
        // Grows from the size hint into the bounding box of what the view holds, in the view's own
        // coordinates.
        QRect content(QPoint(0, 0), view->sizeHint());
        // Only direct children have their geometry in the view's coordinates; hidden ones are left
        // out of the box.
        for (const QWidget* control : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!control->isHidden())
                content |= control->geometry();
        if (auto* report = qobject_cast<CGpsRptView*>(view)) {
            // The report paints its texts instead of holding them in controls, so it is drawn into
            // an off-screen image of the view's size, after which DrawnTexts has the boxes to add.
            QImage image(view->size(), QImage::Format_RGB32);
            QPainter dc(&image);
            report->OnDraw(dc, view->size());
            bool verdict = false;
            for (const CGpsRptView::CDrawnText& text : report->DrawnTexts()) {
                content |= text.box;
                verdict = verdict || text.text == QStringLiteral("Oceanic/Remote Operation:");
            }
            EXPECT_TRUE(verdict) << name;
            const QListWidget* list = report->List();
            ASSERT_FALSE(list->isHidden()) << name;
            EXPECT_GE(list->viewport()->height(), list->sizeHintForRow(0)) << name;
        }
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        // bottomRight is the last pixel inside the box, (99, 49) for 100x50 at the origin, so the
        // plain contains test is exact. With both bars at their maximum that pixel has to fall in
        // the viewport.
        const QPoint corner = view->mapTo(scroller->viewport(), content.bottomRight());
        EXPECT_TRUE(scroller->viewport()->rect().contains(corner))
            << name << ": content " << content.width() << "x" << content.height() << ", view "
            << view->width() << "x" << view->height() << ", corner at " << corner.x() << "," << corner.y()
            << " in " << scroller->viewport()->width() << "x" << scroller->viewport()->height();
        // Back to the origin, so that later grabs and checks start from the unscrolled window.
        scroller->horizontalScrollBar()->setValue(0);
        scroller->verticalScrollBar()->setValue(0);
    }

    // Without scrolling, the window shows its page's tab, its buttons and
    // (the report) its verdict.
    static void ExpectControlsInSight(QMdiSubWindow& child, const char* when)
    {
        const std::string name = std::string(when) + ": " + child.windowTitle().toStdString();
        QWidget* view = static_cast<CMDIChildWnd&>(child).GetView();
        auto* scroller = qobject_cast<QScrollArea*>(child.widget());
        ASSERT_TRUE(view && scroller) << name;
        scroller->horizontalScrollBar()->setValue(0);
        scroller->verticalScrollBar()->setValue(0);
        const QRect shown = scroller->viewport()->rect();
        // Maps a box from the coordinates of the widget it belongs to into the viewport and asks
        // that the whole of it be shown, not just a corner.
        const auto expectShown = [&](const QWidget* in, const QRect& box, const QString& what) {
            const QRect at(in->mapTo(scroller->viewport(), box.topLeft()), box.size());
            EXPECT_TRUE(shown.contains(at))
                << name << ": " << what.toStdString() << " at " << at.x() << "," << at.y() << " "
                << at.width() << "x" << at.height() << " in " << shown.width() << "x" << shown.height();
        };
        // Buttons are looked for in the whole view, or in a tabbed view only on the active page,
        // because the other pages' buttons are not on show.
        QWidget* controls = view;
        if (auto* tabbed = qobject_cast<CTabbedView*>(view)) {
            CIndexTabControl& tabs = tabbed->GetTabControl();
            const int current = tabs.GetCurSel();
            EXPECT_TRUE(tabs.IsTabVisible(current, true)) << name;
            expectShown(&tabs, tabs.GetTab(current).rect,
                        QString::fromStdString(tabs.GetTab(current).strCaption));
            controls = tabbed->GetActivePage();
            ASSERT_NE(controls, nullptr) << name;
        }
        if (auto* report = qobject_cast<CGpsRptView*>(view)) {
            QImage image(view->size(), QImage::Format_RGB32);
            QPainter dc(&image);
            report->OnDraw(dc, view->size());
            // A missing verdict text passes here; ExpectContentInSight is the check that demands
            // it.
            for (const CGpsRptView::CDrawnText& text : report->DrawnTexts())
                if (text.text == QStringLiteral("Oceanic/Remote Operation:"))
                    expectShown(view, text.box, text.text);
        }
        // The search goes through all levels but keeps push buttons only. isVisibleTo leaves out
        // buttons hidden on the page itself, without depending on whether the window is on screen.
        for (QAbstractButton* button : controls->findChildren<QAbstractButton*>())
            if (qobject_cast<QPushButton*>(button) && button->isVisibleTo(controls))
                expectShown(button, button->rect(), button->text());
    }

    // The application, its main window at the size under test.
    void Start(CTestMdnApp& app)
    {
        // The settings from SetUp have to be in place by now. A failed assertion here leaves Start
        // alone, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(app.InitInstance({}));
        // A message box during startup counts as a failure, with its text as the report.
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << box.text;
        ASSERT_TRUE(app.m_bNavDbLoaded);
        CMainFrame& frame = *app.GetMainFrame();
        frame.move(0, 0);
        frame.resize(GetParam());
        frame.activateWindow();
        QApplication::processEvents();
        app.pGetUserCfg()->SetCompanyDBPath(data.Path() + "/company");
        app.pGetUserCfg()->SetPilotDBPath(data.Path() + "/pilot");
    }
    // Exit without saving anything.
    void Exit(CTestMdnApp& app)
    {
        // The answers must be given before OnExit, which may ask about unsaved documents; No lets
        // them close unsaved.
        for (int i = 0; i < 3; ++i)
            boxes.Answer(IDNO);
        app.OnExit();
        Pump();
        app.ExitInstance();
    }

    // Uses the fixture's data member, which the base class has built before these initialisers
    // run. The folder name holds a blank, so the path setting is tried with one.
    std::string navFolder = data.Path() + "/Nav Data/";
    std::string almanac = data.Path() + "/current.alm";
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(MainWindow, WorkArea,
                         ::testing::Values(QSize(1280, 800), QSize(1092, 614), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize>& size) {
                             // Names the runs by size, such as 1280x800; gtest accepts only
                             // letters, digits and underscores here.
                             return std::to_string(size.param.width()) + "x" +
                                    std::to_string(size.param.height());
                         });

// Opens four windows in one session and checks three arrangements in turn: as opened, after
// Cascade and after Tile. ExpectInside runs after each opening too, so a window that lands outside
// is reported at the step that placed it.
TEST_P(WorkArea, DocumentWindowsFitTheDefaultMainWindowThroughCascadeAndTile)
{
    CTestMdnApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CMainFrame& frame = *app.GetMainFrame();
    QMdiArea& area = *frame.MdiArea();
    const std::string size = std::to_string(GetParam().width()) + "x" + std::to_string(GetParam().height());

    // Pilot, prediction definition and report, then the company window
    // among them, each checked as it opens.
    ASSERT_TRUE(frame.ExecuteCommand(ID_FILE_NEW_PILOT));
    ExpectInside(area, "pilot");
    CGpsRoute route;
    route.AddWaypoint("KSEA", CLat(47.449 * kDeg), CLon(-122.309 * kDeg), 0);
    route.AddWaypoint("5050N", CLat(50.0 * kDeg), CLon(-140.0 * kDeg), 1);
    route.AddWaypoint("KPDX", CLat(45.589 * kDeg), CLon(-122.598 * kDeg), 0);
    route.SetName("KSEA KPDX");
    app.CreateNewGpsDefVw(&route);
    ExpectInside(area, "definition");
    CAlmanac* almanacSet = nullptr;
    ASSERT_EQ(app.bGetAlmanac(almanacSet), 1);
    CGpsPredictionInput input(&route, almanacSet, &app.pGetUserCfg()->m_SatBlackball,
                              CTime(2016, 3, 8, 9, 0, 0), 60.0, 1);
    CGpsPredictionResults results;
    app.CreateNewGpsReportDoc(&input, &results);
    ExpectInside(area, "report");
    ASSERT_TRUE(frame.ExecuteCommand(ID_FILE_NEW_COMPANY));
    QApplication::processEvents();
    ASSERT_EQ(area.subWindowList().size(), 4);
    ExpectInside(area, "company");
    // Opened whole where the area has the room.
    for (QMdiSubWindow* child : area.subWindowList()) {
        const QSize hint = child->sizeHint();
        // Only windows whose hint fits the area are held to this check here; the content and size
        // checks below apply to all four.
        if (hint.width() <= area.viewport()->width() && hint.height() <= area.viewport()->height())
            ExpectViewReachable(*child, "opened");
        ExpectContentInSight(*child, "opened");
        // With a hint of 900 and an area of 800 the window must be at least 800 wide; ExpectInside
        // caps it at the same 800, so it fills the area.
        EXPECT_GE(child->width(), std::min(hint.width(), area.viewport()->width()))
            << child->windowTitle().toStdString();
        EXPECT_GE(child->height(), std::min(hint.height(), area.viewport()->height()))
            << child->windowTitle().toStdString();
    }
    SaveArtefact(frame.grab().toImage(), "work-area-opened-" + size + ".png");

    // Cascade: each window at its view's size as far as the room right of
    // and below its place allows, never a bare title bar.
    ASSERT_TRUE(frame.ExecuteCommand(ID_WINDOW_CASCADE));
    QApplication::processEvents();
    ExpectInside(area, "cascade");
    for (QMdiSubWindow* child : area.subWindowList()) {
        // What is left to the right of and below the window's corner: a 1000x600 area and a window
        // at 60,50 leave 940x550. A hint of 1000x400 is then cut to 940x400, width and height
        // separately.
        const QSize room = area.viewport()->size() - QSize(child->x(), child->y());
        EXPECT_EQ(child->size(), child->sizeHint().boundedTo(room)) << child->windowTitle().toStdString();
        EXPECT_GT(child->height(), 4 * QFontMetrics(child->font()).height())
            << child->windowTitle().toStdString();
        ExpectViewReachable(*child, "cascade");
        ExpectContentInSight(*child, "cascade");
    }
    SaveArtefact(frame.grab().toImage(), "work-area-cascade-" + size + ".png");

    // Tile: side by side; a window whose tile is smaller than its view
    // grows over its neighbours to show its view whole, as far as the area
    // allows, its page's tab and its buttons in sight.
    auto* pilot = frame.findChild<CPilotDbView*>();
    ASSERT_NE(pilot, nullptr);
    // Makes the last page current, so the tab that ExpectControlsInSight looks for is the one at
    // the end of the row.
    ASSERT_TRUE(pilot->GetTabControl().SelectTab(pilot->GetPageCount() - 1));
    // Qt's own tiling supplies the reference rectangles, recorded before the command runs and
    // arranges the windows again.
    area.tileSubWindows();
    std::map<QMdiSubWindow*, QRect> tiles;
    for (QMdiSubWindow* child : area.subWindowList())
        tiles[child] = child->geometry();
    ASSERT_TRUE(frame.ExecuteCommand(ID_WINDOW_TILE_HORZ));
    QApplication::processEvents();
    ExpectInside(area, "tile");
    const QSize room = area.viewport()->size();
    for (QMdiSubWindow* child : area.subWindowList()) {
        const std::string name = child->windowTitle().toStdString();
        const QRect tile = tiles[child];
        const QSize need = child->sizeHint();
        // A tile that holds the hint is kept to the pixel. Otherwise only the size is compared, as
        // the window may have to shift to stay inside: tile 600x300, hint 700x250 and room
        // 1000x600 give 700x300.
        if (tile.width() >= need.width() && tile.height() >= need.height())
            EXPECT_EQ(child->geometry(), tile) << name;
        else
            EXPECT_EQ(child->size(), tile.size().expandedTo(need).boundedTo(room)) << name;
        ExpectViewReachable(*child, "tile");
        ExpectControlsInSight(*child, "tile");
        ExpectContentInSight(*child, "tile");
    }
    SaveArtefact(frame.grab().toImage(), "work-area-tile-" + size + ".png");

    Exit(app);
}

// Takes one route from the company window to a definition window and on to a report, and asks that
// the window just called for be both active and on top.
TEST_P(WorkArea, PredictGpsAndReportComeToTheFront)
{
    CTestMdnApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CMainFrame& frame = *app.GetMainFrame();
    QMdiArea& area = *frame.MdiArea();
    app.pGetUserCfg()->SetGpsType(1);
    ASSERT_TRUE(frame.ExecuteCommand(ID_FILE_NEW_PILOT));
    ASSERT_TRUE(frame.ExecuteCommand(ID_FILE_NEW_COMPANY));
    Pump();
    ASSERT_EQ(app.GetCompanyTemplate()->GetDocumentCount(), 1);
    auto* company = dynamic_cast<CCompanyDBDoc*>(app.GetCompanyTemplate()->GetDocuments().front());
    ASSERT_NE(company, nullptr);
    // Looks the idents up in the application's navigation set; Start has already checked that the
    // database is loaded.
    CRouteFileSet resolver(CUserDBSet::GetAppNavSet(), false, 2);
    std::string error;
    const std::unique_ptr<CCompRouteDBRec> route = BuildRoute("SEAPDX", "KSEA KPDX", resolver, error);
    ASSERT_NE(route, nullptr) << error;
    ASSERT_GE(company->AddRoute(*route), 0);
    auto* view = qobject_cast<CCompDbView*>(company->GetFirstView());
    ASSERT_NE(view, nullptr);
    auto* page = dynamic_cast<CRouteViewPage*>(view->GetPage(0));
    ASSERT_NE(page, nullptr);
    // The route went straight into the document, so the page's list has to be refreshed before row
    // 0 can be selected.
    page->RefreshRouteList();
    const auto expectInFront = [&area](const QWidget* window, const char* when) {
        // Active and topmost are separate states in an MDI area, so both are checked; in stacking
        // order the topmost window comes last.
        EXPECT_EQ(area.activeSubWindow(), window) << when;
        ASSERT_FALSE(area.subWindowList().isEmpty());
        EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).last(), window) << when;
    };

    // From the company window in front: a new definition window, then the
    // open one taking the route again.
    for (const char* when : {"new definition", "definition again"}) {
        // Puts the company window back in front, so the second round shows whether an already open
        // definition window is raised. The count below stays at 1 because the open window is
        // reused.
        area.setActiveSubWindow(company->GetFrame());
        page->SelectRoute(0);
        page->GetDlgItemAs<QAbstractButton>(CRouteViewPage::IDC_PREDICT)->click();
        Pump();
        const auto definitions = frame.findChildren<CGpsDefView*>();
        ASSERT_EQ(definitions.size(), 1) << when;
        expectInFront(CMDIChildWnd::OfView(definitions[0]), when);
    }
    SaveArtefact(frame.grab().toImage(), "work-area-definition.png");

    CGpsDefView& definition = *frame.findChildren<CGpsDefView*>().front();
    definition.DatePicker()->setDate(QDate(2016, 2, 21));
    definition.TimePicker()->setTime(QTime(9, 0));
    definition.GetDlgItemAs<QAbstractButton>(CGpsDefView::IDC_REPORT)->click();
    Pump();
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    const auto reports = frame.findChildren<CGpsRptView*>();
    ASSERT_EQ(reports.size(), 1);
    expectInFront(CMDIChildWnd::OfView(reports[0]), "report");

    Exit(app);
}
