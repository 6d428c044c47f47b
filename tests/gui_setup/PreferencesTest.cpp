/*
 * Drives the preferences dialog through its own widgets and compares the CUserCfg it edits, or the
 * settings read back from the store, with what was clicked. A test fills cfg first and then opens
 * the dialog, since the controls take their state from cfg. OK writes the choices to cfg and the
 * store; Cancel leaves cfg as it was.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "settings/SettingsFixture.h"
#include "settings/UserCfg.h"
#include "ui/setup/PreferencesDlg.h"

namespace {

// The dialog over settings of the test's store, created modeless.
class Preferences : public SettingsFixture {
protected:
    void Open()
    {
        // An earlier dialog is destroyed only once the new one is built, so a test may call Open
        // repeatedly. A failed assertion here leaves Open alone, not the test that called it.
        dlg = std::make_unique<CPreferencesDlg>(&cfg);
        ASSERT_TRUE(dlg->Create());
    }
    QComboBox* Receiver() const { return dlg->GetDlgItemAs<QComboBox>(CPreferencesDlg::IDC_RECEIVER); }
    QCheckBox* Box(int id) const { return dlg->GetDlgItemAs<QCheckBox>(id); }
    void Ok() { dlg->GetDlgItemAs<QAbstractButton>(IDOK)->click(); }

    CUserCfg cfg;
    std::unique_ptr<CPreferencesDlg> dlg;
};

TEST_F(Preferences, ReceiverListFollowsTheSystemType)
{
    struct Case {
        int systemType;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {1, {"KRVC NR-7", "KRVC NR-7A", "KRVC GNSS QDL 10.X", "KRVC GNSS QDL 11.X", "None"}},
        {3,
         {"KRVC NR-7", "KRVC NR-7A", "KRVC GNSS QDL 10.X", "KRVC GNSS QDL 11.X", "KRVC GNSS QDL 30.X",
          "None"}},
        {4, {"KRVC WAAS QDL 10.X", "None"}},
        {7, {"None"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemType);
        // Both values are set anew for each case. Type 5 selects NR-7 where the list has it
        // (system types 1 and 3); types 4 and 7 do not offer it, so the list falls back to "None".
        cfg.m_nProgramMode = c.systemType;
        cfg.SetGpsType(5);
        Open();
        std::vector<std::string> names;
        for (int i = 0; i < Receiver()->count(); ++i)
            names.push_back(Receiver()->itemText(i).toStdString());
        EXPECT_EQ(names, c.names);
        // NR-7 where offered, else "None".
        EXPECT_EQ(Receiver()->currentText().toStdString(), c.systemType <= 3 ? "KRVC NR-7" : "None");
    }
}

TEST_F(Preferences, NoneTurnsTheAlmanacOffAndOkSavesEverything)
{
    cfg.m_nProgramMode = 3;
    cfg.SetGpsType(7);
    cfg.m_bLoadAlmanac = 1;
    // A start value other than 99, which OK puts here: the last check below needs to see a change.
    cfg.m_nListNumber = 12;
    Open();
    EXPECT_TRUE(Box(CPreferencesDlg::IDC_SA_OFF)->isVisibleTo(dlg.get()));
    Receiver()->setCurrentIndex(Receiver()->count() - 1);  // "None"
    EXPECT_FALSE(Box(CPreferencesDlg::IDC_SA_OFF)->isVisibleTo(dlg.get()));
    EXPECT_FALSE(Box(CPreferencesDlg::IDC_LOAD_ALMANAC)->isEnabled());
    EXPECT_FALSE(Box(CPreferencesDlg::IDC_LOAD_ALMANAC)->isChecked());
    Box(CPreferencesDlg::IDC_MAGNETIC)->setChecked(false);
    Box(CPreferencesDlg::IDC_AUTO_EXPAND)->setChecked(true);
    Ok();

    // What the next run reads.
    auto next = Reread();
    // The load goes to what was stored, so the checks below see saved values and not those still
    // held in cfg.
    SetProfileStore(next.get());
    CUserCfg reread;
    ASSERT_TRUE(reread.LoadSave(0));
    SetProfileStore(&store);
    EXPECT_EQ(reread.GetGpsType(), 0);
    EXPECT_EQ(reread.m_bLoadAlmanac, 0);
    EXPECT_EQ(reread.m_bMagnetic, 0);
    EXPECT_EQ(reread.m_bAutoExpand, 1);
    EXPECT_EQ(reread.m_nListNumber, 99);
}

TEST_F(Preferences, LockoutBoxesExcludeEachOther)
{
    // 1 is the pilot lockout and 2 the company lockout, as the checked box here and the value
    // after OK show.
    cfg.m_nDisableData = 1;
    Open();
    EXPECT_TRUE(Box(CPreferencesDlg::IDC_DISABLE_PILOT)->isChecked());
    EXPECT_FALSE(Box(CPreferencesDlg::IDC_LOAD_PILOT)->isEnabled());
    Box(CPreferencesDlg::IDC_DISABLE_COMPANY)->click();
    EXPECT_FALSE(Box(CPreferencesDlg::IDC_DISABLE_PILOT)->isChecked());
    EXPECT_TRUE(Box(CPreferencesDlg::IDC_LOAD_PILOT)->isEnabled());
    EXPECT_FALSE(Box(CPreferencesDlg::IDC_LOAD_COMPANY)->isEnabled());
    EXPECT_FALSE(Box(CPreferencesDlg::IDC_LOAD_COMPANY)->isChecked());
    Ok();
    EXPECT_EQ(cfg.m_nDisableData, 2);
}

TEST_F(Preferences, FullLockoutCannotBeChangedAndStays)
{
    cfg.m_nDisableData = 3;
    cfg.m_bLoadNav = 1;
    Open();
    for (int id : {CPreferencesDlg::IDC_LOAD_COMPANY, CPreferencesDlg::IDC_LOAD_PILOT,
                   CPreferencesDlg::IDC_DISABLE_PILOT, CPreferencesDlg::IDC_DISABLE_COMPANY,
                   CPreferencesDlg::IDC_SHOW_HOLDS, CPreferencesDlg::IDC_LOAD_NAV})
        EXPECT_FALSE(Box(id)->isEnabled()) << id;
    EXPECT_TRUE(Box(CPreferencesDlg::IDC_LOAD_NAV)->isChecked());
    Ok();
    EXPECT_EQ(cfg.m_nDisableData, 3);
}

TEST_F(Preferences, CancelWritesNothing)
{
    cfg.m_bMagnetic = 1;
    Open();
    Box(CPreferencesDlg::IDC_MAGNETIC)->setChecked(false);
    dlg->GetDlgItemAs<QAbstractButton>(IDCANCEL)->click();
    EXPECT_EQ(cfg.m_bMagnetic, 1);
    // The test never sets this number, so it must still be the default; OK would have made it 99.
    EXPECT_EQ(cfg.m_nListNumber, CUserCfg().m_nListNumber);
}

}  // namespace
