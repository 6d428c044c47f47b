/*
 * Stands in for the pilot in the procedure editor tests. CWorldDoc answers the editor's searches
 * from the test world's pilot set and records the choices offered; CEditorScript installs itself
 * as the runner of modal dialogs and fills in the leg and segment dialogs. A test sets the
 * script's fields, clicks a button in the editor and then reads the recorded offers. The runner is
 * in force for the lifetime of the script object.
 */
#pragma once

#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../pilotprocs/PilotFixture.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DriveDialog.h"
#include "ui/procedures/DuplicateSegmentIDOptionDlg.h"
#include "ui/procedures/LegInputDlg.h"
#include "ui/procedures/LegSelectDlg.h"
#include "ui/procedures/PilotSidStarSegmentSelectDlg.h"
#include "ui/procedures/ProcEditDoc.h"

namespace editortest {
using L = CPilotSSALegObject;

// The pilot document over the test world: searches through the pilot set,
// choices answered from a script (the first hit unless told otherwise).
class CWorldDoc : public IProcEditDoc {
public:
    explicit CWorldDoc(CPilotWorld& world) : m_world(world) {}
    const CDatabaseSet* GetSet() const override { return &m_world.pilot; }
    bool IsIdentifierFree(const std::string& id) const override
    {
        CStringArray texts;
        CKeyList keys;
        m_world.pilot.ListMatchingKeys(id, 0xFFFFFFFF, texts, keys);
        return keys.IsEmpty();
    }
    bool CreateWaypoint(std::string&, CVkrDatabaseKey&) override { return false; }
    bool CreateAirport(std::string&, CVkrDatabaseKey&) override { return false; }
    int ChooseFromList(const std::string& caption, const CStringArray& texts,
                       const CStringArray& detailTexts) override
    {
        captions.push_back(caption);
        details.push_back(detailTexts);
        // Index 0 takes the first hit; -1 says that nothing was chosen, as there is nothing to
        // choose in an empty list.
        return texts.empty() ? -1 : 0;
    }
    bool ChooseNearby(const std::string&, const std::vector<const SPointList*>&,
                      const std::vector<std::string>&, int&, int&) override
    {
        return false;
    }
    std::vector<std::string> captions;
    std::vector<CStringArray> details;  // the description of each hit, per choice

private:
    CPilotWorld& m_world;
};

// Drives the nested dialogs: the leg select presses the type's button, the
// leg input types the fix (and course) and OKs, the segment dialog picks.
struct CEditorScript {
    CEditorScript()
    {
        // The runner holds this object's address, so the object must stay where it is, and nested
        // scripts must end in the reverse order of their making for the right runner to be
        // restored.
        m_prev = SetModalRunner([this](CDialog& dlg) { return Run(dlg); });
    }
    ~CEditorScript() { SetModalRunner(m_prev); }

    // Tells the dialogs apart by class, fills in the one it was given and returns its result to
    // whoever opened it. A dialog of another class is answered with IDCANCEL.
    int Run(CDialog& dlg)
    {
        EXPECT_TRUE(dlg.Create());
        if (auto* select = dynamic_cast<CLegSelectDlg*>(&dlg)) {
            offered.push_back(select->Offered());
            Click(*select, LegTypeInfo(type).buttonId);
            return select->result();
        }
        if (auto* input = dynamic_cast<CLegInputDlg*>(&dlg)) {
            // An empty text leaves the entry as the dialog set it, and a turn of 0 presses no
            // button.
            if (!fix.empty())
                TypeAndLeave(*input, CLegInputDlg::IDC_FIX, fix);
            if (!course.empty())
                TypeAndLeave(*input, CLegInputDlg::IDC_COURSE, course);
            if (!navaid.empty())
                TypeAndLeave(*input, CLegInputDlg::IDC_NAVAID, navaid);
            if (turn)
                Click(*input, turn);
            Click(*input, CLegInputDlg::IDC_OK);
            return input->result();
        }
        if (auto* segment = dynamic_cast<CPilotSidStarSegmentSelectDlg*>(&dlg)) {
            segmentOffers.push_back({segment->IsItemEnabled(CPilotSidStarSegmentSelectDlg::IDC_RUNWAY),
                                     segment->IsItemEnabled(CPilotSidStarSegmentSelectDlg::IDC_ENROUTE)});
            Click(*segment, segmentId);
            if (!enrouteName.empty())
                Type(*segment, CPilotSidStarSegmentSelectDlg::IDC_NAME, enrouteName);
            Click(*segment, CPilotSidStarSegmentSelectDlg::IDC_OK);
            return segment->result();
        }
        if (auto* dup = dynamic_cast<CDuplicateSegmentIDOptionDlg*>(&dlg)) {
            Click(*dup, CDuplicateSegmentIDOptionDlg::IDC_YES);
            Click(*dup, CDuplicateSegmentIDOptionDlg::IDC_OK);
            return dup->result();
        }
        return IDCANCEL;
    }
    // Sets up the next leg. The course is emptied when left out, but navaid, turn and enrouteName
    // keep their earlier values, so a test that changes them must also set them back.
    void Leg(int legType, const std::string& fixId, int segment, const std::string& crs = "")
    {
        type = legType;
        fix = fixId;
        segmentId = segment;
        course = crs;
    }

    int type = L::IF;
    std::string fix, course, navaid, enrouteName;
    int turn = 0;
    int segmentId = CPilotSidStarSegmentSelectDlg::IDC_COMMON;
    std::vector<CLegOfferTable> offered;
    std::vector<std::pair<bool, bool>> segmentOffers;

private:
    ModalRunner m_prev;
};

inline std::vector<std::string> Column(QTreeWidget* list, int column)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.push_back(ToUtf8(list->topLevelItem(i)->text(column)));
    return texts;
}
}  // namespace editortest
