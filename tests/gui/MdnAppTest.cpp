#include <QCoreApplication>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/ErrLog.h"
#include "app/gui/MainFrame.h"
#include "app/gui/MdnApp.h"
#include "app/gui/Splash.h"
#include "platform/core/Clock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

namespace {
// An application in a temporary root folder with a fixed clock.
class MdnAppFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        ErrLog().SetLevel(0);
        ErrLog().Close();
    }
    void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    CTempDir data;
    std::string root = data.Path() + "/Mdn Root";
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2016, 3, 7, 9, 0, 0).GetTime()};
    CScopedClock clockGuard{clock};
    CScriptedMessageBox boxes;
};
}  // namespace

TEST_F(MdnAppFixture, StartsToAnEnabledMainFrameAndExits)
{
    CMdnApp app;
    EXPECT_TRUE(app.m_bClockOk);
    EXPECT_EQ(QCoreApplication::applicationName(), "Meridane 25");  // message box captions
    app.SetRootPath(root);
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(GetSplash(), nullptr);
    EXPECT_EQ(frame->windowTitle(), "Meridane 25.8 (FMS QDL 412/512, 413/513)  ");
    EXPECT_EQ(app.m_nSystemType, 3);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(root + "/MDNErr"));
    EXPECT_TRUE(frame->IsCommandEnabled(57665));

    EXPECT_TRUE(frame->ExecuteCommand(57665));  // E&xit
    EXPECT_TRUE(app.IsExiting());
    Pump();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(MdnAppFixture, ClosingTheWindowRunsExit)
{
    CMdnApp app;
    app.SetRootPath(root);
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    // The first close request becomes E&xit, which closes the window again.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(app.IsExiting());
    EXPECT_TRUE(frame->isVisible());
    Pump();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MdnAppFixture, LogLevelOnTheCommandLineOpensTheLog)
{
    CMdnApp app;
    app.SetRootPath(root);
    ASSERT_TRUE(app.InitInstance({"3"}));
    EXPECT_TRUE(std::filesystem::exists(root + "/MDNErr/MDNerror.log"));
    EXPECT_EQ(ErrLog().GetLevel(), 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);  // the log's own notice
    const std::string log = ReadAllText(root + "/MDNErr/MDNerror.log");
    EXPECT_NE(log.find("CreateSplash"), std::string::npos);
}

TEST_F(MdnAppFixture, ClockOutOfRangeEndsWithoutAWindow)
{
    clock.Set(CTime(2040, 1, 2, 0, 0, 0).GetTime());
    CMdnApp app;
    EXPECT_FALSE(app.m_bClockOk);
    EXPECT_EQ(app.m_timeNow, CTime(2030, 1, 1, 12, 0, 0));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Check your PC time."), std::string::npos);
    app.SetRootPath(root);
    EXPECT_TRUE(app.InitInstance({"3"}));
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_EQ(GetSplash(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(app.ExitInstance(), 0);
}
