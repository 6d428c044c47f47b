#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

// The window manager's close of a window that a modal dialog blocks: Qt
// drops it unseen. This filter of the X11 events sees it first and hands it
// to its callback, from the event loop after the event.
class CWmCloseFilter : public QAbstractNativeEventFilter {
public:
    // protocols, deleteWindow: the display's WM_PROTOCOLS and
    // WM_DELETE_WINDOW atoms.
    CWmCloseFilter(QWidget* window, std::function<void()> onClose, std::uint32_t protocols,
                   std::uint32_t deleteWindow);
    // With the atoms of the X display the program runs on; null on another
    // platform.
    static std::unique_ptr<CWmCloseFilter> ForX11(QWidget* window, std::function<void()> onClose);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onClose;
    std::uint32_t m_protocols;
    std::uint32_t m_delete;
};
