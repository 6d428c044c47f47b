#include <QTreeWidget>
#include <gtest/gtest.h>

#include "DriveDialog.h"
#include "ui/ListChoiceDialog.h"
#include "ui/procedures/PilotSetEditDoc.h"

// The nearby sources one after another in the list choice dialog.
TEST(PilotSetEditDoc, NearbyChoiceNamesSourceAndRow)
{
    CPilotSetEditDoc doc(nullptr);
    SPointList airports, ndbs;
    airports.names = {"KSEA", "KBFI"};
    airports.distances = {"  0.0  ", "  5.1  "};
    ndbs.names = {"BF"};
    ndbs.distances = {"  3.2  "};
    std::string caption;
    const ModalRunner previous = SetModalRunner([&](CDialog& dlg) {
        EXPECT_TRUE(dlg.Create());
        caption = ToCp1252(dlg.windowTitle());
        auto* list = dlg.GetDlgItemAs<QTreeWidget>(CListChoiceDialog::IDC_LIST);
        EXPECT_EQ(list->topLevelItemCount(), 3);
        list->setCurrentItem(list->topLevelItem(2));
        dlg.GetDlgItemAs<QAbstractButton>(IDOK)->click();
        return dlg.result();
    });
    int source = -1, row = -1;
    EXPECT_TRUE(doc.ChooseNearby("KSEA", {&airports, &ndbs}, {"Airports", "NDBs"}, source, row));
    SetModalRunner(previous);
    EXPECT_EQ(caption, "KSEA");
    EXPECT_EQ(source, 1);
    EXPECT_EQ(row, 0);
}
