#include "foundation/FolderUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <numeric>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "foundation/SetFiles.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kSrc = "DATABASE\\FOLDERUTILS";

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSystemFile(const std::string& upperName)
{
    if (IsSetFileName(upperName) || IsCompanionFileName(upperName) || IsFinderFileName(upperName))
        return true;
    const std::size_t n = upperName.size();
    if (n < 3)
        return false;
    const std::string last = upperName.substr(n - 3);
    return last == "TXT" || last == "1MM" || last == "FSC";
}

// The most file names a question lists.
constexpr std::size_t kMaxNamesAsked = 10;

// A file name as a question shows it: control characters as '?'.
std::string ShownName(std::string name)
{
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

bool MatchFrom(const char* name, const char* pattern)
{
    // Iterative '*' matching with one back-tracking point.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && UpperAscii(*pattern) == UpperAscii(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}
}  // namespace

bool MatchFilePattern(const std::string& name, const std::string& pattern)
{
    if (MatchFrom(name.c_str(), pattern.c_str()))
        return true;
    // A trailing ".*" also matches names without an extension ("*.*", "HDR*.*").
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return MatchFrom(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
    return false;
}

int CopyDataFile(const std::string& source, const std::string& target)
{
    // Non-blocking open so that a named pipe cannot hang the copy.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        MDN_LOG(kSrc, "CopyDataFile: cannot open " + source, 1);
        return 0;
    }
    const int copied = CopyOpenFile(in, source, target);
    ::close(in);
    return copied;
}

int CopyOpenFile(int in, const std::string& source, const std::string& target)
{
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        MDN_LOG(kSrc, "CopyDataFile: not a file " + source, 1);
        return 0;
    }
    CAtomicFileWriter out(target);
    bool ok = out.Open();
    std::vector<char> buffer(ok ? 65536 : 0);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.Write(buffer.data(), static_cast<std::size_t>(n));
    }
    ok = ok && out.Commit();
    if (!ok)
        MDN_LOG(kSrc, "CopyDataFile: failed " + source + " -> " + target, 1);
    return ok ? 1 : 0;
}

int ChangeDriveDir(const std::string& path)
{
    if (!IsAbsolute(path))
        return 0;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) == 0 ? 1 : 0;
}

int MakeDirectoryPath(const std::string& path)
{
    if (!IsAbsolute(path))
        return 0;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        MDN_LOG(kSrc, "MakeDirectoryPath: cannot create " + path, 1);
        return 0;
    }
    return ChangeDriveDir(path);
}

namespace {
// The listed names of a folder's regular files, sorted as ListFiles gives them.
void SortListed(const std::vector<std::string>& names, std::vector<std::string>* out,
                std::vector<std::string>* actualNames, std::vector<std::string>* others)
{
    std::vector<std::string> upper(names.size());
    std::transform(names.begin(), names.end(), upper.begin(),
                   [](const std::string& s) { return ::UpperAscii(s); });
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return upper[a] != upper[b] ? upper[a] < upper[b] : names[a] < names[b];
    });
    out->reserve(order.size());
    for (const std::size_t i : order) {
        out->push_back(upper[i]);
        if (actualNames)
            actualNames->push_back(names[i]);
    }
    if (others)
        std::sort(others->begin(), others->end());
}

void ClearListed(std::vector<std::string>* out, std::vector<std::string>* actualNames,
                 std::vector<std::string>* others)
{
    out->clear();
    if (actualNames)
        actualNames->clear();
    if (others)
        others->clear();
}
}  // namespace

int ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>* out,
              std::vector<std::string>* actualNames, std::vector<std::string>* others)
{
    if (!out)
        return 0;
    ClearListed(out, actualNames, others);
    if (!ChangeDriveDir(folder))
        return 0;

    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        std::string name = it->path().filename().string();
        if (IsTemporaryName(name) || !MatchFilePattern(name, pattern))
            continue;
        // Follows links; folders, pipes, devices, dangling links and
        // entries whose type cannot be read are no files.
        if (it->is_regular_file(typeEc) && !typeEc)
            names.push_back(std::move(name));
        else if (others)
            others->push_back(std::move(name));
    }
    if (ec) {
        MDN_LOG(kSrc, "ListFiles: cannot read " + folder, 1);
        return 0;
    }
    SortListed(names, out, actualNames, others);
    return 1;
}

