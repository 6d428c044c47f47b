#include "DATABASE/SETS/ExportDisks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "foundation/ErrLog.h"
#include "foundation/FolderUtils.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\EXPDISKS";

// What stands at a name now (a link there not followed), for a message.
std::string SeenAt(const CPlace& place)
{
    struct stat st;
    if (StatNoFollow(place, &st) != 0)
        return errno == ENOENT ? "nothing stands at its name now"
                               : "what stands at its name could not be looked at (" +
                                     std::string(std::strerror(errno)) + ")";
    if (S_ISLNK(st.st_mode))
        return "a link stands at its name now";
    if (S_ISDIR(st.st_mode))
        return "another folder stands at its name now";
    return "a file stands at its name now";
}
}  // namespace

std::vector<CExportMember> ExportMembersOf(const CDatabaseSet& set, bool bDropEmpty)
{
    std::vector<CExportMember> out;
    const int count = set.GetDatabaseCount();
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const CBaseDatabase* db = set.GetDatabase(i);
        if (!db || (bDropEmpty && db->GetRecordCount() <= 0))
            continue;
        const bool tied = db->GetDBType() == CPilotDBSet::typeRouteRef && !out.empty() &&
                          out.back().index == i - 1 &&
                          set.GetDatabase(i - 1)->GetDBType() == CPilotDBSet::typeRoute;
        out.push_back({i, set.GetDatabaseFileSize(i), tied});
    }
    return out;
}

std::uint64_t ExportedSetBytes(const std::vector<CExportMember>& members, std::uint64_t headerBytes)
{
    std::uint64_t total = headerBytes;
    for (const CExportMember& m : members)
        total += m.size;
    return total;
}

std::vector<CExportDisk> SplitIntoDisks(const std::vector<CExportMember>& members, std::uint64_t diskBytes)
{
    std::vector<CExportDisk> disks(1);
    for (std::size_t i = 0; i < members.size();) {
        // A member and those tied to it go together.
        std::size_t end = i + 1;
        std::uint64_t size = members[i].size;
        for (; end < members.size() && members[end].withPrevious; ++end)
            size += std::min(members[end].size, UINT64_MAX - size);
        MDN_ASSERT(kSrc, size < diskBytes);
        CExportDisk* disk = &disks.back();
        // Compared without a sum that could wrap.
        if (!disk->members.empty() && size > diskBytes - std::min(disk->bytes, diskBytes)) {
            disks.emplace_back();
            disk = &disks.back();
        }
        for (; i < end; ++i)
            disk->members.push_back(members[i].index);
        disk->bytes += size;
    }
    return disks;
}

int ExportDiskByte(int disk, int diskCount)
{
    if (diskCount < 1 || diskCount > kMaxExportDisks || disk < 1 || disk > diskCount)
        return -1;
    return diskCount == 1 ? 0 : disk * 16 + diskCount;
}

namespace {
std::uint32_t HeaderChecksum(const std::vector<unsigned char>& b, bool crc)
{
    return crc ? Crc32Q(b.data() + 4, b.size() - 4) : 0u - ByteSum(b.data() + 4, b.size() - 4);
}
}  // namespace

bool SetSingleMediumDiskByte(const std::string& path, bool crc)
{
    // A user header is at most a few hundred bytes.
    constexpr std::uintmax_t kMaxHeader = 4096;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec || length < 12 || length > kMaxHeader)
        return false;
    std::vector<unsigned char> b(static_cast<std::size_t>(length));
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size())))
            return false;
    }
    if (GetBE32(b.data()) != HeaderChecksum(b, crc))
        return false;
    if (b[10] == 0)
        return true;
    b[10] = 0;
    PutBE32(HeaderChecksum(b, crc), b.data());
    return WriteFileAtomically(path, b.data(), b.size());
}

std::string ExportTargetFolder(const std::string& folder, bool exportFolder)
{
    return exportFolder ? JoinPath(folder, "KRVC") : folder;
}

namespace {
// A field of the mount tables as written there: blanks, tabs, new lines and
// backslashes as three octal digits after a backslash ("\040").
std::string DecodeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && i + 4 <= field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The device and mount point of each line of a mount table (the mount
// table of the system or the file-system table), decoded; comments skipped.
std::vector<std::pair<std::string, std::string>> MountLines(const std::string& table)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint) || device[0] == '#')
            continue;
        out.emplace_back(DecodeMountField(device), DecodeMountField(mountPoint));
    }
    return out;
}

