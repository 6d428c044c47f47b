/*
 * Stands in for the keyboard and mouse on a CProcDialog: text is set first, and the focus-out
 * event that follows is what lets the dialog take the entry in.
 */
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <string>

#include "platform/qt/QtText.h"
#include "ui/procedures/ProcDialog.h"

// Typing into an entry and leaving it, as the pilot does.
inline void Type(CProcDialog& dlg, int id, const std::string& text)
{
    QLineEdit* edit = dlg.Edit(id);
    edit->setText(FromUtf8(text));
    // setText clears the modified flag, which typing by hand would set.
    edit->setModified(true);
}

inline void Leave(CProcDialog& dlg, int id)
{
    QWidget* w = dlg.GetDlgItem(id);
    // Sent straight to the widget, so no window needs to have the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

inline void TypeAndLeave(CProcDialog& dlg, int id, const std::string& text)
{
    Type(dlg, id, text);
    Leave(dlg, id);
}

inline void Click(CProcDialog& dlg, int id)
{
    if (auto* b = dlg.GetDlgItemAs<QAbstractButton>(id))
        b->click();
}
