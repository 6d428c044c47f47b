#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DATABASE/NAVDB/JeppProceduralDB.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "platform/core/AppState.h"

class CDatabaseSet;

// The application state the procedure code asks for: system type and the
// navigation set.
class CTestAppState : public IAppState {
public:
    explicit CTestAppState(int systemType = 0, CDatabaseSet* nav = nullptr)
        : m_nSystemType(systemType), m_pNav(nav)
    {
        m_pPrev = SetAppState(this);
    }
    ~CTestAppState() override { SetAppState(m_pPrev); }
    CTestAppState(const CTestAppState&) = delete;
    CTestAppState& operator=(const CTestAppState&) = delete;

    bool GetNavExpirationDate(CTime&) const override { return false; }
    int GetSystemType() const override { return m_nSystemType; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }

    int m_nSystemType;
    CDatabaseSet* m_pNav;

private:
    const IAppState* m_pPrev;
};

// A procedural database of one group filled from a procedure description
// (tools/navdbbuild/ProcSection.h); fails the test on a description error.
std::unique_ptr<CJeppProceduralDB> BuildProcDB(const std::string& text, int group, int kind);

// The same written as a member file (name, type code) into a folder; returns its path.
std::string WriteProcFile(const std::string& folder, const std::string& name, const std::string& text,
                          int group, int kind, std::uint16_t typeCode);

// The packed procedures a description gives for its first record in a group.
std::vector<unsigned char> PackDescription(const std::string& text, int group);

// The first leg of the first segment of the first procedure of record 0.
CProceduralLegRecord* FirstLeg(const CJeppProceduralDB& db);
