#include "foundation/DiskSeries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FolderUtils.h"

bool StageDiskFile(const std::string& from, const std::string& to, std::uint64_t limit, std::string& why)
{
    // Non-blocking, so that a named pipe cannot hang the check.
    struct stat st;
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0)
        ::close(fd);
    if (!regular) {
        why = "not a readable file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit) {
        why = std::to_string(size) + " bytes, more than its reader takes (" + std::to_string(limit) + ")";
        return false;
    }
    struct stat copied;
    if (!CopyDataFile(from, to) || ::stat(to.c_str(), &copied) != 0 ||
        static_cast<std::uint64_t>(copied.st_size) != size) {
        why = "cannot be copied to " + to;
        return false;
    }
    return true;
}
