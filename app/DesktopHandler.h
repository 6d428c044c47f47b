#pragma once

#include <string>

// Whether the desktop has a program set up for a MIME type, such as
// "text/html" or "x-scheme-handler/mailto" for a link's scheme; asked from
// xdg-mime, since the desktop's launcher starts, and so counts as
// success, whether or not it finds one. True when that cannot be asked
// (the desktop then tries itself). Waits for xdg-mime's answer, however
// long a busy machine takes; a query hung for a minute counts as none.
bool DesktopHasHandler(const std::string& mimeType);

// Whether a BROWSER value names a program that can run: one of its
// ':'-separated commands whose program is an executable file, by absolute
// path or found on PATH. xdg-open does not count (it opens only what a
// handler would).
bool BrowserCanRun(const std::string& browser);

// Whether the desktop can open a link: a handler for its scheme, or for a
// web address a browser named by the BROWSER variable that can run.
bool DesktopCanOpenLink(const std::string& scheme);
