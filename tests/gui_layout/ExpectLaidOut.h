#pragma once

#include <QWidget>
#include <gtest/gtest.h>
#include <string>

#include "LayoutCheck.h"

// A window filled with its run-time texts reads whole (see CheckLayout).
inline void ExpectLaidOut(const QWidget& window, const std::string& what)
{
    std::string all;
    for (const std::string& fault : CheckLayout(window))
        all += "\n  " + fault;
    EXPECT_TRUE(all.empty()) << what << ":" << all;
}
