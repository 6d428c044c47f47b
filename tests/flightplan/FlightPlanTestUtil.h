#pragma once

#include <memory>
#include <string>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "RouteFileSet.h"
#include "flightplan/PrintPage.h"
#include "platform/core/AppState.h"
#include "support/TempDir.h"

class CCompRouteDBRec;

// An application state with a system type and a navigation set.
class CSystemTypeState : public IAppState {
public:
    explicit CSystemTypeState(int type, CDatabaseSet* nav = nullptr, bool navDate = false)
        : m_nType(type), m_pNav(nav), m_bNavDate(navDate), m_pPrev(SetAppState(this))
    {
    }
    ~CSystemTypeState() override { SetAppState(m_pPrev); }
    CSystemTypeState(const CSystemTypeState&) = delete;
    CSystemTypeState& operator=(const CSystemTypeState&) = delete;
    bool GetNavExpirationDate(CTime& date) const override;
    int GetSystemType() const override { return m_nType; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }

private:
    int m_nType;
    CDatabaseSet* m_pNav;
    bool m_bNavDate;
    const IAppState* m_pPrev;
};

bool MakeFolder(const std::string& path);
bool FileExists(const std::string& path);

// Fonts of a fixed pitch: every character is half the font's height wide,
// a line is the font's height.
class CFixedMetrics : public IPrintMetrics {
public:
    int TextWidth(const CPrintFont& font, const std::string& text) const override
    {
        return static_cast<int>(text.size()) * AveCharWidth(font);
    }
    int LineHeight(const CPrintFont& font) const override { return font.height; }
    int AveCharWidth(const CPrintFont& font) const override { return font.height / 2; }
};

// A navigation set with KJFK, KLAX, the waypoints ABC, DEF, XYZ on the airway
// J60, a SID and a STAR, and the waypoints W001 to W080 in a row; routes are
// built on it (BuildRoute tokens).
class CRouteWorld {
public:
    CRouteWorld();
    std::unique_ptr<CCompRouteDBRec> Route(const std::string& tokens, const std::string& name = "TEST");
    CJeppesenDBSet& Nav() { return m_nav; }
    CRouteFileSet& Routes() { return *m_pRoutes; }
    bool Ok() const { return m_bOk; }
    const std::string& Error() const { return m_strError; }

private:
    CTempDir m_dir;
    CJeppesenDBSet m_nav;
    std::unique_ptr<CRouteFileSet> m_pRoutes;
    bool m_bOk = false;
    std::string m_strError;
};

// "W001 W002 ... Wn".
std::string WaypointTokens(int n);
