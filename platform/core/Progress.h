#pragma once

#include <cstddef>
#include <string>

// How long work on the GUI thread reports progress. The application installs
// a handler (the splash) for the duration of the work; tests install one that
// records the calls. Without a handler the calls do nothing.
class IProgressHandler {
public:
    virtual ~IProgressHandler() = default;
    // done of the total the handler was given for the current file.
    virtual int SetFileProgress(int done) = 0;
    // done of the total for the whole job.
    virtual int SetTotalProgress(int done) = 0;
    // where 0: the text between the bars; any other value: the text above them.
    virtual void SetStatusStr(const std::string& text, int where) = 0;
};

// Installs a handler; null removes it. Returns the previous one.
IProgressHandler* SetProgressHandler(IProgressHandler* handler);

// The three callbacks long work is given; they forward to the handler in
// force. Plain functions so that loaders can take them by address: the
// types are those of the loaders' hooks (DATABASE/LoadCallbacks.h).
using FileProgressFn = void (*)(int percent);
using TotalProgressFn = void (*)(int percent);
using StatusStrFn = void (*)(const char* text, int line);

void SetFileProgress(int done);
void SetTotalProgress(int done);
void SetStatusStr(const char* text, int where);

// A step of a long loop on the GUI thread: at every every-th item, done of
// total as a percentage to SetFileProgress, so that a handler in force (the
// splash at start-up) shows it and lets the windows repaint.
void StepFileProgress(std::size_t done, std::size_t total, std::size_t every);

// A window with one bar whose position long work sets directly (the
// progress-cancel dialog). Core code sees only this.
class IProgressPos {
public:
    virtual ~IProgressPos() = default;
    virtual int SetPos(unsigned position) = 0;
};
