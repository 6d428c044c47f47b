#pragma once

#include <QRect>

// The state of one print or print-preview run, handed to the print hooks of
// views (and pages) with the painter of the output device.
struct CPrintInfo {
    bool bPreview = false;          // print preview, not the printer
    bool bContinuePrinting = true;  // cleared by a hook to end the run
    unsigned nMinPage = 1;          // first page of the document
    unsigned nMaxPage = 0xFFFF;     // last page; 0xFFFF while unknown
    unsigned nCurPage = 1;          // the page being printed
    QRect rectDraw;                 // the printable area of the page, device pixels
};
