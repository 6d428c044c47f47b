#pragma once

#include <functional>
#include <string>

// Test seam for failing reads: when a hook is installed, every CFile::Read
// and every CMemFile::Open asks it first, and true fails that read as an
// I/O error would. Returns the previous hook; an empty one removes it.
using FileReadFaultHook = std::function<bool(const std::string& path)>;
FileReadFaultHook SetFileReadFault(FileReadFaultHook hook);
// Whether the installed read hook fails a read of the path.
bool IsFileReadFaulted(const std::string& path);
