/*
 * Checks a gradient progress bar, a bitmap button and a folder import dialog by driving the
 * widgets and reading back pixels, sizes and fields. The dialog tests share one path: folder
 * members may be set first, CreateModeless turns them into control text, a button click runs the
 * handler, and members and edit are then compared. Two helpers replace the surroundings, one
 * swapping an environment variable for the length of a scope, the other answering the folder
 * browser.
 */
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/Resource.h"
#include "platform/core/Paths.h"
#include "support/TempDir.h"
#include "ui/DialogBitmap.h"
#include "ui/FileCopyDlg.h"
#include "ui/GradProgressCtrl.h"

namespace {
// The root folder comes from XDG_DATA_HOME while no application exists.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& path)
    {
        // getenv returns a pointer into the environment that setenv may overwrite, so the old
        // value is copied into m_prev before the change.
        const char* prev = std::getenv("XDG_DATA_HOME");
        m_had = prev != nullptr;
        if (prev)
            m_prev = prev;
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (m_had)
            setenv("XDG_DATA_HOME", m_prev.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    // Tells an unset variable from one set to an empty string, so the destructor restores the
    // exact former state.
    bool m_had;
    std::string m_prev;
};

// Browsing answers from the test instead of a folder browser.
class CTestFileCopyDlg : public CFileCopyDlg {
public:
    std::string startedAt;
    std::string answer;
    bool chosen = true;

protected:
    // The folder argument works both ways: it arrives as the starting point, which is recorded,
    // and is overwritten only when a choice is made.
    bool BrowseForFolder(std::string& folder) override
    {
        startedAt = folder;
        if (chosen)
            folder = answer;
        return chosen;
    }
};
}  // namespace

TEST(GradProgressCtrl, GradientSpansTheFilledPart)
{
    CGradProgressCtrl bar;
    bar.resize(200, 20);
    bar.setRange(0, 100);
    bar.setValue(50);
    const QImage image = bar.grab().toImage();
    const int y = 1;  // above the centred text
    // 127 stripes from blue 128 to 255 over 100 columns: column x lies in
    // the stripe i with trunc(i * 100 / 127) <= x < trunc((i + 1) * 100 / 127).
    auto stripeBlue = [](int x) {
        // Takes the first stripe that ends beyond x. For x = 0 the stripe i = 0 ends at 100 / 127
        // = 0 and is passed over, so i = 1 gives blue 129; for x = 99 only i = 126 ends at 100,
        // giving 254.
        for (int i = 0; i < 127; ++i)
            if (x < (i + 1) * 100 / 127)
                return 128 + i;
        return -1;
    };
    for (const int x : {0, 1, 50, 98, 99})
        EXPECT_EQ(image.pixelColor(x, y), QColor(0, 0, stripeBlue(x))) << x;
    EXPECT_EQ(stripeBlue(99), 254);
    const QColor background = bar.palette().color(QPalette::Button);
    EXPECT_EQ(image.pixelColor(100, y), background);
    EXPECT_EQ(image.pixelColor(199, y), background);
    EXPECT_EQ(CGradProgressCtrl::PercentText(50, 0, 100), "50%");
}

TEST(GradProgressCtrl, FillAndTextOverTheRange)
{
    struct Case {
        int position, lower, upper, width;
        int filled;
        const char* text;
    };
    // Fill and text truncate: 333 * 165 / 1000 = 54.9 gives 54. In the 10 to 30 case the text
    // counts from the lower bound, 10 of 20 or 50%, while the expected fill of 66 is 20 * 100 /
    // 30.
    const Case cases[] = {
        {0, 0, 100, 200, 0, "0%"},  {100, 0, 100, 200, 200, "100%"}, {150, 0, 100, 200, 200, "100%"},
        {-5, 0, 100, 200, 0, "0%"}, {333, 0, 1000, 165, 54, "33%"},  {20, 10, 30, 100, 66, "50%"},
        {5, 0, 0, 100, 0, "0%"},  // an empty range fills nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CGradProgressCtrl::FilledWidth(c.position, c.lower, c.upper, c.width), c.filled)
            << c.position;
        EXPECT_EQ(CGradProgressCtrl::PercentText(c.position, c.lower, c.upper), c.text) << c.position;
    }
}

TEST(DialogBitmap, TakesTheBitmapSizePlusEight)
{
    CDialogBitmap button;
    button.move(7, 9);
    ASSERT_TRUE(button.SetBitmap(IDB_PRODUCT));
    EXPECT_EQ(button.size(), QSize(button.GetBitmapWidth() + 8, button.GetBitmapHeight() + 8));
    EXPECT_EQ(button.pos(), QPoint(7, 9));
    const QSize before = button.size();
    // A failed load returns false and must leave the earlier size in place.
    EXPECT_FALSE(button.SetBitmap(65000));
    EXPECT_EQ(button.size(), before);
}

TEST(FileCopyDlg, EmptyFoldersStartAtTheRootFolder)
{
    CTempDir data;
    ScopedDataHome home(data.Path() + "/with blank");
    // Asked for only after the variable is swapped, since the dialog's defaults are compared with
    // it.
    const std::string root = DefaultRootFolder();
    CFileCopyDlg dlg;
    ASSERT_TRUE(dlg.CreateModeless());
    EXPECT_EQ(dlg.windowTitle(), "Import Process");
    EXPECT_EQ(dlg.m_strSourceFolder, root);
    EXPECT_EQ(dlg.m_strDestFolder, root + "/imported");
    EXPECT_EQ(dlg.GetDlgItemPath(CFileCopyDlg::IDC_SOURCE), root);
    EXPECT_TRUE(dlg.GetDlgItem(CFileCopyDlg::IDC_WARNING)->isHidden());
}

TEST(FileCopyDlg, CallersFoldersStayAndOkReadsTheEdit)
{
    CFileCopyDlg dlg;
    dlg.m_strSourceFolder = "/media/disk";
    dlg.m_strDestFolder = "/data/imported2";
    ASSERT_TRUE(dlg.CreateModeless());
    EXPECT_EQ(dlg.GetDlgItemPath(CFileCopyDlg::IDC_SOURCE), "/media/disk");
    dlg.GetDlgItemAs<QLineEdit>(CFileCopyDlg::IDC_SOURCE)->setText("/media/other disk");
    dlg.GetDlgItemAs<QPushButton>(IDOK)->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_strSourceFolder, "/media/other disk");
    EXPECT_EQ(dlg.m_strDestFolder, "/data/imported2");
}

