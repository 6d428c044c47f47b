/*
 * Opens the prediction library at run time and looks up its exports. Load releases an earlier
 * handle before trying its candidates, Find needs the handle, and Free closes it. Function
 * pointers obtained through Find must not be called after Free.
 */
#include "gps/PredictionLibrary.h"

#include <dlfcn.h>

#include "platform/core/Paths.h"

bool CPredictionLibrary::Load()
{
    return Load(ProgramFolder());
}

bool CPredictionLibrary::Load(const std::string& folder)
{
    Free();
    m_error.clear();
    std::string reason;
    const std::string candidates[3] = {
        folder.empty() ? std::string() : JoinPath(folder, kNavorixFileName),
        folder.empty() ? std::string() : JoinPath(JoinPath(folder, kInstalledFolder), kNavorixFileName),
        kNavorixFileName};
    for (const std::string& path : candidates) {
        if (path.empty())
            continue;
        dlerror();
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_path = path;
            return true;
        }
        // Keeps the reason of the first candidate tried; later failures do not replace it.
        if (reason.empty()) {
            const char* e = dlerror();
            reason = e ? e : path;
        }
    }
    m_error = std::string(kMissingText) + "\n" + reason;
    return false;
}

void CPredictionLibrary::Free()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
    m_path.clear();
}

void* CPredictionLibrary::Find(const char* name)
{
    if (!m_handle) {
        m_error = kMissingText;
        return nullptr;
    }
    // Clears any older error, so the text read after dlsym belongs to this lookup.
    dlerror();
    void* p = dlsym(m_handle, name);
    if (!p) {
        const char* e = dlerror();
        m_error = e ? e : std::string("undefined symbol: ") + name;
    }
    return p;
}
