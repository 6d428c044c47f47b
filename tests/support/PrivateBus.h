#pragma once

#include <string>
#include <sys/types.h>

// A message bus daemon of the test's own (dbus-daemon --session), ended
// with the object. Address() is empty when the daemon could not start.
class CPrivateBus {
public:
    CPrivateBus();
    ~CPrivateBus();
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};
