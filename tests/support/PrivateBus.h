#pragma once

#include <string>
#include <sys/types.h>

#include "support/TempDir.h"

// A message bus daemon of the test's own (dbus-daemon --session) on a socket
// in a temporary folder, ended with the object (or with the test process).
// Address() is empty when the daemon could not start.
class CPrivateBus {
public:
    CPrivateBus();
    ~CPrivateBus();
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    const std::string& Address() const { return m_address; }
    // Ends the daemon, dropping every connection; Start brings a new one up
    // on the same address (false when it did not start).
    void Stop();
    bool Start();
    bool Restart();

private:
    CTempDir m_dir;
    pid_t m_pid = -1;
    std::string m_address;
};
