#pragma once

#include <string>

#include "platform/core/StringArray.h"
#include "platform/qt/Dialog.h"

// Dialog 121: one of several found records. Each row is a text with tab
// stops (at 90 and 115 dialog units); the selected row's description shows
// below the list. A double click is OK; OK with a row returns IDOK and
// GetSelectedIndex the row (0-based).
class CListChoiceDialog : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 121, IDC_LIST = 1061, IDC_INFO = 1062 };

    explicit CListChoiceDialog(QWidget* parent = nullptr);
    ~CListChoiceDialog() override;

    void SetRows(const CStringArray& rows, const CStringArray& descriptions);
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    int GetSelectedIndex() const { return m_nSelected; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    CStringArray m_rows;
    CStringArray m_descriptions;
    std::string m_strCaption;
    int m_nSelected = -1;
};
