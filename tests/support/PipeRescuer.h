#pragma once

#include <atomic>
#include <string>
#include <thread>

// Watches a path that may be a named pipe while it lives: whenever a reader waits on the pipe,
// opens its writing end, so that a reader blocked in open() is released
// (and counted) instead of hanging the test.
class CPipeRescuer {
public:
    explicit CPipeRescuer(std::string path);
    ~CPipeRescuer();
    CPipeRescuer(const CPipeRescuer&) = delete;
    CPipeRescuer& operator=(const CPipeRescuer&) = delete;

    // Whether anybody had the pipe open for reading.
    bool ReaderSeen() const { return m_seen; }

private:
    void Run();

    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_seen{false};
    std::thread m_thread;
};
