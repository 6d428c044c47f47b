/*
 * A background thread polls the path until the destructor sets m_stop and joins it. Each open of
 * the writing end that succeeds proves a reader was there, so it sets m_seen.
 */
#include "support/PipeRescuer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// m_thread is declared last, so the path and both flags are ready before Run reads them.
CPipeRescuer::CPipeRescuer(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}

CPipeRescuer::~CPipeRescuer()
{
    m_stop = true;
    m_thread.join();
}

void CPipeRescuer::Run()
{
    while (!m_stop) {
        struct stat st;
        if (::lstat(m_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            // Without a reader a non-blocking open for writing fails (ENXIO).
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_seen = true;
                ::close(fd);
            }
        }
        std::this_thread::yield();
    }
}
