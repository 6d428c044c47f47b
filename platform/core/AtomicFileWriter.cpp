#include "platform/core/AtomicFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::string p = StripSlash(path);
    const std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::atomic<unsigned> s_counter{0};

// Temporaries this process is writing now.
std::mutex s_liveMutex;
std::set<std::string>& LiveTemporaries()
{
    static std::set<std::string> live;
    return live;
}

void SetLive(const std::string& path, bool live)
{
    const std::lock_guard<std::mutex> lock(s_liveMutex);
    if (live)
        LiveTemporaries().insert(path);
    else
        LiveTemporaries().erase(path);
}

bool IsLive(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(s_liveMutex);
    return LiveTemporaries().count(path) != 0;
}

bool ProcessRuns(long pid)
{
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A temporary file beside the target, created exclusively; empty when none
// could be made.
std::string CreateTemporary(const std::string& target, int& fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryPathFor(target);
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return candidate;
        if (errno != EEXIST)
            return {};
    }
    return {};
}
}  // namespace

std::string TemporaryPathFor(const std::string& target)
{
    const std::string path = StripSlash(target);
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%ld-%u.tmp", static_cast<long>(::getpid()),
                  s_counter.fetch_add(1) + 1);
    return folder + ".~" + NameOf(path) + suffix;
}

bool IsTemporaryName(const std::string& name)
{
    if (name.size() < 6 || name.compare(0, 2, ".~") != 0)
        return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".tmp";
}

void RemoveStaleTemporaries(const std::string& target)
{
    const std::string name = NameOf(target);
    const std::string prefix = ".~" + name + "-";
    std::error_code ec;
    const std::string folder = FolderOf(target);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.compare(0, prefix.size(), prefix) != 0 || !IsTemporaryName(entry))
            continue;
        // -PID-N.tmp after the prefix.
        const std::string rest = entry.substr(prefix.size());
        char* after = nullptr;
        const long pid = std::strtol(rest.c_str(), &after, 10);
        if (!after || *after != '-')
            continue;
        const std::string path = it->path().string();
        if (pid == static_cast<long>(::getpid()) ? IsLive(path) : ProcessRuns(pid))
            continue;
        std::error_code rec;
        fs::remove_all(it->path(), rec);
    }
}

namespace {
SyncFaultHook& SyncFault()
{
    static SyncFaultHook hook;
    return hook;
}
}  // namespace

SyncFaultHook SetSyncFault(SyncFaultHook hook)
{
    return std::exchange(SyncFault(), std::move(hook));
}

namespace {
// Whether the test hook fails the flush of path (errno set); false when it goes ahead.
bool SyncFailsInjected(const std::string& path)
{
    const int error = SyncFault() ? SyncFault()(path) : 0;
    if (error)
        errno = error;
    return error != 0;
}
}  // namespace

bool SyncToDisk(const std::string& path)
{
    if (SyncFailsInjected(path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

namespace {
FileStepHook& FileStepFault()
{
    static FileStepHook hook;
    return hook;
}

// The errno the test hook fails a step with; 0 when it goes ahead.
int InjectedStepFault(EFileStep step, const std::string& path)
{
    return FileStepFault() ? FileStepFault()(step, path) : 0;
}

bool RenameStep(const std::string& from, const std::string& to)
{
    if (const int error = InjectedStepFault(EFileStep::commit, to)) {
        errno = error;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}
}  // namespace

FileStepHook SetFileStepFault(FileStepHook hook)
{
    return std::exchange(FileStepFault(), std::move(hook));
}

bool RemoveDataFile(const std::string& path)
{
    if (const int error = InjectedStepFault(EFileStep::remove, path)) {
        errno = error;
        return false;
    }
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (!S_ISLNK(st.st_mode))
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

namespace {
thread_local const CDeferredStageSync* t_deferredStage = nullptr;
}  // namespace

CDeferredStageSync::CDeferredStageSync(const std::string& stage)
    : m_strStage(StripSlash(stage)), m_pOuter(t_deferredStage)
{
    t_deferredStage = this;
}

CDeferredStageSync::~CDeferredStageSync()
{
    t_deferredStage = m_pOuter;
}

bool CDeferredStageSync::Defers(const std::string& folder)
{
    const std::string bare = StripSlash(folder);
    for (const CDeferredStageSync* scope = t_deferredStage; scope; scope = scope->m_pOuter)
        if (!scope->m_strStage.empty() && scope->m_strStage == bare)
            return true;
    return false;
}

namespace {
// CommitTemporary, for a temporary that is flushed already when synced.
bool PlaceTemporary(const std::string& temp, const std::string& target, bool synced)
{
    const std::string folder = FolderOf(target);
    const bool deferred = CDeferredStageSync::Defers(folder);
    const bool ok =
        (deferred || ((synced || SyncToDisk(temp)) && SyncToDisk(folder))) && RenameStep(temp, target);
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!deferred)
        SyncToDisk(folder);
    return true;
}
}  // namespace

bool CommitTemporary(const std::string& temp, const std::string& target)
{
    return PlaceTemporary(temp, target, false);
}

CAtomicFileWriter::CAtomicFileWriter(std::string targetPath) : m_strTarget(std::move(targetPath)) {}

CAtomicFileWriter::~CAtomicFileWriter()
{
    Abandon();
}

bool CAtomicFileWriter::Open()
{
    Abandon();
    m_bFailed = false;
    if (m_strTarget.empty() || m_strTarget.back() == '/')
        return false;
    RemoveStaleTemporaries(m_strTarget);
    int fd = -1;
    const std::string temp = CreateTemporary(m_strTarget, fd);
    if (temp.empty())
        return false;
    m_fd = fd;
    m_strTemp = temp;
    SetLive(m_strTemp, true);
    struct stat st;
    if (::stat(m_strTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

bool CAtomicFileWriter::Write(const void* data, std::size_t count)
{
    if (m_fd < 0 || m_bFailed)
        return false;
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_bFailed = true;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFileWriter::Commit()
{
    if (m_fd < 0 || m_bFailed) {
        Abandon();
        return false;
    }
    // A file of a stage whose flushes are deferred is flushed at the stage's commit.
    const bool synced = CDeferredStageSync::Defers(FolderOf(m_strTarget)) ||
                        (!SyncFailsInjected(m_strTemp) && ::fsync(m_fd) == 0);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    const std::string temp = std::move(m_strTemp);
    m_strTemp.clear();
    const bool ok =
        synced && closed ? PlaceTemporary(temp, m_strTarget, true) : (::unlink(temp.c_str()), false);
    SetLive(temp, false);
    return ok;
}

void CAtomicFileWriter::Abandon() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
        SetLive(m_strTemp, false);
        m_strTemp.clear();
    }
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t count)
{
    CAtomicFileWriter writer(path);
    return writer.Open() && writer.Write(data, count) && writer.Commit();
}
