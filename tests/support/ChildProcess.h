#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Child processes of a test: work under another account, and a pipe to
// talk to them.

// Starts work in a child process under another account (its uid, as its
// own group too; a member of group where one is given); the child ends
// with work's return value, 100 where the account could not be taken.
pid_t StartAs(uid_t account, const std::function<int()>& work, gid_t group = 0);

// A child's exit code; -1 where it did not exit by itself.
int ExitCode(pid_t child);

// A pipe between a test and a child it forks: one-byte signals, or a text
// written by the child and read whole by the test.
struct CChildPipe {
    int fds[2] = {-1, -1};
    CChildPipe();
    ~CChildPipe();
    CChildPipe(const CChildPipe&) = delete;
    CChildPipe& operator=(const CChildPipe&) = delete;

    void Send() const;
    bool Receive() const;
    // The test's writing end closed, once the child that writes has it: a
    // child that ends without writing then ends Receive too.
    void CloseWriting();
    void Write(const std::string& text) const;
    // Closes the writing end and reads to the end.
    std::string Read();
};
