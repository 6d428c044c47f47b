/*
 * Starts the child window at a size scaled to the desktop font.
 */
#include "ui/views/TabVwMDIChildWnd.h"

#include "platform/qt/DialogUnits.h"

CTabVwMDIChildWnd::CTabVwMDIChildWnd(QWidget* parent) : CMDIChildWnd(parent)
{
    resize(InitialSize());
}

CTabVwMDIChildWnd::~CTabVwMDIChildWnd() = default;

QSize CTabVwMDIChildWnd::InitialSize()
{
    const CDialogUnits units(CDialogUnits::DesktopFont());
    // Base units of 8 by 16 pixels give 720 by 372; the cast drops the .8.
    return QSize(90 * units.BaseX(), static_cast<int>(23.3 * units.BaseY()));
}
