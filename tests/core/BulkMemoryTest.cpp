#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <thread>
#include <vector>

#include "platform/core/BulkMemory.h"
#include "platform/core/BulkScope.h"

#if defined(__SANITIZE_ADDRESS__)
#define MDN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MDN_TEST_ASAN 1
#endif
#endif
#ifdef MDN_TEST_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {
struct CBlock {
    unsigned char* p = nullptr;
    std::size_t bytes = 0;
    unsigned char mark = 0;
};

CBlock Fill(std::size_t bytes, unsigned char mark)
{
    CBlock b{static_cast<unsigned char*>(BulkMemory::Allocate(bytes)), bytes, mark};
    std::memset(b.p, mark, bytes);
    return b;
}

bool Holds(const CBlock& b)
{
    for (std::size_t i = 0; i < b.bytes; i += 997)
        if (b.p[i] != b.mark)
            return false;
    return b.p[b.bytes - 1] == b.mark;
}
}  // namespace

// Large blocks come from the regions in every build (the sanitizer's too),
// small ones from operator new.
TEST(BulkMemory, LargeBlocksComeFromTheRegions)
{
    const std::size_t inUse = BulkMemory::BytesInUse();
    void* small = BulkMemory::Allocate(BulkMemory::kMinBytes - 64);
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse);
    void* large = BulkMemory::Allocate(BulkMemory::kMinBytes + 1);
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse + BulkMemory::kMinBytes + 64);
    EXPECT_GT(BulkMemory::RegionBytes(), 0u);
    BulkMemory::Free(large, BulkMemory::kMinBytes + 1);
    BulkMemory::Free(small, BulkMemory::kMinBytes - 64);
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse);
}

#ifdef MDN_TEST_ASAN
// Under AddressSanitizer a block's own bytes are usable; the rounding after
// them, room never handed out and freed blocks are poisoned, so a stray
// access is reported.
TEST(BulkMemory, RoomNoBlockHoldsIsPoisoned)
{
    CBlock keep = Fill(100000, 1);  // keeps the region mapped
    CBlock b = Fill(20003, 2);      // rounded up to 20032
    EXPECT_FALSE(__asan_address_is_poisoned(b.p));
    EXPECT_FALSE(__asan_address_is_poisoned(b.p + b.bytes - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(b.p + b.bytes));
    EXPECT_TRUE(__asan_address_is_poisoned(b.p + 20032));
    unsigned char* const freed = b.p;
    BulkMemory::Free(b.p, b.bytes);
    EXPECT_TRUE(__asan_address_is_poisoned(freed));
    EXPECT_TRUE(__asan_address_is_poisoned(freed + 10000));
    EXPECT_DEATH(static_cast<volatile unsigned char*>(freed)[100] = 7, "use-after-poison");
    // The room handed out again is usable again.
    CBlock c = Fill(20003, 3);
    EXPECT_EQ(c.p, freed);
    EXPECT_TRUE(Holds(c));
    EXPECT_TRUE(Holds(keep));
    BulkMemory::Free(c.p, c.bytes);
    BulkMemory::Free(keep.p, keep.bytes);
}

// A block may hold the only pointer to heap memory (a record that owns
// some): the leak check finds that memory through the region.
TEST(BulkMemory, HeapMemoryHeldFromABlockIsNoLeak)
{
    CBlock b = Fill(100000, 1);
    auto** slot = reinterpret_cast<int**>(b.p + 4096);
    *slot = new int(42);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    delete *slot;
    BulkMemory::Free(b.p, b.bytes);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

// Blocks of every size keep their own bytes, aligned, whatever the order
// they are freed in; once all are freed no region is left mapped.
TEST(BulkMemory, BlocksKeepTheirBytesAndRegionsGoWhenEmpty)
{
    const std::size_t inUse = BulkMemory::BytesInUse(), regions = BulkMemory::RegionBytes();
    const std::size_t sizes[] = {1,        100,       16 * 1024, 16 * 1024 + 1, 300000,
                                 3u << 20, 70u << 20, 65536,     999999};
    std::vector<CBlock> blocks;
    unsigned char mark = 1;
    for (std::size_t n : sizes)
        blocks.push_back(Fill(n, mark++));
    for (const CBlock& b : blocks) {
        EXPECT_TRUE(Holds(b)) << b.bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % BulkMemory::kAlignment, 0u) << b.bytes;
    }
    // Every other block first, then the rest; the survivors are untouched.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        BulkMemory::Free(blocks[i].p, blocks[i].bytes);
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        EXPECT_TRUE(Holds(blocks[i])) << blocks[i].bytes;
    // New blocks in the freed room leave the survivors alone.
    std::vector<CBlock> more;
    for (std::size_t n : {200000u, 20000u, 5000000u})
        more.push_back(Fill(n, mark++));
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        EXPECT_TRUE(Holds(blocks[i])) << blocks[i].bytes;
    for (const CBlock& b : more) {
        EXPECT_TRUE(Holds(b));
        BulkMemory::Free(b.p, b.bytes);
    }
    for (std::size_t i = 1; i < blocks.size(); i += 2)
        BulkMemory::Free(blocks[i].p, blocks[i].bytes);
    BulkMemory::Free(nullptr, 100);
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse);
    EXPECT_EQ(BulkMemory::RegionBytes(), regions);
}

TEST(BulkMemory, ImpossibleSizesAreRefused)
{
    EXPECT_THROW(BulkMemory::Allocate(static_cast<std::size_t>(-10)), std::bad_alloc);
}

