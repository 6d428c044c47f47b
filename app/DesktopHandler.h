#pragma once

#include <functional>
#include <string>

class CMDIFrameWnd;

// Asks whether the desktop has a program set up for a MIME type, such as
// "text/html" or "x-scheme-handler/mailto" for a link's scheme: asked from
// xdg-mime, since the desktop's launcher starts, and so counts as success,
// whether or not it finds one. True when that cannot be asked (the desktop
// then tries itself). Starts xdg-mime and returns without waiting: the
// answer is called later from the event loop, as a command posted to frame
// when there is one (CMDIFrameWnd::PostCall), never inside this call; a
// frame closed first takes the question with it. While the question is
// open frame's status bar shows waiting and the cursor shows the program
// busy; the window stays usable. xdg-mime is waited for however long a
// busy machine takes; one hung for a minute counts as no handler. A
// question asked again with the same waiting text while it is open is not
// asked twice.
void AskDesktopHandler(CMDIFrameWnd* frame, const std::string& mimeType, const std::string& waiting,
                       std::function<void(bool)> answer);

// Questions asked and not answered yet.
int OpenDesktopQuestions();

// How long a question may take before it counts as hung (tests shorten it).
extern int g_desktopHungMs;

// Whether a BROWSER value names a program that can run: one of its
// ':'-separated commands whose program is an executable file, by absolute
// path or found on PATH. xdg-open does not count (it opens only what a
// handler would).
bool BrowserCanRun(const std::string& browser);

// Asks, as AskDesktopHandler, whether the desktop can open a link: a
// handler for its scheme, or for a web address a browser named by the
// BROWSER variable that can run (then without asking xdg-mime).
void AskDesktopCanOpenLink(CMDIFrameWnd* frame, const std::string& scheme, const std::string& waiting,
                           std::function<void(bool)> answer);
