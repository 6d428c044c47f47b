#include "DATABASE/SETS/ExportDisks.h"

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
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/Paths.h"

namespace {
constexpr const char* kSrc = "DATABASE\\EXPDISKS";
}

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
// The device mounted where a folder lies (the mount whose mount point is the
// longest prefix of the folder); empty when unknown.
std::string MountDeviceOf(const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(folder, ec);
    if (ec || !target.is_absolute())
        return {};
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    std::size_t bestLength = 0;
    std::string best;
    const std::string path = target.string();
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint))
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

bool IsFolderWritable(const std::string& folder)
{
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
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
