#include "support/PrivateBus.h"

#include <cstdio>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

CPrivateBus::CPrivateBus()
{
    int out[2];
    if (pipe(out) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (m_pid < 0) {
        close(out[0]);
        return;
    }
    char line[512];
    FILE* in = fdopen(out[0], "r");
    if (in && std::fgets(line, sizeof line, in)) {
        m_address = line;
        while (!m_address.empty() && (m_address.back() == '\n' || m_address.back() == '\r'))
            m_address.pop_back();
    }
    if (in)
        std::fclose(in);
    else
        close(out[0]);
}

CPrivateBus::~CPrivateBus()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}
