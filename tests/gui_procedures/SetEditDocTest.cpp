/*
 * Drives CPilotSetEditDoc::ChooseNearby without a user, by installing a modal runner that plays
 * the part of the person at the list dialog. The runner records what the dialog shows, picks a
 * kind, takes the last row and clicks Select. ChooseNearby then hands that choice back as an index
 * into the lists passed and a row within that list. The same runner serves the three calls,
 * steered by pickKind and leaving its notes in seen.
 */
#include <QAbstractButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "DriveDialog.h"
#include "ui/controls/ListResultDlg.h"
#include "ui/procedures/PilotSetEditDoc.h"

// The nearby sources under their kinds in the "List" dialog.
TEST(PilotSetEditDoc, NearbyChoiceIsTheListDialogOfFiveKinds)
{
    CPilotSetEditDoc doc(nullptr);
    SPointList airports, ndbs, facilities;
    airports.names = {"KSEA", "KBFI"};
    airports.distances = {"  0.0  ", "  5.1  "};
    ndbs.names = {"BF"};
    ndbs.distances = {"  3.2  "};
    facilities.names = {"SEA"};
    facilities.distances = {"  1.0  "};
    struct Seen {
        std::string caption;
        std::vector<bool> kindsEnabled;
        int rows = 0;
    } seen;
    int pickKind = CListResultDlg::IDC_NDBS;
    // The runner captures seen and pickKind by reference, so it must be taken out again before
    // these locals go out of scope.
    const ModalRunner previous = SetModalRunner([&](CDialog& dlg) {
        EXPECT_TRUE(dlg.Create());
        EXPECT_NE(dynamic_cast<CListResultDlg*>(&dlg), nullptr);
        seen.caption = ToUtf8(dlg.windowTitle());
        seen.kindsEnabled.clear();
        for (int id : {CListResultDlg::IDC_AIRPORTS, CListResultDlg::IDC_NDBS, CListResultDlg::IDC_INTERSECT,
                       CListResultDlg::IDC_VORPLT, CListResultDlg::IDC_RUNWAYS})
            seen.kindsEnabled.push_back(dlg.GetDlgItem(id)->isEnabled());
        // Entry 1 is the NDB button. When it is disabled, as for the facility list, no kind is
        // clicked and the list stays as it opened.
        if (seen.kindsEnabled[1])
            dlg.GetDlgItemAs<QAbstractButton>(pickKind)->click();
        auto* list = dlg.GetDlgItemAs<QTreeWidget>(CListResultDlg::IDC_LIST);
        seen.rows = list->topLevelItemCount();
        // Taking the last row tells the kinds apart: one NDB gives row 0, two airports give row 1.
        list->setCurrentItem(list->topLevelItem(seen.rows - 1));
        dlg.GetDlgItemAs<QAbstractButton>(CListResultDlg::IDC_SELECT)->click();
        return dlg.result();
    });
    int source = -1, row = -1;
    EXPECT_TRUE(doc.ChooseNearby("KSEA", {&airports, &ndbs}, {"Airports", "NDBs"}, source, row));
    EXPECT_EQ(seen.caption, "KSEA");
    EXPECT_EQ(seen.kindsEnabled, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(seen.rows, 1);
    // The source counts the lists in the order passed, so ndbs, the second, is 1.
    EXPECT_EQ(source, 1);
    EXPECT_EQ(row, 0);

    pickKind = CListResultDlg::IDC_AIRPORTS;
    EXPECT_TRUE(doc.ChooseNearby("KSEA", {&airports, &ndbs}, {"Airports", "NDBs"}, source, row));
    EXPECT_EQ(seen.rows, 2);
    EXPECT_EQ(source, 0);
    EXPECT_EQ(row, 1);

    // A facility list is one kind: the radio buttons are off.
    EXPECT_TRUE(doc.ChooseNearby("KSEA", {&facilities}, {"Facilities"}, source, row));
    EXPECT_EQ(seen.kindsEnabled, (std::vector<bool>(5, false)));
    EXPECT_EQ(source, 0);
    EXPECT_EQ(row, 0);
    SetModalRunner(previous);
}
