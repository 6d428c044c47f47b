#pragma once

#include "DATABASE/PROCEDURES/PilotSSALegObject.h"

// Repairs of the neighbouring leg after a leg was inserted or deleted, so
// that the chain of legs stays flyable.

// A TF or RF leg flies from the fix of the leg before it: its fromFixKey
// becomes that leg's fixKey, or its navaidKey when it has no fix.
void SetFromFixFromLeg(CPilotSSALegObject& leg, const CPilotSSALegObject& before);

// SID/STAR insertion: a TF following leg takes the new leg's fix as its
// from-fix, becomes DF after a leg ending without a fix or IF after an
// intercept; then an IF following leg becomes TF (from the new fix) or DF.
void RepairLegAfterInsert(const CPilotSSALegObject& newLeg, CPilotSSALegObject& following);

// How an approach turns an IF following leg into a leg from the new fix:
// Tier B a CF on the FAF-EOA course, Tier C a TF.
struct SApproachJoin {
    bool tierB = false;
    double fafToEoaCourse = 0.0;  // radians
    bool magnetic = false;
};
void RepairApproachLegAfterInsert(const CPilotSSALegObject& newLeg, CPilotSSALegObject& following,
                                  const SApproachJoin& join);

// SID/STAR deletion (previous may be null): a TF or RF following leg becomes
// IF without a previous leg, flies from the previous fix, becomes DF after a
// leg ending without a fix, or CF on the course of a previous intercept.
void RepairLegAfterDelete(const CPilotSSALegObject* previous, CPilotSSALegObject& following);

// Approach deletion: an IF following leg becomes TF or DF after the previous
// leg; a TF or RF following leg becomes IF when the deleted leg was the first
// of the final segment or of the missed approach, else as RepairLegAfterDelete.
void RepairApproachLegAfterDelete(const CPilotSSALegObject* previous, CPilotSSALegObject& following,
                                  bool deletedWasFirstOfSegment);
