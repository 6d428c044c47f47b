/*
 * Registers the airport reference record for creation by run-time class.
 */
#include "DATABASE/POINTS/PilotAptRefDBRec.h"

IMPLEMENT_DYNCREATE(CPilotAptRefDBRec, CPilotWptRefDBRec)
