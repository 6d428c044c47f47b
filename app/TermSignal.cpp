#include "app/TermSignal.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Written by the handler, read in the event loop.
int g_fds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT};
}  // namespace

CTermSignal::CTermSignal(std::function<void()> onTerm) : m_onTerm(std::move(onTerm))
{
    if (g_fds[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    m_pNotifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action = {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once (a modal loop may hold the first).
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

CTermSignal::~CTermSignal()
{
    if (!m_pNotifier)
        return;
    for (int s : kSignals)
        std::signal(s, SIG_DFL);
    delete m_pNotifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void CTermSignal::Handler(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
}

void CTermSignal::OnReadable()
{
    char byte = 0;
    if (::read(g_fds[1], &byte, 1) == 1 && m_onTerm)
        m_onTerm();
}
