/*
 * Checks the number, filter and latitude/longitude edits by attaching them to the plain edits of a
 * small registered dialog and feeding them keys, inserted text and set values. Each test creates
 * the dialog, attaches controls by id, sets them up and compares the text shown with what is
 * expected. For numbers the text and the value read back may differ, so both are checked. Refused
 * input shows in the mdnRefusal property, and bound keys arrive as messages that the dialog
 * records.
 */
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "PointsFixture.h"
#include "platform/qt/Dialog.h"
#include "ui/controls/DataFilterEdit.h"
#include "ui/controls/DialogMessage.h"
#include "ui/controls/DoubleFilterEdit.h"
#include "ui/controls/LatLonEdit.h"

namespace {
const CDialogTemplate kControlsTemplate{
    9201,
    "Entry Controls",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    200,
    100,
    {
        {ControlKind::Edit, 100, "", 10, 10, 80, 12},
        {ControlKind::Edit, 101, "", 10, 26, 80, 12},
        {ControlKind::Edit, 102, "", 10, 42, 80, 12},
        {ControlKind::Edit, 103, "", 10, 58, 80, 12},
        {ControlKind::DefPushButton, IDOK, "OK", 100, 80, 40, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 150, 80, 40, 14},
    },
};
// The dialog names its template by the number 9201, so this object has to exist before a test
// calls Create. It stands below kControlsTemplate because objects in one source file are
// initialised from top to bottom.
const CDialogTemplateRegistration kRegistration(kControlsTemplate);

class CControlsDlg : public CDialog, public IDialogMessageSink {
public:
    CControlsDlg() : CDialog(9201) {}
    // Records a message before deciding on it, so the list also holds those it declines. Values
    // below WM_USER, such as WM_CLOSE, return false and are left to the dialog's own handling,
    // which the Escape check relies on.
    bool OnDialogMessage(unsigned message, std::uintptr_t, std::intptr_t) override
    {
        messages.push_back(message);
        return message >= WM_USER;
    }
    std::vector<unsigned> messages;
};

constexpr double kExactPi = std::numbers::pi;
}  // namespace

TEST(EntryControls, NumberEditKeepsItsTextANumberInRange)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* edit = AttachDlgItem<CDoubleFilterEdit>(&dlg, 100, "TEST");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(dlg.GetDlgItem(100), edit);
    edit->m_range.m_dMin = 0;
    edit->m_range.m_dMax = 360;
    // A number beyond the range stays as typed (OK refuses it); the value
    // keeps the last one inside the range.
    TypeText(edit, "3601");
    EXPECT_EQ(edit->text(), "3601");
    // The keys go in one at a time: 3, 36 and 360 are in range and become the value in turn; 3601
    // is not, so 360 stays.
    EXPECT_EQ(edit->GetValue(), 360.0);
    EXPECT_FALSE(edit->property("mdnRefusal").isValid());
    // A character that makes no number is refused, and the field says what it takes.
    TypeText(edit, "x");
    EXPECT_EQ(edit->text(), "3601");
    EXPECT_EQ(edit->property("mdnRefusal").toString(), "Enter a number from 0 to 360.");
    edit->clear();
    TypeText(edit, "-5");
    // A lone minus is kept as an unfinished number, but with a minimum of 0 the 5 that would make
    // it -5 is refused.
    EXPECT_EQ(edit->text(), "-");
    edit->SetValue(12.5);
    EXPECT_EQ(edit->text(), "12.500");
    EXPECT_EQ(edit->GetValue(), 12.5);

    // Delete before the caret and a paste change the value callers read.
    edit->setText("12");
    edit->setCursorPosition(0);
    PressKey(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "2");
    EXPECT_EQ(edit->GetValue(), 2.0);
    edit->setCursorPosition(1);
    edit->insert("5");
    EXPECT_EQ(edit->GetValue(), 25.0);
    edit->insert("99");  // 2599 > 360: kept, value unchanged
    EXPECT_EQ(edit->text(), "2599");
    EXPECT_EQ(edit->GetValue(), 25.0);
    edit->insert("e1");  // no exponents
    EXPECT_EQ(edit->text(), "2599");

    // Backspace on "5": empty (0) is in -1500..14882 but not in 1..10.
    auto* elevation = AttachDlgItem<CDoubleFilterEdit>(&dlg, 101, "TEST");
    elevation->m_range.m_dMin = -1500;
    elevation->m_range.m_dMax = 14882;
    elevation->m_range.m_bIntegersOnly = true;
    elevation->setText("5");
    PressKey(elevation, Qt::Key_Backspace);
    EXPECT_EQ(elevation->text(), "");
    EXPECT_EQ(elevation->GetValue(), 0.0);
    elevation->m_range.m_dMin = 1;
    elevation->m_range.m_dMax = 10;
    elevation->setText("5");
    PressKey(elevation, Qt::Key_Backspace);
    EXPECT_EQ(elevation->text(), "");  // OK refuses it
    EXPECT_EQ(elevation->GetValue(), 5.0);
    // Backspace takes the character before the caret, not the last one.
    elevation->setText("10");
    elevation->setCursorPosition(1);
    PressKey(elevation, Qt::Key_Backspace);
    EXPECT_EQ(elevation->text(), "0");
    EXPECT_EQ(elevation->GetValue(), 10.0);  // "0" is out of 1..10
    SaveShot(&dlg, "entry_controls.png");
}

