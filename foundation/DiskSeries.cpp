#include "foundation/DiskSeries.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/FolderUtils.h"
#include "foundation/GenStr.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"

namespace {
// A descriptor closed with its holder.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// A disk's file, one entry of its folder held: never through a link, and
// non-blocking, so that a named pipe cannot hang a check.
int OpenDiskFile(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
}

// StageDiskFile of the file open as fd (from names it).
bool StageOpenFile(int fd, const std::string& from, const std::string& to, std::uint64_t limit,
                   std::string& why)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a readable file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit) {
        why = std::to_string(size) + " bytes, more than its reader takes (" + std::to_string(limit) + ")";
        return false;
    }
    struct stat copied;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !CopyOpenFile(fd, from, to) || ::stat(to.c_str(), &copied) != 0 ||
        static_cast<std::uint64_t>(copied.st_size) != size) {
        why = "cannot be copied to " + to;
        return false;
    }
    return true;
}
}  // namespace

bool StageDiskFile(const std::string& from, const std::string& to, std::uint64_t limit, std::string& why)
{
    const CFd fd(OpenDiskFile(from));
    return StageOpenFile(fd.Get(), from, to, limit, why);
}

bool ReadDisk(const std::string& folder, CSeriesDisk& disk)
{
    disk = CSeriesDisk();
    disk.folder = WithSlash(folder);
    if (folder.empty() || folder[0] != '/')
        return false;
    const std::string path = StripSlash(folder);
    auto held = std::make_unique<CHeldFolder>();
    // Held without following a link where the path allows; a link given
    // as the disk's path is followed here, once.
    if (!held->Hold(path)) {
        const CFd named(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (named.Get() < 0 || !held->Hold(CPlace{named.Get(), ".", path, false}))
            return false;
    }
    const std::string anchored = held->Anchored();
    if (!anchored.empty())
        ShowAnchoredAs(anchored, path);
    disk.held = std::shared_ptr<const CHeldFolder>(held.release(), [anchored](const CHeldFolder* done) {
        if (!anchored.empty())
            ShowAnchoredAs(anchored, {});
        delete done;
    });
    // Without /proc the files are read by their names.
    disk.at = anchored.empty() ? disk.folder : WithSlash(anchored);
    return ListHeldFiles(*disk.held, "*.*", &disk.upper, &disk.names, &disk.others) != 0;
}

std::string HeaderLinkText(const CSeriesDisk& disk, ESetFiles kind)
{
    if (FindSetHeader(kind, disk.upper) < disk.upper.size())
        return {};
    std::vector<std::string> upper;
    for (const std::string& name : disk.others)
        upper.push_back(UpperAscii(name));
    const std::size_t at = FindSetHeader(kind, upper);
    if (at == upper.size())
        return {};
    const std::string& name = disk.others[at];
    struct stat st;
    const bool link = disk.held ? StatNoFollow(disk.held->In(name), &st) == 0
                                : ::lstat((disk.folder + name).c_str(), &st) == 0;
    if (!link || !S_ISLNK(st.st_mode))
        return {};
    return "The header file " + disk.folder + name +
           " is a symbolic link, and a link on a disk is not read. Put the file itself in its place, "
           "then try again.";
}

namespace {
// Why a member file is not what its reader takes, judged by its length
// before anything is copied; empty when it passes. The file header gives
// its own length (at byte 4 in the CRC layout, else at byte 2); the
// database header after it the length of the rest (at its byte 4).
std::string MemberLengthProblem(int fd, bool crcLayout)
{
    if (fd < 0)
        return "not a readable file";
    struct stat st;
    unsigned char head[8] = {};
    const std::size_t at = crcLayout ? 4 : 2;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool read = regular && ::pread(fd, head, 2, static_cast<off_t>(at)) == 2;
    const std::uint64_t headerBytes = read ? (std::uint64_t{head[0]} << 8) | head[1] : 0;
    read = read && ::pread(fd, head, 8, static_cast<off_t>(headerBytes)) == 8;
    if (!regular)
        return "not a readable file";
    const auto length = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t given = (std::uint64_t{head[4]} << 24) | (std::uint64_t{head[5]} << 16) |
                                (std::uint64_t{head[6]} << 8) | head[7];
    if (!read || headerBytes < (crcLayout ? 14u : 8u) || length > kMaxMemberFileBytes ||
        length != headerBytes + given)
        return std::to_string(length) + " bytes, not the length its header gives";
    return {};
}

// Whether a disk's file (open as fd) holds the bytes of a file already
// staged; a file that is no regular file never does.
bool IsSameFile(int fd, const std::string& staged)
{
    struct stat st, copied;
    const CFd sd(::open(staged.c_str(), O_RDONLY | O_CLOEXEC));
    bool same = fd >= 0 && sd.Get() >= 0 && ::fstat(fd, &st) == 0 && ::fstat(sd.Get(), &copied) == 0 &&
                S_ISREG(st.st_mode) && st.st_size == copied.st_size;
    std::vector<char> a(1 << 16), b(1 << 16);
    for (off_t at = 0; same && at < st.st_size;) {
        const ssize_t n = ::pread(fd, a.data(), a.size(), at);
        same = n > 0 && ::pread(sd.Get(), b.data(), static_cast<std::size_t>(n), at) == n &&
               std::equal(a.begin(), a.begin() + n, b.begin());
        at += n;
    }
    return same;
}

// While a disk is held, the boxes that only tell (MB_OK) wait, answered
// OK, until it is let go: a user may take the disk out while one is up.
// A box that asks shows at once. Installed as the handler for its life.
class CHeldDiskBoxes : public IMessageBoxHandler {
public:
    explicit CHeldDiskBoxes(const CSeriesDisk& disk) : m_disk(disk), m_prev(SetMessageBoxHandler(this)) {}
    ~CHeldDiskBoxes() override
    {
        ShowWaiting();
        SetMessageBoxHandler(m_prev);
    }
    CHeldDiskBoxes(const CHeldDiskBoxes&) = delete;
    CHeldDiskBoxes& operator=(const CHeldDiskBoxes&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned flags, unsigned helpId) override
    {
        if (!m_disk.held || (flags & MB_TYPEMASK) != MB_OK)
            return Pass({text, caption, flags, helpId});
        m_waiting.push_back({text, caption, flags, helpId});
        return IDOK;
    }
    // The disk was let go: the boxes that waited show, in order.
    void ShowWaiting()
    {
        while (!m_waiting.empty()) {
            const CBox box = m_waiting.front();
            m_waiting.erase(m_waiting.begin());
            Pass(box);
        }
    }

private:
    struct CBox {
        std::string text, caption;
        unsigned flags, helpId;
    };
    int Pass(const CBox& box)
    {
        if (m_prev)
            return m_prev->Show(box.text, box.caption, box.flags, box.helpId);
        // The default handler: the one MdnMessageBox takes where none is installed.
        IMessageBoxHandler* const current = SetMessageBoxHandler(nullptr);
        const int answer = MdnMessageBox(box.text, box.flags, box.helpId, box.caption);
        SetMessageBoxHandler(current);
        return answer;
    }

    const CSeriesDisk& m_disk;
    IMessageBoxHandler* m_prev;
    std::vector<CBox> m_waiting;
};

// Reads the disk in folder as disk k of series, checked by kind; the disk
// stays held only where it is taken (listed: the kind is told).
EDiskCheck ReadAndCheck(const std::string& folder, int series, int k, IDiskSeriesKind& kind,
                        CSeriesDisk& disk, bool listed)
{
    EDiskCheck check = EDiskCheck::accepted;
    if (!ReadDisk(folder, disk)) {
        check = kind.Unreadable(series, k, disk.folder);
    } else {
        if (listed)
            kind.Listed(series, k, disk);
        check = kind.CheckDisk(series, k, disk);
    }
    if (check != EDiskCheck::accepted)
        disk.held.reset();
    return check;
}

class CSeriesImport {
public:
    CSeriesImport(std::string source, IDiskPrompt& prompt, IDiskSeriesKind& kind)
        : m_folder(std::move(source)), m_prompt(prompt), m_kind(kind)
    {
    }
    // Whatever way the import ends, its disk is let go before its last
    // messages show.
    ~CSeriesImport() { LetDiskGo(); }
    CSeriesImport(const CSeriesImport&) = delete;
    CSeriesImport& operator=(const CSeriesImport&) = delete;

    CCommitOutcome Run(const std::string& destination, const CFolderIdentity* chosen);
    // The first disk of the first series alone; its folder.
    bool TakeFirstDisk(std::string& folder)
    {
        if (!Ask(0, 1, 1, {}, false))
            return false;
        folder = m_folder;
        return true;
    }

private:
    // A disk is held only while it is read: let go once it is staged or
    // refused, and so before anything waits for the user (a prompt, a
    // message), who may take it out then.
    void LetDiskGo()
    {
        m_disk.held.reset();
        m_boxes.ShowWaiting();
    }
    // Reads the disk in the current folder as disk k.
    EDiskCheck Read(int series, int k)
    {
        m_disk = CSeriesDisk();
        const EDiskCheck check = ReadAndCheck(m_folder, series, k, m_kind, m_disk, true);
        if (check != EDiskCheck::accepted)
            LetDiskGo();
        return check;
    }
    // Asks for disk k until one is taken; false when cancelled or refused.
    // text: the prompt; empty for the kind's.
    bool Ask(int series, int k, int count, const std::string& text, bool askFirst)
    {
        for (bool asking = askFirst;; asking = true) {
            LetDiskGo();
            if (asking &&
                (m_kind.IsCancelled() ||
                 !m_prompt.PromptForDisk(text.empty() ? m_kind.PromptFor(series, k, count) : text, m_folder)))
                return false;
            switch (Read(series, k)) {
                case EDiskCheck::accepted:
                    return true;
                case EDiskCheck::refused:
                    return false;
                case EDiskCheck::askAgain:
                    break;
            }
        }
    }
    bool StageDisk(int series, int k, int count);
    // Stages every disk of every series and has the kind complete the stage.
    bool StageSeries();

    std::string m_folder;
    IDiskPrompt& m_prompt;
    IDiskSeriesKind& m_kind;
    CSeriesDisk m_disk;
    // Messages shown while m_disk is held wait for LetDiskGo.
    CHeldDiskBoxes m_boxes{m_disk};
    std::string m_stage;
    // Staged member names (upper-cased) -> the disk that gave them and the
    // name the file has in the stage.
    struct CGivenBy {
        int series, k, count;
        std::string stagedName;
    };
    std::map<std::string, CGivenBy> m_staged;
};

bool CSeriesImport::StageDisk(int series, int k, int count)
{
    m_kind.DiskStarting(series, k, m_disk);
    // A member that is no file (a folder, a pipe, a dangling link) never arrives.
    for (const std::string& name : m_disk.others)
        if (m_kind.IsSetFile(UpperAscii(name))) {
            m_kind.CopyFailed(series, k, count, m_disk.folder + name, name, "not a readable file");
            return false;
        }
    std::vector<CStagedFile> files;
    if (!m_kind.FilesOf(series, k, m_disk, files))
        return false;
    for (const CStagedFile& file : files) {
        if (m_kind.IsCancelled())
            return false;
        m_kind.FileStarting(file);
        // Messages name the file in the folder chosen; it is read, once, in the folder held.
        const std::string from = m_disk.folder + file.name;
        const CFd source(OpenDiskFile(m_disk.at + file.name));
        const std::string to = JoinPath(m_stage, file.stagedName);
        std::string why;
        if (file.member) {
            const auto [at, fresh] =
                m_staged.emplace(UpperAscii(file.stagedName), CGivenBy{series, k, count, file.stagedName});
            // A member given again (every disk of some series holds every
            // member), in any letter case, is taken when it is the same
            // file as the one staged, byte for byte.
            if (!fresh) {
                const CGivenBy& given = at->second;
                if (IsSameFile(source.Get(), JoinPath(m_stage, given.stagedName))) {
                    m_kind.FileStaged(series, k, m_disk);
                    continue;
                }
                why = file.stagedName + " came on " + m_kind.DiskText(given.series, given.k, given.count) +
                      " already, with other bytes";
            } else {
                why = MemberLengthProblem(source.Get(), file.crcLayout);
            }
        }
        if (why.empty())
            StageOpenFile(source.Get(), from, to, file.limit, why);
        if (why.empty())
            why = m_kind.CheckStaged(file, to);
        if (!why.empty()) {
            m_kind.CopyFailed(series, k, count, from, file.name, why);
            return false;
        }
        m_kind.FileStaged(series, k, m_disk);
    }
    return true;
}

CCommitOutcome CSeriesImport::Run(const std::string& destination, const CFolderIdentity* chosen)
{
    if (!Ask(0, 1, 1, {}, false) || !m_kind.Prepare())
        return {};
    // Each taken disk is copied at once into a folder beside the
    // destination, which replaces the destination's set only when the
    // whole series is in and found whole. A disk is known by its header,
    // not by its folder: one drive can serve every disk.
    // The folder the user chose, held to what it was then.
    CAtomicFolderWriter stage(destination, IsSetFileName, chosen);
    if (chosen)
        stage.SetOpenedAs(*chosen);
    stage.SetUse(m_kind.GetFolderUse());
    stage.SetSetKeys(
        [kind = m_kind.GetSetFiles()](const std::string& name) { return IsSetHeaderName(kind, name); });
    if (!stage.Begin()) {
        m_kind.StageFailed(stage.GetRefusal());
        return {};
    }
    m_stage = stage.GetStagePath();
    m_kind.Staging(m_stage, stage.GetTargetPath());
    const bool staged = StageSeries();
    // The stage's path reaches it through the writer's descriptor, whose
    // number another file may take once the writer lets go: not kept.
    m_stage.clear();
    m_kind.Staging({}, stage.GetTargetPath());
    if (!staged)
        return {};
    CCommitOutcome outcome = stage.Commit();
    if (!outcome.InPlace())
        m_kind.CommitFailed(outcome);
    return outcome;
}

bool CSeriesImport::StageSeries()
{
    // The staged files are flushed together when the stage is committed.
    for (int series = 0;; ++series) {
        int count = m_disk.count;
        m_kind.SeriesStarting(series, count);
        for (int k = 1; k <= count; ++k) {
            if (m_kind.IsCancelled())
                return false;
            if (k > 1) {
                if (!Ask(series, k, count, {}, true))
                    return false;
                count = m_disk.count;
            }
            const bool staged = StageDisk(series, k, count);
            LetDiskGo();
            if (!staged)
                return false;
            m_kind.DiskDone(series, k);
        }
        const std::string next = m_kind.NextSeries(series, m_disk);
        if (next.empty())
            break;
        if (!Ask(series + 1, 1, 1, next, true))
            return false;
    }
    return !m_kind.IsCancelled() && m_kind.Complete(m_stage);
}
}  // namespace

CCommitOutcome ImportDiskSeries(const std::string& source, const std::string& destination,
                                IDiskPrompt& prompt, IDiskSeriesKind& kind, const CFolderIdentity* chosen)
{
    CSeriesImport import(source, prompt, kind);
    return import.Run(destination, chosen);
}

bool TakeFirstDisk(std::string& folder, IDiskPrompt& prompt, IDiskSeriesKind& kind)
{
    CSeriesImport import(folder, prompt, kind);
    return import.TakeFirstDisk(folder);
}
