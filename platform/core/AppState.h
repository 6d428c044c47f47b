#pragma once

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
};

// The state in force (a default that has nothing loaded when none is installed).
const IAppState& GetAppState();
// Installs a state; null restores the default. Returns the previous one.
const IAppState* SetAppState(const IAppState* state);
