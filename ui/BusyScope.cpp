#include "ui/BusyScope.h"

#include <QApplication>

#include "ui/SmallSplash.h"

CBusyScope::CBusyScope(const std::string& text, QWidget* main)
    : m_splash(std::make_unique<CSmallSplash>(main)), m_main(main)
{
    m_splash->SetText(text);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_main)
        m_main->setEnabled(false);
}

CBusyScope::~CBusyScope()
{
    QApplication::restoreOverrideCursor();
    if (m_main)
        m_main->setEnabled(true);
    m_splash->DestroyWindow();
}
