/*
 * Shows a prediction report as painted header texts above a list of waypoint lines, and prints it
 * on one or more pages. The view copies the document's texts and lines on creation and on each
 * update, and painting and printing work from those copies. The header's line count and value
 * column are computed in one place each, so that the list position, the wanted size and the
 * painting agree. Printing runs through hooks that first work out the page count and then draw
 * page by page.
 */
#include "ui/gps/GpsRptView.h"

#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QStyle>
#include <cmath>

#include "gps/GpsPredictionEngine.h"
#include "platform/core/StringTable.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/QtText.h"
#include "settings/UserCfg.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/gps/GpsRptDoc.h"

namespace {

enum : unsigned {
    IDS_CREATED = 61216,
    IDS_DEPARTURE = 61217,
    IDS_ALMANAC = 61218,
    IDS_ROUTE = 61219,
    IDS_SPACING = 61220,
    IDS_EXCLUSION = 61223,
    IDS_DETECTION = 61224,
    IDS_CLEARED = 61225,
    IDS_NAVIGATION = 61226,
    IDS_EXCLUDED = 61233,
    IDS_SA = 61239,
    IDS_RECEIVER = 2236,
    IDS_HIL = 2244,
};

// A line break splits a label into parts drawn on separate lines. Adding or removing one changes
// the header's height, so HeaderLines must change with it.
const CStringTableBlock kStrings{
    {IDS_CREATED, "FDE Report Created:"},
    {IDS_DEPARTURE, "Departure Date:"},
    {IDS_ALMANAC, "GPS Almanac File: "},
    {IDS_ROUTE, "Route Name:"},
    {IDS_SPACING, "Route Spacing:"},
    {IDS_EXCLUSION, "Maximum Outage of\nFault Exclusion:"},
    {IDS_DETECTION, "Maximum Outage of\nFault Detection:"},
    {IDS_CLEARED, "Flight Cleared for\nOceanic/Remote Operation:"},
    {IDS_NAVIGATION, "Maximum Loss of\nCapability to Navigate:"},
    {IDS_EXCLUDED, "GPS Sats Excluded PRN#:"},
    {IDS_SA, "Selective Availability used \nin RAIM Prediction:"},
    {IDS_RECEIVER, "Receiver Type: "},
    {IDS_HIL, "Worst Case HIL: "},
};

constexpr const char* kUnable = "Unable to compute";
constexpr const char* kHeading = "Waypoint            Speed           Oceanic/Remote";
const QColor kPanel(192, 192, 192);

// Draws a label (parts before a line break each on its own line) with the
// value beside its last part; y moves below it. Returns the y of the last part.
// Draws one text with its top-left corner at (x, y) and notes its box.
void DrawText(QPainter& dc, std::vector<CGpsRptView::CDrawnText>& drawn, int x, int y, const QString& text)
{
    // Empty texts leave no box behind, so the drawn list holds visible texts only.
    if (text.isEmpty())
        return;
    const QFontMetrics fm = dc.fontMetrics();
    // Qt places text by its baseline; adding the ascent turns the top edge y into that baseline.
    dc.drawText(QPoint(x, y + fm.ascent()), text);
    drawn.push_back({text, QRect(x, y, fm.horizontalAdvance(text), fm.height())});
}

// With y at 10, a line height of 16 and a label of two parts, the first part stands at 10 and the
// second at 26 with the value beside it. y ends at 42 and 26 is returned, so that the caller can
// add a value in another colour.
int DrawLabelled(QPainter& dc, std::vector<CGpsRptView::CDrawnText>& drawn, unsigned labelId,
                 const std::string& value, int x, int v, int& y, int lineHeight)
{
    const QStringList parts = FromUtf8(LoadString(labelId)).split(QLatin1Char('\n'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        DrawText(dc, drawn, x, y, parts[i]);
        y += lineHeight;
    }
    const int last = y;
    DrawText(dc, drawn, x, y, parts.isEmpty() ? QString() : parts.back());
    DrawText(dc, drawn, v, y, FromUtf8(value));
    y += lineHeight;
    return last;
}

QString PrintLine(const std::string& line)
{
    QString text = FromUtf8(line);
    text.replace(QLatin1Char('\t'), QStringLiteral("   "));
    return text;
}

// Read from the settings at each call, so a changed receiver type shows at the next paint. Without
// settings it is 0, which leaves out the Selective Availability lines.
int CurrentReceiverType()
{
    IGpsPredictionHost* host = GetGpsPredictionHost();
    CUserCfg* cfg = host ? host->GetUserCfg() : nullptr;
    return cfg ? cfg->GetGpsType() : 0;
}

int CurrentSaSetting()
{
    IGpsPredictionHost* host = GetGpsPredictionHost();
    CUserCfg* cfg = host ? host->GetUserCfg() : nullptr;
    return cfg ? cfg->m_bSelectiveAvailability : 0;
}

}  // namespace

CGpsRptView::CGpsRptView(CGpsRptDoc& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    // The document must know its view before later updates can reach it; the first fill is done
    // directly by the next call.
    m_document.SetView(this);
    OnInitialUpdate();
}

CGpsRptView::~CGpsRptView()
{
    // The flag is tested first because the document reference may no longer be used once the
    // document is gone. The second test leaves another view's registration alone.
    if (!m_bDocumentGone && m_document.GetView() == this)
        m_document.SetView(nullptr);
}

void CGpsRptView::OnInitialUpdate()
{
    m_pList = new QListWidget(this);
    m_pList->setProperty("dlgId", IDC_LIST);
    m_pList->setObjectName(QStringLiteral("GpsReportList"));
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    m_pList->setFont(font);
    m_pList->setStyleSheet(QStringLiteral("QListWidget { background: rgb(192, 192, 192); }"));
    m_pList->setTabKeyNavigation(true);
    const QSize client = size();
    const int top = ListTop(client);
    // The widget may still be very small here, so negative sizes are cut to 0; resizeEvent places
    // the list again later.
    m_pList->setGeometry(10, top, std::max(0, client.width() - 20), std::max(0, client.height() - top - 10));
    TakeTexts();
    TakeLines();
}

void CGpsRptView::OnUpdate()
{
    TakeTexts();
    TakeLines();
    // The frame is fitted after the texts and lines are taken, because NeededSize measures both.
    FitFrame();
    update();
}

void CGpsRptView::TakeTexts()
{
    const CGpsRptDoc& d = m_document;
    m_strDetection = d.GetDetectionOutageText();
    m_strExclusion = d.GetExclusionOutageText();
    m_strNavigation = d.GetNavigationOutageText();
    m_strDeparture = d.GetDepartureText();
    m_strCreated = d.GetCreatedText();
    m_strRouteName = d.m_strRouteName;
    m_strAlmanac = d.m_strAlmanacFile;
    m_strExcluded = d.GetExcludedText();
    m_strSpacing = d.GetSpacingText();
    // This text follows the current setting, not the document, so an old report shows today's
    // value.
    m_strSa = CGpsRptData::GetSaText(CurrentSaSetting());
    m_strCleared = d.GetClearedText();
    m_strReceiver = d.GetReceiverText();
    m_strHil = d.GetHilText();
}

void CGpsRptView::TakeLines()
{
    m_lines = m_document.m_lines;
    if (!m_pList)
        return;
    m_pList->clear();
    // The first line is added without a test below, so an empty report has to leave here, with the
    // list already cleared.
    if (m_lines.empty())
        return;
    // Tab stops at 50, 110 and 180 dialog units of the list's font.
    const QFontMetrics fm(m_pList->font());
    // A horizontal dialog unit is a quarter of the average letter width: at 8 pixels a unit is 2,
    // and the stops fall at 100, 220 and 360 pixels.
    const double unit = fm.averageCharWidth() / 4.0;
    const int stops[3] = {static_cast<int>(50 * unit), static_cast<int>(110 * unit),
                          static_cast<int>(180 * unit)};
    auto add = [&](const std::string& line) {
        const QStringList cols = FromUtf8(line).split(QLatin1Char('\t'));
        QString text;
        for (int c = 0; c < cols.size(); ++c) {
            // The first column starts at the edge. Columns after the fourth share the last stop,
            // and a text already past its stop gets no blanks.
            if (c > 0) {
                // Pad with blanks to the column's stop.
                const int stop = stops[std::min(c - 1, 2)];
                while (fm.horizontalAdvance(text) < stop)
                    text += QLatin1Char(' ');
            }
            text += cols[c];
        }
        auto* item = new QListWidgetItem(text, m_pList);
        // The item keeps the original line with its tabs, since the shown text has blanks in their
        // place.
        item->setData(Qt::UserRole, FromUtf8(line));
    };
    add(m_lines[0]);
    for (std::size_t i = 1; i < m_lines.size();) {
        // Drops a line equal to the one before it: A, A, B, A becomes A, B, A. The index stays put
        // after an erase because the next line has moved into its place. The copy is shortened
        // too, so the printout and its page count leave out the same lines.
        if (m_lines[i] == m_lines[i - 1]) {
            m_lines.erase(m_lines.begin() + static_cast<long>(i));
            continue;
        }
        add(m_lines[i]);
        ++i;
    }
}

void CGpsRptView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = event->size().width(), h = event->size().height();
    if (!m_pList)
        return;
    // The integer division makes 250 the lowest height that shows the list: 250 / 25 is 10, while
    // 249 / 25 is 9. NeededSize asks for at least 250 for the same reason.
    if (h / 25 > 9) {
        const int top = ListTop(event->size());
        m_pList->setGeometry(10, top, w - 20, h - top - 10);
        m_pList->show();
    } else {
        m_pList->hide();
    }
}

