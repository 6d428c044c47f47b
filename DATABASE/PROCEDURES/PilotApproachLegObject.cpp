/*
 * Defaults a new approach leg to type CD and assigns whole legs, leaving self-assignment without
 * effect.
 */
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"

CPilotApproachLegObject::CPilotApproachLegObject()
{
    legType = CD;
}

void CPilotApproachLegObject::Assign(const CPilotApproachLegObject& source)
{
    if (&source != this)
        CPilotApproachLegObject::operator=(source);
}
