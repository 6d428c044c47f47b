#pragma once

#include "DATABASE/POINTS/PilotWptRefDBRec.h"

// A record of the pilot alignment reference file (type 502).
class CPilotAlgnRefDBRec : public CPilotWptRefDBRec {
    DECLARE_DYNCREATE(CPilotAlgnRefDBRec)
public:
    CPilotAlgnRefDBRec() : CPilotWptRefDBRec(502) {}
};
