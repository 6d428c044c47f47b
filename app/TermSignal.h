#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (a session's logout, a kill) into a call in the
// event loop, so the program ends as E&xit ends instead of dying; a second
// signal ends it at once. One at a time.
class CTermSignal : public QObject {
    Q_OBJECT
public:
    explicit CTermSignal(std::function<void()> onTerm);
    ~CTermSignal() override;

    bool IsInstalled() const { return m_pNotifier != nullptr; }

private:
    static void Handler(int signal);
    void OnReadable();

    std::function<void()> m_onTerm;
    QSocketNotifier* m_pNotifier = nullptr;
};
