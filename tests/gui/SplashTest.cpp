#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

#include "app/Splash.h"
#include "platform/core/Progress.h"
#include "support/TestEnv.h"
#include "ui/DialogBitmap.h"
#include "ui/GradProgressCtrl.h"
#include "ui/ProgressCancelDialog.h"
#include "ui/SplashDlg.h"

namespace {
// A splash created and destroyed around each test.
class SplashFixture : public ::testing::Test {
protected:
    void SetUp() override { CreateSplash(); }
    void TearDown() override { DestroySplash(); }
    CSplashDlg& Splash() { return *GetSplash(); }
};

const CDialogTemplate kProgressTemplate{
    9108,
    "GPS Availability Prediction",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    180,
    50,
    {
        {ControlKind::Progress, CProgressCancelDialog::IDC_PROGRESS, "", 10, 10, 160, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 65, 30, 50, 14, CtlHidden},
    },
};
const CDialogTemplateRegistration kRegistration(kProgressTemplate);

void PressEscape(QWidget* w)
{
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
}
}  // namespace

TEST_F(SplashFixture, BarPositionIsDoneTimesRangeOverTotal)
{
    struct Case {
        unsigned total;
        int done;
        int position;
    };
    const Case cases[] = {
        {100, 37, 370}, {3, 1, 333},     {100, 100, 1000}, {100, 250, 1000},
        {100, 0, 0},    {100, -1, 1000},  // counts are unsigned: a negative one is past the end
    };
    for (const Case& c : cases) {
        Splash().ShowFileProgress(c.total);
        Splash().SetFileProgress(c.done);
        EXPECT_EQ(Splash().GetFilePosition(), c.position) << c.total << " " << c.done;
        Splash().ShowTotalProgress(c.total);
        Splash().SetTotalProgress(c.done);
        EXPECT_EQ(Splash().GetTotalPosition(), c.position) << c.total << " " << c.done;
    }
}

TEST_F(SplashFixture, CallbacksDriveTheSplashWhileItExists)
{
    // CreateSplash set both totals to 100.
    SetFileProgress(37);
    SetTotalProgress(50);
    EXPECT_EQ(Splash().GetFilePosition(), 370);
    EXPECT_EQ(Splash().GetTotalPosition(), 500);
    SetStatusStr("Loading VHF navaids", 0);
    SetStatusStr("Checking \xC2\xB0", 1);
    EXPECT_EQ(Splash().GetDlgItemText(CSplashDlg::IDC_STATUS), "Loading VHF navaids");
    EXPECT_EQ(Splash().GetDlgItemText(CSplashDlg::IDC_STATUS2), "Checking \xC2\xB0");

    DestroySplash();
    EXPECT_EQ(GetSplash(), nullptr);
    // Without a splash the callbacks reach nobody.
    SetFileProgress(10);
    SetStatusStr("gone", 0);
    CreateSplash();
    EXPECT_NE(GetSplash(), nullptr);
}

TEST_F(SplashFixture, ProgressPumpsEventsSoCancelGetsThrough)
{
    // A click waiting in the queue while long work runs.
    auto* cancel = Splash().GetDlgItemAs<QPushButton>(IDCANCEL);
    QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
    EXPECT_EQ(SplashCancelFlag(), 0);
    SetFileProgress(10);
    EXPECT_EQ(SplashCancelFlag(), 1);
}

TEST_F(SplashFixture, BarsRepaintAtMostEveryIntervalAndKeepMoving)
{
    qint64 now = 1000;
    Splash().SetClock([&now] { return now; });
    int fileChanges = 0, totalChanges = 0;
    QObject::connect(Splash().FileBar(), &QProgressBar::valueChanged, [&] { ++fileChanges; });
    QObject::connect(Splash().TotalBar(), &QProgressBar::valueChanged, [&] { ++totalChanges; });
    // Ten files of a thousand steps each, the clock 1 ms on every tenth step:
    // 1000 ms in all, at most one repaint per bar in each 50 ms.
    Splash().ShowTotalProgress(10);
    for (int file = 1; file <= 10; ++file) {
        Splash().ShowFileProgress(1000);
        for (int step = 1; step <= 1000; ++step) {
            if (step % 10 == 0)
                ++now;
            SetFileProgress(step);
        }
        SetTotalProgress(file);
    }
    // File bar: steps 1, 500 and 1000 of the first file; 500 and 1000 of
    // each other (its 0 at the start of a file is held back and overtaken).
    // Total bar: each file, 100 ms apart.
    EXPECT_EQ(fileChanges, 3 + 9 * 2);
    EXPECT_EQ(totalChanges, 10);
    EXPECT_EQ(Splash().GetFilePosition(), 1000);
    EXPECT_EQ(Splash().GetTotalPosition(), 1000);
    // A position within the interval is held back however long events run...
    SetFileProgress(700);
    EXPECT_EQ(Splash().GetFilePosition(), 7000 / 10);
    const auto runEvents = [] {
        QThread::msleep(10);
        QApplication::processEvents();
    };
    for (int i = 0; i < 15; ++i)  // the bar's timer fires meanwhile
        runEvents();
    EXPECT_EQ(Splash().FileBar()->value(), 1000);
    // ...and reaches the bar once the interval has passed on the clock.
    now += CSplashDlg::kRepaintMs;
    for (int i = 0; i < 500 && Splash().FileBar()->value() != 700; ++i)
        runEvents();
    EXPECT_EQ(Splash().FileBar()->value(), 700);
}

