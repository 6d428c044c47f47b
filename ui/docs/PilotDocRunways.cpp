/*
 * Gives the runway page and dialog access to a pilot document. Runway edits go directly to the
 * pilot set, and a result of zero or more triggers Changed; a negative result is returned with the
 * document unmarked.
 */
#include "ui/docs/PilotDocRunways.h"

#include "ui/docs/PilotDBDoc.h"

CPilotDBSet& CPilotDocRunways::GetPilotSet() const
{
    return m_doc.GetSet();
}

void CPilotDocRunways::Changed()
{
    m_doc.MarkChanged();
    m_doc.UpdateAllViews();
}

int CPilotDocRunways::AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway)
{
    const int result = m_doc.GetSet().AddRunway(airportKey, runway);
    if (result >= 0)
        Changed();
    return result;
}

int CPilotDocRunways::ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                                    const CRunwayDescriptor& desc)
{
    const int result = m_doc.GetSet().ReplaceRunway(entry, runway, airportKey, desc);
    if (result >= 0)
        Changed();
    return result;
}

int CPilotDocRunways::DeleteRunwayEntry(int entry, int runway)
{
    const int result = m_doc.GetSet().DeleteRunwayAt(entry, runway);
    if (result >= 0)
        Changed();
    return result;
}

int CPilotDocRunways::AddAirport(const CBaseDBRec& airport)
{
    // This goes through the document's own AddAirport and not the set, so Changed is not called
    // here.
    return m_doc.AddAirport(airport);
}

std::unique_ptr<IRunwayDocument> MakePilotRunwayDocument(CDocument* doc)
{
    // The cast turns a null doc into null as well.
    auto* pilot = dynamic_cast<CPilotDBDoc*>(doc);
    if (!pilot)
        return nullptr;
    return std::make_unique<CPilotDocRunways>(*pilot);
}
