/*
 * Keeps a single splash window and routes progress callbacks to it while it exists. CreateSplash
 * swaps its own progress handler in and remembers the previous one; DestroySplash swaps that back
 * and frees the window. The cancel flag is a separate static, so it can still be read after the
 * splash is gone.
 */
#include "app/Splash.h"

#include "foundation/ErrLog.h"
#include "platform/core/Progress.h"
#include "ui/SplashDlg.h"

namespace {
constexpr const char* kSrc = "MDN";

CSplashDlg* s_pSplash = nullptr;
int s_nCancel = 0;

// Hands the progress callbacks to the splash.
class CSplashProgress : public IProgressHandler {
public:
    int SetFileProgress(int done) override { return s_pSplash ? s_pSplash->SetFileProgress(done) : 0; }
    int SetTotalProgress(int done) override { return s_pSplash ? s_pSplash->SetTotalProgress(done) : 0; }
    void SetStatusStr(const std::string& text, int where) override
    {
        if (!s_pSplash)
            return;
        // Position 0 is the first status line; any other value goes to the second.
        if (where == 0)
            s_pSplash->SetStatusText(text);
        else
            s_pSplash->SetStatusText2(text);
    }
};

CSplashProgress s_progress;
IProgressHandler* s_prevHandler = nullptr;
}  // namespace

CSplashDlg* GetSplash()
{
    return s_pSplash;
}

int& SplashCancelFlag()
{
    return s_nCancel;
}

void CreateSplash()
{
    MDN_LOG(kSrc, "CreateSplash", 2);
    MDN_ASSERT(kSrc, s_pSplash == nullptr);
    // A second splash replaces the first rather than leaving it orphaned.
    DestroySplash();
    // Cleared before the dialog gets its address, so an earlier cancel does not carry over.
    s_nCancel = 0;
    s_pSplash = new CSplashDlg(&s_nCancel, nullptr);
    s_prevHandler = SetProgressHandler(&s_progress);
    s_pSplash->show();
    s_pSplash->ShowTotalProgress(100);
    s_pSplash->ShowFileProgress(100);
}

void DestroySplash()
{
    if (!s_pSplash)
        return;
    // The handler is put back first, so no progress call reaches a window being torn down.
    SetProgressHandler(s_prevHandler);
    s_prevHandler = nullptr;
    s_pSplash->DestroyWindow();
    delete s_pSplash;
    s_pSplash = nullptr;
}
