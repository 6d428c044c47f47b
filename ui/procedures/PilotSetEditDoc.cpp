#include "ui/procedures/PilotSetEditDoc.h"

#include "DATABASE/SETS/PilotDBSet.h"
#include "ui/ListChoiceDialog.h"
#include "ui/procedures/ProcDialog.h"

bool CPilotSetEditDoc::IsIdentifierFree(const std::string& id) const
{
    if (const auto* pilot = dynamic_cast<const CPilotDBSet*>(m_pSet))
        return pilot->IsIdentifierFree(id);
    CStringArray texts;
    CKeyList keys;
    ListMatchingKeys(id, 0xFFFFFFFF, texts, keys);
    return keys.IsEmpty();
}

bool CPilotSetEditDoc::CreateWaypoint(std::string&, CVkrDatabaseKey&)
{
    return false;
}

bool CPilotSetEditDoc::CreateAirport(std::string&, CVkrDatabaseKey&)
{
    return false;
}

int CPilotSetEditDoc::ChooseFromList(const std::string& caption, const CStringArray& texts,
                                     const CStringArray& details)
{
    CListChoiceDialog dlg;
    dlg.SetCaption(caption);
    dlg.SetRows(texts, details.size() == texts.size() ? details : CStringArray(texts.size()));
    if (RunModal(dlg) != IDOK)
        return -1;
    return dlg.GetSelectedIndex();
}

bool CPilotSetEditDoc::ChooseNearby(const std::string& title, const std::vector<const SPointList*>& sources,
                                    const std::vector<std::string>& sourceNames, int& source, int& row)
{
    CStringArray rows;
    std::vector<std::pair<int, int>> where;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        if (!sources[s])
            continue;
        for (std::size_t r = 0; r < sources[s]->names.size(); ++r) {
            const std::string name = s < sourceNames.size() ? sourceNames[s] : std::string();
            const std::string distance = r < sources[s]->distances.size() ? sources[s]->distances[r] : "";
            rows.push_back(name + "\t" + sources[s]->names[r] + "\t" + distance);
            where.emplace_back(static_cast<int>(s), static_cast<int>(r));
        }
    }
    const int choice = ChooseFromList(title, rows, CStringArray(rows.size()));
    if (choice < 0 || choice >= static_cast<int>(where.size()))
        return false;
    source = where[static_cast<std::size_t>(choice)].first;
    row = where[static_cast<std::size_t>(choice)].second;
    return true;
}
