/*
 * Adjusts dialog controls found by id: restricts what can be typed, checks numbers at OK, and
 * fills or selects combo boxes. The text rules first look for a single-line edit, either a line
 * edit or the edit field of a combo box, and some fall back to a multi-line edit. An id that
 * matches no suitable control is skipped silently or yields a neutral result. Code that changes a
 * combo box or rewrites multi-line text blocks the control's signals, so handlers don't take it
 * for user input.
 */
#include "ui/print/DialogFields.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "flightplan/PlanDetails.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/QtText.h"

namespace {
// Null also for a combo box that is not editable, since Qt gives it no line edit.
QLineEdit* LineEditOf(CDialog& dlg, int id)
{
    if (auto* edit = dlg.GetDlgItemAs<QLineEdit>(id))
        return edit;
    if (auto* combo = dlg.GetDlgItemAs<QComboBox>(id))
        return combo->lineEdit();
    return nullptr;
}

void Upper(QLineEdit* edit)
{
    // textEdited fires for typing but not for setText, so the rewrite below cannot call this
    // handler again and text set by the program keeps its case.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end; putting it back lets the user type in the
            // middle of a word.
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}
}  // namespace

void LimitText(CDialog& dlg, int id, int max)
{
    if (QLineEdit* edit = LineEditOf(dlg, id)) {
        edit->setMaxLength(max);
    } else if (auto* text = dlg.GetDlgItemAs<QPlainTextEdit>(id)) {
        // A plain text edit has no maximum length of its own, so the excess is cut after each
        // change, from the end of the text wherever the typing took place. Without the blocker,
        // setPlainText would fire textChanged again from inside its own handler.
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [text, max] {
            const QString all = text->toPlainText();
            if (all.size() > max) {
                const QSignalBlocker block(text);
                text->setPlainText(all.left(max));
                text->moveCursor(QTextCursor::End);
            }
        });
    }
}

void MakeUpperCase(CDialog& dlg, int id)
{
    if (QLineEdit* edit = LineEditOf(dlg, id)) {
        Upper(edit);
    } else if (auto* text = dlg.GetDlgItemAs<QPlainTextEdit>(id)) {
        // Unlike the single-line case, textChanged also fires for text set by the program, so that
        // becomes capitals too.
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [text] {
            const QString all = text->toPlainText();
            if (all != all.toUpper()) {
                const QSignalBlocker block(text);
                QTextCursor cursor = text->textCursor();
                const int pos = cursor.position();
                text->setPlainText(all.toUpper());
                // setPlainText resets the caret, so a fresh cursor is taken and moved to the saved
                // position.
                cursor = text->textCursor();
                cursor.setPosition(std::min(pos, static_cast<int>(all.size())));
                text->setTextCursor(cursor);
            }
        });
    }
}

void DigitsOnly(CDialog& dlg, int id)
{
    // The pattern also accepts an empty text. A validator filters typing and pasting, not setText,
    // and the edit owns it as its parent.
    if (QLineEdit* edit = LineEditOf(dlg, id))
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void NumberBox(CDialog& dlg, int id)
{
    DigitsOnly(dlg, id);
}

// Returns true when the box may stay as it is, including when the control is missing. setText
// clears Qt's modified flag, so an untouched stored value passes unless checkShown is set. With
// largest 59, a typed 75 shows the message, and the selected text can be typed over at once.
bool CheckNumberBox(CDialog& dlg, const CNumberBox& box)
{
    QLineEdit* edit = LineEditOf(dlg, box.id);
    if (!edit || (!edit->isModified() && !box.checkShown))
        return true;
    const std::string fault = FormNumberFault(ToUtf8(edit->text()), box.largest, box.field);
    if (fault.empty())
        return true;
    MdnMessageBox(fault, MB_OK | MB_ICONWARNING);
    SetKeyboardFocus(edit);
    edit->selectAll();
    return false;
}

void MakeToggle(CDialog& dlg, int id)
{
    if (auto* button = dlg.GetDlgItemAs<QAbstractButton>(id))
        button->setCheckable(true);
}

// Appends to the entries already there. Qt selects the first item added to an empty combo box, so
// the selection is cleared afterwards.
void AddComboStrings(CDialog& dlg, int id, const std::vector<std::string>& texts)
{
    if (auto* combo = dlg.GetDlgItemAs<QComboBox>(id)) {
        const QSignalBlocker block(combo);
        for (const std::string& t : texts)
            combo->addItem(FromUtf8(t));
        combo->setCurrentIndex(-1);
    }
}

void ClearCombo(CDialog& dlg, int id)
{
    if (auto* combo = dlg.GetDlgItemAs<QComboBox>(id)) {
        const QSignalBlocker block(combo);
        combo->clear();
    }
}

int GetComboCount(CDialog& dlg, int id)
{
    auto* combo = dlg.GetDlgItemAs<QComboBox>(id);
    return combo ? combo->count() : 0;
}

// A missing combo box gives -1, the same as no selection.
int GetComboSelection(CDialog& dlg, int id)
{
    auto* combo = dlg.GetDlgItemAs<QComboBox>(id);
    return combo ? combo->currentIndex() : -1;
}

void SetComboSelection(CDialog& dlg, int id, int index)
{
    if (auto* combo = dlg.GetDlgItemAs<QComboBox>(id)) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
}

// When no entry matches, the current selection stays; among equal entries the first is taken.
bool SelectComboText(CDialog& dlg, int id, const std::string& text)
{
    auto* combo = dlg.GetDlgItemAs<QComboBox>(id);
    if (!combo)
        return false;
    const int index = combo->findText(FromUtf8(text), Qt::MatchExactly);
    if (index < 0)
        return false;
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
    return true;
}

// Position and width stay as laid out; only the height changes, to the one the current style
// prefers.
void FitComboHeights(CDialog& dlg)
{
    for (QComboBox* combo : dlg.findChildren<QComboBox*>()) {
        QRect r = combo->geometry();
        r.setHeight(combo->sizeHint().height());
        combo->setGeometry(r);
    }
}
