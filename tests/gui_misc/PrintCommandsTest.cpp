/*
 * Tests that the print and preview commands follow the active MDI window, and that what they print
 * reaches a PDF and the preview dialog. The fixture owns a frame with the commands registered and
 * two document templates: one opens a tabbed view of small test pages, the other the GPS report.
 * Each helper that opens a window also makes it the active one, which is what the commands and
 * ActivePrintHooks look at. The hooks obtained there drive a PDF job directly, while the preview
 * goes through the frame's command and is closed from a timer.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include "Artefacts.h"
#include "app/PrintCommands.h"
#include "app/Resource.h"
#include "gps/GpsRptData.h"
#include "platform/core/StringTable.h"
#include "platform/qt/Document.h"
#include "platform/qt/MDIFrameWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "ui/gps/GpsRptDoc.h"
#include "ui/gps/GpsRptView.h"
#include "ui/gps/GpsWindows.h"
#include "ui/views/TabViewPage.h"
#include "ui/views/TabVwMDIChildWnd.h"
#include "ui/views/TabbedView.h"

namespace {
enum : unsigned { kPage = 9811, kDbTemplate = 9812 };
const CDialogTemplate kPageTemplate{kPage, "", DlgChild | DlgDisabled, "MS Sans Serif", 8, 200, 120, {}};
// Must stay below kPageTemplate: objects of one source file are initialised in the order they are
// written, and the registration takes the template. The pages then find it by the id kPage.
const CDialogTemplateRegistration kPageReg(kPageTemplate);
const CStringTableBlock kCaptions{{9813, "Routes"}, {9814, "Runways"}};

// A list page that prints two pages, "ROUTE LIST n" on each.
class CListPage : public CTabViewPage {
public:
    CListPage(unsigned caption, bool prints) : CTabViewPage(kPage, caption) { m_bPrintSupport = prints; }
    bool OnPreparePrinting(CPrintInfo* info) override
    {
        // Sets the length of the job: OnPrint is then called for page 1 and page 2, which is why a
        // PDF run counts two.
        info->nMaxPage = 2;
        return true;
    }
    void OnPrint(QPainter* dc, CPrintInfo* info) override
    {
        ++printed;
        QFont font(QStringLiteral("Sans"));
        // Sized from the drawing area, not in fixed pixels, so the text takes the same share of
        // the page on a printer-resolution PDF and on a preview. An area 3000 high gives a font of
        // 100 pixels.
        font.setPixelSize(info->rectDraw.height() / 30);
        dc->setFont(font);
        dc->drawText(info->rectDraw.adjusted(info->rectDraw.width() / 10, info->rectDraw.height() / 10, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("ROUTE LIST %1").arg(info->nCurPage));
    }
    int printed = 0;
};

// A database window's view: pages 0 to 3, of which 0 and 3 print.
class CDbView : public CTabbedView {
public:
    // p2 and p3 are built alike, both with print support, so a difference between them in the
    // tests can come only from their position in the view.
    explicit CDbView(CDocument& doc)
        : CTabbedView(&doc), p0(9813, true), p1(9814, false), p2(9814, true), p3(9814, true)
    {
        // The order of adding gives the page numbers that ActivatePage takes. The pages are
        // members, so they are already built here, and they are destroyed before the base view.
        for (CListPage* p : {&p0, &p1, &p2, &p3})
            AddPage(p);
    }
    CListPage p0, p1, p2, p3;
};

// Runs a command that opens a modal dialog; the dialog is grabbed (and the
// preview's page count read) and closed.
struct ModalSeen {
    QString className;
    // Stays -1 when the dialog holds no preview widget, so it cannot be mistaken for a preview of
    // zero pages.
    int pages = -1;
    QImage shot;
};
ModalSeen RunModalCommand(CMDIFrameWnd& frame, unsigned id)
{
    ModalSeen seen;
    // The command blocks in the dialog's own loop, so the look inside must be queued first. With
    // no modal window the fields keep their initial values and the caller's checks fail.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        if (auto* preview = modal->findChild<QPrintPreviewWidget*>())
            seen.pages = preview->pageCount();
        modal->resize(700, 600);
        // Lets the new size reach the layout and the preview before the picture is taken.
        QCoreApplication::processEvents();
        seen.shot = modal->grab().toImage();
        modal->close();
    });
    EXPECT_TRUE(frame.ExecuteCommand(id));
    return seen;
}

// PNG pages of a PDF beside the artefacts (when poppler is there).
void SavePdfPages(const QString& pdf, const std::string& name)
{
    const QString out = QStringLiteral(MDN_ARTEFACT_DIR);
    QDir().mkpath(out);
    // QFile::copy does not overwrite, so a PDF left by an earlier run has to go first.
    QFile::remove(out + "/" + QString::fromStdString(name) + ".pdf");
    QFile::copy(pdf, out + "/" + QString::fromStdString(name) + ".pdf");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Waits for the tool to end, so the PDF in the test's temporary folder is still there while it
    // is read.
    if (!tool.isEmpty())
        QProcess::execute(tool, {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf,
                                 out + "/" + QString::fromStdString(name)});
}

class PrintCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(900, 700);
        frame.show();
        RegisterPrintCommands(frame, nullptr);
    }
    CDbView* OpenDbWindow()
    {
        CDocument* doc = dbTemplate.OpenDocumentFile(&frame, std::string());
        if (!doc || !doc->GetFrame())
            return nullptr;
        auto* view = dynamic_cast<CDbView*>(doc->GetFrame()->GetView());
        // The page tests need the view's pages in place, so the view is created here if opening
        // the document has not done it.
        if (view && !view->IsViewCreated())
            view->CreateView();
        frame.MdiArea()->setActiveSubWindow(doc->GetFrame());
        return view;
    }
    CGpsRptView* OpenReport()
    {
        auto* doc = dynamic_cast<CGpsRptDoc*>(reportTemplate->OpenDocumentFile(&frame, std::string()));
        if (!doc || !doc->GetView())
            return nullptr;
        doc->m_strRouteName = "KJFK EGLL";
        doc->m_lines = {GpsReportHeaderLine(), CGpsRptData::WaypointLine("KJFK", 450, false, false),
                        CGpsRptData::WaypointLine("5050N", 450, true, false),
                        CGpsRptData::WaypointLine("EGLL", 0, false, true)};
        // The lines were put straight into the document, so the view has to be told to take them
        // up.
        doc->GetView()->OnUpdate();
        frame.MdiArea()->setActiveSubWindow(doc->GetFrame());
        return doc->GetView();
    }
    bool Enabled(unsigned id)
    {
        // The enabled state is refreshed first; otherwise the answer could belong to the window or
        // page that was active before.
        frame.UpdateCommandUI();
        return frame.IsCommandEnabled(id);
    }

    // Members are destroyed from the last to the first: the templates go before the frame, and the
    // scripted message boxes and the temporary folder outlast both.
    CTempDir dir;
    CScriptedMessageBox boxes;
    CMDIFrameWnd frame;
    CMultiDocTemplate dbTemplate{kDbTemplate, "\nDb\nDb", [] { return std::make_unique<CDocument>(); },
                                 [](CDocument& doc) -> QWidget* { return new CDbView(doc); },
                                 [] { return static_cast<CMDIChildWnd*>(new CTabVwMDIChildWnd); }};
    std::unique_ptr<CMultiDocTemplate> reportTemplate = MakeGpsReportTemplate();
};
}  // namespace

TEST_F(PrintCommands, EnabledOnlyWhileTheActiveWindowCanPrint)
{
    EXPECT_FALSE(Enabled(ID_FILE_PRINT));  // no window
    EXPECT_FALSE(Enabled(ID_FILE_PRINT_PREVIEW));
    CDbView* view = OpenDbWindow();
    ASSERT_NE(view, nullptr);
    const struct {
        int page;
        bool enabled;
    } cases[] = {
        {0, true}, {1, false}, {2, true}, {3, false}};  // 1: no print support; 3: past the first three
    for (const auto& c : cases) {
        ASSERT_TRUE(view->ActivatePage(c.page));
        EXPECT_EQ(Enabled(ID_FILE_PRINT), c.enabled) << c.page;
        EXPECT_EQ(Enabled(ID_FILE_PRINT_PREVIEW), c.enabled) << c.page;
        // With null for the hooks the function only answers whether the active window can print;
        // the printing tests pass an object to be filled.
        EXPECT_EQ(ActivePrintHooks(frame, nullptr), c.enabled) << c.page;
    }
    ASSERT_NE(OpenReport(), nullptr);
    EXPECT_TRUE(Enabled(ID_FILE_PRINT));
    EXPECT_TRUE(Enabled(ID_FILE_PRINT_PREVIEW));
}

TEST_F(PrintCommands, DatabasePagePrintsToPdfAndPreviews)
{
    CDbView* view = OpenDbWindow();
    ASSERT_NE(view, nullptr);
    CPrintHooks hooks;
    ASSERT_TRUE(ActivePrintHooks(frame, &hooks));
    const QString pdf = QString::fromStdString(dir.File("routes.pdf"));
    // The job gets its mode and file name here, so no dialog has to be answered.
    EXPECT_TRUE(RunPrintJob(hooks, EPrintMode::pdf, &frame, nullptr, pdf));
    EXPECT_EQ(view->p0.printed, 2);
    EXPECT_GT(QFileInfo(pdf).size(), 500);
    SavePdfPages(pdf, "db_window_page");

    view->p0.printed = 0;
    const ModalSeen seen = RunModalCommand(frame, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(seen.className, "QPrintPreviewDialog");
    EXPECT_EQ(seen.pages, 2);
    // At least two, not exactly two: a preview may draw its pages again, for instance after the
    // resize in RunModalCommand.
    EXPECT_GE(view->p0.printed, 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    SaveArtefact(seen.shot, "db_window_preview.png");
}

TEST_F(PrintCommands, GpsReportPrintsToPdfAndPreviews)
{
    CGpsRptView* view = OpenReport();
    ASSERT_NE(view, nullptr);
    CPrintHooks hooks;
    ASSERT_TRUE(ActivePrintHooks(frame, &hooks));
    const QString pdf = QString::fromStdString(dir.File("gps.pdf"));
    EXPECT_TRUE(RunPrintJob(hooks, EPrintMode::pdf, &frame, nullptr, pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    SavePdfPages(pdf, "gps_report_print");

    const ModalSeen seen = RunModalCommand(frame, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(seen.className, "QPrintPreviewDialog");
    EXPECT_EQ(seen.pages, 1);
    SaveArtefact(seen.shot, "gps_report_preview.png");
}
