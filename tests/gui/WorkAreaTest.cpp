// The document windows in the main window at its default size: each opens
// wholly inside the work area, and Cascade and Tile leave every one usable.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "Artefacts.h"
#include "NavDbBuilder.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "gps/AlmanacBuilder.h"
#include "gps/GpsPredictionInput.h"
#include "gps/GpsPredictionResults.h"
#include "gps/GpsRoute.h"
#include "platform/qt/MDIChildWnd.h"
#include "settings/UserCfg.h"
#include "support/TempDir.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

class WorkArea : public AppFixture {
protected:
    void SetUp() override
    {
        CNavDbDescription desc;
        std::string error;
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
        const QWidget* view = static_cast<CMDIChildWnd&>(child).GetView();
        auto* scroller = qobject_cast<QScrollArea*>(child.widget());
        ASSERT_TRUE(view && scroller) << name;
        const QSize need = view->minimumSizeHint().isValid() ? view->minimumSizeHint() : QSize(0, 0);
        EXPECT_GE(view->width(), need.width()) << name;
        EXPECT_GE(view->height(), need.height()) << name;
        const QSize shown = scroller->viewport()->size();
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), std::max(0, view->width() - shown.width()))
            << name;
        EXPECT_EQ(scroller->verticalScrollBar()->maximum(), std::max(0, view->height() - shown.height()))
            << name;
    }

    std::string navFolder = data.Path() + "/Nav Data/";
    std::string almanac = data.Path() + "/current.alm";
};

}  // namespace

TEST_F(WorkArea, DocumentWindowsFitTheDefaultMainWindowThroughCascadeAndTile)
{
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << box.text;
    ASSERT_TRUE(app.m_bNavDbLoaded);
    CMainFrame& frame = *app.GetMainFrame();
    frame.move(0, 0);
    frame.resize(1280, 800);
    QApplication::processEvents();
    QMdiArea& area = *frame.MdiArea();
    app.pGetUserCfg()->SetCompanyDBPath(data.Path() + "/company");
    app.pGetUserCfg()->SetPilotDBPath(data.Path() + "/pilot");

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
        if (hint.width() <= area.viewport()->width() && hint.height() <= area.viewport()->height())
            ExpectViewReachable(*child, "opened");
        EXPECT_GE(child->width(), std::min(hint.width(), area.viewport()->width()))
            << child->windowTitle().toStdString();
        EXPECT_GE(child->height(), std::min(hint.height(), area.viewport()->height()))
            << child->windowTitle().toStdString();
    }
    SaveArtefact(frame.grab().toImage(), "work-area-opened.png");

    // Cascade: each window at its view's size as far as the room right of
    // and below its place allows, never a bare title bar.
    ASSERT_TRUE(frame.ExecuteCommand(ID_WINDOW_CASCADE));
    QApplication::processEvents();
    ExpectInside(area, "cascade");
    for (QMdiSubWindow* child : area.subWindowList()) {
        const QSize room = area.viewport()->size() - QSize(child->x(), child->y());
        EXPECT_EQ(child->size(), child->sizeHint().boundedTo(room)) << child->windowTitle().toStdString();
        EXPECT_GT(child->height(), 4 * QFontMetrics(child->font()).height())
            << child->windowTitle().toStdString();
        ExpectViewReachable(*child, "cascade");
    }
    SaveArtefact(frame.grab().toImage(), "work-area-cascade.png");

    // Tile: side by side, each scrolling over a view larger than its tile.
    ASSERT_TRUE(frame.ExecuteCommand(ID_WINDOW_TILE_HORZ));
    QApplication::processEvents();
    ExpectInside(area, "tile");
    const QList<QMdiSubWindow*> tiles = area.subWindowList();
    for (QMdiSubWindow* child : tiles) {
        ExpectViewReachable(*child, "tile");
        for (QMdiSubWindow* other : tiles)
            EXPECT_TRUE(child == other || !child->geometry().intersects(other->geometry()));
    }
    SaveArtefact(frame.grab().toImage(), "work-area-tile.png");

    boxes.Answer(IDNO);
    boxes.Answer(IDNO);
    app.OnExit();
    Pump();
    app.ExitInstance();
}