TEST(FileCopyDlg, CancelKeepsTheFolders)
{
    CFileCopyDlg dlg;
    dlg.m_strSourceFolder = "/media/disk";
    ASSERT_TRUE(dlg.CreateModeless());
    dlg.GetDlgItemAs<QLineEdit>(CFileCopyDlg::IDC_SOURCE)->setText("/elsewhere");
    dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_EQ(dlg.m_strSourceFolder, "/media/disk");
}

TEST(FileCopyDlg, BrowseStartsAtTheEditAndWritesTheChoiceBack)
{
    CTestFileCopyDlg dlg;
    dlg.m_strSourceFolder = "/media/disk";
    ASSERT_TRUE(dlg.CreateModeless());
    dlg.GetDlgItemAs<QLineEdit>(CFileCopyDlg::IDC_SOURCE)->setText("/typed");
    dlg.answer = "/media/chosen";
    dlg.GetDlgItemAs<QPushButton>(CFileCopyDlg::IDC_BROWSE)->click();
    EXPECT_EQ(dlg.startedAt, "/typed");
    EXPECT_EQ(dlg.m_strSourceFolder, "/media/chosen");
    EXPECT_EQ(dlg.GetDlgItemPath(CFileCopyDlg::IDC_SOURCE), "/media/chosen");
    // A cancelled browse leaves the typed folder.
    dlg.chosen = false;
    // The answer still holds the earlier choice, so finding it here would show that a cancelled
    // browse was taken. The typed text reaches the member all the same.
    dlg.GetDlgItemAs<QLineEdit>(CFileCopyDlg::IDC_SOURCE)->setText("/typed again");
    dlg.GetDlgItemAs<QPushButton>(CFileCopyDlg::IDC_BROWSE)->click();
    EXPECT_EQ(dlg.GetDlgItemPath(CFileCopyDlg::IDC_SOURCE), "/typed again");
    EXPECT_EQ(dlg.m_strSourceFolder, "/typed again");
}