std::string ReadTextFile(const char* path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The device mounted where a folder lies (the mount whose mount point is the
// longest prefix of the folder); empty when unknown.
std::string MountDeviceOf(const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(folder, ec);
    if (ec || !target.is_absolute())
        return {};
    std::size_t bestLength = 0;
    std::string best;
    const std::string path = target.string();
    for (const auto& [device, mountPoint] : MountLines(ReadTextFile("/proc/self/mounts"))) {
        if (mountPoint.empty())
            continue;
        const bool inside =
            path == mountPoint || (path.compare(0, mountPoint.size(), mountPoint) == 0 &&
                                   (mountPoint.back() == '/' || path[mountPoint.size()] == '/'));
        if (inside && mountPoint.size() >= bestLength) {
            bestLength = mountPoint.size();
            best = device;
        }
    }
    return best;
}

std::function<bool(const std::string&)>& RemovableMediaProbe()
{
    static std::function<bool(const std::string&)> probe;
    return probe;
}
}  // namespace

bool IsFloppyDrive(const std::string& folder)
{
    return MountDeviceOf(folder).compare(0, 7, "/dev/fd") == 0;
}

bool IsRemovableMedia(const std::string& folder)
{
    if (const auto& probe = RemovableMediaProbe())
        return probe(folder);
    const std::string device = MountDeviceOf(folder);
    if (device.compare(0, 5, "/dev/") != 0)
        return false;
    std::error_code ec;
    // A link such as /dev/disk/by-label/NAME names the device node.
    const std::string node = std::filesystem::canonical(device, ec).filename().string();
    if (ec || node.empty())
        return false;
    if (node.compare(0, 2, "fd") == 0)
        return true;
    // The block device's place among the system's devices: a partition lies
    // inside its disk, which says whether its medium is removable.
    std::filesystem::path sys = std::filesystem::canonical("/sys/class/block/" + node, ec);
    if (ec)
        return false;
    if (!std::filesystem::exists(sys / "removable", ec))
        sys = sys.parent_path();
    std::ifstream flag(sys / "removable");
    int removable = 0;
    if (flag >> removable && removable == 1)
        return true;
    // Sticks and cards that call themselves fixed are hot-pluggable all the same.
    const std::string where = sys.string();
    return where.find("/usb") != std::string::npos || where.find("/mmc") != std::string::npos;
}

void SetRemovableMediaProbe(std::function<bool(const std::string&)> probe)
{
    RemovableMediaProbe() = std::move(probe);
}

bool IsEmptyMediaMountFolder(const std::string& folder, const std::string& mounts, const std::string& fstab)
{
    if (folder.empty() || folder[0] != '/')
        return false;
    const std::string path = StripSlash(std::filesystem::path(folder).lexically_normal().string());
    if (path == "/")
        return false;
    for (const auto& line : MountLines(mounts))
        if (line.second == path)
            return false;  // a medium is mounted there
    for (const auto& line : MountLines(fstab))
        if (line.second == path)
            return true;
    // Where the desktop mounts sticks and cards: /media/NAME,
    // /media/USER/NAME, /run/media/USER/NAME, and /mnt/NAME by hand.
    const std::filesystem::path p(path);
    const std::string parent = p.parent_path().string();
    const std::string grandParent = p.parent_path().parent_path().string();
    return parent == "/media" || parent == "/mnt" || grandParent == "/media" || grandParent == "/run/media";
}

EExportDrive ExportDriveState(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/')
        return EExportDrive::notRemovable;
    std::error_code ec;
    std::filesystem::path path = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        path = std::filesystem::path(folder).lexically_normal();
    const bool enterable = ChangeDriveDir(folder) == 1;
    if (enterable && IsRemovableMedia(folder))
        return EExportDrive::ready;
    if (IsEmptyMediaMountFolder(path.string(), ReadTextFile("/proc/self/mounts"), ReadTextFile("/etc/fstab")))
        return EExportDrive::notReady;
    if (enterable)
        return EExportDrive::notRemovable;
    // There but not to be entered (unreadable): no usable medium.
    if (std::filesystem::exists(folder, ec) || ec)
        return EExportDrive::notReady;
    // Missing: on removable media, or a fixed disk's folder.
    std::filesystem::path existing = std::filesystem::path(folder).lexically_normal();
    if (!existing.has_filename())
        existing = existing.parent_path();
    existing = existing.parent_path();
    while (!existing.empty() && existing != existing.root_path() && !std::filesystem::exists(existing, ec))
        existing = existing.parent_path();
    return IsRemovableMedia(existing.string()) ? EExportDrive::notReady : EExportDrive::notRemovable;
}

bool PrepareExportFolder(const std::string& folder, bool exportFolder, CFolderIdentity& chosen,
                         const std::function<bool()>& agreeToClear)
{
    const std::string target = ExportTargetFolder(folder, exportFolder);
    const int above = chosen.AboveFd();
    if (above < 0 || (!exportFolder && !chosen.IsKnown())) {
        MdnMessageBox("Drive not ready", MB_OK, 4102);
        return false;
    }
    const std::string& resolved = chosen.GetResolved();
    const CPlace at{above, resolved.substr(resolved.rfind('/') + 1), target, true};
    const auto refuse = [&](const std::string& what) {
        MDN_LOG(kSrc, "Export disk folder " + target + ": " + what, 1);
        MdnMessageBox("The folder " + target + what +
                          ".\nNothing was removed or exported there. Choose the drive again.",
                      MB_OK | MB_ICONWARNING, 4105);
        return false;
    };
    // The folder chosen, held through the folder above it as the choice
    // held that one: never looked up by its path again.
    CHeldFolder held;
    if (chosen.IsKnown() && !held.Hold(at)) {
        // A link or no folder at its name, else a failure to open it, said as such.
        const int error = errno;
        if (error != ELOOP && error != ENOTDIR && error != ENOENT)
            return refuse(" could not be opened (" + std::string(std::strerror(error)) + ")");
    }
    if (chosen.IsKnown() && (!held.IsHeld() || !chosen.IsFolder(held.Fd())))
        return refuse(" is not the folder chosen for the export: " + SeenAt(at));
    // The disk's room and whether it takes files, asked of the folder held
    // (of the drive where the export's folder is still to be made).
    const int disk = held.IsHeld() ? held.Fd() : above;
    struct statvfs vfs {};
    if (::fstatvfs(disk, &vfs) != 0) {
        MdnMessageBox("Drive not ready", MB_OK, 4102);
        return false;
    }
    if (vfs.f_flag & ST_RDONLY) {
        MdnMessageBox("Disk is read-only.", MB_OK);
        return false;
    }
    if (::faccessat(disk, ".", W_OK | X_OK, 0) != 0) {
        const std::string why = std::strerror(errno);
        MdnMessageBox("This account may not write in " + (held.IsHeld() ? target : folder) + " (" + why +
                          "); nothing was exported. Choose another drive or folder.",
                      MB_OK | MB_ICONWARNING, 4105);
        return false;
    }
    const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (unit * static_cast<std::uint64_t>(vfs.f_blocks) < kExportDiskBytes) {
        MdnMessageBox("Not a high density disk. Please insert a formatted 1.44MB disk and try again", MB_OK,
                      4104);
        return false;
    }
    if (!held.IsHeld()) {
        // Made in the drive held, and taken only as the folder made here:
        // empty, at its name.
        if (!chosen.MakeFolder()) {
            const int error = errno;
            if (error == EEXIST)
                return refuse(" was not there when the drive was chosen, and " + SeenAt(at));
            const std::string text = FailureText(target, error, "nothing was exported");
            MdnMessageBox(text.empty() ? "The folder " + target + " could not be made (" +
                                             std::string(std::strerror(error)) + "); nothing was exported."
                                       : text,
                          MB_OK | MB_ICONWARNING, 4105);
            return false;
        }
        if (!held.Hold(at) || !chosen.IsFolder(held.Fd()))
            return refuse(" is not the folder made for the export: " + SeenAt(at));
    }
    std::vector<std::string> names;
    const bool holdsFiles = ListHeldFiles(held, "*.*", &names) && !names.empty();
    if (holdsFiles && !exportFolder && agreeToClear && !agreeToClear())
        return false;
    return !holdsFiles || ClearExportFolder(held) == 1;
}

void PrepareCompanyExport(CCompanyDBSet& set)
{
    CBaseDatabase* db = nullptr;
    if (set.FindDatabase(CCompanyDBSet::typeRoute, db))
        if (auto* routes = dynamic_cast<CCompRouteDB*>(db))
            routes->DistributeElements(&set);
    set.SetDbTypes(-1, -1);
}

void RestoreCompanyMembers(CCompanyDBSet& set)
{
    set.AddMissingDatabase(CCompanyDBSet::typeRoute);  // with its four element members
    if (set.GetCompanyMode() != 0) {
        set.AddMissingDatabase(CCompanyDBSet::typeAirport);
        set.AddMissingDatabase(CCompanyDBSet::typeWaypoint);
    }
}