int CGpsRptView::HeaderLines() const
{
    // The count must match OnDraw: seven single-line labels, three double ones, a blank, the HIL
    // line, a blank and the double clearance label make 7 + 6 + 1 + 1 + 1 + 2 = 18. Types 7 to 9
    // add a blank and a double label, giving 21.
    const int type = CurrentReceiverType();
    return type >= 7 && type <= 9 ? 21 : 18;
}

QFont CGpsRptView::HeaderFont(const QSize&) const
{
    // The size plays no part. Measuring and painting both take the font from here and so cannot
    // drift apart.
    return font();
}

int CGpsRptView::ValueColumn(const QFontMetrics& fm) const
{
    // After the widest label part and two blanks, at least 33 average letters in.
    int widest = 0;
    for (const unsigned id :
         {IDS_CREATED, IDS_ROUTE, IDS_ALMANAC, IDS_SPACING, IDS_EXCLUDED, IDS_RECEIVER, IDS_DEPARTURE,
          IDS_NAVIGATION, IDS_DETECTION, IDS_EXCLUSION, IDS_HIL, IDS_SA, IDS_CLEARED})
        for (const QString& part : FromUtf8(LoadString(id)).split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(part));
    // The 10 is the left margin. With letters averaging 7 pixels, blanks of 4 and a widest label
    // of 180, the larger of 231 and 188 is taken and the values start at 241.
    return 10 + std::max(33 * fm.averageCharWidth(), widest + 2 * fm.horizontalAdvance(QLatin1Char(' ')));
}

