#pragma once

#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "platform/core/StringArray.h"
#include "platform/qt/Dialog.h"

class CSearchStringEdit;
class QListWidget;

// Dialog 176 "Plain Name Search": navaids, airports and NDBs of the loaded
// navigation database whose plain name holds a typed text (3 characters or
// more), ordered by plain name; the key of the one chosen.
class CPlainNameSearchDlg : public CDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 176,
        IDC_SEARCH_TEXT = 1154,
        IDC_SEARCH = 1028,
        IDC_COUNT = 1156,
        IDC_LIST = 1033,
        IDC_DESCRIPTION = 1157,
        IDC_OK = 1158,
        IDC_HELP = 9,
    };

    // What a search or a look-up that needs the navigation database says
    // while none is loaded.
    static constexpr const char* kNoNavDatabaseText =
        "No navigation database is loaded. Please load a navigation database first.";

    explicit CPlainNameSearchDlg(QWidget* parent = nullptr);
    ~CPlainNameSearchDlg() override;

    // The chosen result's key; a null key when none was chosen.
    CVkrDatabaseKey GetSelectedKey() const;

    // The dialog's key handling (Enter, Pause, Up, Down, Page Up, Page Down).
    void OnSearchKey(int virtualKey);
    void Search();

    int m_nSelection = -1;
    int m_nKindMask = 224;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnCancel() override;

private:
    void OnSelChange();
    void MoveSelection(int rows);
    void Choose();
    void SetSearchDefault(bool searchIsDefault);

    CStringArray m_names;
    CStringArray m_descriptions;
    CKeyList m_keys;
    std::string m_strLastSearch;
    CSearchStringEdit* m_pSearchEdit = nullptr;
    QListWidget* m_pList = nullptr;
};
