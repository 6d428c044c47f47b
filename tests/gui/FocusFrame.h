#pragma once

#include <QAbstractItemView>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

// Whether the control has the focus and is drawn with the focus frame a Tab
// gives it: its window shows keyboard focus, and (but for a line edit, which
// the style frames whenever it has the focus) it is drawn otherwise without.
// A list draws its focus itself (its current row): it is drawn otherwise
// without the focus.
inline ::testing::AssertionResult ShowsFocusFrame(QWidget* control)
{
    if (!control)
        return ::testing::AssertionFailure() << "no control";
    const QString name = QString::fromLatin1(control->metaObject()->className());
    if (!control->hasFocus())
        return ::testing::AssertionFailure() << name.toStdString() << " has no focus";
    QWidget* window = control->window();
    if (!window->testAttribute(Qt::WA_KeyboardFocusChange))
        return ::testing::AssertionFailure()
               << "the window of " << name.toStdString() << " shows no keyboard focus";
    if (qobject_cast<QLineEdit*>(control))
        return ::testing::AssertionSuccess();
    const QImage shown = control->grab().toImage();
    QImage hidden;
    if (qobject_cast<QAbstractItemView*>(control)) {
        control->clearFocus();
        hidden = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
    } else {
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        hidden = control->grab().toImage();
        window->setAttribute(Qt::WA_KeyboardFocusChange, true);
    }
    if (shown == hidden)
        return ::testing::AssertionFailure() << name.toStdString() << " is drawn without a focus frame";
    return ::testing::AssertionSuccess();
}
