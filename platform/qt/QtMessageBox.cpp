/*
 * Shows the program's message boxes through Qt while an object of the class exists. A request
 * arrives as MB_ flags: Show has Build turn them into a QMessageBox, runs it modally and has
 * Answer map the clicked button back to an ID code. Construction installs the object as the
 * current handler and destruction puts back the one it replaced, so nested handlers must be
 * destroyed in the reverse order of their creation.
 */
#include "platform/qt/QtMessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "platform/qt/QtText.h"

namespace {
struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of a box type, in their order on the box.
std::vector<ButtonAnswer> Buttons(unsigned flags)
{
    // The masked type is compared as a whole number, not bit by bit; an unlisted type gets a lone
    // OK button.
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}
}  // namespace

CQtMessageBox::CQtMessageBox() : m_prev(SetMessageBoxHandler(this)) {}

CQtMessageBox::~CQtMessageBox()
{
    SetMessageBoxHandler(m_prev);
}

std::unique_ptr<QMessageBox> CQtMessageBox::Build(const std::string& text, const std::string& caption,
                                                  unsigned flags, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption.empty() ? QApplication::applicationDisplayName() : FromUtf8(caption));
    box->setText(FromUtf8(text));
    // Without this, Qt's automatic detection would render a text that looks like markup as rich
    // text.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(IconOf(flags));
    const std::vector<ButtonAnswer> buttons = Buttons(flags);
    QMessageBox::StandardButtons set;
    for (const ButtonAnswer& b : buttons)
        set |= b.button;
    box->setStandardButtons(set);
    // The count is checked so that a second-button default on an OK-only box falls back to index
    // 0. MB_YESNO with MB_DEFBUTTON2 gives index 1, which makes No the default.
    const std::size_t def = (flags & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box->setDefaultButton(buttons[def].button);
    // Escape answers Cancel where the box has one, else the only button.
    if (set & QMessageBox::Cancel)
        box->setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box->setEscapeButton(buttons[0].button);
    return box;
}

int CQtMessageBox::Answer(const QMessageBox& box, const QAbstractButton* clicked)
{
    if (!clicked)
        return IDCANCEL;
    // standardButton wants a non-const pointer, hence the cast. A button that is not a standard
    // one of this box comes back as NoButton and ends as IDCANCEL.
    const QMessageBox::StandardButton b = box.standardButton(const_cast<QAbstractButton*>(clicked));
    switch (b) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Abort:
            return IDABORT;
        case QMessageBox::Retry:
            return IDRETRY;
        case QMessageBox::Ignore:
            return IDIGNORE;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

int CQtMessageBox::Show(const std::string& text, const std::string& caption, unsigned flags, unsigned)
{
    std::unique_ptr<QMessageBox> box = Build(text, caption, flags, QApplication::activeWindow());
    // The active window becomes the parent, and Qt deletes children with their parent, so the box
    // can vanish during exec(). The QPointer then reads null, and release() below keeps the
    // unique_ptr from deleting the box a second time.
    const QPointer<QMessageBox> alive(box.get());
    box->exec();
    if (!alive) {
        // The window it stood over went while it showed, and took the box
        // with it: nothing of it is touched again.
        (void)box.release();
        return DefaultMessageBoxAnswer(flags);
    }
    const int answer = Answer(*box, box->clickedButton());
    // A box closed without a button (no Cancel on it) answers its default.
    return box->clickedButton() ? answer : DefaultMessageBoxAnswer(flags);
}