QSize CGpsRptView::NeededSize() const
{
    const QFontMetrics fm(HeaderFont(size()));
    int widest = 0;
    for (const std::string* value : {&m_strCreated, &m_strRouteName, &m_strAlmanac, &m_strSpacing,
                                     &m_strExcluded, &m_strReceiver, &m_strDeparture, &m_strNavigation,
                                     &m_strDetection, &m_strExclusion, &m_strHil, &m_strSa, &m_strCleared})
        widest = std::max(widest, fm.horizontalAdvance(FromUtf8(*value)));
    // OnDraw may put this text in place of the stored values, so it needs room even when no field
    // holds it.
    widest = std::max(widest, fm.horizontalAdvance(QString::fromLatin1(kUnable)));
    int listWidth = 0;
    if (m_pList) {
        const QFontMetrics lm(m_pList->font());
        for (int i = 0; i < m_pList->count(); ++i)
            listWidth = std::max(listWidth, lm.horizontalAdvance(m_pList->item(i)->text()));
        // Room for the frame and a vertical scroll bar, so that the longest line still fits once
        // the list scrolls.
        listWidth +=
            2 * m_pList->frameWidth() + m_pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    }
    const int width = std::max(ValueColumn(fm) + widest + 10, 10 + listWidth + 10);
    // The labels, then room for a few waypoint lines (the list shows from 250 pixels on).
    const int rows = m_pList ? std::max(1, m_pList->sizeHintForRow(0)) * 6 + 2 * m_pList->frameWidth() : 0;
    const int height = 10 + HeaderLines() * fm.lineSpacing() + 10 + rows + 10;
    return QSize(width, std::max(height, 250));
}

