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
    // The frame's first place: centred, four fifths of the screen each way,
    // at least 740 x 480.
    static QRect FirstPlace()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int w = std::min(screen.width(), std::max(740, screen.width() * 4 / 5));
        const int h = std::min(screen.height(), std::max(480, screen.height() * 4 / 5));
        return QRect(screen.left() + (screen.width() - w) / 2, screen.top() + (screen.height() - h) / 2, w,
                     h);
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
