#pragma once

#include <QColor>
#include <QProgressBar>

// A progress bar painted as a colour gradient that always spans the filled
// part, with the percentage centred on it. Range and position are the
// progress bar's own.
class CGradProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    explicit CGradProgressCtrl(QWidget* parent = nullptr);

    // Width in pixels of the filled part of a bar of the given width.
    static int FilledWidth(int position, int lower, int upper, int width);
    // The text shown: the percentage of the range, "%.0f%%".
    static QString PercentText(int position, int lower, int upper);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_clrStart{0, 0, 128};
    QColor m_clrEnd{0, 0, 255};
    QColor m_clrBkGround;
    QColor m_clrTextOnBar{192, 192, 192};
    QColor m_clrTextOnBkGround{64, 64, 64};
};
