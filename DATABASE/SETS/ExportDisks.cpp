#include "DATABASE/SETS/ExportDisks.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "foundation/ErrLog.h"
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
        out.push_back({i, set.GetDatabaseFileSize(i)});
    }
    return out;
}

std::vector<CExportDisk> SplitIntoDisks(const std::vector<CExportMember>& members, std::uint64_t diskBytes)
{
    std::vector<CExportDisk> disks(1);
    for (const CExportMember& m : members) {
        MDN_ASSERT(kSrc, m.size < diskBytes);
        CExportDisk* disk = &disks.back();
        // Compared without a sum that could wrap.
        if (!disk->members.empty() && m.size > diskBytes - std::min(disk->bytes, diskBytes)) {
            disks.emplace_back();
            disk = &disks.back();
        }
        disk->members.push_back(m.index);
        disk->bytes += m.size;
    }
    return disks;
}

int ExportDiskByte(int disk, int diskCount)
{
    if (diskCount < 1 || diskCount > kMaxExportDisks || disk < 1 || disk > diskCount)
        return -1;
    return diskCount == 1 ? 0 : disk * 16 + diskCount;
}

std::string ExportTargetFolder(const std::string& folder, bool exportFolder)
{
    return exportFolder ? JoinPath(folder, "KRVC") : folder;
}

bool IsFloppyDrive(const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(folder, ec);
    if (ec || !target.is_absolute())
        return false;
    // The mount whose mount point is the longest prefix of the folder.
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    std::size_t bestLength = 0;
    bool floppy = false;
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
            floppy = device.compare(0, 7, "/dev/fd") == 0;
        }
    }
    return floppy;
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
