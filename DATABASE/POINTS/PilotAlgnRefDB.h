#pragma once

#include "DATABASE/POINTS/PilotWptRefDB.h"

// The reference images of the pilot alignment points (file ALNREF, type 502): 201
// records, slots 1-200.
class CPilotAlgnRefDB : public CPilotWptRefDB {
    DECLARE_DYNCREATE(CPilotAlgnRefDB)
public:
    static constexpr int kRecords = 201;

    CPilotAlgnRefDB();

protected:
    void AllocateRecords() override;
};
