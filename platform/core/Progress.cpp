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
