/*
 * Forks a dbus-daemon and learns from a pipe on its standard output when it is ready. Stop ends
 * and reaps the child, and Restart is Stop followed by Start. Start overwrites m_pid, so a running
 * daemon has to be stopped first.
 */
#include "support/PrivateBus.h"

#include <cstdio>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

CPrivateBus::CPrivateBus()
{
    if (!Start())
        m_address.clear();
}

CPrivateBus::~CPrivateBus()
{
    Stop();
}

bool CPrivateBus::Restart()
{
    Stop();
    return Start();
}

bool CPrivateBus::Start()
{
    const std::string socket = m_dir.File("bus");
    // A socket file left by an earlier daemon would keep the new one from binding to the same
    // path.
    unlink(socket.c_str());
    const std::string listen = "--address=unix:path=" + socket;
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // Not left behind by a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come; a changed parent
        // gives that away.
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", listen.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy open, fgets would never see the end of the pipe when the child exits
    // without printing.
    close(out[1]);
    if (m_pid < 0) {
        close(out[0]);
        return false;
    }
    // The daemon prints its address once it listens; the address without
    // the daemon's id reaches a restarted daemon as well.
    char line[512];
    m_address.clear();
    FILE* in = fdopen(out[0], "r");
    if (in && std::fgets(line, sizeof line, in))
        m_address = "unix:path=" + socket;
    if (in)
        std::fclose(in);
    else
        close(out[0]);
    return !m_address.empty();
}

void CPrivateBus::Stop()
{
    // The check matters after a failed fork or a second Stop: kill with -1 would signal every
    // process it may reach.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}
