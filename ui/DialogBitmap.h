#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A button that shows one bitmap, centred inside a sunken edge.
class CDialogBitmap : public QAbstractButton {
    Q_OBJECT
public:
    explicit CDialogBitmap(QWidget* parent = nullptr);

    // Loads bitmap resource id and sizes the control to the bitmap plus 8
    // pixels each way (it is not moved). False when there is no such bitmap.
    bool SetBitmap(unsigned id);
    int GetBitmapWidth() const { return m_nWidth; }
    int GetBitmapHeight() const { return m_nHeight; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
