#pragma once

#include <cstdint>

// Where core code reads the time. The application uses the system clock;
// tests install a fixed or stepping clock.
class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since 1 January 1970 UTC.
    virtual std::int64_t Now() const = 0;
};

// The clock in force (the system clock unless one was installed).
const IClock& GetClock();
// Installs a clock; null restores the system clock. Returns the previous one.
const IClock* SetClock(const IClock* clock);

// A clock that always answers the same instant.
class CFixedClock : public IClock {
public:
    explicit CFixedClock(std::int64_t t) : m_t(t) {}
    std::int64_t Now() const override { return m_t; }
    void Set(std::int64_t t) { m_t = t; }

private:
    std::int64_t m_t;
};

// Installs a clock for the lifetime of the guard.
class CScopedClock {
public:
    explicit CScopedClock(const IClock& clock) : m_prev(SetClock(&clock)) {}
    ~CScopedClock() { SetClock(m_prev); }
    CScopedClock(const CScopedClock&) = delete;
    CScopedClock& operator=(const CScopedClock&) = delete;

private:
    const IClock* m_prev;
};
