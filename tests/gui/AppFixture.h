#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/MdnApp.h"
#include "foundation/ErrLog.h"
#include "platform/core/Clock.h"
#include "platform/core/SettingsStore.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The application object with the setup wizard's hook counted; the wizard
// itself runs only when a test asks for it.
class CTestMdnApp : public CMdnApp {
public:
    void FirstExecutionSetup() override
    {
        ++m_nWizardRuns;
        if (m_bRunWizard)
            CMdnApp::FirstExecutionSetup();
    }
    int m_nWizardRuns = 0;
    bool m_bRunWizard = false;
};

// An application in temporary folders: the configuration folder (where the
// settings file goes) and the data folder (the default root folder) both
// point into a fresh folder, with a fixed clock and scripted message boxes.
class AppFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        ErrLog().SetLevel(0);
        ErrLog().Close();
    }
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The frame's default place, 100, 50, moved left as far as a 740 pixels
    // wide window needs to stay on a narrower screen.
    static QPoint DefaultPlace()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        return QPoint(std::max(screen.left(), std::min(100, screen.right() + 1 - 740)), 50);
    }
    // The settings file of the next start, to prepare values in.
    std::unique_ptr<CSettingsStore> Settings() const
    {
        auto s = std::make_unique<CSettingsStore>();
        EXPECT_TRUE(s->Open(settingsPath));
        return s;
    }

    CTempDir data;
    CScopedEnv configHome{"XDG_CONFIG_HOME", data.Path() + "/config"};
    CScopedEnv dataHome{"XDG_DATA_HOME", data.Path() + "/data home"};
    std::string settingsPath = data.Path() + "/config/KRVC/Meridane 25.ini";
    std::string root = data.Path() + "/data home/meridane/";
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2016, 3, 7, 9, 0, 0).GetTime()};
    CScopedClock clockGuard{clock};
    CScriptedMessageBox boxes;
};
