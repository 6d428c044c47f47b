#pragma once

#include <memory>
#include <string>

#include "../usersets/UserSetFixture.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "support/ScriptedMessageBox.h"

// A navigation database built from a description and loaded, system type 3
// in force, a fixed clock (2026-03-05 13:45:30 UTC) and recorded message
// boxes; new company and pilot sets made against it.
class UpdateTest : public ::testing::Test {
protected:
    UpdateTest();
    ~UpdateTest() override;

    // Builds a navigation folder (group 3, cycle 1203 unless the text gives
    // a header) and loads it into nav.
    void LoadNav(CSizedNavSet& nav, const std::string& description, const std::string& name);
    // Empty sets of system type 3 against the loaded navigation set.
    std::unique_ptr<CCompanyDBSet> NewCompanySet();
    std::unique_ptr<CPilotDBSet> NewPilotSet();
    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;

    static constexpr std::int64_t kNow = 1772718330;  // 2026-03-05 13:45:30 UTC

    CScopedTimeZone m_tz{"UTC"};
    CFixedClock m_clock{kNow};
    CScopedClock m_scopedClock{m_clock};
    CTempDir m_dir;
    CSizedNavSet m_nav;
    CUserSetAppState m_state;
    CScriptedMessageBox m_boxes;
    const IAppState* m_prevState = nullptr;
};
