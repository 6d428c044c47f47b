#pragma once

#include <QString>
#include <functional>

#include "platform/qt/PrintInfo.h"

class QPainter;
class QPrinter;
class QWidget;
class CTabbedView;

// The print steps of a view or page: prepare (false ends the job before it
// starts; it sets the page range), begin, one call a page, end.
struct CPrintHooks {
    std::function<bool(CPrintInfo*)> prepare;
    std::function<void(QPainter*, CPrintInfo*)> begin;
    std::function<void(QPainter*, CPrintInfo*)> print;
    std::function<void(QPainter*, CPrintInfo*)> end;
};

enum class EPrintMode {
    printer,  // the print dialog, then the printer (or its "print to file")
    preview,  // Qt's print preview
    pdf,      // straight into a PDF file
    direct,   // straight onto the given printer as it is set up
};

// Runs a print job: prepare, then (printer) the print dialog, then begin,
// the pages of the range and end on the printer's painter. The printer's
// page is the whole sheet (device pixels from its corner). A null printer
// uses a job printer of its own. pdfPath: the file of the pdf mode.
// Returns whether pages were printed (or the preview shown).
bool RunPrintJob(const CPrintHooks& hooks, EPrintMode mode, QWidget* parent, QPrinter* printer = nullptr,
                 const QString& pdfPath = {});

// The print steps of a tabbed view (its active page's).
CPrintHooks PrintHooksOf(CTabbedView* view);
