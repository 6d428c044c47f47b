/*
 * Drives the leg list widget on its own, with the tests playing the part of the dialog around it.
 * A hand-made route list is turned into a row table and then into model rows, and the checks read
 * texts, widths, colours and selection back from the widget. Clicks and keys are sent as Qt events
 * and come back as signals the tests listen to. Row numbers count the rows on show, so KBBB is row
 * 3 while the procedure is closed and row 5 once its two legs are open.
 */
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Artefacts.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "platform/qt/QtText.h"
#include "ui/routes/RteListCtrl.h"

// The leg list control over a hand-made leg list: rows and texts as the row
// table gives them, opening and closing by click, keys to the dialog.
namespace {
constexpr double kDeg = 0.017453292519943295;

CRouteElListRec* Fix(CRouteElListRec* row, const std::string& ident, double latDeg, double lonDeg,
                     const std::string& info)
{
    row->SetIdent(ident);
    row->SetInfoText(info);
    row->SetLat(CLat(latDeg * kDeg));
    row->SetLon(CLon(lonDeg * kDeg));
    return row;
}

void MakeList(CRouteElList& list)
{
    Fix(list.AddRow(0), "KAAA", 40, -100, "Airport KAAA");
    // The procedure row gets no position of its own; its two legs are child rows and stay hidden
    // until the row is opened.
    CRouteElListRec* sid = list.AddRow(0);
    sid->SetIdent("DEP1.BRAVO");
    sid->SetInfoText("SID DEP1");
    Fix(sid->AddChildRow(), "AAA", 40.2, -99.5, "VOR AAA");
    Fix(sid->AddChildRow(), "BRAVO", 40.3, -98, "Fix BRAVO")->SetOverfly(1);
    CRouteElListRec* unavailable = Fix(list.AddRow(0), "LONGIDENTIFIERTEXT-THAT-IS-CUT", 41, -95, "Gone");
    unavailable->SetUnavailable(1);
    Fix(list.AddRow(0), "KBBB", 40, -90, "Airport KBBB");
}

void Click(CRteListCtrl& ctrl, int row)
{
    // visualRect answers in viewport coordinates, which is why both mouse events go to the
    // viewport and not to the control.
    const QRect r = ctrl.visualRect(ctrl.model()->index(row, 1));
    const QPointF at = r.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, ctrl.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, ctrl.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ctrl.viewport(), &press);
    QApplication::sendEvent(ctrl.viewport(), &release);
}

std::vector<std::string> Column(const CRteListCtrl& ctrl, int column)
{
    std::vector<std::string> out;
    for (int r = 0; r < ctrl.GetItemCount(); ++r)
        out.push_back(ctrl.model()->index(r, column).data().toString().toStdString());
    return out;
}
}  // namespace

TEST(RteListCtrl, ShowsTheRowTableAndOpensOnClick)
{
    CRouteElList list;
    MakeList(list);
    CRteListCtrl ctrl;
    ctrl.SetColumns({" Identifier", "Course", " Distance", " Dist Rem", " ETE", "Fuel"},
                    {105, 45, 60, 60, 40, 48});
    ctrl.resize(380, 200);
    ctrl.AllocateRowTable(list.GetSize());
    ctrl.BuildRowTable(list);
    ctrl.FillRows();
    EXPECT_EQ(Column(ctrl, 0),
              (std::vector<std::string>{"KAAA", "DEP1.BRAVO", "LONGIDENTIFIERTEXT-THAT-IS-CUT", "KBBB", ""}));
    // The view shows what the GUI-free table holds.
    for (int r = 0; r < ctrl.GetItemCount(); ++r)
        for (int c = 0; c < CRouteRowEntry::kColumns; ++c)
            EXPECT_EQ(ToUtf8(ctrl.model()->index(r, c).data().toString()), ctrl.GetItemText(r, c));
    // Row 2 is the element MakeList marks unavailable. The item data also carries flag bits such
    // as kRowOverfly, so the colour is taken out before comparing.
    EXPECT_EQ(ItemDataColour(ctrl.GetItemData(2)), 255);
    // Columns show their widest text and header whole, never narrower than given.
    const int given[] = {105, 45, 60, 60, 40, 48};
    for (int c = 0; c < 6; ++c) {
        int widest = ctrl.header()->sectionSizeHint(c);
        for (int r = 0; r < ctrl.GetItemCount(); ++r)
            widest = std::max(
                widest, ctrl.fontMetrics().horizontalAdvance(ctrl.model()->index(r, c).data().toString()));
        EXPECT_GE(ctrl.columnWidth(c), widest) << c;
        EXPECT_GE(ctrl.columnWidth(c), given[c]) << c;
    }

    // -2 is neither a row nor the -1 used for no selection, so a signal that never came cannot
    // pass for one.
    int clicked = -2;
    QObject::connect(&ctrl, &CRteListCtrl::RowClicked, [&](int row) {
        clicked = row;
        ctrl.ToggleRow(row);
    });
    ctrl.show();
    Click(ctrl, 1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(Column(ctrl, 0), (std::vector<std::string>{"KAAA", "DEP1.BRAVO", "AAA", "BRAVO",
                                                         "LONGIDENTIFIERTEXT-THAT-IS-CUT", "KBBB", ""}));
    EXPECT_EQ(ctrl.GetSelectedItem(), 1);
    // With the procedure open row 3 is BRAVO, the one leg MakeList marks as overfly.
    EXPECT_TRUE(ctrl.GetItemData(3) & kRowOverfly);
    SaveArtefact(ctrl.grab().toImage(), "routes_leglist.png");

    Click(ctrl, 1);
    // Closing takes the two legs away again: seven rows go back to five, the four elements and the
    // empty last row.
    EXPECT_EQ(ctrl.GetItemCount(), 5);
    EXPECT_EQ(ctrl.GetSelectedElementIndex(), 1);
    // Without a selection the element index is the list size, one past the last element, and not
    // -1.
    ctrl.SelectRow(-1);
    EXPECT_EQ(ctrl.GetSelectedElementIndex(), list.GetSize());
}

TEST(RteListCtrl, KeysReachTheDialogAsMessages)
{
    CRouteElList list;
    MakeList(list);
    CRteListCtrl ctrl;
    ctrl.BuildRowTable(list);
    ctrl.FillRows();
    std::vector<int> messages;
    QObject::connect(&ctrl, &CRteListCtrl::Message, [&](int id) { messages.push_back(id); });
    const auto key = [&](QEvent::Type type, int k) {
        QKeyEvent e(type, k, Qt::NoModifier);
        QApplication::sendEvent(&ctrl, &e);
    };
    key(QEvent::KeyPress, Qt::Key_Up);
    key(QEvent::KeyPress, Qt::Key_Down);
    key(QEvent::KeyRelease, Qt::Key_Delete);
    key(QEvent::KeyRelease, Qt::Key_Return);  // no press seen: nothing
    // Return counts only as a press followed by a release, while Up and Down act on the press and
    // Delete on the release. The six events sent therefore give four messages.
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(messages, (std::vector<int>{CRteListCtrl::kMsgUp, CRteListCtrl::kMsgDown,
                                          CRteListCtrl::kMsgDelete, CRteListCtrl::kMsgEnter}));
}
