#include "platform/core/BulkMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <vector>

#include "platform/core/BulkScope.h"

#if defined(__SANITIZE_ADDRESS__)
#define MDN_BULK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MDN_BULK_ASAN 1
#endif
#endif

#ifdef MDN_BULK_ASAN
#include <sanitizer/asan_interface.h>
// Room of a region that no block holds is poisoned: a read or write there
// (past a block's end, or into a freed block) is reported.
#define MDN_BULK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MDN_BULK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#include <sanitizer/lsan_interface.h>
// A block may hold the only pointers to heap memory (records that own
// some): the leak check looks through the regions as through the heap.
#define MDN_BULK_SCANNED(p, n) __lsan_register_root_region(p, n)
#define MDN_BULK_UNSCANNED(p, n) __lsan_unregister_root_region(p, n)
#else
#define MDN_BULK_POISON(p, n) ((void)(p), (void)(n))
#define MDN_BULK_UNPOISON(p, n) ((void)(p), (void)(n))
#define MDN_BULK_SCANNED(p, n) ((void)(p), (void)(n))
#define MDN_BULK_UNSCANNED(p, n) ((void)(p), (void)(n))
#endif

namespace {
std::size_t RoundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

void* PlainAllocate(std::size_t bytes)
{
    return ::operator new (bytes, std::align_val_t{BulkMemory::kAlignment});
}

void PlainFree(void* block) noexcept
{
    ::operator delete (block, std::align_val_t{BulkMemory::kAlignment});
}

constexpr std::size_t kExtent = std::size_t{2} << 20;
constexpr std::size_t kRegionBytes = std::size_t{64} << 20;

// One mapping: blocks are handed out below top, first from the holes that
// freed blocks left (coalesced, offset -> length), else from top upwards.
// blocks: the blocks held now (offset -> rounded length).
struct Region {
    unsigned char* base = nullptr;
    std::size_t size = 0;
    std::size_t top = 0;
    std::size_t live = 0;
    std::map<std::size_t, std::size_t> holes;
    std::map<std::size_t, std::size_t> blocks;
};

struct Pool {
    std::mutex lock;
    std::vector<Region> regions;
    std::size_t inUse = 0;
};

// Blocks under kMinBytes held in the regions (Free looks for a small block
// there only while there are any), and the scopes open on this thread.
std::atomic<std::size_t> g_smallInRegions{0};
thread_local int t_smallScopes = 0;

Pool& ThePool()
{
    // Never destroyed: blocks may be freed during exit. Held across a
    // fork, so that the child never finds it locked by a thread it lacks.
    static Pool* pool = [] {
        ::pthread_atfork([] { ThePool().lock.lock(); }, [] { ThePool().lock.unlock(); },
                         [] { ThePool().lock.unlock(); });
        return new Pool;
    }();
    return *pool;
}

// A new region of at least need bytes, 2 MiB-aligned; false when the
// system gives no memory.
bool MapRegion(std::size_t need, Region& region)
{
    const std::size_t size = std::max(kRegionBytes, RoundUp(need, kExtent));
    void* raw = ::mmap(nullptr, size + kExtent, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return false;
    auto* start = static_cast<unsigned char*>(raw);
    auto* base = reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kExtent));
    if (base > start)
        ::munmap(start, static_cast<std::size_t>(base - start));
    if (unsigned char* end = start + size + kExtent; end > base + size)
        ::munmap(base + size, static_cast<std::size_t>(end - (base + size)));
#ifdef MADV_HUGEPAGE
    ::madvise(base, size, MADV_HUGEPAGE);  // a hint: without it the pages are small
#endif
    MDN_BULK_POISON(base, size);
    MDN_BULK_SCANNED(base, size);
    region.base = base;
    region.size = size;
    return true;
}

bool TakeFrom(Region& region, std::size_t bytes, std::size_t& offset)
{
    for (auto it = region.holes.begin(); it != region.holes.end(); ++it) {
        if (it->second < bytes)
            continue;
        offset = it->first;
        const std::size_t rest = it->second - bytes;
        region.holes.erase(it);
        if (rest > 0)
            region.holes.emplace(offset + bytes, rest);
        return true;
    }
    if (region.size - region.top < bytes)
        return false;
    offset = region.top;
    region.top += bytes;
    return true;
}

// Gives back to the system the whole 2 MiB pieces of the free range
// [start, end) that the freed block [block, blockEnd) lies in.
void Release(Region& region, std::size_t start, std::size_t end, std::size_t block, std::size_t blockEnd)
{
    const std::size_t from = std::max(RoundUp(start, kExtent), block / kExtent * kExtent);
    const std::size_t to = std::min(end / kExtent * kExtent, RoundUp(blockEnd, kExtent));
    if (from < to)
        ::madvise(region.base + from, to - from, MADV_DONTNEED);
}