int ListHeldFiles(const CHeldFolder& folder, const std::string& pattern, std::vector<std::string>* out,
                  std::vector<std::string>* actualNames, std::vector<std::string>* others)
{
    if (!out)
        return 0;
    ClearListed(out, actualNames, others);
    std::vector<CFolderEntry> entries;
    if (!ListEntries(folder, entries)) {
        MDN_LOG(kSrc, "ListFiles: cannot read " + folder.Path(), 1);
        return 0;
    }
    std::vector<std::string> names;
    for (CFolderEntry& entry : entries) {
        if (IsTemporaryName(entry.name) || !MatchFilePattern(entry.name, pattern))
            continue;
        // A link is never followed: like a folder, a pipe or a device, no file of the folder.
        if (entry.type == S_IFREG)
            names.push_back(std::move(entry.name));
        else if (others)
            others->push_back(std::move(entry.name));
    }
    SortListed(names, out, actualNames, others);
    return 1;
}

int ClearExportFolder(const std::string& folder, bool bDontShowDiskNotEmpty)
{
    if (IsAbsolute(folder) && fs::path(folder).lexically_normal() == fs::path("/")) {
        MdnMessageBox("Can't clear files from root directory", MB_OK);
        return 0;
    }
    CHeldFolder held;
    if (!IsAbsolute(folder) || !held.Hold(StripSlash(folder)))
        return 0;
    return ClearExportFolder(held, bDontShowDiskNotEmpty);
}

