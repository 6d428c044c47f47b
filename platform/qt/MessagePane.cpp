/*
 * Keeps the full text in m_whole and sets the label to what ElidePath returns for the current
 * width, again on each new text and each resize.
 */
#include "platform/qt/MessagePane.h"

#include "platform/qt/ElidePath.h"

CMessagePane::CMessagePane(const QString& text, QWidget* parent) : QLabel(parent)
{
    SetWholeText(text);
}

void CMessagePane::SetWholeText(const QString& text)
{
    m_whole = text;
    Fit();
}

QSize CMessagePane::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

QSize CMessagePane::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void CMessagePane::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Fit();
}

void CMessagePane::Fit()
{
    // Cut from m_whole each time, so that a widened pane regains text.
    setText(ElidePath(m_whole, fontMetrics(), contentsRect().width()));
}