void GiveBack(Region& region, std::size_t offset, std::size_t bytes)
{
    MDN_BULK_POISON(region.base + offset, bytes);
    std::size_t start = offset, end = offset + bytes;
    auto next = region.holes.lower_bound(offset);
    if (next != region.holes.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            region.holes.erase(prev);
        }
    }
    if (next != region.holes.end() && next->first == end) {
        end += next->second;
        region.holes.erase(next);
    }
    region.live -= bytes;
    // Above top nothing is in use.
    const bool atTop = end == region.top;
    Release(region, start, atTop ? region.size : end, offset, offset + bytes);
    if (atTop)
        region.top = start;
    else
        region.holes.emplace(start, end - start);
}

// A block handed out: its requested bytes usable, the rounding after them not.
void* HandOut(Region& region, std::size_t offset, std::size_t size, std::size_t bytes)
{
    region.blocks.emplace(offset, size);
    MDN_BULK_UNPOISON(region.base + offset, bytes);
    return region.base + offset;
}

// A free of a block the region does not hold (freed already, or never
// handed out with that size) is refused: giving its room back again would
// unmap the region under blocks still held, or hand the room out twice.
[[noreturn]] void RefuseFree(void* block, std::size_t bytes) noexcept
{
#ifdef MDN_BULK_ASAN
    // The room of a freed block is poisoned: reported as a bad access there.
    __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0),
                        block, 1, 1);
#endif
    std::fprintf(stderr, "BulkMemory: Assertion Failed! Free of a block not held: %p, %zu bytes\n", block,
                 bytes);
    std::abort();
}
}  // namespace

namespace BulkMemory {

void Prefault(void* block, std::size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(4096);
    const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + bytes;
    if (block && bytes >= kMinBytes)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

void* Allocate(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        throw std::bad_alloc();
    const std::size_t size = RoundUp(std::max<std::size_t>(bytes, 1), kAlignment);
    const bool small = size < kMinBytes;
    if (!small || t_smallScopes > 0) {
        Pool& pool = ThePool();
        const std::lock_guard<std::mutex> guard(pool.lock);
        std::size_t offset = 0;
        Region* from = nullptr;
        for (Region& region : pool.regions) {
            if (TakeFrom(region, size, offset)) {
                from = &region;
                break;
            }
        }
        if (!from) {
            Region region;
            if (MapRegion(size, region) && TakeFrom(region, size, offset)) {
                pool.regions.push_back(std::move(region));
                from = &pool.regions.back();
            }
        }
        if (from) {
            from->live += size;
            pool.inUse += size;
            if (small)
                g_smallInRegions.fetch_add(1, std::memory_order_relaxed);
            return HandOut(*from, offset, size, std::max<std::size_t>(bytes, 1));
        }
    }
    return PlainAllocate(size);
}

void Free(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    const std::size_t size = RoundUp(std::max<std::size_t>(bytes, 1), kAlignment);
    const bool small = size < kMinBytes;
    if (!small || g_smallInRegions.load(std::memory_order_relaxed) > 0) {
        Pool& pool = ThePool();
        const std::lock_guard<std::mutex> guard(pool.lock);
        const auto* p = static_cast<const unsigned char*>(block);
        const std::less<const unsigned char*> before;
        for (auto it = pool.regions.begin(); it != pool.regions.end(); ++it) {
            if (before(p, it->base) || !before(p, it->base + it->size))
                continue;
            const auto held = it->blocks.find(static_cast<std::size_t>(p - it->base));
            if (held == it->blocks.end() || held->second != size)
                RefuseFree(block, bytes);
            it->blocks.erase(held);
            pool.inUse -= size;
            if (small)
                g_smallInRegions.fetch_sub(1, std::memory_order_relaxed);
            if (it->live == size) {
                // The next mapping here starts clean.
                MDN_BULK_UNPOISON(it->base, it->size);
                MDN_BULK_UNSCANNED(it->base, it->size);
                ::munmap(it->base, it->size);
                pool.regions.erase(it);
            } else {
                GiveBack(*it, static_cast<std::size_t>(p - it->base), size);
            }
            return;
        }
    }
    PlainFree(block);
}

CSmallInRegions::CSmallInRegions()
{
    ++t_smallScopes;
}

CSmallInRegions::~CSmallInRegions()
{
    --t_smallScopes;
}

std::size_t BytesInUse()
{
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    return pool.inUse;
}

std::size_t RegionBytes()
{
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    std::size_t total = 0;
    for (const Region& region : pool.regions)
        total += region.size;
    return total;
}

}  // namespace BulkMemory
