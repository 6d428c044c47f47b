#pragma once

#include <string>

#include "platform/qt/Dialog.h"

// The database title (dialog 125 "Database Title"): at most 24 characters,
// upper case, letters, digits, the blank and # $ % ( ) * + - . / : < = > ? [ ] @.
class DBTitleDialog : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 125 };
    enum : int { IDC_TITLE = 1052 };
    static constexpr std::size_t kMaxTitle = 24;

    explicit DBTitleDialog(QWidget* parent = nullptr);
    ~DBTitleDialog() override;

    // What the edit keeps of a typed or pasted text.
    static std::string FilterTitle(const std::string& text);

    std::string m_strTitle;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    bool m_bFiltering = false;
};
