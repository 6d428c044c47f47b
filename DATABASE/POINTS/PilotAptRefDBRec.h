#pragma once

#include "DATABASE/POINTS/PilotWptRefDBRec.h"

// A record of the pilot airport reference file (type 503).
class CPilotAptRefDBRec : public CPilotWptRefDBRec {
    DECLARE_DYNCREATE(CPilotAptRefDBRec)
public:
    CPilotAptRefDBRec() : CPilotWptRefDBRec(503) {}
};
