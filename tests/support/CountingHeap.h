#pragma once

// A program that links support/CountingHeap.cpp counts its heap: the global
// operator new and delete (every form, nothrow included) keep a count of
// the bytes in use, whatever the allocator below them (glibc's, or
// AddressSanitizer's, where mallinfo2 gives zeros).

#include <cstdint>

// Heap bytes in use (as malloc hands them out) plus the large blocks.
std::int64_t LiveBytes();
