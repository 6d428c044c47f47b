/*
 * Rewrites the type, from-fix and course of the leg after an inserted or deleted one, in place,
 * judging the leg now before it by how it ends: at a fix, without a fix or in an intercept.
 * Insertion runs the shared TF step first and the IF step on its result. Approach deletion settles
 * its own cases and hands the rest to the SID/STAR deletion.
 */
#include "DATABASE/PROCEDURES/LegRepairs.h"

namespace {
using L = CPilotSSALegObject;

// The TF half of an insertion repair, shared by both editors.
void RepairTfAfterInsert(const L& newLeg, L& following)
{
    if (following.legType != L::TF)
        return;
    if (newLeg.EndsAtFix())
        following.fromFixKey = newLeg.fixKey;
    else if (newLeg.EndsWithoutFix())
        following.legType = L::DF;
    else if (newLeg.EndsInIntercept())
        following.legType = L::IF;
}
}  // namespace

void SetFromFixFromLeg(CPilotSSALegObject& leg, const CPilotSSALegObject& before)
{
    leg.fromFixKey = before.fixKey.IsNull(0) ? before.navaidKey : before.fixKey;
}

void RepairLegAfterInsert(const CPilotSSALegObject& newLeg, CPilotSSALegObject& following)
{
    RepairTfAfterInsert(newLeg, following);
    // A TF turned into IF by the step above also gets past this test, but only after an intercept,
    // which neither branch below handles, so it stays IF.
    if (following.legType != L::IF)
        return;
    if (newLeg.EndsAtFix()) {
        following.legType = L::TF;
        following.fromFixKey = newLeg.fixKey;
    } else if (newLeg.EndsWithoutFix()) {
        following.legType = L::DF;
    }
}

void RepairApproachLegAfterInsert(const CPilotSSALegObject& newLeg, CPilotSSALegObject& following,
                                  const SApproachJoin& join)
{
    RepairTfAfterInsert(newLeg, following);
    if (following.legType != L::IF)
        return;
    if (newLeg.EndsAtFix()) {
        if (join.tierB) {
            following.legType = L::CF;
            following.course = join.fafToEoaCourse;
            // Written together with the course, since the flag says how to read it: 0 magnetic,
            // 0x40 true.
            following.trueCourse = join.magnetic ? 0 : 0x40;
        } else {
            following.legType = L::TF;
        }
        following.fromFixKey = newLeg.fixKey;
    } else if (newLeg.EndsWithoutFix()) {
        following.legType = L::DF;
    }
}

void RepairLegAfterDelete(const CPilotSSALegObject* previous, CPilotSSALegObject& following)
{
    if (following.legType != L::TF && following.legType != L::RF)
        return;
    if (!previous) {
        following.legType = L::IF;
    } else if (previous->EndsAtFix()) {
        following.fromFixKey = previous->fixKey;
    } else if (previous->EndsWithoutFix()) {
        following.legType = L::DF;
    } else if (previous->EndsInIntercept()) {
        following.legType = L::CF;
        following.course = previous->course;
    }
}

void RepairApproachLegAfterDelete(const CPilotSSALegObject* previous, CPilotSSALegObject& following,
                                  bool deletedWasFirstOfSegment)
{
    // An IF is settled here: without a previous leg, or after an intercept, it stays IF.
    if (following.legType == L::IF) {
        if (!previous)
            return;
        if (previous->EndsAtFix()) {
            following.legType = L::TF;
            following.fromFixKey = previous->fixKey;
        } else if (previous->EndsWithoutFix()) {
            following.legType = L::DF;
        }
        return;
    }
    // Tested before the previous leg is looked at, so even one ending at a fix is not joined
    // across the segment start.
    if ((following.legType == L::TF || following.legType == L::RF) && deletedWasFirstOfSegment) {
        following.legType = L::IF;
        return;
    }
    RepairLegAfterDelete(previous, following);
}
