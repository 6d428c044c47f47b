#pragma once

#include "platform/qt/MDIChildWnd.h"

// The child window of a tabbed database view: 90 by 23.3 dialog base units
// of the desktop font when it is made, whatever the pages' sizes.
class CTabVwMDIChildWnd : public CMDIChildWnd {
    Q_OBJECT
public:
    explicit CTabVwMDIChildWnd(QWidget* parent = nullptr);
    ~CTabVwMDIChildWnd() override;

    static QSize InitialSize();
};
