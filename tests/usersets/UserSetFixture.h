#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "platform/core/AppState.h"
#include "platform/core/Clock.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "support/UserSetNav.h"

// The application as the user sets see it: a system type in force and a
// loaded navigation set (or none).
class CUserSetAppState : public IAppState {
public:
    bool GetNavExpirationDate(CTime& date) const override;
    int GetSystemType() const override { return m_nSystemType; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }

    int m_nSystemType = 2;
    CDatabaseSet* m_pNav = nullptr;
};

// A navigation set whose folder size is given (the memory budget).
class CSizedNavSet : public CJeppesenDBSet {
public:
    int GetTotalHeaderSize() override { return m_nFolderBytes; }
    int m_nFolderBytes = 0;
};

// Fixed clock (2026-03-05 13:45:30 UTC), UTC time zone, a navigation
// database built for the system type and loaded, and the application state
// installed for the test's lifetime.
class UserSetTest : public ::testing::Test {
protected:
    UserSetTest();
    ~UserSetTest() override;

    // Builds and loads a navigation folder for a system type (cycle -1: one
    // of the group's range) and puts the system type in force.
    void UseSystemType(int systemType, int cycle = -1);

    // Description lines added to the navigation database UseSystemType builds.
    std::string m_extraNav;
    static constexpr std::int64_t kNow = 1772718330;  // 2026-03-05 13:45:30 UTC

    CScopedTimeZone m_tz{"UTC"};
    CFixedClock m_clock{kNow};
    CScopedClock m_scopedClock{m_clock};
    CTempDir m_dir;
    CSizedNavSet m_nav;
    CUserSetAppState m_state;
    const IAppState* m_prevState = nullptr;
};

// Every file of a folder, name and bytes, sorted by name (the lock file of
// the folder's writers left out, here and below).
std::vector<std::pair<std::string, std::vector<unsigned char>>> FolderFiles(const std::string& folder);
// The names of the entries of a folder (files and folders), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
