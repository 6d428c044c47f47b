#include "ui/BusyScope.h"

#include <QApplication>

#include "ui/SmallSplash.h"

CBusyScope::CBusyScope(const std::string& text, QWidget* main)
    : m_splash(std::make_unique<CSmallSplash>(main)),
      m_main(main),
      m_strText(text),
      m_previousNotice(SetLockWaitNotice(this))
{
    m_splash->SetText(text);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_main) {
        m_main->setEnabled(false);
        // The splash is a window of the main one: it would go grey with it.
        m_splash->setEnabled(true);
    }
}

CBusyScope::~CBusyScope()
{
    SetLockWaitNotice(m_previousNotice);
    QApplication::restoreOverrideCursor();
    if (m_main)
        m_main->setEnabled(true);
    m_splash->DestroyWindow();
}

void CBusyScope::Waiting(const std::string& text)
{
    // Set each time: it also lets the windows repaint while the wait goes on.
    m_splash->SetText(text);
}

void CBusyScope::WaitOver()
{
    m_splash->SetText(m_strText);
}
