#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

#include "platform/core/MessageBox.h"

// The message-box seam shown as a Qt message box: the buttons, icon and
// default button of the flags, the answer as IDOK, IDCANCEL, ... The caption
// defaults to the application's display name. Installs itself for its
// lifetime.
class CQtMessageBox : public IMessageBoxHandler {
public:
    CQtMessageBox();
    ~CQtMessageBox() override;
    CQtMessageBox(const CQtMessageBox&) = delete;
    CQtMessageBox& operator=(const CQtMessageBox&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned flags, unsigned helpId) override;

    // The box for the flags, not yet shown (separate so that it is tested
    // without a modal run).
    static std::unique_ptr<QMessageBox> Build(const std::string& text, const std::string& caption,
                                              unsigned flags, QWidget* parent);
    // The answer of a button of such a box; IDCANCEL for none.
    static int Answer(const QMessageBox& box, const QAbstractButton* clicked);

private:
    IMessageBoxHandler* m_prev;
};
