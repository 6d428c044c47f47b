#pragma once

#include <gtest/gtest.h>
#include <initializer_list>

#include "platform/qt/Dialog.h"
#include "ui/controls/ButtonPlus.h"

struct ImageButton {
    int id;
    const char* tip;
};

// Each control is an image button (normal, pressed and hover images of one
// strip) with its tooltip on.
inline void ExpectImageButtons(const CDialog& dlg, std::initializer_list<ImageButton> buttons)
{
    for (const ImageButton& b : buttons) {
        const auto* button = dlg.GetDlgItemAs<CButtonPlus>(b.id);
        ASSERT_NE(button, nullptr) << b.id << " " << b.tip;
        EXPECT_EQ(button->GetImageWidth(), 16) << b.tip;
        EXPECT_EQ(button->size(), QSize(16, 16)) << b.tip;
        EXPECT_TRUE(button->IsToolTipActive()) << b.tip;
        EXPECT_EQ(button->toolTip().toStdString(), b.tip);
    }
}
