/*
 * Catches a window manager's close request for a window while a modal dialog is active, and passes
 * it to a callback. ForX11 looks up the two atoms that identify such a request and builds the
 * filter, or returns null if either is missing. nativeEventFilter then compares each native event
 * with them and queues the callback; installing the filter is left to the caller.
 */
#include "app/WmCloseFilter.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {
// The X protocol's client message as the xcb library hands it on.
struct ClientMessage {
    // The fields must keep this order and size: 1 + 1 + 2 + 4 + 4 + 20 gives the 32 bytes of an X
    // event, without padding.
    std::uint8_t responseType;
    std::uint8_t format;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t type;
    std::uint32_t data32[5];
};
constexpr std::uint8_t kClientMessage = 33;

#if QT_CONFIG(xcb)
// An atom of the display, 0 when it cannot be had. The xcb library is the
// one the platform plugin has loaded.
std::uint32_t InternAtom(void* connection, const char* name)
{
    // Cookie and Reply mirror xcb's own structures, as the functions are called through pointers
    // without its headers.
    struct Cookie {
        unsigned int sequence;
    };
    struct Reply {
        std::uint8_t responseType;
        std::uint8_t pad;
        std::uint16_t sequence;
        std::uint32_t length;
        std::uint32_t atom;
    };
    using Intern = Cookie (*)(void*, std::uint8_t, std::uint16_t, const char*);
    using GetReply = Reply* (*)(void*, Cookie, void**);
    // RTLD_NOLOAD gives a handle only if the library is already in the process. It still adds a
    // reference, which dlclose below gives back.
    void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return 0;
    const auto intern = reinterpret_cast<Intern>(dlsym(library, "xcb_intern_atom"));
    const auto getReply = reinterpret_cast<GetReply>(dlsym(library, "xcb_intern_atom_reply"));
    std::uint32_t atom = 0;
    if (intern && getReply) {
        // The 0 is only_if_exists, so the atom is created if the server lacks it. Fetching the
        // reply waits for the server.
        Reply* reply = getReply(
            connection, intern(connection, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
        if (reply)
            atom = reply->atom;
        // The reply is allocated by xcb and belongs to the caller; free accepts null.
        std::free(reply);
    }
    dlclose(library);
    return atom;
}
#endif
}  // namespace

CWmCloseFilter::CWmCloseFilter(QWidget* window, std::function<void()> onClose, std::uint32_t protocols,
                               std::uint32_t deleteWindow)
    : m_window(window), m_onClose(std::move(onClose)), m_protocols(protocols), m_delete(deleteWindow)
{
}

std::unique_ptr<CWmCloseFilter> CWmCloseFilter::ForX11(QWidget* window, std::function<void()> onClose)
{
#if QT_CONFIG(xcb)
    // The interface is null when Qt runs on another platform plugin, such as Wayland.
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    const std::uint32_t protocols = InternAtom(x11->connection(), "WM_PROTOCOLS");
    const std::uint32_t deleteWindow = InternAtom(x11->connection(), "WM_DELETE_WINDOW");
    if (!protocols || !deleteWindow)
        return nullptr;
    return std::make_unique<CWmCloseFilter>(window, std::move(onClose), protocols, deleteWindow);
#else
    (void)window;
    (void)onClose;
    return nullptr;
#endif
}

// WA_WState_Created is tested before winId(), which would otherwise create the native window as a
// side effect.
bool CWmCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message || !m_window)
        return false;
    const auto* event = static_cast<const ClientMessage*>(message);
    // The top bit marks an event sent by another client: 33 arrives as 161, and the mask turns it
    // back into 33. The first data word tells a close from other WM_PROTOCOLS messages.
    if ((event->responseType & 0x7F) != kClientMessage || event->format != 32 || event->type != m_protocols ||
        event->data32[0] != m_delete)
        return false;
    // Unblocked, Qt gives the window its close event itself.
    if (!m_window->testAttribute(Qt::WA_WState_Created) || event->window != m_window->winId() ||
        !QApplication::activeModalWidget())
        return false;
    // The queued call holds its own copies of pointer and callback, so it does not depend on the
    // filter still existing.
    QPointer<QWidget> window = m_window;
    QMetaObject::invokeMethod(
        window,
        [window, onClose = m_onClose] {
            if (window && onClose)
                onClose();
        },
        Qt::QueuedConnection);
    // The event is never consumed; Qt goes on to handle it as usual.
    return false;
}
