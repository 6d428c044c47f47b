#pragma once

#include "flightplan/SlotStore.h"

// The pilots the flight-plan dialogs offer: up to ten, each with two
// address lines and a telephone, kept in the section "Pilot Information".
class CPilotInfo : public CSlotStore {
public:
    enum Value { kAddress1, kAddress2, kPhone, kValueCount };

    CPilotInfo();

    void GetAddress1(CStringArray& list) const { GetValues(kAddress1, list); }
    void SetAddress1(const CStringArray& list) { SetValues(kAddress1, list); }
    void GetAddress2(CStringArray& list) const { GetValues(kAddress2, list); }
    void SetAddress2(const CStringArray& list) { SetValues(kAddress2, list); }
    void GetPhone(CStringArray& list) const { GetValues(kPhone, list); }
    void SetPhone(const CStringArray& list) { SetValues(kPhone, list); }
};
