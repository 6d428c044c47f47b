#pragma once

#include <string>

// Whether the desktop has a program set up for a MIME type, such as
// "text/html" or "x-scheme-handler/mailto" for a link's scheme; asked from
// xdg-mime, since the desktop's launcher starts, and so counts as
// success, whether or not it finds one. True when that cannot be asked
// (the desktop then tries itself).
bool DesktopHasHandler(const std::string& mimeType);

// Whether the desktop can open a link: a handler for its scheme, or for a
// web address a browser named by the BROWSER variable.
bool DesktopCanOpenLink(const std::string& scheme);
