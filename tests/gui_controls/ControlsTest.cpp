/*
 * Drives list controls, a combo box, a title filter, a check box painter and a result dialog, and
 * compares their state with worked expectations. Input goes in as synthetic key events, direct
 * selection or button clicks, which are delivered before the call returns, so the tests run no
 * event loop. Looks are judged from pixels of grabbed or painted images, and the dialog by its
 * result, selected row and kind.
 */
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "ui/DBTitleDialog.h"
#include "ui/controls/CheckedListBox.h"
#include "ui/controls/DCPlus.h"
#include "ui/controls/ListBoxPlus.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/ListResultDlg.h"
#include "ui/controls/SelectOnTypeCombo.h"

// The list controls, the select-on-type combo box, the title filter and the
// search result dialog.
namespace {

// Sends one key press per character straight to the widget, with no releases. A backspace carries
// an empty text, a letter its upper-case key code with the text as typed, so 'a' goes out as Key_A
// with "a".
void Type(QWidget& w, const std::string& keys)
{
    for (char c : keys) {
        const int key = c == '\b' ? Qt::Key_Backspace : std::toupper(static_cast<unsigned char>(c));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == '\b' ? QString() : QString(QChar(c)));
        QApplication::sendEvent(&w, &press);
    }
}

TEST(Controls, SelectOnTypeComboTable)
{
    struct Case {
        std::string keys;
        std::string selected;
        std::string prefix;
    };
    // A key that leads to no item is not added to the prefix: "abdq" and "ab!" stay at ABD and AB.
    // Backspace shortens the prefix, so "abd" and two of them end at A, with ABD selected.
    for (const Case& c :
         {Case{"a", "ABD", "A"}, Case{"abc", "ABC", "ABC"}, Case{"abdq", "ABD", "ABD"}, Case{"x", "XYZ", "X"},
          Case{"q", "", ""}, Case{"ab!", "ABD", "AB"}, Case{"abd\b\b", "ABD", "A"}}) {
        CSelectOnTypeCombo combo;
        combo.addItems({"ABC", "ABD", "XYZ"});
        // Filling an empty combo box makes its first item current; without this reset "q" would
        // leave ABC selected instead of nothing.
        combo.setCurrentIndex(-1);
        Type(combo, c.keys);
        EXPECT_EQ(combo.currentText().toStdString(), c.selected) << c.keys;
        EXPECT_EQ(combo.GetPrefix(), c.prefix) << c.keys;
    }
}

TEST(Controls, DatabaseTitleFilter)
{
    EXPECT_EQ(DBTitleDialog::FilterTitle("my fleet/1!"), "MY FLEET/1");
    EXPECT_EQ(DBTitleDialog::FilterTitle("a#$%()*+-./:<=>?[]@_~b"), "A#$%()*+-./:<=>?[]@B");
    EXPECT_EQ(DBTitleDialog::FilterTitle(std::string(30, 'x')), std::string(24, 'X'));
    // The limit of 24 counts typed characters, not kept ones: the '!' takes place 24 and is
    // dropped, and the y in place 25 is cut, leaving 23.
    EXPECT_EQ(DBTitleDialog::FilterTitle(std::string(23, 'x') + "!y"), std::string(23, 'X'));
}

TEST(Controls, ListBoxAddAndCheckedSelection)
{
    CCheckedListBox list;
    EXPECT_EQ(list.AddString("PRN 1"), 0);
    EXPECT_EQ(list.AddString("PRN 2"), 1);
    list.item(1)->setSelected(true);
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_TRUE(list.IsChecked(1));
    EXPECT_FALSE(list.IsChecked(5));
    // A selected row shows its tick, not the highlight colour.
    list.resize(200, 80);
    const QImage image = list.grab().toImage();
    const QColor highlight = list.palette().color(QPalette::Highlight);
    int highlighted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            highlighted += QColor(image.pixel(x, y)) == highlight;
    EXPECT_EQ(highlighted, 0);
}

