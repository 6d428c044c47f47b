/*
 * Draws the picture of the About box in code and shows it in a dialog that takes its size from it.
 * MakeAboutBitmap is registered under IDB_ABOUT, the template names that id for its only control,
 * and OnInitDialog fits the window around the control. Both registrations are objects at namespace
 * scope, so they are made during static initialization and need no call.
 */
#include "ui/AboutBoxPlus.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/core/Version.h"
#include "platform/qt/Images.h"

namespace {
constexpr unsigned kProductBitmap = 134;
constexpr int kMargin = 8;

QString VersionLine()
{
    return QStringLiteral("Version ") + QString::fromLatin1(kProgramVersion);
}

// The name as a logo, the version and the program's purpose on a dark
// gradient, with the product picture.
QPixmap MakeAboutBitmap()
{
    QPixmap pm(340, 170);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, pm.height());
    back.setColorAt(0, QColor(0, 20, 70));
    back.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(pm.rect(), back);
    const QPixmap product = LoadBitmap(kProductBitmap);
    // Without the product picture the rest is still drawn, and its place stays plain gradient.
    if (!product.isNull())
        p.drawPixmap(20, 22, product);

    QFont logo;
    logo.setPixelSize(34);
    logo.setBold(true);
    logo.setItalic(true);
    // The shade runs from y 20 to 60, which spans the 34 pixel letters standing on the baseline at
    // 52. The name is added to a path so that the gradient can fill its outlines.
    QLinearGradient shade(0, 20, 0, 60);
    shade.setColorAt(0, QColor(230, 240, 255));
    shade.setColorAt(1, QColor(90, 150, 255));
    QPainterPath name;
    name.addText(66, 52, logo, QString::fromLatin1(kProgramName));
    p.fillPath(name, shade);

    QFont text;
    text.setPixelSize(15);
    p.setFont(text);
    p.setPen(QColor(230, 230, 230));
    p.drawText(QPoint(68, 82), VersionLine());
    text.setPixelSize(12);
    p.setFont(text);
    p.setPen(QColor(170, 185, 210));
    // The text wraps within 300 of the 340 pixels, leaving 20 on either side.
    p.drawText(QRect(20, 104, 300, 50), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Flight planning workstation: navigation and user databases, "
                              "routes, procedures, flight plans and GPS prediction."));
    return pm;
}
const CImageRegistration kAboutImage(ImageType::Bitmap, CAboutBoxPlus::IDB_ABOUT, MakeAboutBitmap);

const CDialogTemplate kAboutTemplate{
    CAboutBoxPlus::IDD,
    "Meridane",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    240,
    120,
    {
        {ControlKind::Bitmap, CAboutBoxPlus::IDC_PICTURE, "", 5, 5, 0, 0, 0, CAboutBoxPlus::IDB_ABOUT},
    },
};
const CDialogTemplateRegistration kRegistration(kAboutTemplate);
}  // namespace

CAboutBoxPlus::CAboutBoxPlus(QWidget* parent) : CDialog(IDD, parent) {}

CAboutBoxPlus::~CAboutBoxPlus() = default;

// Uses the same VersionLine as the drawing, so the spoken and the painted version cannot differ.
QString CAboutBoxPlus::PictureText()
{
    return QString::fromLatin1(kProgramName) + QLatin1Char(' ') + VersionLine();
}

bool CAboutBoxPlus::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The box fits the picture; its text is there for screen readers.
    if (auto* picture = GetDlgItemAs<QLabel>(IDC_PICTURE)) {
        picture->move(kMargin, kMargin);
        picture->setAccessibleName(PictureText());
        // The margin counts on both sides: a control of 340 by 170 gives a window of 356 by 186.
        // This comes before CenterWindow, which needs the final size.
        setFixedSize(picture->width() + 2 * kMargin, picture->height() + 2 * kMargin);
    }
    CenterWindow();
    return true;
}
