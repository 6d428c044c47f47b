#pragma once

// A benchmark program that links CountingHeap.cpp counts its heap: the
// global operator new and delete keep a count of the bytes in use.

#include <cstdint>

// Heap bytes in use (as malloc hands them out) plus the large blocks.
std::int64_t LiveBytes();
