#pragma once

#include <string>

#include "platform/core/Time.h"

class CDatabaseSet;

// What core code may ask of the running application. The application
// installs its implementation; without one, the answers are "nothing loaded".
class IAppState {
public:
    virtual ~IAppState() = default;
    // The expiration date of the loaded navigation database; false when none is loaded.
    virtual bool GetNavExpirationDate(CTime& date) const = 0;
    // The FMS system type in force (0 to 4).
    virtual int GetSystemType() const { return 0; }
    // The loaded navigation database set; null while none is loaded.
    virtual CDatabaseSet* GetNavDatabaseSet() const { return nullptr; }
    // The user's "Magnetic" preference: bearings shown magnetic (on by default).
    virtual bool IsMagnetic() const { return true; }
    // The navigation data folder and the company database folder as the
    // settings store holds them now (read afresh at each call); empty when
    // there is none.
    virtual std::string GetStoredNavDataPath() const { return {}; }
    // The program's root folder (error log, navigation data, exports).
    virtual std::string GetRootPath() const;
    virtual std::string GetStoredCompanyDBPath() const { return {}; }
    // The pilot and the company database sets open now (keys of kind 1 and
    // 2 resolve in them); null while none is open.
    virtual CDatabaseSet* GetCurrentPilotSet() const { return nullptr; }
    virtual CDatabaseSet* GetCurrentCompanySet() const { return nullptr; }
    // Records the folder a navigation data installation read its first
    // disk from (the settings' "Update Source"); the default keeps nothing.
    virtual void SetUpdateSource(const std::string& folder) const { (void)folder; }
};

// The state in force (a default that has nothing loaded when none is installed).
const IAppState& GetAppState();
// Installs a state; null restores the default. Returns the previous one.
const IAppState* SetAppState(const IAppState* state);
// The program root folder: the application's, or the default one.
std::string MdnRootPath();
