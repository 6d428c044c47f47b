#pragma once

#include <QApplication>
#include <set>
#include <string>

#include "ui/SmallSplash.h"

// Adds the texts of the busy windows on screen to shown.
inline void NoteBusyWindows(std::set<std::string>& shown)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* splash = qobject_cast<CSmallSplash*>(widget); splash && splash->isVisible())
            shown.insert(splash->GetText());
}
