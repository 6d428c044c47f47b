#pragma once

#include <functional>

#include "ui/print/PrintJob.h"

class CMDIFrameWnd;
class QPrinter;

// The print steps of the frame's active window: a database window while
// its active page prints (one of the first three, with print support), or a
// GPS prediction report. False (hooks untouched) when it cannot print.
bool ActivePrintHooks(CMDIFrameWnd& frame, CPrintHooks* hooks);

// File > Print and Print Preview for every window that prints, enabled
// while the active one can; printer gives the printer of Print Setup.
void RegisterPrintCommands(CMDIFrameWnd& frame, std::function<QPrinter*()> printer);
