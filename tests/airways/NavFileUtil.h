#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

// Raw member files for the readers' edge cases: a file header of the
// navigation files of a group (8 bytes in groups 0 to 2, 16 in group 3), the
// database header and the given record bytes. Checksums are not filled in.
using Bytes = std::vector<unsigned char>;

inline Bytes RawMemberFile(int group, std::uint16_t type, std::uint16_t count, std::uint32_t fileLength,
                           const Bytes& records)
{
    const std::size_t h = group == 3 ? 16 : 8;
    Bytes b(h + 16, 0);
    PutBE16(static_cast<std::uint16_t>(h), &b[group == 3 ? 4 : 2]);
    PutBE16(count, &b[h]);
    PutBE32(fileLength, &b[h + 4]);
    PutLE16(type, &b[h + 8]);
    PutBE16(0xFFFF, &b[h + 10]);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

// Reads a file through the database's own Serialize (no checksum check).
inline void SerializeFromFile(CBaseDatabase& db, const std::string& path)
{
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load, 65535);
    db.Serialize(ar);
}
