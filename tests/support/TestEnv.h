#pragma once

#include <locale>
#include <string>

#include "support/TempDir.h"

// Sets the process time zone (TZ) for the lifetime of the guard.
class CScopedTimeZone {
public:
    explicit CScopedTimeZone(const char* tz);
    ~CScopedTimeZone();
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

private:
    std::string m_prev;
    bool m_hadPrev;
};

// Sets an environment variable for the lifetime of the guard (for example
// XDG_CONFIG_HOME, so that a test never touches the user's own settings).
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::string& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_prev;
    bool m_hadPrev;
};

// Makes a named locale the process's global C and C++ locale for the
// lifetime of the guard (throws std::runtime_error when it is not
// installed; build.sh generates the ones the tests use).
class CScopedGlobalLocale {
public:
    explicit CScopedGlobalLocale(const char* name);
    ~CScopedGlobalLocale();
    CScopedGlobalLocale(const CScopedGlobalLocale&) = delete;
    CScopedGlobalLocale& operator=(const CScopedGlobalLocale&) = delete;

private:
    std::string m_prevC;  // taken first: switching the C++ global switches the C one
    std::locale m_prev;
};

// Turns the global error log on at a level, writing into a temporary folder,
// and gives its text back; the log is closed and off again afterwards.
class CCapturedErrLog {
public:
    explicit CCapturedErrLog(int level = 5);
    ~CCapturedErrLog();
    CCapturedErrLog(const CCapturedErrLog&) = delete;
    CCapturedErrLog& operator=(const CCapturedErrLog&) = delete;

    std::string Text() const;
    // How many times the text occurs in the log.
    int Count(const std::string& needle) const;
    int Assertions() const { return Count("Assertion Failed!"); }

private:
    CTempDir m_dir;
};
