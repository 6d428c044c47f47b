#pragma once

class CMDIFrameWnd;
class CMultiDocTemplate;
class CUserCfg;

// What the database documents and their commands need of the running
// application. The application installs itself; tests install their own.
class IDocHost {
public:
    virtual ~IDocHost() = default;
    // The main window; null when there is none.
    virtual CMDIFrameWnd* GetFrame() const = 0;
    virtual CUserCfg* GetUserCfg() const = 0;
    // The FMS system type in force (0 to 4).
    virtual int GetSystemType() const = 0;
    virtual CMultiDocTemplate* GetCompanyTemplate() const = 0;
    virtual CMultiDocTemplate* GetPilotTemplate() const = 0;
    // A navigation database is loaded, asking the user to install one first
    // when none is ("You Must First select a set of Nav Database").
    virtual bool RequireNavDatabase() = 0;
    // The satellite exclusion command of the application.
    virtual void ExcludeSatellites() {}
};

// The host in force; null when none is installed.
IDocHost* GetDocHost();
// Installs a host (null removes it); returns the previous one.
IDocHost* SetDocHost(IDocHost* host);
