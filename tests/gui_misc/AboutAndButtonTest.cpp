/*
 * Tests a button drawn from a strip of images and the About box reached through the main frame's
 * command. The button tests register a strip of three plain colours under an id of their own, put
 * the button into each state and read back one pixel of what it draws. The colour-mapping test
 * needs only a pixmap and a palette. The About test starts the application, runs the command and
 * inspects the modal box from a timer, because the command does not return until the box is
 * closed.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "Artefacts.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "platform/qt/Images.h"
#include "ui/AboutBoxPlus.h"
#include "ui/controls/ButtonPlus.h"

namespace {
constexpr unsigned kStripBitmap = 9801;

// Three 50 x 20 images: red, green, blue.
QPixmap MakeStrip()
{
    QPixmap pm(150, 20);
    QPainter p(&pm);
    p.fillRect(0, 0, 50, 20, QColor(255, 0, 0));
    p.fillRect(50, 0, 50, 20, QColor(0, 255, 0));
    p.fillRect(100, 0, 50, 20, QColor(0, 0, 255));
    return pm;
}
// Hands over the function, not a pixmap: this object is built during static initialisation, when
// there is no QApplication yet and a QPixmap cannot be made.
const CImageRegistration kStrip(ImageType::Bitmap, kStripBitmap, MakeStrip);

// Samples the middle of the 50 x 20 button, away from its edges. The mask drops the alpha byte, so
// an opaque red 0xFFFF0000 compares as 0xFF0000.
QRgb Shown(CButtonPlus& button)
{
    return button.grab().toImage().pixel(25, 10) & 0xFFFFFF;
}

// Counts the bright pixels of an image (the picture's texts).
int BrightPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) > 160 ? 1 : 0;
    return n;
}
}  // namespace

TEST(ButtonPlus, StripOfThreeImagesNormalPressedHover)
{
    CButtonPlus button;
    button.move(7, 9);
    EXPECT_FALSE(button.LoadBitmapStrip(9899));  // no such bitmap
    ASSERT_TRUE(button.LoadBitmapStrip(kStripBitmap));
    EXPECT_EQ(button.GetImageWidth(), 50);
    EXPECT_EQ(button.GetImageHeight(), 20);
    EXPECT_EQ(button.size(), QSize(50, 20));
    EXPECT_EQ(button.pos(), QPoint(7, 9));  // resized, not moved

    EXPECT_EQ(button.CurrentImage(), 0);
    EXPECT_EQ(Shown(button), 0xFF0000u);
    button.setDown(true);
    EXPECT_EQ(button.CurrentImage(), 1);
    EXPECT_EQ(Shown(button), 0x00FF00u);
    button.setDown(false);

    // No real pointer moves over the button, so the events are made by hand. sendEvent delivers at
    // once, and the hover state can be checked on the next line.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.IsHovering());
    EXPECT_EQ(Shown(button), 0x0000FFu);
    button.setDown(true);  // pressed wins over hover
    EXPECT_EQ(button.CurrentImage(), 1);
    button.setDown(false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHovering());
    EXPECT_EQ(button.CurrentImage(), 0);
}

TEST(ButtonPlus, ToolTipKeepsItsTextAndFollowsActivation)
{
    CButtonPlus button;
    button.SetToolTipText(nullptr, true);
    EXPECT_TRUE(button.GetToolTipText().isEmpty());
    EXPECT_FALSE(button.IsToolTipActive());
    button.SetToolTipText("Save", true);
    EXPECT_EQ(button.toolTip(), "Save");
    button.SetToolTipText("Print selected route(s)", true);
    EXPECT_EQ(button.toolTip(), "Print selected route(s)");
    button.SetToolTipText(nullptr, false);  // changes nothing
    EXPECT_TRUE(button.IsToolTipActive());
    // An inactive tip keeps its text in GetToolTipText while Qt's own toolTip is empty, so nothing
    // pops up.
    button.SetToolTipText("Export", false);
    EXPECT_EQ(button.GetToolTipText(), "Export");
    EXPECT_TRUE(button.toolTip().isEmpty());
}

TEST(ButtonPlus, ThreeDGreysTakeThePalettesButtonColours)
{
    QPixmap strip(4, 1);
    // The temporary painter ends with this statement, and the next one with its block. A pixmap
    // takes one painter at a time, and both must be finished before the strip is mapped.
    QPainter(&strip).fillRect(0, 0, 4, 1, QColor(192, 192, 192));
    {
        QPainter p(&strip);
        p.fillRect(1, 0, 1, 1, QColor(128, 128, 128));
        p.fillRect(2, 0, 1, 1, QColor(10, 20, 30));
        p.fillRect(3, 0, 1, 1, QColor(0, 0, 0));
    }
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Dark, QColor(4, 5, 6));
    pal.setColor(QPalette::ButtonText, QColor(7, 8, 9));
    // Pixel by pixel: grey 192 becomes Button, grey 128 becomes Dark, black becomes ButtonText,
    // and 10, 20, 30 is no mapped colour and stays 0x0A141E.
    const QImage mapped = CButtonPlus::MapSysColors(strip, pal).toImage();
    EXPECT_EQ(mapped.pixel(0, 0) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(mapped.pixel(1, 0) & 0xFFFFFF, 0x040506u);
    EXPECT_EQ(mapped.pixel(2, 0) & 0xFFFFFF, 0x0A141Eu);  // other colours stay
    EXPECT_EQ(mapped.pixel(3, 0) & 0xFFFFFF, 0x070809u);
}

TEST_F(AppFixture, AboutCommandShowsNameAndVersionAndCloses)
{
    Settings()->WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandEnabled(ID_APP_ABOUT));
    // No window that prints.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_FILE_PRINT));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_FILE_PRINT_PREVIEW));

    QString caption, text;
    QSize pictureSize;
    bool centred = false;
    QImage shot;
    // Queued before the command runs and fired by the box's own event loop. The locals captured by
    // reference are still alive then, since ExecuteCommand returns only after the close below.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutBoxPlus*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        caption = about->windowTitle();
        if (auto* picture = about->GetDlgItemAs<QLabel>(CAboutBoxPlus::IDC_PICTURE)) {
            text = picture->accessibleName();
            pictureSize = picture->pixmap().size();
        }
        const QPoint mid = about->geometry().center(), frameMid = frame->geometry().center();
        // Centres are whole pixels, so odd and even sizes round differently; two pixels of slack
        // absorb that.
        centred = std::abs(mid.x() - frameMid.x()) <= 2 && std::abs(mid.y() - frameMid.y()) <= 2;
        shot = about->grab().toImage();
        about->close();  // the window's close box
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_ABOUT));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(caption, "Meridane");
    EXPECT_EQ(text, "Meridane Version 25.8");
    EXPECT_EQ(pictureSize, QSize(340, 170));
    EXPECT_TRUE(centred);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 340);
    EXPECT_GT(BrightPixels(shot), 500);  // the name and version drawn
    SaveArtefact(shot, "about_box.png");
    EXPECT_EQ(app.ExitInstance(), 0);
}
