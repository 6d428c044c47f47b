#pragma once

#include <QRect>
#include <string>

// One tab of the index tab strip.
struct CTabItem {
    std::string strCaption;
    QRect rect;           // client coordinates; null = hidden
    int nTextWidth = -1;  // caption width plus margins; -1 = not measured yet
};
