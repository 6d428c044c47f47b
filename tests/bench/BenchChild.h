#pragma once

// Runs this benchmark program again in a new process, as a user meets it.

#include <chrono>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Starts /proc/self/exe with args (argv[1] on) and environment (this
// process's when null), reads what the child writes to standard output
// into output; true when the child started and ended with status 0.
inline bool RunThisProgram(std::vector<std::string> args, std::string& output,
                           std::vector<std::string>* environment = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv{self.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
        for (std::string& e : *environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output.clear();
    char chunk[256];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(fds[0], chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    int wstatus = 0;
    return spawned == 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) &&
           WEXITSTATUS(wstatus) == 0;
}

// Clocks for the figures: wall time and this thread's CPU time, in ms.
inline double ChildWallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double ChildCpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The CPU time of every thread of the process.
inline double ChildProcessCpuMs()
{
    return ChildCpuMs(CLOCK_PROCESS_CPUTIME_ID);
}