// A freed block's room serves the next block that fits, before any new room.
TEST(BulkMemory, FreedRoomIsReused)
{
    CBlock keep = Fill(1 << 20, 1);
    CBlock a = Fill(1 << 20, 2);
    CBlock b = Fill(1 << 20, 3);
    unsigned char* const where = a.p;
    BulkMemory::Free(a.p, a.bytes);
    CBlock c = Fill(512 * 1024, 4);
    CBlock d = Fill(512 * 1024, 5);
    EXPECT_EQ(c.p, where);
    EXPECT_EQ(d.p, where + 512 * 1024);
    EXPECT_TRUE(Holds(keep) && Holds(b) && Holds(c) && Holds(d));
    for (const CBlock& x : {keep, b, c, d})
        BulkMemory::Free(x.p, x.bytes);
}

TEST(BulkMemory, ThreadsAllocateAndFreeTogether)
{
    const std::size_t inUse = BulkMemory::BytesInUse();
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            for (int round = 0; round < 50; ++round) {
                std::vector<CBlock> mine;
                for (int i = 0; i < 8; ++i)
                    mine.push_back(Fill(static_cast<std::size_t>(20000 + 7919 * (i + round + t)),
                                        static_cast<unsigned char>(t * 16 + i + 1)));
                for (const CBlock& b : mine) {
                    bad[static_cast<std::size_t>(t)] += Holds(b) ? 0 : 1;
                    BulkMemory::Free(b.p, b.bytes);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse);
}

// A free of a block that is not held (freed already, or with another size)
// is refused before it touches the pool: under AddressSanitizer with its
// report, otherwise with an assertion. Left alone, freeing a block twice
// unmapped its region under the block still held beside it.
TEST(BulkMemoryDeathTest, FreeOfABlockNotHeldIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef MDN_TEST_ASAN
    const char* const report = "AddressSanitizer";
#else
    const char* const report = "Assertion Failed! Free of a block not held";
#endif
    const struct {
        const char* name;
        void (*misuse)(const CBlock& freed, const CBlock& held);
    } cases[] = {
        {"freed twice", [](const CBlock& freed, const CBlock&) { BulkMemory::Free(freed.p, freed.bytes); }},
        {"freed twice, then the room asked for",
         [](const CBlock& freed, const CBlock& held) {
             BulkMemory::Free(freed.p, freed.bytes);
             CBlock next = Fill(held.bytes, 9);
             if (next.p == held.p)
                 std::fputs("the held block's room was handed out again\n", stderr);
         }},
        {"held block freed with another size",
         [](const CBlock&, const CBlock& held) { BulkMemory::Free(held.p, held.bytes * 2); }},
        {"inside a held block",
         [](const CBlock&, const CBlock& held) { BulkMemory::Free(held.p + 4096, 20000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBlock held = Fill(100000, 1);
        CBlock freed = Fill(100000, 2);
        BulkMemory::Free(freed.p, freed.bytes);
        EXPECT_DEATH(c.misuse(freed, held), report);
        EXPECT_TRUE(Holds(held));
        BulkMemory::Free(held.p, held.bytes);
    }
}

// While a scope lives on the thread, small blocks come from the regions as
// well and go back there when freed, from any thread; outside it they come
// from operator new again.
TEST(BulkMemory, SmallBlocksInRegionsWithinAScope)
{
    const std::size_t inUse = BulkMemory::BytesInUse();
    std::vector<CBlock> blocks;
    {
        const BulkMemory::CSmallInRegions scope;
        for (const std::size_t bytes :
             {std::size_t{1}, std::size_t{60}, std::size_t{4097}, std::size_t{9000}})
            blocks.push_back(Fill(bytes, static_cast<unsigned char>(bytes)));
        blocks.push_back(Fill(BulkMemory::kMinBytes + 100, 7));
        {
            const BulkMemory::CSmallInRegions nested;
        }
        blocks.push_back(Fill(200, 9));
    }
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse + 64 + 64 + 4160 + 9024 + BulkMemory::kMinBytes + 128 + 256);
    CBlock outside = Fill(200, 11);
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse + 64 + 64 + 4160 + 9024 + BulkMemory::kMinBytes + 128 + 256);
    for (const CBlock& b : blocks)
        EXPECT_TRUE(Holds(b)) << b.bytes;
    std::thread other([&] {
        for (std::size_t i = 0; i < 3; ++i)
            BulkMemory::Free(blocks[i].p, blocks[i].bytes);
    });
    other.join();
    for (std::size_t i = 3; i < blocks.size(); ++i)
        BulkMemory::Free(blocks[i].p, blocks[i].bytes);
    EXPECT_TRUE(Holds(outside));
    BulkMemory::Free(outside.p, outside.bytes);
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse);
}

// A vector on the bulk allocator takes its room from the regions as it
// grows, keeps its elements through every move, and gives each block back
// with the size it took (a free of another size is refused).
TEST(BulkMemory, VectorsOnTheAllocatorGiveEveryBlockBack)
{
    const std::size_t inUse = BulkMemory::BytesInUse();
    {
        std::vector<std::uint64_t, TBulkAllocator<std::uint64_t>> words;
        for (std::uint64_t i = 0; i < 100000; ++i)
            words.push_back(i * 7);
        EXPECT_GE(BulkMemory::BytesInUse(), inUse + words.capacity() * sizeof(std::uint64_t));
        for (std::uint64_t i = 0; i < words.size(); i += 997)
            ASSERT_EQ(words[i], i * 7);
        struct Pair {
            void* a;
            bool b;
        };
        std::vector<Pair, TBulkAllocator<Pair>> pairs;
        pairs.reserve(3000);
        pairs.resize(3000, Pair{&words, true});
        words.clear();
        words.shrink_to_fit();
        EXPECT_EQ(pairs.back().a, &words);
    }
    EXPECT_EQ(BulkMemory::BytesInUse(), inUse);
}
