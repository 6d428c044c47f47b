/*
 * Passes progress calls on to a single process-wide handler, which is borrowed, not owned, and
 * kept without locking.
 */
#include "platform/core/Progress.h"

namespace {
IProgressHandler* s_handler = nullptr;
}  // namespace

IProgressHandler* SetProgressHandler(IProgressHandler* handler)
{
    IProgressHandler* prev = s_handler;
    s_handler = handler;
    return prev;
}

void SetFileProgress(int done)
{
    if (s_handler)
        s_handler->SetFileProgress(done);
}

void SetTotalProgress(int done)
{
    if (s_handler)
        s_handler->SetTotalProgress(done);
}

void SetStatusStr(const char* text, int where)
{
    if (s_handler)
        s_handler->SetStatusStr(text ? text : "", where);
}

void StepFileProgress(std::size_t done, std::size_t total, std::size_t every)
{
    // With total 1000 and every 50, done 250 reports 25; the zero tests come first because both
    // values are divisors.
    if (total > 0 && every > 0 && done % every == 0)
        SetFileProgress(static_cast<int>(done * 100 / total));
}
