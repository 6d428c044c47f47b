/*
 * Forwards runway and airport stores to a bare pilot set, words the message for a failed store,
 * and runs the pilot runway dialog for a caller that wants one new runway. The dialog collects the
 * runway; the store follows here once it closes with OK, and a failure is reported to the user
 * before the caller gets false.
 */
#include "ui/points/RunwayDocument.h"

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "platform/core/MessageBox.h"
#include "ui/points/RunwayDlg.h"

int CPilotSetRunwayDocument::AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway)
{
    return m_set.AddRunway(airportKey, runway);
}

int CPilotSetRunwayDocument::ReplaceRunway(int entry, int runway, const CVkrDatabaseKey& airportKey,
                                           const CRunwayDescriptor& desc)
{
    return m_set.ReplaceRunway(entry, runway, airportKey, desc);
}

int CPilotSetRunwayDocument::DeleteRunwayEntry(int entry, int runway)
{
    return m_set.DeleteRunwayAt(entry, runway);
}

int CPilotSetRunwayDocument::AddAirport(const CBaseDBRec& airport)
{
    return m_set.AddRecord(CPilotDBSet::typeAirport, airport);
}

std::string RunwayStoreMessage(int result)
{
    if (result == CPilotRunwayDB::addDatabaseFull || result == CPilotRunwayDB::addReferencesFull)
        return "The Runway Database is Full";
    if (result == CPilotRunwayDB::addEntryTooLong)
        return "The airport has no room for another runway";
    // Covers each result without a text of its own above.
    return "MDN was unable to store to the Pilot Runway Database";
}

bool RunPilotRunwayDialog(IRunwayDocument& doc, const CVkrDatabaseKey& airportKey, std::string& designator,
                          QWidget* parent)
{
    CPRunwayDlg dlg(airportKey, designator, parent);
    dlg.m_pDoc = &doc;
    if (dlg.DoModal() != IDOK)
        return false;
    const int stored = doc.AddRunway(dlg.GetKey(), dlg.GetRunwayDescriptor());
    // Entry index 0 is a successful store, so the test is for negative results and not for zero.
    if (stored < 0) {
        MdnMessageBox(RunwayStoreMessage(stored), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Written after the store has succeeded: on cancel or failure the caller's string stays as it
    // was.
    designator = dlg.GetRunwayDesignator();
    return true;
}

bool RunPilotRunwayDialog(CPilotDBSet& set, const CVkrDatabaseKey& airportKey, std::string& designator,
                          QWidget* parent)
{
    // A local wrapper is enough, because the modal dialog has finished before it goes out of
    // scope.
    CPilotSetRunwayDocument doc(set);
    return RunPilotRunwayDialog(doc, airportKey, designator, parent);
}
