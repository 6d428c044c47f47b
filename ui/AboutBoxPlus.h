#pragma once

#include "platform/qt/Dialog.h"

// The About box (dialog 145 "Meridane"): one picture, bitmap 447, with the
// program's name and version; centred on its parent. No input, no result.
class CAboutBoxPlus : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 145, IDB_ABOUT = 447 };
    enum : int { IDC_PICTURE = 1000 };

    explicit CAboutBoxPlus(QWidget* parent = nullptr);
    ~CAboutBoxPlus() override;

    // The text the picture shows, as one line ("Meridane Version 25.8").
    static QString PictureText();

protected:
    bool OnInitDialog() override;
};
