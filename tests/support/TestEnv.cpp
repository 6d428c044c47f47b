#include "support/TestEnv.h"

#include <cstdlib>
#include <ctime>

#include "app/ErrLog.h"

CScopedTimeZone::CScopedTimeZone(const char* tz)
{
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

CCapturedErrLog::CCapturedErrLog(int level)
{
    ErrLog().Open(m_dir.Path());
    ErrLog().SetLevel(level);
}

CCapturedErrLog::~CCapturedErrLog()
{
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
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}
