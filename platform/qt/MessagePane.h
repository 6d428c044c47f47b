#pragma once

#include <QLabel>
#include <QString>

// The status bar's message pane: holds its text whole and shows as much as
// its width allows, a path losing its middle, never the set's name at its
// end (ElidePath). It asks for no width of its own, so that a long text
// never pushes the panes beside it.
class CMessagePane : public QLabel {
public:
    explicit CMessagePane(const QString& text, QWidget* parent = nullptr);

    void SetWholeText(const QString& text);
    const QString& GetWholeText() const { return m_whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();

    QString m_whole;
};
