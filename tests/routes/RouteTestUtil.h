#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "platform/core/AppState.h"
#include "support/TempDir.h"

// An application state with a navigation set and the open user sets.
class CTestAppState : public IAppState {
public:
    explicit CTestAppState(CDatabaseSet* nav) : m_pNav(nav), m_pPrev(SetAppState(this)) {}
    ~CTestAppState() override { SetAppState(m_pPrev); }
    CTestAppState(const CTestAppState&) = delete;
    CTestAppState& operator=(const CTestAppState&) = delete;
    bool GetNavExpirationDate(CTime&) const override { return false; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }
    CDatabaseSet* GetCurrentPilotSet() const override { return m_pPilot; }
    CDatabaseSet* GetCurrentCompanySet() const override { return m_pCompany; }

    CDatabaseSet* m_pNav;
    CDatabaseSet* m_pPilot = nullptr;
    CDatabaseSet* m_pCompany = nullptr;

private:
    const IAppState* m_pPrev;
};

// Builds a navigation folder from a description (printf form with the group
// as its only argument) and loads it; false with a message.
bool MakeNavSet(const char* description, int group, const std::string& folder, CJeppesenDBSet& set,
                std::string& error);

// Rewrites the header sum and data checksum of a member file of system
// types 0 to 2 (16-byte file header) after a test changed its bytes.
void FixChecksums(std::vector<unsigned char>& file);
