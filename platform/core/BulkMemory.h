#pragma once

#include <cstddef>
#include <memory>

// Memory for large blocks that are filled as soon as they are made (record
// blocks, files read whole). Blocks of kMinBytes and more are carved from
// 2 MiB-aligned regions that the kernel may back with transparent huge
// pages, so that filling them takes one page fault per 2 MiB instead of one
// per 4 KiB page; freed room is reused, whole freed 2 MiB pieces go back to
// the system, and a region is unmapped when its last block is freed.
// Smaller blocks come from operator new. Under AddressSanitizer the room of
// a region no block holds is poisoned. Thread-safe; every block is aligned
// to kAlignment. Measured reasons (faults against operator new and glibc's
// huge-page tunable): HACKING.md, "Large blocks".
namespace BulkMemory {
inline constexpr std::size_t kMinBytes = 16 * 1024;
inline constexpr std::size_t kAlignment = 64;

// A block of at least bytes bytes; throws std::bad_alloc.
void* Allocate(std::size_t bytes);
// Frees a block from Allocate, given the same size; null does nothing.
void Free(void* block, std::size_t bytes) noexcept;
// Makes the pages of [block, block + bytes) present for writing in one
// step, where the system can (a hint: without it each page faults in at its
// first write, one fault a page when huge pages are off).
void Prefault(void* block, std::size_t bytes) noexcept;
// The bytes of the blocks held in the regions now, and the regions' size
// (measurements and tests).
std::size_t BytesInUse();
std::size_t RegionBytes();
}  // namespace BulkMemory

// Frees bytes from BulkMemory::Allocate.
struct CBulkDelete {
    std::size_t bytes = 0;
    void operator()(unsigned char* block) const noexcept { BulkMemory::Free(block, bytes); }
};
using CBulkBytes = std::unique_ptr<unsigned char[], CBulkDelete>;

// Uninitialised bytes from BulkMemory.
inline CBulkBytes MakeBulkBytes(std::size_t bytes)
{
    return CBulkBytes(static_cast<unsigned char*>(BulkMemory::Allocate(bytes)), CBulkDelete{bytes});
}

// An allocator from BulkMemory, for a std::vector filled at once and
// dropped soon: a large one takes a fault a huge page, not one a page.
template <class T>
struct TBulkAllocator {
    using value_type = T;
    TBulkAllocator() = default;
    template <class U>
    explicit TBulkAllocator(const TBulkAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(BulkMemory::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { BulkMemory::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TBulkAllocator<U>&) const noexcept
    {
        return true;
    }
};
