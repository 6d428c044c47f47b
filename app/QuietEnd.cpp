/*
 * Winds the program down from a timer without asking the user. While the object lives it is the
 * message box handler, so boxes asked for through that handler get their answer from QuietAnswer
 * in Show. Windows already open are closed by Step, one per tick, and the exit callback is tried
 * only on a tick that finds none.
 */
#include "app/QuietEnd.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include "foundation/ErrLog.h"
#include "platform/qt/Dialog.h"

namespace {
const char kSrc[] = "APP\\QUIETEND";
// Often enough that a window opened meanwhile is gone at once, seldom
// enough not to spin.
constexpr int kStepMs = 20;
}  // namespace

// Installing the handler yields the one it displaces, which the destructor puts back; such objects
// must therefore end in reverse order of their creation.
CQuietEnd::CQuietEnd(std::function<bool()> tryExit)
    : m_tryExit(std::move(tryExit)), m_pPrev(SetMessageBoxHandler(this))
{
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Step(); });
    m_timer.start();
    // The first step need not wait for the interval, yet still runs only after the constructor has
    // returned.
    QMetaObject::invokeMethod(
        this, [this] { Step(); }, Qt::QueuedConnection);
}

CQuietEnd::~CQuietEnd()
{
    SetMessageBoxHandler(m_pPrev);
}

int CQuietEnd::QuietAnswer(unsigned flags)
{
    // The mask strips icon and default-button bits: MB_YESNO with a question icon still gives
    // IDNO.
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
    }
}

bool CQuietEnd::CloseInnermostWindow()
{
    // A menu can be open above a modal dialog, so it goes first.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // The button QuietAnswer names, so the box's caller hears that answer.
        for (const QMessageBox::StandardButton b :
             {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Ok}) {
            if (QAbstractButton* button = box->button(b)) {
                button->click();
                return true;
            }
        }
        // The qualified call bypasses any override of done.
        box->QDialog::done(QDialog::Rejected);
    } else if (auto* dlg = qobject_cast<CDialog*>(modal)) {
        dlg->EndDialog(IDCANCEL);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        // Past the dialog's own Cancel, which may ask.
        dialog->QDialog::done(QDialog::Rejected);
    } else {
        modal->close();
    }
    return true;
}

void CQuietEnd::Step()
{
    // Returns after one window so that the code that opened it can unwind before the next is
    // closed.
    if (CloseInnermostWindow() || !m_tryExit)
        return;
    // On false the timer keeps running and the next tick tries again.
    if (m_tryExit())
        m_timer.stop();
}

int CQuietEnd::Show(const std::string& text, const std::string&, unsigned flags, unsigned)
{
    const int answer = QuietAnswer(flags);
    MDN_LOG(kSrc, "Not asked while ending: " + text + " (answer " + std::to_string(answer) + ")", 1);
    return answer;
}
