#pragma once

#include <QRect>
#include <QString>
#include <string>

#include "platform/qt/Dialog.h"

// The modeless "One Moment Please.." box shown while a document loads,
// saves or exports (dialog 148); visible from construction until its owner
// deletes it. A text longer than the template's room (a wait naming a
// folder) grows the box; a line too long even so loses the middle of its
// path, never the set's name at its end.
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
    // Sizes the text and the box to the text's lines; true when the box changed.
    bool FitText();

    std::string m_strText = "One Moment Please..";
    QRect m_templateText;  // the text's rectangle and the box's size by the template
    QSize m_templateSize;
};