void CGpsRptView::FitFrame()
{
    updateGeometry();
    // A view outside a child frame has nothing to fit, and only its layout hint is renewed.
    if (CMDIChildWnd* frame = CMDIChildWnd::OfView(this))
        frame->FitView();
}

int CGpsRptView::ListTop(const QSize& client) const
{
    const int below = 10 + HeaderLines() * QFontMetrics(HeaderFont(client)).lineSpacing() + 10;
    // With 18 lines of 16 pixels the header ends at 308. A client height of 500 allows 410, so the
    // list starts at 308; a height of 300 allows only 250, and the list then covers the last
    // header lines to keep 40 pixels for itself.
    return std::min((client.height() / 5) * 4 + 10, below);
}

void CGpsRptView::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    OnDraw(dc, size());
}

void CGpsRptView::OnDraw(QPainter& dc, const QSize& client)
{
    dc.save();
    // The boxes describe the latest painting only; without this they would pile up with every
    // repaint.
    m_drawn.clear();
    dc.fillRect(QRect(QPoint(0, 0), client), kPanel);
    const int type = CurrentReceiverType();
    const bool saLines = type >= 7 && type <= 9;
    dc.setFont(HeaderFont(client));
    dc.setPen(Qt::black);
    const QFontMetrics fm = dc.fontMetrics();
    const int L = fm.lineSpacing();
    const int x = 10, v = ValueColumn(fm);
    int y = 10;

    std::string navigation = m_strNavigation, detection = m_strDetection, exclusion = m_strExclusion;
    std::string hil = m_strHil, cleared = m_strCleared;
    // A receiver text that names no known type has no usable results. Only the local copies are
    // replaced, so the stored texts stay as the document gave them.
    if (!IsReceiverTypeName(m_strReceiver)) {
        navigation = detection = exclusion = hil = kUnable;
        cleared = "No.";
    }
    DrawLabelled(dc, m_drawn, IDS_CREATED, m_strCreated, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_ROUTE, m_strRouteName, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_ALMANAC, m_strAlmanac, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_SPACING, m_strSpacing, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_EXCLUDED, m_strExcluded, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_RECEIVER, m_strReceiver, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_DEPARTURE, m_strDeparture, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_NAVIGATION, navigation, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_DETECTION, detection, x, v, y, L);
    DrawLabelled(dc, m_drawn, IDS_EXCLUSION, exclusion, x, v, y, L);
    y += L;
    DrawLabelled(dc, m_drawn, IDS_HIL, hil, x, v, y, L);
    if (saLines) {
        y += L;
        const int line = DrawLabelled(dc, m_drawn, IDS_SA, std::string(), x, v, y, L);
        DrawText(dc, m_drawn, v, line, FromUtf8(m_strSa));
    }
    y += L;
    // The label is drawn with an empty value, which draws nothing; its returned line then lets the
    // value be added in red while the label stays black.
    const int line = DrawLabelled(dc, m_drawn, IDS_CLEARED, std::string(), x, v, y, L);
    dc.setPen(QColor(255, 0, 0));
    DrawText(dc, m_drawn, v, line, FromUtf8(cleared));

    const int w = client.width(), ch = client.height();
    dc.setPen(Qt::white);
    // Two nested frames: the outer one is white at the top left and grey at the bottom right and
    // looks raised, the inner one has the colours swapped and looks sunken.
    dc.drawPolyline(QPolygon({QPoint(1, ch - 1), QPoint(1, 1), QPoint(w - 1, 1)}));
    dc.drawPolyline(QPolygon({QPoint(w - 4, 4), QPoint(w - 4, ch - 4), QPoint(4, ch - 4)}));
    dc.setPen(QColor(128, 128, 128));
    dc.drawPolyline(QPolygon({QPoint(4, ch - 4), QPoint(4, 4), QPoint(w - 4, 4)}));
    dc.drawPolyline(QPolygon({QPoint(w - 1, 1), QPoint(w - 1, ch - 1), QPoint(1, ch - 1)}));
    dc.restore();
}

