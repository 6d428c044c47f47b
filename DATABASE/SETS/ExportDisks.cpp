#include "DATABASE/SETS/ExportDisks.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "foundation/ErrLog.h"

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
