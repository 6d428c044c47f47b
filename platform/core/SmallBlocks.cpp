#include "platform/core/SmallBlocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <vector>

#include "platform/core/BulkMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define MDN_SMALL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MDN_SMALL_PLAIN 1
#endif
#endif

namespace {
constexpr std::size_t kGrain = 8;
constexpr std::size_t kSizes = SmallBlocks::kMaxBytes / kGrain;

struct CSlab {
    unsigned char* base = nullptr;
    std::size_t size = 0;      // block size
    std::size_t capacity = 0;  // blocks in the slab
    std::size_t made = 0;      // blocks handed out at least once (from the start)
    std::size_t live = 0;      // blocks held now
    void* freed = nullptr;     // freed blocks, each holding the next
    bool withRoom = false;     // listed in its size's slabs with room
};

struct CPool {
    std::mutex lock;
    // Every slab, ordered by where it starts (a free finds its slab by a
    // binary search).
    std::vector<std::unique_ptr<CSlab>> slabs;
    // Per size, the slabs with room (the last one is used first) and how many slabs there are.
    std::array<std::vector<CSlab*>, kSizes> withRoom;
    std::array<std::size_t, kSizes> count{};
    std::size_t bytes = 0;
};

CPool& Pool()
{
    // Never destroyed: blocks may be freed by static destructors after main.
    // Held across a fork, so that the child never finds it locked by a
    // thread it lacks; taken before the bulk memory's lock, as Allocate
    // takes them (handlers registered later run first).
    static CPool* pool = [] {
        BulkMemory::RegionBytes();
        ::pthread_atfork([] { Pool().lock.lock(); }, [] { Pool().lock.unlock(); },
                         [] { Pool().lock.unlock(); });
        return new CPool;
    }();
    return *pool;
}

[[maybe_unused]] std::size_t SizeIndex(std::size_t bytes)
{
    return (std::max<std::size_t>(bytes, 1) + kGrain - 1) / kGrain - 1;
}

[[maybe_unused]] void DropRoom(std::vector<CSlab*>& list, CSlab* slab)
{
    const auto at = std::find(list.rbegin(), list.rend(), slab);
    if (at != list.rend())
        list.erase(std::next(at).base());
    slab->withRoom = false;
}
}  // namespace

namespace SmallBlocks {

void* Allocate(std::size_t bytes)
{
#ifdef MDN_SMALL_PLAIN
    return ::operator new(bytes);
#else
    if (bytes > kMaxBytes)
        return ::operator new(bytes);
    const std::size_t index = SizeIndex(bytes);
    CPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    std::vector<CSlab*>& room = pool.withRoom[index];
    if (room.empty()) {
        auto* base = static_cast<unsigned char*>(BulkMemory::Allocate(kSlabBytes));
        const auto at = std::upper_bound(
            pool.slabs.begin(), pool.slabs.end(), base,
            [](const unsigned char* p, const std::unique_ptr<CSlab>& slab) { return p < slab->base; });
        CSlab& slab = **pool.slabs.insert(at, std::make_unique<CSlab>());
        slab.base = base;
        slab.size = (index + 1) * kGrain;
        slab.capacity = kSlabBytes / slab.size;
        slab.withRoom = true;
        room.push_back(&slab);
        ++pool.count[index];
        pool.bytes += kSlabBytes;
    }
    CSlab* slab = room.back();
    void* block = nullptr;
    if (slab->freed) {
        block = slab->freed;
        slab->freed = *static_cast<void**>(block);
    } else {
        block = slab->base + slab->made * slab->size;
        ++slab->made;
    }
    ++slab->live;
    if (!slab->freed && slab->made == slab->capacity) {
        room.pop_back();
        slab->withRoom = false;
    }
    return block;
#endif
}

void Free(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
#ifdef MDN_SMALL_PLAIN
    ::operator delete(block);
    (void)bytes;
#else
    if (bytes > kMaxBytes) {
        ::operator delete(block);
        return;
    }
    const std::size_t index = SizeIndex(bytes);
    CPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    // The block is in the last slab that starts at or before it.
    const auto at =
        std::upper_bound(
            pool.slabs.begin(), pool.slabs.end(), static_cast<const unsigned char*>(block),
            [](const unsigned char* p, const std::unique_ptr<CSlab>& slab) { return p < slab->base; }) -
        1;
    CSlab& slab = **at;
    *static_cast<void**>(block) = slab.freed;
    slab.freed = block;
    --slab.live;
    std::vector<CSlab*>& room = pool.withRoom[index];
    if (slab.live == 0 && pool.count[index] > 1) {
        if (slab.withRoom)
            DropRoom(room, &slab);
        BulkMemory::Free(slab.base, kSlabBytes);
        --pool.count[index];
        pool.bytes -= kSlabBytes;
        pool.slabs.erase(at);
        return;
    }
    if (!slab.withRoom) {
        room.push_back(&slab);
        slab.withRoom = true;
    }
#endif
}

std::size_t SlabBytes()
{
    CPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.bytes;
}

}  // namespace SmallBlocks
