/*
 * Turns the segments of a procedure into list rows and turns a selected row back into its leg. The
 * parts hook is asked afresh on each walk, so the rows follow what the controls show at that
 * moment. Refresh fills the tree and m_rows in step, and Selected goes from row to segment and
 * index to leg. Rows hold positions, not legs, so after a change to the leg lists Refresh must run
 * before a row is used again. Dialogs and airport creation can store new records, after which the
 * procedure's keys are shifted.
 */
#include "ui/procedures/LegListEditor.h"

#include <QTreeWidget>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/PROCEDURES/ApproachRules.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtText.h"
#include "ui/ListColumns.h"
#include "ui/procedures/LegInputDlg.h"
#include "ui/procedures/LegSelectDlg.h"
#include "ui/procedures/ProcEditDoc.h"

namespace {
// Airports of the navigation set, the pilot and the company sets.
constexpr std::uint32_t kAirportMask = 0x4800002;
}  // namespace

// The document is held as a reference to the caller's pointer, so a document set or cleared later
// is seen here, and the methods that use it directly test it for null first. The dialog, the
// pointer and the data must outlive this object. hooks.parts must be set, as it is called without
// a test; the other functions may be empty.
CLegListEditor::CLegListEditor(CProcDialog& dlg, IProcEditDoc* const& doc, CPilotSSAData& data, SHooks hooks)
    : m_dlg(dlg), m_pDoc(doc), m_data(data), m_hooks(std::move(hooks))
{
}

CPilotLegList* CLegListEditor::LegList(int segment) const
{
    // Negative segments mark the editor's own rows, which have no legs. A hidden segment also
    // gives null, because its part carries a null list.
    if (segment < 0)
        return nullptr;
    for (const SPart& part : m_hooks.parts())
        if (part.segment == segment)
            return part.legs;
    return nullptr;
}

