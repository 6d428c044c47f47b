/*
 * Fills the combo boxes of route points, runways, procedures and transitions, and turns a choice
 * back into a route element or a text. Each filler empties and disables its combo first and
 * enables it only once there are entries, so an early return leaves an empty, disabled box. For
 * procedures, ListTerminalProcedures collects names with their keys, FillProcedureCombo shows
 * them, and FillTransitionCombo works from one procedure's key. Signals are blocked while filling,
 * so a caller must read the new selection itself instead of waiting for a change signal.
 */
#include "ui/routes/RouteProcCombos.h"

#include <QComboBox>
#include <algorithm>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "platform/core/AppState.h"
#include "platform/qt/QtText.h"

namespace RouteProcCombos {
namespace {
// Most point entries the combos map.
constexpr int kMaxEntries = 99;

// This blocker ends with the function, so each filler needs its own before it adds entries.
// Without one, adding the first item would already signal a change of selection.
void Reset(QComboBox* combo)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->setEnabled(false);
}

bool IsUserKey(const CVkrDatabaseKey& key)
{
    return key.m_nKind == CVkrDatabaseKey::kindPilot || key.m_nKind == CVkrDatabaseKey::kindCompany;
}
}  // namespace

// The map and the combo grow in step, so an entry position is also a position in the map. With
// point A, an airway and point B as elements 0 to 2, the map is {0, 2}; index 2 with ident B
// matches entry 1.
int FillPointCombo(QComboBox* combo, const CCompRouteDBRec& route, std::vector<int>& map, int index,
                   const std::string& ident, bool lastWhenNoMatch)
{
    Reset(combo);
    map.clear();
    int match = -1;
    const QSignalBlocker block(combo);
    for (int i = 0; i < route.GetElementCount() && static_cast<int>(map.size()) < kMaxEntries; ++i) {
        const int type = route.GetElementAt(i)->GetElementType();
        if (type == kElemSid || type == kElemAirway || type == kElemStar || type == kElemApproach)
            continue;
        const std::string id = TrimRightCopy(route.GetElementAt(i)->GetID());
        if (i == index && id == TrimRightCopy(ident))
            match = static_cast<int>(map.size());
        map.push_back(i);
        combo->addItem(FromUtf8(id));
    }
    if (map.empty())
        return -1;
    int select = match;
    // Without a match, index is taken as an entry position and cut to the valid range: with two
    // entries, 5 selects entry 1 and -1 selects entry 0.
    if (select < 0)
        select = lastWhenNoMatch ? static_cast<int>(map.size()) - 1
                                 : std::clamp(index, 0, static_cast<int>(map.size()) - 1);
    combo->setEnabled(true);
    combo->setCurrentIndex(select);
    return select;
}

// The map is tried first because an identifier can occur twice in a route: a search by text alone
// would find the first occurrence even when the user picked the second.
int ElementOfEntry(const CCompRouteDBRec& route, const std::vector<int>& map, int entry,
                   const std::string& text)
{
    const int mapped =
        entry >= 0 && entry < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(entry)] : -1;
    return ElementHasIdent(route, mapped, text) ? mapped : FindElementByIdent(route, text);
}

bool FillRunwayCombo(QComboBox* combo, CDatabaseSet* set, const std::string& airport,
                     const std::string& current)
{
    Reset(combo);
    if (!set || airport.empty())
        return false;
    CStringArray texts;
    CKeyList keys;
    set->ListMatchingKeys(airport, 0x8004000, texts, keys);
    QStringList runways;
    for (int k = 0; k < keys.GetSize(); ++k) {
        const auto* list = dynamic_cast<const CRunwayPDR*>(set->GetRecord(*keys[k]));
        if (!list)
            continue;
        for (int r = 0; r < list->GetRunwayCount(); ++r)
            runways << FromUtf8(TrimRightCopy(list->GetProcID(r)));
    }
    if (runways.isEmpty())
        return false;
    // Sorting comes before "None" is added, which keeps "None" last whatever the runway names are.
    runways.sort();
    const QSignalBlocker block(combo);
    combo->addItems(runways);
    combo->addItem(QString::fromLatin1(kNone));
    combo->setEnabled(true);
    // indexOf gives -1 for an unknown runway, which leaves the combo enabled with nothing
    // selected.
    combo->setCurrentIndex(static_cast<int>(runways.indexOf(FromUtf8(current))));
    return true;
}

