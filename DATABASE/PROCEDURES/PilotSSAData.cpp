/*
 * Copies a procedure's fields and legs, and renumbers the pilot keys it holds when a record is
 * inserted into a pilot database. The renumbering reaches the legs through the virtual
 * ForEachLegList, so a derived class with more leg lists has only to override that visitor.
 */
#include "DATABASE/PROCEDURES/PilotSSAData.h"

CPilotSSAData::CPilotSSAData()
{
    airportKey.SetNull();
    runwayKey.SetNull();
}

void CPilotSSAData::Copy(const CPilotSSAData& source)
{
    if (&source == this)
        return;
    recordIndex = source.recordIndex;
    procedureIndex = source.procedureIndex;
    pilotSet = source.pilotSet;
    airportKey = source.airportKey;
    ident = source.ident;
    runwayKey = source.runwayKey;
    AppendLegCopies(source.legs, legs);
}

void CPilotSSAData::ForEachLegList(const std::function<void(CPilotLegList&)>& fn)
{
    fn(legs);
}

namespace {
// Part 0 is the database and part 1 the record in it. With newKey at record 4, a pilot key of the
// same database at 4 becomes 5, and one at 3 stays.
void ShiftKey(CVkrDatabaseKey& key, const CVkrDatabaseKey& newKey)
{
    if (key.m_nKind == CVkrDatabaseKey::kindPilot && !key.IsNull(0) && !key.IsNull(1) &&
        key.m_nPart[0] == newKey.m_nPart[0] && key.m_nPart[1] >= newKey.m_nPart[1])
        ++key.m_nPart[1];
}
}  // namespace

void CPilotSSAData::ShiftKeysAfterNewRecord(const CVkrDatabaseKey& newKey)
{
    if (newKey.IsNull(0) || newKey.IsNull(1))
        return;
    using L = CPilotSSALegObject;
    ForEachLegList([&](CPilotLegList& list) {
        for (auto& leg : list) {
            // The previous leg's fix, whatever this leg's type.
            ShiftKey(leg->fromFixKey, newKey);
            // The cases follow the keys CSSALeg packs for each type, so a new leg type needs
            // changes in both places. FD has two because its navaid is stored in a continuation
            // record.
            switch (leg->legType) {
                case L::AF:
                case L::CD:
                case L::CR:
                case L::VD:
                case L::VR:
                    ShiftKey(leg->navaidKey, newKey);
                    break;
                case L::FD:
                    ShiftKey(leg->fixKey, newKey);
                    ShiftKey(leg->navaidKey, newKey);
                    break;
                case L::RF:
                    ShiftKey(leg->fixKey, newKey);
                    ShiftKey(leg->arcCenterKey, newKey);
                    break;
                case L::CA:
                case L::CI:
                case L::VA:
                case L::VI:
                case L::VM:
                    break;
                default:
                    ShiftKey(leg->fixKey, newKey);
                    break;
            }
        }
    });
    ShiftKey(airportKey, newKey);
    ShiftKey(runwayKey, newKey);
}
