/*
 * Answers the procedure editors' questions over one database set: whether an identifier is free,
 * and which list entry or nearby point the pilot picked. Both choosers run their dialog through
 * RunModal and report anything but IDOK as no choice. Creating points is refused, with the
 * arguments left untouched.
 */
#include "ui/procedures/PilotSetEditDoc.h"

#include <memory>

#include "DATABASE/SETS/PilotDBSet.h"
#include "ui/ListChoiceDialog.h"
#include "ui/controls/ListResultDlg.h"
#include "ui/procedures/ProcDialog.h"

bool CPilotSetEditDoc::IsIdentifierFree(const std::string& id) const
{
    // A null set or one of another type fails the cast and is searched by key instead; with a null
    // set nothing matches, so the identifier counts as free.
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
    // The rows need one detail per text: 3 texts with 2 details get 3 blank details.
    dlg.SetRows(texts, details.size() == texts.size() ? details : CStringArray(texts.size()));
    if (RunModal(dlg) != IDOK)
        return -1;
    return dlg.GetSelectedIndex();
}

bool CPilotSetEditDoc::ChooseNearby(const std::string& title, const std::vector<const SPointList*>& sources,
                                    const std::vector<std::string>& sourceNames, int& source, int& row)
{
    // Each source under its kind of the "List" dialog; a source of another
    // name (the facilities of an approach type) is listed alone.
    int sourceOfKind[5] = {-1, -1, -1, -1, -1};
    bool kinds = false;
    for (std::size_t s = 0; s < sources.size() && s < sourceNames.size(); ++s)
        for (int k = 0; k < 5; ++k)
            if (sources[s] && sourceNames[s] == kNearbySourceNames[k]) {
                // If sources[2] bears the first kind's name, sourceOfKind[0] becomes 2. Of two
                // sources with the same name the later one wins.
                sourceOfKind[k] = static_cast<int>(s);
                kinds = true;
            }
    // Declared before dlg, so the list the dialog points to for a kind without a source outlives
    // it.
    const CStringArray none;
    const auto ids = [&](int k) {
        return sourceOfKind[k] >= 0 ? &sources[static_cast<std::size_t>(sourceOfKind[k])]->names : &none;
    };
    const auto distances = [&](int k) {
        return sourceOfKind[k] >= 0 ? &sources[static_cast<std::size_t>(sourceOfKind[k])]->distances : &none;
    };
    std::unique_ptr<CListResultDlg> dlg;
    if (kinds)
        dlg = std::make_unique<CListResultDlg>(ids(0), distances(0), ids(1), distances(1), ids(2),
                                               distances(2), ids(3), distances(3), ids(4));
    else if (!sources.empty() && sources.front())
        dlg = std::make_unique<CListResultDlg>(&sources.front()->names, &sources.front()->distances);
    else
        return false;
    dlg->m_strTitle = title;
    if (RunModal(*dlg) != IDOK || dlg->m_nSelection < 0)
        return false;
    if (kinds) {
        // Kinds count from 1: kind 1 maps back through sourceOfKind[0]. A kind without a source is
        // refused, so source never becomes -1.
        const int kind = dlg->GetKind();
        if (kind < 1 || kind > 5 || sourceOfKind[kind - 1] < 0)
            return false;
        source = sourceOfKind[kind - 1];
    } else {
        source = 0;
    }
    row = dlg->m_nSelection;
    return true;
}
