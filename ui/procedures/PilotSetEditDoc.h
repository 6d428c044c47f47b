#pragma once

#include "ui/procedures/ProcEditDoc.h"

class CDatabaseSet;

// The editors' document over an open pilot set: searches and records
// through the set, the identifier check of the pilot set, and the choice
// lists in the list choice dialog. Point creation and the plain name search
// answer "nothing" here; the pilot document overrides them with its dialogs.
class CPilotSetEditDoc : public IProcEditDoc {
public:
    explicit CPilotSetEditDoc(CDatabaseSet* pilotSet) : m_pSet(pilotSet) {}

    const CDatabaseSet* GetSet() const override { return m_pSet; }
    bool IsIdentifierFree(const std::string& id) const override;
    bool CreateWaypoint(std::string& id, CVkrDatabaseKey& key) override;
    bool CreateAirport(std::string& id, CVkrDatabaseKey& key) override;
    int ChooseFromList(const std::string& caption, const CStringArray& texts,
                       const CStringArray& details) override;
    // The "List" dialog (297): each source under its kind (Airports, NDBs,
    // Intersect, VOR/PLT, Runways), or one source of another name alone.
    bool ChooseNearby(const std::string& title, const std::vector<const SPointList*>& sources,
                      const std::vector<std::string>& sourceNames, int& source, int& row) override;

private:
    CDatabaseSet* m_pSet;
};
