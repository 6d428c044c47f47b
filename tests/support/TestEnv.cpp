/*
 * Guards that change process-wide state in the constructor and put it back in the destructor. As
 * each remembers only what it found, guards on the same setting must end in reverse order.
 */
#include "support/TestEnv.h"

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "foundation/ErrLog.h"

CScopedTimeZone::CScopedTimeZone(const char* tz)
{
    // The value is copied before setenv, which may invalidate the pointer from getenv. m_hadPrev
    // keeps an unset variable apart from an empty one.
    const char* prev = std::getenv("TZ");
    m_hadPrev = prev != nullptr;
    if (prev)
        m_prev = prev;
    setenv("TZ", tz, 1);
    tzset();
}

CScopedTimeZone::~CScopedTimeZone()
{
    if (m_hadPrev)
        setenv("TZ", m_prev.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

CScopedGlobalLocale::CScopedGlobalLocale(const char* name)
    : m_prevC(std::setlocale(LC_ALL, nullptr)), m_prev(std::locale::global(std::locale(name)))
{
    // The C++ global names the locale, so the C one follows; make sure.
    std::setlocale(LC_ALL, name);
}

CScopedGlobalLocale::~CScopedGlobalLocale()
{
    // The C++ locale goes first because setting it can change the C one, which is then set to its
    // own saved name.
    std::locale::global(m_prev);
    std::setlocale(LC_ALL, m_prevC.c_str());
}

CScopedEnv::CScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    const char* prev = std::getenv(name);
    m_hadPrev = prev != nullptr;
    if (prev)
        m_prev = prev;
    setenv(name, value.c_str(), 1);
}

CScopedEnv::~CScopedEnv()
{
    if (m_hadPrev)
        setenv(m_name.c_str(), m_prev.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

CCapturedErrLog::CCapturedErrLog(int level)
{
    ErrLog().Open(m_dir.Path());
    ErrLog().SetLevel(level);
}

CCapturedErrLog::~CCapturedErrLog()
{
    // The log is closed here, before m_dir is destroyed and removes the folder it writes into.
    ErrLog().SetLevel(0);
    ErrLog().Close();
}

std::string CCapturedErrLog::Text() const
{
    return ReadAllText(ErrLog().GetFilePath());
}

int CCapturedErrLog::Count(const std::string& needle) const
{
    const std::string text = Text();
    int n = 0;
    // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}
