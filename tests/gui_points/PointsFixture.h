#pragma once

#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "platform/core/AppState.h"
#include "platform/core/Clock.h"
#include "platform/core/StringArray.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// What the point dialogs and pages ask of the application: a loaded
// navigation set (or none), the system type, the "Magnetic" preference.
class CPointsAppState : public IAppState {
public:
    bool GetNavExpirationDate(CTime& date) const override;
    int GetSystemType() const override { return m_nSystemType; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }
    bool IsMagnetic() const override { return m_bMagnetic; }
    CDatabaseSet* GetCurrentPilotSet() const override { return m_pPilot; }
    CDatabaseSet* GetCurrentCompanySet() const override { return m_pCompany; }

    int m_nSystemType = 2;
    bool m_bMagnetic = false;
    CDatabaseSet* m_pNav = nullptr;
    CDatabaseSet* m_pPilot = nullptr;
    CDatabaseSet* m_pCompany = nullptr;
};

// A navigation database made by the builder (system type 2), loaded; an
// empty pilot set and an empty company set on it; scripted message boxes.
//   vor NAVPT 40.0 -73.0 (13 W), ndb NDBX 40.2 -73.1, ndb DUPNB 41.2 -73.1 and 49.2 -123.0 (CAN), enroute
//   ENRTE 40.3 -73.3, vor FARVR 44.2 -73.0 (252 nm north of NAVPT), airports KNAV and KBTH.
class PointsTest : public ::testing::Test {
protected:
    PointsTest();
    ~PointsTest() override;

    // Drops the navigation set from the application (none loaded).
    void UnloadNav() { m_state.m_pNav = nullptr; }

    static constexpr std::int64_t kNow = 1772718330;  // 2026-03-05 13:45:30 UTC

    CScopedTimeZone m_tz{"UTC"};
    CFixedClock m_clock{kNow};
    CScopedClock m_scopedClock{m_clock};
    CTempDir m_dir;
    CJeppesenDBSet m_nav;
    CPointsAppState m_state;
    const IAppState* m_prevState = nullptr;
    std::unique_ptr<CPilotDBSet> m_pilot;
    std::unique_ptr<CCompanyDBSet> m_company;
    CScriptedMessageBox m_boxes;
    // Result lists are never shown: the chooser records the offer and
    // answers with s_nChoice (-1: Cancel).
    static int s_nChoice;
    static std::vector<std::string> s_offered;
    static std::string s_offerTitle;
    int (*m_prevChooser)(QWidget*, const CStringArray&, const CStringArray&, const std::string&) = nullptr;
};

// Key presses and releases as the user types them.
void PressKey(QWidget* w, int key, const QString& text = QString(),
              Qt::KeyboardModifiers mods = Qt::NoModifier);
void TypeText(QWidget* w, const QString& text);
// Runs the events posted so far.
void ProcessEvents();
// Saves a picture of a widget among the test artefacts.
void SaveShot(QWidget* w, const std::string& name);
