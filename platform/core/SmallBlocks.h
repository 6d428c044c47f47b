#pragma once

#include <cstddef>

// Memory for the many small objects of one size that a document holds in
// tens of thousands (route elements and their bodies): blocks of up to
// kMaxBytes carved from slabs of BulkMemory, one slab per size (rounded up to
// 8 bytes) at a time. A block costs its size and nothing more (operator
// new adds its header and rounds up to 16), and filling the slabs takes
// one page fault per huge page where the kernel gives them. A slab whose
// blocks are all freed goes back to BulkMemory unless it is the last one of
// its size. Thread-safe. Under AddressSanitizer every block comes from
// operator new, so that misuse is still found.
namespace SmallBlocks {
inline constexpr std::size_t kMaxBytes = 256;
inline constexpr std::size_t kSlabBytes = 64 * 1024;

// A block of at least bytes bytes (1 to kMaxBytes; larger ones come from
// operator new), aligned to 8 bytes; throws std::bad_alloc.
void* Allocate(std::size_t bytes);
// Frees a block from Allocate, given the same size; null does nothing.
void Free(void* block, std::size_t bytes) noexcept;
// The slabs held now, in bytes (measurements and tests).
std::size_t SlabBytes();
}  // namespace SmallBlocks

// Class-specific allocation through SmallBlocks; the sized delete gives
// the dynamic type's size (the classes that use it have virtual destructors).
#define MDN_SMALL_BLOCKS                                                 \
    static void* operator new(std::size_t bytes)                         \
    {                                                                    \
        return SmallBlocks::Allocate(bytes);                             \
    }                                                                    \
    static void operator delete(void* block, std::size_t bytes) noexcept \
    {                                                                    \
        SmallBlocks::Free(block, bytes);                                 \
    }
