/*
 * Gives route dialog tests a fixture with its own application state, databases and temporary
 * folder, plus static helpers that drive dialogs through their control IDs. The dialogs reach the
 * databases through the installed state, whose pointers lead to the fixture's own members. The
 * helpers act on the real Qt widgets, so the dialogs' signal handlers run as they would for a
 * user.
 */
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Artefacts.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "ExpectLaidOut.h"
#include "platform/core/AppState.h"
#include "platform/qt/Dialog.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The application as the route dialogs see it.
class CRouteGuiAppState : public IAppState {
public:
    // Reports no date and leaves the argument untouched.
    bool GetNavExpirationDate(CTime&) const override { return false; }
    int GetSystemType() const override { return m_nSystemType; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }
    CDatabaseSet* GetCurrentCompanySet() const override { return m_pCompany; }
    CDatabaseSet* GetCurrentPilotSet() const override { return m_pPilot; }

    int m_nSystemType = 2;
    // Plain pointers that own nothing. SetUp fills the first two from the fixture's members;
    // m_pPilot stays null unless a test sets it.
    CDatabaseSet* m_pNav = nullptr;
    CDatabaseSet* m_pCompany = nullptr;
    CDatabaseSet* m_pPilot = nullptr;
};

// Every file of a folder, name and bytes, sorted by name.
std::vector<std::pair<std::string, std::vector<unsigned char>>> FolderBytes(const std::string& folder);

// KJFK - DEEZZ - DQO - J80 (DQO, ABC, XYZ) - SADDE - approach - KLAX.
extern const char* const kRouteNav;

// A builder-made navigation database loaded and installed, and an empty
// company set in system type 2.
class RouteGuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs act on the next modal dialog of class T once it shows.
    template <class T>
    static void WhenModal(std::function<void(T&)> act, const char* shot = nullptr)
    {
        // A zero timer fires on the next pass of an event loop, which is the dialog's own loop
        // once it runs modally. So WhenModal must be called before the step that opens the dialog.
        // The lambda copies act, as it runs after this call has returned, but shot is copied as a
        // bare pointer, so its text must live until then.
        QTimer::singleShot(0, [act, shot] {
            auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr) << "no modal " << T::staticMetaObject.className();
            if (shot) {
                SaveArtefact(dlg->grab().toImage(), shot);
                ExpectLaidOut(*dlg, shot);
            }
            act(*dlg);
        });
    }
    static void Click(CDialog& dlg, int id)
    {
        auto* button = dlg.GetDlgItemAs<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        // click() does nothing on a disabled button, so a test of a disabled command sees no
        // effect here.
        button->click();
    }
    static void Choose(CDialog& dlg, int comboId, int index)
    {
        auto* combo = dlg.GetDlgItemAs<QComboBox>(comboId);
        ASSERT_NE(combo, nullptr) << comboId;
        combo->setCurrentIndex(index);
    }
    static void ChooseText(CDialog& dlg, int comboId, const char* text)
    {
        auto* combo = dlg.GetDlgItemAs<QComboBox>(comboId);
        ASSERT_NE(combo, nullptr) << comboId;
        // findText matches the whole text and its case by default, and returns -1 when no entry
        // fits.
        const int at = combo->findText(QString::fromLatin1(text));
        ASSERT_GE(at, 0) << text;
        combo->setCurrentIndex(at);
    }
    static void PickRow(CDialog& dlg, int listId, int row)
    {
        auto* list = dlg.GetDlgItemAs<QTreeWidget>(listId);
        ASSERT_NE(list, nullptr);
        ASSERT_LT(row, list->topLevelItemCount());
        list->setCurrentItem(list->topLevelItem(row));
    }

    // Members are destroyed in reverse order: the company set goes first, then the state, the
    // navigation set and the folder, with the time zone last. Keep m_dir above the sets whose
    // files it holds.
    CScopedTimeZone m_tz{"UTC"};
    CTempDir m_dir;
    CJeppesenDBSet m_nav;
    CRouteGuiAppState m_state;
    const IAppState* m_prev = nullptr;
    std::unique_ptr<CCompanyDBSet> m_company;
};
