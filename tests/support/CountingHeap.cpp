#include "support/CountingHeap.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "platform/core/BulkMemory.h"

namespace {
std::atomic<std::int64_t> g_live{0};
// CFailingAllocation: allocations of this thread left before the one that
// fails (0: none fails), and whether it has.
thread_local std::int64_t t_untilFailure = 0;
thread_local bool t_failed = false;

void FailIfDue()
{
    if (t_untilFailure > 0 && --t_untilFailure == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
}

void Count(void* p)
{
    g_live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* Allocate(std::size_t n)
{
    FailIfDue();
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t align)
{
    FailIfDue();
    const auto a = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n)
{
    return Allocate(n);
}
void* operator new[](std::size_t n)
{
    return Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return AllocateAligned(n, a);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept
{
    return operator new(n, tag);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return AllocateAligned(n, a);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& tag) noexcept
{
    return operator new(n, a, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}

std::int64_t LiveBytes()
{
    return g_live.load() + static_cast<std::int64_t>(BulkMemory::BytesInUse());
}

CFailingAllocation::CFailingAllocation(std::int64_t count)
{
    t_untilFailure = count;
    t_failed = false;
}

CFailingAllocation::~CFailingAllocation()
{
    t_untilFailure = 0;
}

bool CFailingAllocation::Failed() const
{
    return t_failed;
}