TEST(Controls, CheckBoxDrawing)
{
    for (bool checked : {false, true}) {
        QImage image(40, 40, QImage::Format_RGB32);
        // Gray differs from both expected colours, so a pixel left unpainted fails the check.
        image.fill(Qt::gray);
        QPainter painter(&image);
        CDCPlus dc(painter);
        // Side of the box: a text height of 16 gives 14, which puts the far corner at 2 + 13 = 15
        // and the centre at 9.
        const int s = dc.GetTextHeight() * 7 / 8;
        dc.DrawCheckBox(2, 2, checked);
        painter.end();
        EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::black));          // frame
        EXPECT_EQ(QColor(image.pixel(2 + s - 1, 2)), QColor(Qt::black));  // frame, far corner
        EXPECT_EQ(QColor(image.pixel(2 + s / 2, 2 + s / 2)), QColor(checked ? Qt::black : Qt::white));
    }
}

TEST(Controls, ListResultDialog)
{
    // No results: one disabled row, and Select ends as Cancel.
    CStringArray none;
    CListResultDlg empty(&none, nullptr);
    ASSERT_TRUE(empty.Create());
    auto* list = empty.GetDlgItemAs<QTreeWidget>(CListResultDlg::IDC_LIST);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), CListResultDlg::kNoneFound);
    EXPECT_FALSE(list->isEnabled());
    empty.GetDlgItemAs<QPushButton>(CListResultDlg::IDC_SELECT)->click();
    EXPECT_EQ(empty.result(), IDCANCEL);
    EXPECT_EQ(empty.m_nSelection, -1);

    // Several kinds: an empty kind's button is disabled; distances of
    // another length stay away; Runways has no distance column.
    CStringArray airports{"KAAA", "KBBB"}, airportDist{"1.0nm"}, ndbs, ints{"FIX01"}, intDist{"3.5nm"},
        vors{"VOR"}, vorDist{"7.0nm"}, runways{"RW09"};
    CListResultDlg several(&airports, &airportDist, &ndbs, nullptr, &ints, &intDist, &vors, &vorDist,
                           &runways);
    ASSERT_TRUE(several.Create());
    list = several.GetDlgItemAs<QTreeWidget>(CListResultDlg::IDC_LIST);
    EXPECT_FALSE(several.GetDlgItem(CListResultDlg::IDC_NDBS)->isEnabled());
    EXPECT_TRUE(several.GetDlgItem(CListResultDlg::IDC_RUNWAYS)->isEnabled());
    EXPECT_EQ(several.IsDlgButtonChecked(CListResultDlg::IDC_AIRPORTS), 1);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "");
    // Choosing a kind refills the same list widget, here with the one intersection and its
    // distance, since both arrays have length 1.
    several.GetDlgItemAs<QRadioButton>(CListResultDlg::IDC_INTERSECT)->click();
    EXPECT_EQ(several.GetKind(), 3);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "3.5nm");
    several.GetDlgItemAs<QRadioButton>(CListResultDlg::IDC_RUNWAYS)->click();
    EXPECT_EQ(list->columnCount(), 1);
    list->topLevelItem(0)->setSelected(true);
    several.GetDlgItemAs<QPushButton>(CListResultDlg::IDC_SELECT)->click();
    EXPECT_EQ(several.result(), IDOK);
    // The selection is a row within the chosen kind, so it takes GetKind as well to find the
    // result: row 0 of kind 5 is RW09.
    EXPECT_EQ(several.m_nSelection, 0);
    EXPECT_EQ(several.GetKind(), 5);
}

}  // namespace

namespace {
TEST(Controls, ListCtrlExKeepsItsSelectionOnUpAndDown)
{
    CListCtrlEx list;
    list.setColumnCount(2);
    for (int i = 0; i < 3; ++i)
        new QTreeWidgetItem(&list, QStringList{QString::number(i), QStringLiteral("leg")});
    // The middle row leaves room to move both ways, and the check inside the loop keeps an Up from
    // being undone by the Down.
    list.setCurrentItem(list.topLevelItem(1));
    for (int key : {Qt::Key_Up, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &press);
        EXPECT_EQ(list.currentItem(), list.topLevelItem(1)) << key;
    }
    // The mark lasts from the press of Return to its release.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &enter);
    EXPECT_TRUE(list.IsEnterMarked());
    QKeyEvent enterUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &enterUp);
    EXPECT_FALSE(list.IsEnterMarked());
    const QFontMetrics fm(list.font());
    // A font height of 16 with a leading of 1 gives a row of 21.
    EXPECT_EQ(list.MeasureItem(), fm.height() + fm.leading() + 4);
}
}  // namespace
