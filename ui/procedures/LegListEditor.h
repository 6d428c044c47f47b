#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DATABASE/PROCEDURES/PilotSSAData.h"

class CLegInputDlg;
class CProcDialog;
class IProcEditDoc;

// The leg list of the procedure editors (list 1496 with Insert, Edit and
// Delete) over the edited procedure: the rows built from its segments in
// flying order, the selected row's leg with its neighbours, the leg dialogs
// (the keys of pilot points they stored renumber the procedure's keys,
// whatever their result) and the airport search of the editors.
class CLegListEditor {
public:
    using L = CPilotSSALegObject;

    // A piece of the list in display order: the legs of a segment, or
    // (segment -1) a row of the editor's own with its texts and item data.
    struct SPart {
        int segment = -1;
        const char* marker = "";
        CPilotLegList* legs = nullptr;  // null: the segment is not shown
        std::vector<std::string> texts;
        int itemData = 0;
    };
    // A row: a leg (its segment and position in the segment's list, which
    // is also the row's item data), a row of the editor's own (segment -1,
    // its item data) or the blank end row.
    struct SRow {
        int segment = -1;
        int index = -1;
        bool end = false;
        bool IsLeg() const { return segment >= 0; }
    };
    // The columns of a leg row after the segment marker.
    struct SColumns {
        std::string type, path, ident, lat, lon;
    };
    // A selected leg row with its leg and neighbours; leg is null when no
    // leg row is selected or its position lies outside its list.
    struct SSelected {
        int row = -1;
        SRow at;
        CPilotLegList* list = nullptr;
        L* leg = nullptr;
        L* previous = nullptr;
        L* next = nullptr;
    };
    // What differs between the editors.
    struct SHooks {
        // The pieces of the list in display order, as the controls select them now.
        std::function<std::vector<SPart>()> parts;
        // Course (radians) and distance (metres) from one leg's point to the
        // next's for the path column; empty: the records of their fix (else navaid) keys.
        std::function<bool(const L& from, const L& to, double& course, double& distance)> courseDistance;
        // The variation taken off the path's course when courses are magnetic.
        std::function<bool(double& variation)> magVar;
        // Changes the columns of a leg row of a segment, when given.
        std::function<void(int segment, const L& leg, SColumns& columns)> adjustColumns;
        // A first leg's neighbours only in the segment next to its own
        // (else in the nearest segment that has legs).
        bool adjacentSegmentsOnly = false;
        // A first leg has no path from a predecessor that is an IF (else
        // when it is an IF itself).
        bool noPathFromIf = false;
        // The identifier of a leg whose overfly flag is set ends in "*".
        bool overflyMark = false;
    };

    CLegListEditor(CProcDialog& dlg, IProcEditDoc* const& doc, CPilotSSAData& data, SHooks hooks);

    // Rebuilds the rows from the procedure; the end row is selected.
    void Refresh();
    SRow RowAt(int row) const;
    CPilotLegList* LegList(int segment) const;
    SSelected Selected() const;
    // The previous and the next leg of a leg row.
    void Neighbours(const SRow& row, L*& previous, L*& next) const;
    // The last leg shown before the segment (segment -1: the last leg shown).
    L* LastLegBefore(int segment) const;

    // The leg type choice for a new leg: true with the chosen leg copied into leg.
    bool SelectNewLeg(L& leg, const L* previous, const L* next, const CLegOfferTable& offered,
                      const std::string& fromFixText = std::string(), int approachFix = 0);
    // The leg input of leg's type, prepared by the caller: true with the leg copied back.
    bool InputLeg(L& leg, const L* previous, const L* next, const std::string& fromFixText = std::string(),
                  const std::function<void(CLegInputDlg&)>& prepare = {});
    // The leg starts at the previous leg's fix, when it has one.
    static void StartAtPreviousFix(L& leg, const L* previous);
    // After an edit: a TF next leg starts at the edited leg's fix.
    static void RepairNextAfterEdit(const L& leg, L* next);
    // "Are you sure you want to delete this leg?": Yes takes the selected leg out of its list.
    bool ConfirmAndRemove(const SSelected& selected);
    void ShiftKeys(const CKeyList& keys);

    // The airport typed into an editor's airport entry: the search among
    // airports, the choice among its hits, the creation of a pilot airport
    // when the identifier is free. True with the key; createdId is the
    // identifier of an airport created on the way (empty otherwise). False:
    // nothing chosen, the entry is to be emptied.
    bool ChooseAirport(const std::string& text, CVkrDatabaseKey& key, std::string& createdId);

private:
    // Runs a leg dialog; its created keys renumber the procedure's, and on OK its leg is copied into leg.
    template <class Dlg>
    bool RunLegDialog(Dlg& dlg, L& leg);
    SColumns Columns(int segment, const L& leg, const L* predecessor) const;
    std::string PathText(const L& leg, const L* predecessor) const;
    bool FixCourseDistance(const L& from, const L& to, double& course, double& distance) const;

    CProcDialog& m_dlg;
    IProcEditDoc* const& m_pDoc;
    CPilotSSAData& m_data;
    SHooks m_hooks;
    std::vector<SRow> m_rows;
};
