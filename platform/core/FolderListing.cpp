/*
 * Lists a folder's entries and, when a folder cannot be reached, made or read, builds the message
 * that tells the user which folder is refused and whose permissions to change. The listing reports
 * failure through its error code and can be made to fail by a process-wide test hook. The message
 * functions look at the file system afresh with stat, opendir and faccessat rather than taking an
 * earlier errno, so they describe the state at the time of the call. An empty message means that
 * no refusal was found to explain.
 */
#include "platform/core/FolderListing.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
std::function<bool(const std::string&)>& ListingFault()
{
    static std::function<bool(const std::string&)> fault;
    return fault;
}
}  // namespace

void SetFolderListingFault(std::function<bool(const std::string& folder)> fault)
{
    ListingFault() = std::move(fault);
}

bool IsFolderListingFaulted(const std::string& folder)
{
    return ListingFault() && ListingFault()(folder);
}

bool ListFolderEntries(const std::string& folder, std::vector<std::filesystem::directory_entry>& entries,
                       std::error_code& ec)
{
    namespace fs = std::filesystem;
    entries.clear();
    ec.clear();
    // Asked once, before the folder is opened. A faulted listing stops after its first entry, so
    // the caller gets an error together with a partly filled list.
    const bool faulty = ListingFault() && ListingFault()(folder);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
        if (faulty) {
            ec = std::make_error_code(std::errc::io_error);
            break;
        }
    }
    return !ec;
}

namespace {
// The path as a reader takes it: absolute, without "." and ".." steps or a
// closing slash.
std::filesystem::path CleanPath(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::path path(folder);
    if (path.is_relative())
        path = std::filesystem::absolute(path, ec);
    path = path.lexically_normal();
    // A closing slash survives normalising as an empty last part: "/a/./b/" becomes "/a/b/", then
    // "/a/b". The root has no relative part and stays "/".
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

// The last folder on the way to path that this account reaches, where the
// way is refused (EACCES); empty when it is not refused.
std::string FolderNotEntered(const std::filesystem::path& path)
{
    std::filesystem::path reached;
    for (const std::filesystem::path& part : path) {
        std::filesystem::path next = reached / part;
        struct stat st {};
        // Looking up an entry needs search permission on the folder holding it, not on the entry
        // itself. With "/a/b" closed, stat of "/a/b" succeeds and "/a/b/c" gives EACCES, so "/a/b"
        // is returned.
        if (::stat(next.c_str(), &st) != 0)
            return errno == EACCES ? reached.string() : std::string();
        reached = std::move(next);
    }
    return {};
}
}  // namespace

std::string FolderNotReachedText(const std::string& path, EFolderReach reach)
{
    const std::filesystem::path clean = CleanPath(path);
    const std::string closed = FolderNotEntered(clean);
    struct stat st {};
    // Every folder on the way entered, and the path not there: a save that
    // may not make it.
    if (closed.empty() && reach == EFolderReach::save && ::stat(clean.c_str(), &st) != 0 && errno == ENOENT)
        return clean.string() + " cannot be made by this account: the folder " +
               clean.parent_path().string() +
               " may not be written, so nothing was changed. Ask that folder's owner or administrator to let "
               "this account write it, then try again.";
    // Also reached when the walk found no refusal, in which case no folder is named.
    const std::string text = clean.string() + " cannot be reached by this account: " +
                             (closed.empty() ? std::string("a folder on its way") : "the folder " + closed) +
                             " may not be entered";
    if (reach == EFolderReach::save)
        return text +
               ", so nothing was changed. Ask that folder's owner or administrator to let this account in, "
               "then try again.";
    return text +
           ". Let every account that opens the set enter the folders on its way and read the set's folder, "
           "then try again.";
}

std::string FolderNotReadableText(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno == EACCES ? FolderNotReachedText(folder, EFolderReach::open) : std::string();
    if (!S_ISDIR(st.st_mode))
        return {};
    bool denied = false;
    if (DIR* dir = ::opendir(folder.c_str())) {
        ::closedir(dir);
        // Opening a folder needs only read permission; reaching the files in it needs search
        // permission too, checked here for the effective user.
        denied = ::faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES;
    } else {
        denied = errno == EACCES || errno == EPERM;
    }
    if (!denied)
        return {};
    return "The folder " + folder +
           " cannot be read by this account. Let every account that opens the set read the folder and its "
           "files, then try again.";
}
