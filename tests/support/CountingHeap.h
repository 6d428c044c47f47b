#pragma once

// A program that links support/CountingHeap.cpp counts its heap: the global
// operator new and delete (every form, nothrow included) keep a count of
// the bytes in use, whatever the allocator below them (glibc's, or
// AddressSanitizer's, where mallinfo2 gives zeros).

#include <cstdint>

// Heap bytes in use (as malloc hands them out) plus the large blocks.
std::int64_t LiveBytes();

// Makes the count-th allocation from now (operator new, any form) of the
// calling thread fail, as with no memory left: bad_alloc, or null from the
// nothrow forms; the others succeed. Ended at the end of the object.
class CFailingAllocation {
public:
    explicit CFailingAllocation(std::int64_t count);
    ~CFailingAllocation();
    CFailingAllocation(const CFailingAllocation&) = delete;
    CFailingAllocation& operator=(const CFailingAllocation&) = delete;
    // Whether the allocation has failed yet.
    bool Failed() const;
};
