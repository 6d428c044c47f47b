#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/qt/PrintInfo.h"
#include "ui/print/PrintJob.h"

class CGpsRptDoc;
class QFontMetrics;
class QListWidget;
class QPainter;
class QPrinter;

// The report window: a light-grey panel with the labelled values, the
// verdict in red, and in its lower fifth a list of the waypoint lines;
// printed as a titled page with the values and the waypoint table,
// continued on further pages.
class CGpsRptView : public QWidget {
    Q_OBJECT
public:
    enum : int { IDC_LIST = 4369 };

    explicit CGpsRptView(CGpsRptDoc& document, QWidget* parent = nullptr);
    ~CGpsRptView() override;

    CGpsRptDoc& GetDocument() const { return m_document; }
    QListWidget* List() const { return m_pList; }
    // The panel's font: the program's own, at any client size.
    QFont HeaderFont(const QSize& client) const;
    // The client size at which every label, value and waypoint line shows whole.
    QSize NeededSize() const;
    QSize sizeHint() const override { return NeededSize(); }
    // Less would cut the verdict and the list off: the window scrolls instead.
    QSize minimumSizeHint() const override { return NeededSize(); }
    // The document's lines without consecutive repeats.
    const std::vector<std::string>& GetLines() const { return m_lines; }

    void OnInitialUpdate();
    // The document was destroyed before this view: it is not reached again.
    void DocumentGone() { m_bDocumentGone = true; }
    void OnUpdate();
    // Draws the panel into a client rectangle of that size.
    void OnDraw(QPainter& dc, const QSize& client);
    // Every text the last drawing put on the panel, with its box.
    struct CDrawnText {
        QString text;
        QRect box;
    };
    const std::vector<CDrawnText>& DrawnTexts() const { return m_drawn; }

    // Printing, as the framework's print loop calls it.
    bool OnPreparePrinting(CPrintInfo* info);
    void OnBeginPrinting(QPainter* dc, CPrintInfo* info);
    void OnPrint(QPainter* dc, CPrintInfo* info);
    void OnEndPrinting(QPainter* dc, CPrintInfo* info);
    // The print steps above, for the print job.
    CPrintHooks PrintHooks();
    // The whole job on a printer as it is set up (or a PDF printer); false
    // when nothing was printed.
    bool PrintTo(QPrinter& printer);
    // One page drawn on an image of the page's size at the given
    // resolution (for previews and tests).
    QImage RenderPage(unsigned page, int dpi, QSizeF pageInches = QSizeF(8.5, 11.0));

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lines the panel draws, and where the list starts under them.
    int HeaderLines() const;
    int ListTop(const QSize& client) const;
    // Where the values start: right of the widest label.
    int ValueColumn(const QFontMetrics& fm) const;
    // Grows the window to the needed size, as far as the work area allows.
    void FitFrame();

    void TakeTexts();
    void TakeLines();

    CGpsRptDoc& m_document;
    bool m_bDocumentGone = false;
    // cleared, almanac file, created, departure, detection, exclusion,
    // navigation, route name, spacing, excluded, receiver, worst level, SA
    std::string m_strCleared, m_strAlmanac, m_strCreated, m_strDeparture, m_strDetection, m_strExclusion,
        m_strNavigation, m_strRouteName, m_strSpacing, m_strExcluded, m_strReceiver, m_strHil, m_strSa;
    QListWidget* m_pList = nullptr;
    std::vector<std::string> m_lines;
    std::vector<CDrawnText> m_drawn;
    QWidget* m_pMainWindow = nullptr;
    Qt::WindowFlags m_savedStyle;
};
