#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>
#include <functional>

class CDialog;
class QPainter;

// A push button drawn from a strip of three images side by side: normal,
// pressed and hover. The tooltip is made on first use and can be switched
// off without losing its text.
class CButtonPlus : public QAbstractButton {
    Q_OBJECT
public:
    explicit CButtonPlus(QWidget* parent = nullptr);
    ~CButtonPlus() override;

    // Loads bitmap resource id with its 3-D greys mapped to the palette's
    // button colours; each image is a third of the strip's width. The button
    // is resized to one image (not moved). False when there is no such
    // bitmap.
    bool LoadBitmapStrip(unsigned id);
    // Nothing for a null text; otherwise the tooltip's text, shown or not.
    void SetToolTipText(const char* text, bool activate);

    int GetImageWidth() const { return m_nWidth; }
    int GetImageHeight() const { return m_nHeight; }
    bool IsHovering() const { return m_bHover; }
    bool IsToolTipActive() const { return m_bTipActive; }
    const QString& GetToolTipText() const { return m_strTip; }
    // The image drawn now: 0 normal, 1 pressed, 2 hover.
    int CurrentImage() const;

    QSize sizeHint() const override;

    // The strip with black, the greys 128 and 192 and white replaced by the
    // palette's button text, shadow, face and light colours.
    static QPixmap MapSysColors(const QPixmap& strip, const QPalette& palette);
    // A strip of three 16 x 16 images drawn by draw at an origin: normal,
    // pressed (one pixel down and to the right) and hover (framed).
    static QPixmap MakeStrip(const std::function<void(QPainter&, int x, int y)>& draw);
    // Puts a button over the dialog's control id with the bitmap strip and an
    // active tooltip; null when the dialog has no such control.
    static CButtonPlus* Subclass(CDialog& dlg, int id, unsigned bitmapId, const char* tip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_strip;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bHover = false;
    bool m_bTipActive = false;
    QString m_strTip;
};

// Strips shared by several windows.
enum : unsigned {
    kBitmapSave = 247,
    kBitmapPrint = 248,
    kBitmapExport = 258,
    kBitmapInfo = 600,
};
