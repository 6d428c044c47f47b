/*
 * Runs a print job by calling the hooks of a view or page in a fixed order. RunPrintJob sets up
 * the printer, lets prepare fill the page range in a CPrintInfo, and passes both to PrintPages,
 * either directly or from the paint requests of the preview. PrintHooksOf builds the hooks for a
 * tabbed view; they hold its plain pointer, so the view has to outlive them.
 */
#include "ui/print/PrintJob.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

#include "ui/views/TabbedView.h"

namespace {
// Begin, the pages of the range, end, on a painter of the printer.
// The end step is left out for a preview, which may paint the pages again.
bool PrintPages(const CPrintHooks& hooks, CPrintInfo& info, QPrinter& printer, bool withEnd = true)
{
    QPainter painter;
    // Beginning can fail, for example when the PDF file cannot be opened; none of the hooks below
    // run then.
    if (!painter.begin(&printer))
        return false;
    info.rectDraw = QRect(0, 0, printer.width(), printer.height());
    if (hooks.begin)
        hooks.begin(&painter, &info);
    unsigned first = info.nMinPage, last = info.nMaxPage;
    // The range chosen by the user is cut to that of the job: pages 3 to 9 of a job with pages 1
    // to 4 print as 3 to 4.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, static_cast<unsigned>(printer.fromPage()));
        last = std::min(last, static_cast<unsigned>(printer.toPage()));
    }
    bool printed = false;
    // The flag is read before each page, so a hook can end the job early by clearing it.
    for (unsigned page = first; page <= last && info.bContinuePrinting; ++page) {
        // The printer already stands on a fresh first page; a new one is asked for only between
        // pages, or the job would start with a blank sheet.
        if (printed && !printer.newPage())
            break;
        info.nCurPage = page;
        if (hooks.print)
            hooks.print(&painter, &info);
        printed = true;
    }
    // The end hook runs while the painter is still active, so it may still use it.
    if (withEnd && hooks.end)
        hooks.end(&painter, &info);
    painter.end();
    return printed;
}
}  // namespace

bool RunPrintJob(const CPrintHooks& hooks, EPrintMode mode, QWidget* parent, QPrinter* printer,
                 const QString& pdfPath)
{
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        own->setResolution(600);
        printer = own.get();
    }
    printer->setFullPage(true);
    CPrintInfo info;
    info.bPreview = mode == EPrintMode::preview;
    if (hooks.prepare && !hooks.prepare(&info))
        return false;
    // An empty range, such as 1 to 0, ends the job before a dialog opens.
    if (info.nMaxPage < info.nMinPage)
        return false;
    switch (mode) {
        case EPrintMode::pdf:
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdfPath);
            return PrintPages(hooks, info, *printer);
        case EPrintMode::direct:
            return PrintPages(hooks, info, *printer);
        case EPrintMode::printer: {
            // setFromTo fills in the range the dialog proposes, and setMinMax bounds what the user
            // can enter.
            printer->setFromTo(static_cast<int>(info.nMinPage), static_cast<int>(info.nMaxPage));
            QPrintDialog dialog(printer, parent);
            dialog.setMinMax(static_cast<int>(info.nMinPage), static_cast<int>(info.nMaxPage));
            if (dialog.exec() != QDialog::Accepted)
                return false;
            return PrintPages(hooks, info, *printer);
        }
        case EPrintMode::preview: {
            QPrintPreviewDialog dialog(printer, parent);
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
                // PrintPages and the hooks change the info, so each repaint works on a copy and
                // starts from the prepared state.
                CPrintInfo run = info;
                PrintPages(hooks, run, *target, false);
            });
            dialog.exec();
            // End runs once, after the window has closed and no repaint can follow. There is no
            // painter by then, so the hook has to cope with null.
            if (hooks.end)
                hooks.end(nullptr, &info);
            return true;
        }
    }
    return false;
}

CPrintHooks PrintHooksOf(CTabbedView* view)
{
    CPrintHooks hooks;
    if (!view)
        return hooks;
    hooks.prepare = [view](CPrintInfo* info) { return view->OnPreparePrinting(info); };
    hooks.begin = [view](QPainter* dc, CPrintInfo* info) { view->OnBeginPrinting(dc, info); };
    hooks.print = [view](QPainter* dc, CPrintInfo* info) {
        view->OnPrepareDC(dc, info);
        view->OnPrint(dc, info);
    };
    hooks.end = [view](QPainter* dc, CPrintInfo* info) { view->OnEndPrinting(dc, info); };
    return hooks;
}
