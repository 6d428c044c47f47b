#pragma once

#include "DATABASE/POINTS/PilotWptRefDB.h"

// The reference images of the pilot airport points (file APTREF, type 503): 201
// records, slots 1-200.
class CPilotAptRefDB : public CPilotWptRefDB {
    DECLARE_DYNCREATE(CPilotAptRefDB)
public:
    static constexpr int kRecords = 201;

    CPilotAptRefDB();

protected:
    void AllocateRecords() override;
};