bool CGpsRptView::OnPreparePrinting(CPrintInfo* info)
{
    const int lines = static_cast<int>(m_lines.size());
    const int extra = std::max(0, lines - 36);
    info->nMinPage = 1;
    info->nMaxPage = static_cast<unsigned>((extra + 61) / 62 + 1);
    return true;
}

void CGpsRptView::OnBeginPrinting(QPainter*, CPrintInfo*)
{
    // The main window stays as it is: the print job runs to its end before
    // any other command can start.
    IGpsPredictionHost* host = GetGpsPredictionHost();
    m_pMainWindow = host ? host->GetMainWindow() : nullptr;
}

void CGpsRptView::OnEndPrinting(QPainter*, CPrintInfo*)
{
    m_pMainWindow = nullptr;
}

void CGpsRptView::OnPrint(QPainter* dc, CPrintInfo* info)
{
    QPaintDevice* device = dc->device();
    const double dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    // Positions are given in twips, 1440 to the inch, and scaled to the device: at 300 dpi, 1440
    // twips are 300 pixels. The same layout thus serves printers and preview images.
    const auto tx = [dpiX](double twips) { return static_cast<int>(std::lround(twips * dpiX / 1440.0)); };
    const auto ty = [dpiY](double twips) { return static_cast<int>(std::lround(twips * dpiY / 1440.0)); };
    const int pageWidth = static_cast<int>(device->widthMM() / 25.38 * dpiX);

    dc->save();
    QFont big(QStringLiteral("Courier New"));
    big.setStyleHint(QFont::Monospace);
    big.setWeight(QFont::Normal);
    // 300 twips are 15 points and the 200 below are 10. Pixel sizes tie the letters to the same
    // scale as the positions.
    big.setPixelSize(ty(300));
    QFont small = big;
    small.setPixelSize(ty(200));
    const int L15 = QFontMetrics(big, device).lineSpacing();
    const QFontMetrics fm(small, device);
    const int L10 = fm.lineSpacing();
    const int left = tx(1440), right = pageWidth - tx(1440);
    dc->setPen(Qt::black);

    if (info->nCurPage == 1) {
        dc->setFont(big);
        dc->drawText(QPoint(left, ty(720) + QFontMetrics(big, device).ascent()),
                     QStringLiteral("GPS Availability Prediction"));
    }
    dc->setFont(small);
    // The title's height is left free on every page, though only page 1 prints it, so the ruled
    // line with route and creation date stands at the same height throughout.
    const int y0 = L15 + ty(720);
    dc->drawText(QPoint(left, y0 + fm.ascent()), FromUtf8(LoadString(IDS_ROUTE) + " " + m_strRouteName));
    const QString created = FromUtf8(LoadString(IDS_CREATED) + " " + m_strCreated);
    dc->drawText(QPoint(right - fm.horizontalAdvance(created), y0 + fm.ascent()), created);
    dc->drawLine(left, y0, right, y0);
    dc->drawLine(left, y0 + L10 + 1, right, y0 + L10 + 1);

    int y = y0 + 3 * L10;
    int firstLine = 1, lastLine = 35;
    if (info->nCurPage == 1) {
        // DrawLabelled needs somewhere to note its boxes; a throwaway list keeps the screen's
        // boxes untouched.
        std::vector<CDrawnText> printed;
        const int v = left + tx(4320);
        DrawLabelled(*dc, printed, IDS_ALMANAC, m_strAlmanac, left, v, y, L10);
        DrawLabelled(*dc, printed, IDS_EXCLUDED, m_strExcluded, left, v, y, L10);
        DrawLabelled(*dc, printed, IDS_SPACING, m_strSpacing, left, v, y, L10);
        DrawLabelled(*dc, printed, IDS_RECEIVER, m_strReceiver, left, v, y, L10);
        DrawLabelled(*dc, printed, IDS_DEPARTURE, m_strDeparture, left, v, y, L10);
        const std::pair<unsigned, std::string> spaced[] = {{IDS_NAVIGATION, m_strNavigation},
                                                           {IDS_EXCLUSION, m_strExclusion},
                                                           {IDS_DETECTION, m_strDetection},
                                                           {IDS_HIL, m_strHil},
                                                           {IDS_SA, m_strSa},
                                                           {IDS_CLEARED, m_strCleared}};
        for (const auto& [label, value] : spaced) {
            y += L10;
            DrawLabelled(*dc, printed, label, value, left, v, y, L10);
        }
        y += L10;
    } else {
        const int k = static_cast<int>(info->nCurPage);
        firstLine = 62 * k - 88;
        lastLine = 62 * k - 27;
    }
    const QString heading = QString::fromLatin1(kHeading);
    dc->drawText(QPoint(left, y + fm.ascent()), heading);
    const int underline = y + fm.ascent() + fm.underlinePos();
    dc->drawLine(left, underline, left + fm.horizontalAdvance(heading), underline);
    y += 2 * L10;
    for (int i = firstLine; i <= lastLine && i < static_cast<int>(m_lines.size()); ++i) {
        dc->drawText(QPoint(left, y + fm.ascent()), PrintLine(m_lines[static_cast<std::size_t>(i)]));
        y += L10;
    }
    dc->restore();
}

