/*
 * Sends each request for a box to one handler shared by the whole process, or to a standard error
 * fallback while none is installed. The string-table form goes through the text form, so
 * ShownPaths is applied to both. The installed handler is borrowed and never deleted here, so it
 * must outlive its installation.
 */
#include "platform/core/MessageBox.h"

#include <cstdio>

#include "platform/core/FileOps.h"
#include "platform/core/StringTable.h"

namespace {
class CStderrMessageBox : public IMessageBoxHandler {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags, unsigned) override
    {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return DefaultMessageBoxAnswer(flags);
    }
};

CStderrMessageBox s_default;
IMessageBoxHandler* s_handler = nullptr;
}  // namespace

int DefaultMessageBoxAnswer(unsigned flags)
{
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: the mask leaves 4, the flag picks the second button,
    // and the answer is IDNO. MB_OK has no second button, so the flag changes nothing there.
    const bool second = (flags & MB_DEFBUTTON2) != 0;
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return second ? IDCANCEL : IDOK;
        case MB_ABORTRETRYIGNORE:
            return second ? IDRETRY : IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return second ? IDNO : IDYES;
        case MB_RETRYCANCEL:
            return second ? IDCANCEL : IDRETRY;
        default:
            return IDOK;
    }
}

IMessageBoxHandler* SetMessageBoxHandler(IMessageBoxHandler* handler)
{
    IMessageBoxHandler* prev = s_handler;
    s_handler = handler;
    return prev;
}

int MdnMessageBox(const std::string& text, unsigned flags, unsigned helpId, const std::string& caption)
{
    IMessageBoxHandler* h = s_handler ? s_handler : &s_default;
    // A writer's held folder is named as the folder it stands for.
    return h->Show(ShownPaths(text), caption, flags, helpId);
}

int MdnMessageBox(unsigned stringId, unsigned flags, unsigned helpId)
{
    return MdnMessageBox(LoadString(stringId), flags, helpId);
}
