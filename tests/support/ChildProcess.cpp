#include "ChildProcess.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t StartAs(uid_t account, const std::function<int()>& work, gid_t group)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(group ? 1 : 0, &group) != 0 || ::setgid(account) != 0 || ::setuid(account) != 0)
            ::_exit(100);
        ::_exit(work());
    }
    return child;
}

int ExitCode(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CChildPipe::CChildPipe()
{
    EXPECT_EQ(::pipe(fds), 0);
}

CChildPipe::~CChildPipe()
{
    for (const int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

void CChildPipe::Send() const
{
    EXPECT_EQ(::write(fds[1], "x", 1), 1);
}

bool CChildPipe::Receive() const
{
    char c = 0;
    return ::read(fds[0], &c, 1) == 1;
}

void CChildPipe::Write(const std::string& text) const
{
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void CChildPipe::CloseWriting()
{
    if (fds[1] >= 0)
        ::close(fds[1]);
    fds[1] = -1;
}

std::string CChildPipe::Read()
{
    CloseWriting();
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}