CPrintHooks CGpsRptView::PrintHooks()
{
    CPrintHooks hooks;
    // The hooks hold a plain pointer to this view, which must therefore outlive them.
    hooks.prepare = [this](CPrintInfo* info) { return OnPreparePrinting(info); };
    hooks.begin = [this](QPainter* dc, CPrintInfo* info) { OnBeginPrinting(dc, info); };
    hooks.print = [this](QPainter* dc, CPrintInfo* info) { OnPrint(dc, info); };
    hooks.end = [this](QPainter* dc, CPrintInfo* info) { OnEndPrinting(dc, info); };
    return hooks;
}

bool CGpsRptView::PrintTo(QPrinter& printer)
{
    return RunPrintJob(PrintHooks(), EPrintMode::direct, this, &printer);
}

QImage CGpsRptView::RenderPage(unsigned page, int dpi, QSizeF pageInches)
{
    QImage image(static_cast<int>(pageInches.width() * dpi), static_cast<int>(pageInches.height() * dpi),
                 QImage::Format_RGB32);
    // OnPrint scales by the device's logical dpi, which an image derives from its dots per metre:
    // 96 dpi is stored as 3780. Both must be set before drawing.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    // A new image holds undefined pixels, and OnPrint paints no background.
    image.fill(Qt::white);
    CPrintInfo info;
    OnPreparePrinting(&info);
    // Set after the preparation, which only fills in the page range. Pages count from 1, and one
    // past the end shows just the headings.
    info.nCurPage = page;
    info.bPreview = true;
    info.rectDraw = image.rect();
    QPainter dc(&image);
    OnPrint(&dc, &info);
    return image;
}
