/*
 * Holds one process-wide pointer to the installed application state and answers from a default
 * object with nothing loaded while that pointer is null.
 */
#include "platform/core/AppState.h"

#include "platform/core/Paths.h"

namespace {
class CNoAppState : public IAppState {
public:
    bool GetNavExpirationDate(CTime&) const override { return false; }
};

const CNoAppState s_none;
const IAppState* s_state = nullptr;
}  // namespace

const IAppState& GetAppState()
{
    return s_state ? *s_state : s_none;
}

const IAppState* SetAppState(const IAppState* state)
{
    // Only the pointer is kept, so a state must outlive its installation.
    const IAppState* prev = s_state;
    s_state = state;
    return prev;
}

std::string IAppState::GetRootPath() const
{
    return DefaultRootFolder();
}

std::string MdnRootPath()
{
    return GetAppState().GetRootPath();
}