int ClearExportFolder(const CHeldFolder& held, bool bDontShowDiskNotEmpty)
{
    const std::string& folder = held.Path();
    std::vector<std::string> upper;
    std::vector<std::string> names;
    if (!ListHeldFiles(held, "*.*", &upper, &names))
        return 0;
    if (upper.empty())
        return 1;

    // Only the numbered files go, whether or not foreign files are there;
    // header files first, so that a disk whose clearing stops part way
    // never opens as a set with only some of its members.
    std::vector<std::size_t> numbered;
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (IsAnySetHeaderName(upper[i]))
            numbered.push_back(i);
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (IsSetFileName(upper[i]) && !IsAnySetHeaderName(upper[i]))
            numbered.push_back(i);
    if (numbered.empty())
        return 1;

    const bool foreign =
        std::any_of(upper.begin(), upper.end(), [](const std::string& name) { return !IsSystemFile(name); });
    if (foreign && !bDontShowDiskNotEmpty) {
        // The question names the files that go, so nothing else is feared lost.
        std::string list;
        for (std::size_t k = 0; k < numbered.size() && k < kMaxNamesAsked; ++k)
            list += (k ? ", " : "") + ShownName(names[numbered[k]]);
        if (numbered.size() > kMaxNamesAsked)
            list += " and " + std::to_string(numbered.size() - kMaxNamesAsked) + " more";
        const std::string question =
            "This folder contains files other than VKR database files.\n"
            "These database files will be deleted or overwritten:\n   " +
            list +
            "\nAll other files are kept.\n"
            "Delete/overwrite files in " +
            folder + " ?";
        if (MdnMessageBox(question, MB_YESNO) != IDYES)
            return 0;
    }

    bool headersGone = false;
    for (const std::size_t i : numbered) {
        // The headers' removal is on the disk before any member goes: a
        // medium without ordered metadata could otherwise keep an old
        // header over missing members after a power cut.
        if (!headersGone && !IsAnySetHeaderName(upper[i])) {
            headersGone = true;
            if (i != numbered.front() && !SyncHeld(held)) {
                MDN_LOG(kSrc, "ClearExportFolder: cannot flush " + folder, 1);
                MdnMessageBox("Unable to clear " + ShownName(folder) +
                                  "\nThe disk could not be cleared; nothing was exported.",
                              MB_OK | MB_ICONWARNING);
                return 0;
            }
        }
        // One entry of the folder held: a link put in a file's place is
        // never followed, nor removed.
        const CPlace at = held.In(names[i]);
        struct stat st;
        if (StatNoFollow(at, &st) != 0 || !S_ISREG(st.st_mode))  // gone meanwhile, or no longer a file
            continue;
        if (!RemoveDataFile(at)) {
            // Nothing may be written over a disk that still holds old files.
            MDN_LOG(kSrc, "ClearExportFolder: cannot delete " + at.path, 1);
            MdnMessageBox("Unable to delete " + ShownName(at.path) +
                              "\nThe disk could not be cleared; nothing was exported.",
                          MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    return 1;
}

std::string FolderOfChosenPath(const std::string& text)
{
    std::error_code ec;
    if (text.empty() || !fs::is_regular_file(text, ec))
        return text;
    std::string folder = fs::path(text).parent_path().string();
    return folder.empty() ? text : folder;
}

namespace {
// Whether a path names a folder, a link to one followed.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder a ".." after the path leads to as the kernel takes it: the
// path's parent where its last step is a folder, the parent of where it
// points where it is a link; empty where the kernel would fail (nothing
// there, no folder, a link that leads nowhere).
std::string ParentAsKernel(const std::string& path)
{
    if (path == "/")
        return path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return fs::path(path).parent_path().string();
    if (!S_ISLNK(st.st_mode))
        return {};
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    const std::string target(real);
    std::free(real);
    return IsFolder(target) ? fs::path(target).parent_path().string() : std::string();
}
}  // namespace

std::string WholePath(const std::string& path)
{
    std::error_code ec;
    fs::path whole(path);
    if (whole.is_relative()) {
        whole = fs::absolute(whole, ec);
        if (ec || whole.is_relative())
            return {};
    }
    // Step by step: a ".." goes only where the kernel takes it so (after a
    // link from where the link points). From a step the kernel would fail
    // on (a ".." after nothing, a "." or ".." after a file), the rest stays
    // as written, so that the path still fails there and no folder is made
    // in another place.
    std::string clean = "/";
    const std::string text = whole.string();
    for (std::size_t at = 1;;) {
        const std::size_t end = std::min(text.find('/', at), text.size());
        const std::string step = text.substr(at, end - at);
        if (step.empty() || step == ".") {
            // A doubled or closing '/' or a "." after a folder names what
            // the path without it names; after nothing yet, it fails as
            // that path would.
            struct stat st {};
            if (::stat(clean.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                if (clean.back() != '/')
                    clean += '/';
                return clean + text.substr(at);
            }
        } else if (step == "..") {
            const std::string parent = ParentAsKernel(clean);
            if (parent.empty())
                return clean + (clean.back() == '/' ? "" : "/") + text.substr(at);
            clean = parent;
        } else {
            clean += (clean.back() == '/' ? "" : "/") + step;
        }
        if (end == text.size())
            return clean;
        at = end + 1;
    }
}

bool IsRelativePath(const std::string& path)
{
    return !path.empty() && path.front() != '/';
}

std::string RelativeFolderRefusal(const std::string& folder)
{
    return "The folder " + folder +
           " is named from the current folder, which cannot be read. Choose the set's folder by its whole "
           "path, then try again.";
}

bool GetDiskSpace(const std::string& folder, std::uint64_t* capacity, std::uint64_t* freeBytes)
{
    if (!capacity || !freeBytes || folder.empty() || folder[0] != '/')
        return false;
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0)
        return false;
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    *capacity = unit * static_cast<std::uint64_t>(st.f_blocks);
    *freeBytes = unit * static_cast<std::uint64_t>(st.f_bavail);
    return true;
}
