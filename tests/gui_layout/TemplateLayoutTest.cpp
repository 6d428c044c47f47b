// Every dialog template of the program, built under the font the program
// uses: captions fit, controls do not overlap. A picture of each goes to the
// build folder's artefacts/layout.
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>
#include <utility>

#include "Artefacts.h"
#include "LayoutCheck.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/QtMessageBox.h"
#include "support/TestEnv.h"
#include "ui/DiskNotEmptyDialog.h"
#include "ui/points/PointForms.h"
#include "ui/procedures/PilotDefSidStarDlg.h"
#include "ui/routes/RouteDlg.h"

namespace {

class TemplateLayout : public ::testing::TestWithParam<unsigned> {};

// Buttons whose dialog shows a picture in place of the template's caption.
bool IsPictureButton(unsigned templateId, int controlId)
{
    static const std::set<std::pair<unsigned, int>> pictures = {
        {CRouteDlg::IDD, CRouteDlg::IDC_EXPAND_ALL},
        {CRouteDlg::IDD, CRouteDlg::IDC_COLLAPSE_ALL},
    };
    return pictures.count({templateId, controlId}) != 0;
}

TEST_P(TemplateLayout, CaptionsFitAndControlsDoNotOverlap)
{
    const CDialogTemplate* t = FindDialogTemplate(GetParam());
    ASSERT_NE(t, nullptr);
    CDialog dlg(*t);
    ASSERT_TRUE(dlg.Create());
    for (const CControlTemplate& c : t->controls)
        if (IsPictureButton(t->id, c.id))
            dlg.SetDlgItemText(c.id, "");
    dlg.show();
    SaveArtefact(dlg.grab().toImage(), "dialog-" + std::to_string(t->id) + ".png");
    const std::vector<std::string> faults = CheckLayout(dlg);
    std::string all;
    for (const std::string& f : faults)
        all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << "template " << t->id << " \"" << (t->caption ? t->caption : "")
                                << "\":" << all;
}

INSTANTIATE_TEST_SUITE_P(All, TemplateLayout, ::testing::ValuesIn(AllTemplateIds()),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                             return "Template" + std::to_string(param.param);
                         });

// The checker itself: a caption too wide for its box, and two controls on
// top of each other, and two texts that run together, are found; a group box
// around a control is not an overlap.
TEST(LayoutCheck, FindsCutCaptionsAndOverlaps)
{
    const CDialogTemplate t{
        1,
        "Check",
        DlgCaption,
        "MS Sans Serif",
        8,
        200,
        100,
        {
            {ControlKind::GroupBox, -1, "Frame", 2, 2, 196, 60},
            {ControlKind::CheckBox, 10, "A check box whose caption is far too long", 6, 12, 40, 10},
            {ControlKind::LText, 11, "Fuel On Board:", 6, 30, 20, 8},
            {ControlKind::PushButton, 12, "OK", 100, 30, 40, 14},
            {ControlKind::PushButton, 13, "Cancel", 120, 30, 40, 14},
            {ControlKind::LText, 14, "Fits well", 6, 70, 80, 8},
            // Each fits its box, but the boxes touch: the two read as one.
            {ControlKind::RText, 15, "Type of aircraft", 6, 84, 68, 8},
            {ControlKind::LText, 16, "Wake", 75, 84, 30, 8},
            {ControlKind::LText, 17, "Apart", 140, 84, 30, 8},
        },
    };
    CDialog dlg(t);
    ASSERT_TRUE(dlg.Create());
    const std::vector<std::string> faults = CheckLayout(dlg);
    ASSERT_EQ(faults.size(), 4u);
    EXPECT_NE(faults[0].find("10 \"A check box"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("11 \"Fuel On Board:\""), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("15 \"Type of aircraft\" runs into QLabel 16 \"Wake\""), std::string::npos)
        << faults[2];
    EXPECT_NE(faults[3].find("12 \"OK\" overlaps QPushButton 13 \"Cancel\""), std::string::npos) << faults[3];
}

}  // namespace

// The chooser the runway dialog offers for an airport identifier, filled with
// long point texts: every row and the chosen point's whole description show,
// in the C and the German locale.
TEST(RunTimeLayout, ResultsChooserShowsWholePointTexts)
{
    const CStringArray names = {"KNAV    Airport  JOHN F KENNEDY INTERNATIONAL NEW YORK",
                                "KNAV    Airport  OCEANIC/REMOTE TEST FIELD ALMYUMA 01JAN2020"};
    const CStringArray details = {
        "Airport: KNAV  --  JOHN F KENNEDY INTERNATIONAL NEW YORK\nLat: N  40 38.400'\nLon: W 073 46.800'\n"
        "Elev: 13 ft\nMag Var: 13.0 W",
        "Airport: KNAV  --  OCEANIC/REMOTE TEST FIELD\nLat: N  40 36.600'\nLon: W 073 47.400'\nElev: 12 ft\n"
        "Mag Var: 13.0 W"};
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        const CScopedGlobalLocale scoped(locale);
        std::vector<std::string> faults;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            shown = true;
            auto* list = dlg->findChild<QListWidget*>();
            for (int row = 0; list && row < list->count(); ++row) {
                list->setCurrentRow(row);
                QApplication::processEvents();
                SaveArtefact(dlg->grab().toImage(),
                             "results-chooser-" + std::to_string(row) + "-" + locale + ".png");
                for (const std::string& f : CheckLayout(*dlg))
                    faults.push_back(f);
                const int room = list->viewport()->width();
                for (int i = 0; i < list->count(); ++i)
                    if (list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 6 > room)
                        faults.push_back("row \"" + list->item(i)->text().toStdString() + "\" is cut");
            }
            QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
        });
        EXPECT_EQ(PointForms::ChooseResult(nullptr, names, details, "Results   2 found"), -1);
        EXPECT_TRUE(shown) << locale;
        std::string all;
        for (const std::string& f : faults)
            all += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << locale << ":" << all;
    }
}

// Every window with a title bar has a title: a template that leaves its
// caption empty or at "Dialog" belongs to a window that titles itself when
// it opens (the SID/STAR window with the procedure's kind, the disk-not-empty
// warning with the program's name, as every message box).
TEST(TemplateCaptions, EveryTitledWindowHasATitle)
{
    std::set<unsigned> untitled;
    for (const CDialogTemplate* t : AllDialogTemplates()) {
        const std::string caption = t->caption ? t->caption : "";
        if ((t->style & DlgCaption) && !(t->style & DlgChild) && (caption.empty() || caption == "Dialog"))
            untitled.insert(t->id);
    }
    EXPECT_EQ(untitled, (std::set<unsigned>{CPilotDefSidStarDlg::IDD, CDiskNotEmptyDialog::IDD}));

    CDiskNotEmptyDialog warning(nullptr, nullptr);
    ASSERT_TRUE(warning.Create());
    const QString boxTitle = CQtMessageBox::Build("x", "", MB_OK, nullptr)->windowTitle();
    EXPECT_FALSE(boxTitle.isEmpty());
    EXPECT_EQ(warning.windowTitle().toStdString(), boxTitle.toStdString());
    warning.DestroyWindow();
}
