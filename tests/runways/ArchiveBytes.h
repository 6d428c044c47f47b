#pragma once

#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

using Bytes = std::vector<unsigned char>;

// What a writer puts through a storing archive, as bytes.
template <class Write>
Bytes StoreBytes(const CTempDir& dir, Write&& write)
{
    const std::string path = dir.File("archive.bin");
    {
        CFile file(path, CFile::modeCreate | CFile::modeReadWrite);
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
        file.Close();
    }
    return ReadAllBytes(path);
}

// Runs a reader over a loading archive of the bytes.
template <class Read>
void LoadBytes(const CTempDir& dir, const Bytes& bytes, Read&& read)
{
    const std::string path = dir.File("archive.bin");
    WriteAllBytes(path, bytes);
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    read(ar);
}
