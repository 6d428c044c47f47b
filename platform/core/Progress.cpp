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

int SetFileProgress(int done)
{
    return s_handler ? s_handler->SetFileProgress(done) : 0;
}

int SetTotalProgress(int done)
{
    return s_handler ? s_handler->SetTotalProgress(done) : 0;
}

void SetStatusStr(const char* text, int where)
{
    if (s_handler)
        s_handler->SetStatusStr(text ? text : "", where);
}