TEST(EntryControls, FilterEditTakesOnlyItsCharacters)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* edit = AttachDlgItem<CDataFilterEdit>(&dlg, 100, "TEST");
    edit->m_filter.m_bLetters = true;
    edit->m_filter.m_strAllowed = "-";
    TypeText(edit, "A-1");
    EXPECT_EQ(edit->text(), "A-");
    edit->m_bUpperCase = true;
    edit->m_filter.m_bDigits = true;
    TypeText(edit, "b2");
    EXPECT_EQ(edit->text(), "A-B2");
    // The letters would pass the filter by themselves, yet the blank between them turns the whole
    // insert away, not just itself.
    edit->insert("x y");  // a pasted blank is refused with the rest
    EXPECT_EQ(edit->text(), "A-B2");
}

TEST(EntryControls, BoundKeysPostTheirMessagesToTheDialog)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* edit = AttachDlgItem<CDataFilterEdit>(&dlg, 100, "TEST");
    EXPECT_EQ(edit->GetBindingCount(), 0);
    edit->AddKeyMessage(VK_RETURN, WM_USER + 10, 0, 0);
    edit->AddKeyMessage(VK_ESCAPE, WM_CLOSE, 0, 0);
    // Two calls bring the count from 0 to 4, so the Tab and F1 bindings need no call of their own.
    EXPECT_EQ(edit->GetBindingCount(), 4);  // with Tab and F1
    PressKey(edit, Qt::Key_Return);
    PressKey(edit, Qt::Key_F1);
    PressKey(edit, Qt::Key_Tab);
    ProcessEvents();
    EXPECT_EQ(dlg.messages, (std::vector<unsigned>{WM_USER + 10, WM_COMMANDHELP, WM_NEXTDLGCTL}));
    dlg.show();
    PressKey(edit, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
    // The table holds 20 bindings at most.
    for (int i = 0; i < 30; ++i)
        edit->AddKeyMessage(0x41 + i, WM_USER, 0, 0);
    // Four slots are already taken, so 16 of the 30 new keys fit and the other 14 are dropped.
    EXPECT_EQ(edit->GetBindingCount(), CDataEntryEdit::kMaxBindings);
}

TEST(EntryControls, LatLonEditTypesInPlace)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* lat = AttachDlgItem<CLatLonEdit>(&dlg, 100, "TEST");
    auto* lon = AttachDlgItem<CLatLonEdit>(&dlg, 101, "TEST");
    lat->SetLatitude((45 + 30.0 / 60) * kExactPi / 180);
    EXPECT_EQ(lat->text(), QString::fromUtf8("N  45\u00B0 30.00'"));
    // Position 3 holds the tens of degrees, after the N and two blanks; typing overwrites the
    // digits from there instead of inserting.
    lat->setCursorPosition(3);
    TypeText(lat, "95");  // kept as typed: OK refuses it
    EXPECT_EQ(lat->text(), QString::fromUtf8("N  95\u00B0 30.00'"));
    TypeText(lat, "x");
    EXPECT_EQ(lat->text(), QString::fromUtf8("N  95\u00B0 30.00'"));
    EXPECT_EQ(lat->property("mdnRefusal").toString(),
              QString::fromUtf8("Enter a latitude from 0\u00B0 to 90\u00B0 N or S, minutes below 60."));
    lon->SetPrecision(3);
    lon->SetLongitude(-2.0);
    // The -2.0 is in radians: 2 * 180 / pi is 114.59156 degrees, and 0.59156 * 60 gives 35.494
    // minutes at three decimals. The minus sign becomes W.
    EXPECT_EQ(lon->text(), QString::fromUtf8("W 114\u00B0 35.494'"));
    EXPECT_EQ(lat->GetLongitude(), 0.0);
    // Backspace after the degree sign resets the units of degrees.
    lon->setCursorPosition(6);
    // Position 6 is just past the degree sign. Backspace steps over the sign, puts 0 in place of
    // the 4 at position 4 and leaves the caret there, so the mask keeps its length.
    PressKey(lon, Qt::Key_Backspace);
    EXPECT_EQ(lon->text(), QString::fromUtf8("W 110\u00B0 35.494'"));
    EXPECT_EQ(lon->cursorPosition(), 4);
    // Paste never changes the mask.
    lon->selectAll();
    PressKey(lon, Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(lon->text(), QString::fromUtf8("W 110\u00B0 35.494'"));
    SaveShot(&dlg, "latlon_edit.png");
}