TEST_F(SplashFixture, TemplateTextsAndBitmap)
{
    EXPECT_TRUE(Splash().isVisible());
    EXPECT_EQ(Splash().GetDlgItemText(IDCANCEL), "&Cancel Load");
    Splash().SetCancelText("&Stop");
    Splash().SetStatusText3("Copying HDR1508.000");
    EXPECT_EQ(Splash().GetDlgItemText(IDCANCEL), "&Stop");
    EXPECT_EQ(Splash().GetDlgItemText(CSplashDlg::IDC_STATUS3), "Copying HDR1508.000");
    auto* bitmap = Splash().GetDlgItemAs<CDialogBitmap>(CSplashDlg::IDC_BITMAP);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->isEnabled());
    EXPECT_EQ(bitmap->size(), QSize(bitmap->GetBitmapWidth() + 8, bitmap->GetBitmapHeight() + 8));
    EXPECT_GT(bitmap->GetBitmapWidth(), 0);
    EXPECT_EQ(Splash().TotalBar()->maximum(), 1000);
    EXPECT_EQ(Splash().FileBar()->maximum(), 1000);
}

TEST_F(SplashFixture, CancelTwiceKeepsTheFlagAtOne)
{
    EXPECT_EQ(SplashCancelFlag(), 0);
    auto* cancel = Splash().GetDlgItemAs<QPushButton>(IDCANCEL);
    cancel->click();
    EXPECT_EQ(SplashCancelFlag(), 1);
    EXPECT_FALSE(Splash().isVisible());
    cancel->click();
    EXPECT_EQ(SplashCancelFlag(), 1);
    // The splash has no Close command: a close request changes nothing.
    DestroySplash();
    CreateSplash();
    EXPECT_FALSE(Splash().close());
    EXPECT_EQ(SplashCancelFlag(), 0);
    EXPECT_TRUE(Splash().isVisible());
    // A new splash starts with the flag down.
    DestroySplash();
    CreateSplash();
    EXPECT_EQ(SplashCancelFlag(), 0);
}

TEST(Splash, UpdateBeforeATotalIsRefused)
{
    CCapturedErrLog log;
    int flag = 7;
    CSplashDlg splash(&flag);
    EXPECT_EQ(flag, 0);
    const int before = splash.FileBar()->value();
    splash.SetFileProgress(50);
    splash.SetTotalProgress(50);
    EXPECT_EQ(splash.FileBar()->value(), before);
    EXPECT_EQ(log.Assertions(), 2);
    EXPECT_EQ(log.Count("SPLASH"), 2);
    splash.ShowFileProgress(10);
    splash.SetFileProgress(5);
    EXPECT_EQ(splash.GetFilePosition(), 500);
    EXPECT_EQ(log.Assertions(), 2);
}

TEST(ProgressCancelDialog, PositionIsClippedToTheMaximum)
{
    int flag = 3;
    CProgressCancelDialog dlg(9108, &flag, 200);
    EXPECT_EQ(flag, 0);
    ASSERT_NE(dlg.Bar(), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(CProgressCancelDialog::IDC_PROGRESS), dlg.Bar());
    EXPECT_EQ(dlg.Bar()->maximum(), 200);
    dlg.SetPos(50);
    EXPECT_EQ(dlg.Bar()->value(), 50);
    dlg.SetPos(250);
    EXPECT_EQ(dlg.Bar()->value(), 200);
    dlg.SetPos(0xFFFFFFFFu);
    EXPECT_EQ(dlg.Bar()->value(), 200);
    // Through the core's seam.
    IProgressPos& pos = dlg;
    pos.SetPos(120);
    EXPECT_EQ(dlg.Bar()->value(), 120);
}

TEST(ProgressCancelDialog, SetPosPumpsEventsSoCancelGetsThrough)
{
    int flag = 0;
    CProgressCancelDialog dlg(9108, &flag, 10);
    dlg.show();
    QMetaObject::invokeMethod(
        &dlg, [&dlg] { PressEscape(&dlg); }, Qt::QueuedConnection);
    dlg.SetPos(1);
    EXPECT_EQ(flag, 1);
}

TEST(ProgressCancelDialog, EscapeSetsTheFlag)
{
    int flag = 0;
    CProgressCancelDialog dlg(9108, &flag, 10);
    dlg.show();
    PressEscape(&dlg);
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(ProgressCancelDialog, WithoutAFlagCancelIsIgnored)
{
    CCapturedErrLog log;
    CProgressCancelDialog dlg(9108, nullptr, 10);
    EXPECT_EQ(log.Assertions(), 1);
    EXPECT_EQ(log.Count("PROGCDLG"), 1);
    dlg.show();
    PressEscape(&dlg);
    EXPECT_TRUE(dlg.isVisible());
}
