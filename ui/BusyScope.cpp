#include "ui/BusyScope.h"

#include <QApplication>

#include "ui/SmallSplash.h"

CBusyScope::CBusyScope(const std::string& text, QWidget* main)
    : m_main(main), m_strText(text), m_previousNotice(SetLockWaitNotice(this))
{
    Show(text);
}

CBusyScope::CBusyScope(WhileWaiting, QWidget* main) : m_main(main), m_previousNotice(SetLockWaitNotice(this))
{
}

CBusyScope::~CBusyScope()
{
    SetLockWaitNotice(m_previousNotice);
    Hide();
}

void CBusyScope::Show(const std::string& text)
{
    m_splash = std::make_unique<CSmallSplash>(m_main);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_main) {
        m_main->setEnabled(false);
        // The splash is a window of the main one: it would go grey with it.
        m_splash->setEnabled(true);
    }
    // Its text shows once nothing else can be clicked.
    m_splash->SetText(text);
}

void CBusyScope::Hide()
{
    if (!m_splash)
        return;
    QApplication::restoreOverrideCursor();
    if (m_main)
        m_main->setEnabled(true);
    m_splash->DestroyWindow();
    m_splash.reset();
}

void CBusyScope::Waiting(const std::string& text)
{
    // Set each time: it also lets the windows repaint while the wait goes on.
    if (m_splash)
        m_splash->SetText(text);
    else
        Show(text);
}

void CBusyScope::WaitOver()
{
    if (m_strText.empty())
        Hide();
    else if (m_splash)
        m_splash->SetText(m_strText);
}
