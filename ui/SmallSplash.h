#pragma once

#include <string>

#include "platform/qt/Dialog.h"

// The modeless "One Moment Please.." box shown while a document loads,
// saves or exports (dialog 148); visible from construction until its owner
// deletes it.
class CSmallSplash : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 148 };
    enum : int { IDC_TEXT = 1137 };

    explicit CSmallSplash(QWidget* parent = nullptr);
    ~CSmallSplash() override;

    void SetText(const std::string& text);
    const std::string& GetText() const { return m_strText; }

protected:
    bool OnInitDialog() override;

private:
    std::string m_strText = "One Moment Please..";
};