// The user set is asked only when the navigation set gave no key and is not the same set. The
// result is a null key when neither knows the airport or both sets are null, so callers must test
// it.
CVkrDatabaseKey FindAirportKey(CDatabaseSet* nav, CDatabaseSet* user, const CRouteRefDBRec& element)
{
    CDbLatLon lat, lon;
    element.GetDbLat(lat);
    element.GetDbLon(lon);
    const std::string id = TrimRightCopy(element.GetID());
    CVkrDatabaseKey key = NullRouteKey();
    if (nav)
        key = nav->FindKey(id, lat, lon, 0xFFFFFFFFu, element.GetNavType());
    if (key.IsNull(0) && user && user != nav)
        key = user->FindKey(id, lat, lon, 0xFFFFFFFFu, element.GetNavType());
    return key;
}

// True means only that the airport was found; the names may still be empty. Position i in names
// belongs to position i in keys.
bool ListTerminalProcedures(CDatabaseSet* nav, CDatabaseSet* user, const CRouteRefDBRec& element, bool star,
                            CStringArray& names, CKeyList& keys)
{
    const CVkrDatabaseKey airport = FindAirportKey(nav, user, element);
    if (airport.IsNull(0))
        return false;
    const std::uint16_t type = element.GetNavType();
    const std::uint16_t kind = star ? 0x0B : 0x0A;
    const auto list = [&](CDatabaseSet* set, int dbType) {
        const CVkrDatabaseKey db = set->MakeKey(static_cast<std::uint16_t>(dbType), 0xFFFF, 0xFFFF);
        if (db.IsNull(0))
            return;
        if (star)
            set->ListSTARs(db, airport, names, keys);
        else
            set->ListSIDs(db, airport, names, keys);
    };
    // The high four bits of the element's type are kept and the low four replaced by the procedure
    // kind: type 0x21 gives 0x2A for SIDs and 0x2B for STARs.
    if (nav)
        list(nav, (type & 0xF0) | kind);
    // For the user set only bit 0x10 of the type survives: type 0x21 gives 0xEA for SIDs, type
    // 0x12 gives 0xFA.
    if (user && user != nav)
        list(user, (type & 0x10) | 0xE0 | kind);
    return true;
}

int FillProcedureCombo(QComboBox* combo, const CStringArray& names, const CKeyList& keys, std::size_t prefix,
                       const std::string& current)
{
    Reset(combo);
    if (names.empty())
        return -1;
    const QSignalBlocker block(combo);
    const std::string want = TrimRightCopy(current);
    int selected = -1;
    bool exact = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name no longer than the prefix becomes an empty entry instead of being skipped, since
        // skipping it would shift the later entries away from their keys.
        std::string name = names[i].size() > prefix ? TrimRightCopy(names[i].substr(prefix)) : std::string();
        if (!want.empty()) {
            if (name == want) {
                selected = static_cast<int>(i);
                // An exact match may replace an earlier near one, but never the reverse. With
                // "RIVER4" wanted, "RIVER5" is selected only as long as "RIVER4" has not been
                // seen.
                exact = true;
            } else if (!exact && name.size() == want.size() &&
                       name.substr(0, name.size() - 1) == want.substr(0, want.size() - 1)) {
                selected = static_cast<int>(i);  // only the revision letter changed
            }
        }
        // The mark is added after the comparison; added earlier, it would keep a user procedure
        // from matching the current name.
        if (static_cast<int>(i) < keys.GetSize() && IsUserKey(*keys[static_cast<int>(i)]))
            name += " %";
        combo->addItem(FromUtf8(name));
    }
    combo->addItem(QString::fromLatin1(kNone));
    combo->setEnabled(true);
    combo->setCurrentIndex(selected);
    return selected;
}

bool FillTransitionCombo(QComboBox* combo, const CVkrDatabaseKey& procKey, bool approach,
                         const std::string& current)
{
    Reset(combo);
    if (procKey.IsNull(0))
        return false;
    // Only a pilot key is looked up in the pilot set; keys of other kinds go to the navigation
    // set.
    CDatabaseSet* set = procKey.m_nKind == CVkrDatabaseKey::kindPilot ? GetAppState().GetCurrentPilotSet()
                                                                      : GetAppState().GetNavDatabaseSet();
    if (!set)
        return false;
    CStringArray names;
    CKeyList keys;
    if (approach)
        set->ListApproachTrans(procKey, names, keys);
    else
        set->ListEnrouteTrans(procKey, names, keys);
    if (names.empty())
        return false;
    const QSignalBlocker block(combo);
    int selected = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = TrimRightCopy(names[i]);
        if (!current.empty() && name == TrimRightCopy(current))
            selected = static_cast<int>(i);
        combo->addItem(FromUtf8(name));
    }
    combo->addItem(QString::fromLatin1(kNone));
    combo->setEnabled(true);
    combo->setCurrentIndex(selected);
    return true;
}

std::string SelectedText(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return std::string();
    const std::string text = ToUtf8(combo->currentText());
    return text == kNone ? std::string() : text;
}
}  // namespace RouteProcCombos
