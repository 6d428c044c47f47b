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