CLegListEditor::L* CLegListEditor::LastLegBefore(int segment) const
{
    // Collects the lists above the segment in display order, hidden ones included as null. Segment
    // -1 matches no part, so the whole list is collected and the last leg shown is found.
    std::vector<CPilotLegList*> above;
    for (const SPart& part : m_hooks.parts()) {
        if (part.segment < 0)
            continue;
        if (part.segment == segment)
            break;
        above.push_back(part.legs);
    }
    // With segments 0 (three legs), 1 (empty) and 2, asking for segment 2 gives null here, because
    // only segment 1 counts. Without the flag the search below goes back past segment 1 to the
    // third leg of segment 0.
    if (m_hooks.adjacentSegmentsOnly) {
        CPilotLegList* legs = above.empty() ? nullptr : above.back();
        return legs && !legs->empty() ? legs->back().get() : nullptr;
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        if (*it && !(*it)->empty())
            return (*it)->back().get();
    return nullptr;
}

void CLegListEditor::Neighbours(const SRow& row, L*& previous, L*& next) const
{
    // Both results are cleared first, so a row that is not a leg leaves no stale pointers with the
    // caller.
    previous = next = nullptr;
    CPilotLegList* list = LegList(row.segment);
    if (!list || row.index < 0 || row.index >= static_cast<int>(list->size()))
        return;
    const auto i = static_cast<std::size_t>(row.index);
    previous = i > 0 ? (*list)[i - 1].get() : LastLegBefore(row.segment);
    if (i + 1 < list->size()) {
        next = (*list)[i + 1].get();
        return;
    }
    // Becomes true only at the end of the pass over the row's own segment, so that segment is
    // never taken as its own successor.
    bool below = false;
    for (const SPart& part : m_hooks.parts()) {
        if (part.segment < 0)
            continue;
        if (below && part.legs && !part.legs->empty()) {
            next = part.legs->front().get();
            return;
        }
        // The part just below had no legs, and with this flag the search may not go further down.
        if (below && m_hooks.adjacentSegmentsOnly)
            return;
        below = below || part.segment == row.segment;
    }
}

CLegListEditor::SRow CLegListEditor::RowAt(int row) const
{
    // Out of range, including -1 for no selection, gives a default row with segment -1, which is
    // not a leg.
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return {};
    return m_rows[static_cast<std::size_t>(row)];
}

CLegListEditor::SSelected CLegListEditor::Selected() const
{
    SSelected s;
    s.row = m_dlg.SelectedRow();
    s.at = RowAt(s.row);
    s.list = LegList(s.at.segment);
    // The list can be set while leg stays null, so callers must test leg, not list.
    if (!s.list || s.at.index < 0 || s.at.index >= static_cast<int>(s.list->size()))
        return s;
    s.leg = (*s.list)[static_cast<std::size_t>(s.at.index)].get();
    Neighbours(s.at, s.previous, s.next);
    return s;
}

bool CLegListEditor::FixCourseDistance(const L& from, const L& to, double& course, double& distance) const
{
    if (!m_pDoc)
        return false;
    const IPointLookup& points = m_pDoc->Points();
    double lat1, lon1, lat2, lon2;
    // The fix gives the position and the navaid stands in only when the fix key is null. If either
    // point is not found, course and distance stay unset.
    const auto position = [&](const L& l, double& lat, double& lon) {
        return points.GetPosition(l.fixKey.IsNull(0) ? l.navaidKey : l.fixKey, lat, lon);
    };
    if (!position(from, lat1, lon1) || !position(to, lat2, lon2))
        return false;
    GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
    return true;
}

std::string CLegListEditor::PathText(const L& leg, const L* predecessor) const
{
    std::string text = FormatLegCourseText(leg);
    double course, distance;
    // The leg's own course text wins. Otherwise the order of the tests matters: course and
    // distance are uninitialised until one of the two calculations succeeds, and the text below is
    // reached only then.
    if (!text.empty() || !predecessor ||
        !(m_hooks.courseDistance ? m_hooks.courseDistance(*predecessor, leg, course, distance)
                                 : FixCourseDistance(*predecessor, leg, course, distance)))
        return text;
    double variation = 0.0;
    if (m_hooks.magVar && m_hooks.magVar(variation))
        course -= variation;
    // Taking off the variation can push the course below zero: 5 degrees less 8 gives -3, shown as
    // 357.00.
    double deg = course * kDegPerRad;
    while (deg < 0.0)
        deg += 360.0;
    // Two legs on the same point have no direction between them, so the course is shown as zero.
    // Below, metres become nautical miles: 3704 m reads 2.00 nm.
    if (distance == 0.0)
        deg = 0.0;
    return FormatString("%.2f%s   %.2f nm", deg, kDegreeSign, distance / 1852.0);
}

CLegListEditor::SColumns CLegListEditor::Columns(int segment, const L& leg, const L* predecessor) const
{
    SColumns c;
    c.type = LegTypeName(leg.legType);
    const CVkrDatabaseKey& key = leg.fixKey.IsNull(0) ? leg.navaidKey : leg.fixKey;
    if (!key.IsNull(0)) {
        const CBaseDBRec* rec = m_pDoc ? m_pDoc->GetRecord(key) : nullptr;
        // Without a record the identifier comes from the point lookup, and latitude and longitude
        // stay empty.
        c.ident = (rec      ? rec->GetID()
                   : m_pDoc ? m_pDoc->Points().GetIdent(key)
                            : std::string()) +
                  (m_hooks.overflyMark && leg.overfly ? "*" : "");
        if (rec) {
            c.lat = rec->GetLat().GetString();
            c.lon = rec->GetLon().GetString();
        }
    }
    c.path = PathText(leg, predecessor);
    // Runs last, so the hook sees the finished columns and can replace any of them.
    if (m_hooks.adjustColumns)
        m_hooks.adjustColumns(segment, leg, c);
    return c;
}

void CLegListEditor::Refresh()
{
    QTreeWidget* list = m_dlg.List();
    list->clear();
    m_rows.clear();
    // The only place that adds rows. It extends the tree and m_rows together, which keeps a row
    // number valid as an index into m_rows.
    const auto addRow = [&](const QStringList& cols, int itemData, SRow row) {
        auto* item = new QTreeWidgetItem(cols);
        item->setData(0, Qt::UserRole, itemData);
        list->addTopLevelItem(item);
        m_rows.push_back(row);
    };
    for (const SPart& part : m_hooks.parts()) {
        if (part.segment < 0) {
            QStringList cols;
            for (const std::string& text : part.texts)
                cols << FromUtf8(text);
            addRow(cols, part.itemData, {-1, part.itemData, false});
            continue;
        }
        if (!part.legs)
            continue;
        const CPilotLegList& legs = *part.legs;
        for (std::size_t i = 0; i < legs.size(); ++i) {
            const L& leg = *legs[i];
            // Continuation legs get no row but keep their place in the count. Legs 0, 1
            // (continuation) and 2 give two rows with indexes 0 and 2, so a row's index must not
            // be worked out from its row number.
            if (leg.continuation != 0)
                continue;
            const L* predecessor = i > 0 ? legs[i - 1].get() : LastLegBefore(part.segment);
            // Applies only to the first leg of a segment, whose predecessor lies in another
            // segment. Without a predecessor the path column shows just the leg's own course text.
            if (i == 0 && predecessor &&
                (m_hooks.noPathFromIf ? predecessor->legType == L::IF : leg.legType == L::IF))
                predecessor = nullptr;
            const SColumns c = Columns(part.segment, leg, predecessor);
            QStringList cols;
            cols << part.marker << FromUtf8(c.type) << FromUtf8(c.path) << FromUtf8(c.ident)
                 << FromUtf8(c.lat) << FromUtf8(c.lon) << FromUtf8(AltConstraintText(leg.altConstraint))
                 << FromUtf8(LegAltitudeText(leg));
            addRow(cols, static_cast<int>(i), {part.segment, static_cast<int>(i), false});
        }
    }
    // Segment -1 keeps this row from being taken for a leg; the end flag tells it from the
    // editor's own rows. Being added last, it is the row selected below.
    addRow(QStringList() << " ", 0, {-1, 0, true});
    FitColumnsToContent(list);
    m_dlg.SelectRow(list->topLevelItemCount() - 1);
}

void CLegListEditor::ShiftKeys(const CKeyList& keys)
{
    for (int i = 0; i < keys.GetSize(); ++i)
        m_data.ShiftKeysAfterNewRecord(*keys.GetAt(i));
}

template <class Dlg>
bool CLegListEditor::RunLegDialog(Dlg& dlg, L& leg)
{
    const int result = RunModal(dlg);
    // Done before the result is looked at, because points created in the dialog remain after
    // Cancel. The copy comes later, so the keys of the copied leg are not shifted here.
    ShiftKeys(dlg.GetCreatedKeys());
    if (result != IDOK)
        return false;
    dlg.CopyLegTo(leg);
    return true;
}

bool CLegListEditor::SelectNewLeg(L& leg, const L* previous, const L* next, const CLegOfferTable& offered,
                                  const std::string& fromFixText, int approachFix)
{
    CLegSelectDlg dlg(m_data.airportKey, leg, previous, next, m_pDoc, fromFixText, &m_dlg);
    dlg.SetOffered(offered);
    dlg.m_nApproachFix = approachFix;
    return RunLegDialog(dlg, leg);
}

bool CLegListEditor::InputLeg(L& leg, const L* previous, const L* next, const std::string& fromFixText,
                              const std::function<void(CLegInputDlg&)>& prepare)
{
    // The template follows from leg.legType, so the type must be set before the call. The prepare
    // callback runs on the finished dialog before it is shown.
    CLegInputDlg dlg(static_cast<unsigned>(LegTemplateForType(leg.legType)), m_data.airportKey, leg, previous,
                     next, m_pDoc, fromFixText, &m_dlg);
    if (prepare)
        prepare(dlg);
    return RunLegDialog(dlg, leg);
}

void CLegListEditor::StartAtPreviousFix(L& leg, const L* previous)
{
    if (previous && !previous->fixKey.IsNull(0))
        leg.fromFixKey = previous->fixKey;
}

void CLegListEditor::RepairNextAfterEdit(const L& leg, L* next)
{
    // A TF leg runs from fix to fix and stores its start, which would otherwise still name the old
    // fix of the edited leg.
    if (next && next->legType == L::TF)
        next->fromFixKey = leg.fixKey;
}

bool CLegListEditor::ConfirmAndRemove(const SSelected& selected)
{
    if (!selected.leg ||
        MdnMessageBox("Are you sure you want to delete this leg?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Erases by position, so the selection must come from Selected with no list change in between.
    // The rows are out of date until Refresh.
    selected.list->erase(selected.list->begin() + selected.at.index);
    return true;
}

bool CLegListEditor::ChooseAirport(const std::string& text, CVkrDatabaseKey& key, std::string& createdId)
{
    createdId.clear();
    if (text.empty() || !m_pDoc)
        return false;
    CStringArray texts;
    CKeyList keys;
    m_pDoc->ListMatchingKeys(text, kAirportMask, texts, keys);
    if (keys.GetSize() > 0) {
        const int choice = m_pDoc->ChooseFromList(FormatString("Results %3d found", keys.GetSize()), texts,
                                                  m_pDoc->Describe(keys));
        // An index outside the hits means nothing was chosen.
        if (choice < 0 || choice >= keys.GetSize())
            return false;
        key = *keys.GetAt(choice);
        return true;
    }
    // No airport matched, yet the identifier is taken by another kind of point, so no airport can
    // be created under it.
    if (!m_pDoc->IsIdentifierFree(text)) {
        MdnMessageBox("Waypoint is not an airport");
        return false;
    }
    std::string id = text;
    CVkrDatabaseKey newKey;
    if (MdnMessageBox("The airport was not found. Would you like to create an airport?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES ||
        !m_pDoc->CreateAirport(id, newKey))
        return false;
    // The new record moves the numbering, so the procedure's keys are shifted before the airport
    // is searched again. If that search finds nothing, the key from the creation is used.
    m_data.ShiftKeysAfterNewRecord(newKey);
    // The stored airport, found again by its identifier.
    keys.RemoveAll();
    texts.clear();
    m_pDoc->ListMatchingKeys(id, kAirportMask, texts, keys);
    key = keys.GetSize() > 0 ? *keys.GetAt(0) : newKey;
    createdId = id;
    return true;
}
