/*
 * Registers the alignment reference record for creation by run-time class.
 */
#include "DATABASE/POINTS/PilotAlgnRefDBRec.h"

IMPLEMENT_DYNCREATE(CPilotAlgnRefDBRec, CPilotWptRefDBRec)
