#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/BulkMemory.h"
#include "platform/core/SmallBlocks.h"

#if defined(__SANITIZE_ADDRESS__)
#define MDN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MDN_TEST_ASAN 1
#endif
#endif

namespace {
struct CBlock {
    unsigned char* p = nullptr;
    std::size_t bytes = 0;
    unsigned char mark = 0;
};

CBlock Fill(std::size_t bytes, unsigned char mark)
{
    CBlock b{static_cast<unsigned char*>(SmallBlocks::Allocate(bytes)), bytes, mark};
    std::memset(b.p, mark, bytes);
    return b;
}

bool Holds(const CBlock& b)
{
    for (std::size_t i = 0; i < b.bytes; ++i)
        if (b.p[i] != b.mark)
            return false;
    return true;
}

// A class that takes its memory from the blocks, and a larger one derived from it.
struct CSmall {
    MDN_SMALL_BLOCKS
    virtual ~CSmall() = default;
    std::uint64_t value = 0;
};
struct CLarger : CSmall {
    unsigned char more[300] = {};
};
}  // namespace

// Blocks of every size keep their bytes while others come and go, and are
// aligned for what the record classes hold.
TEST(SmallBlocks, BlocksKeepTheirBytes)
{
    std::vector<CBlock> blocks;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t bytes :
             {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{56}, std::size_t{80},
              std::size_t{255}, std::size_t{256}, std::size_t{257}, std::size_t{4000}})
            for (int k = 0; k < 500; ++k)
                blocks.push_back(Fill(bytes, static_cast<unsigned char>(blocks.size() * 37 + 1)));
        // Every other block freed, then as many made again.
        for (std::size_t i = 0; i < blocks.size(); i += 2) {
            SmallBlocks::Free(blocks[i].p, blocks[i].bytes);
            blocks[i] = Fill(blocks[i].bytes, static_cast<unsigned char>(i * 11 + 3));
        }
    }
    for (const CBlock& b : blocks) {
        ASSERT_TRUE(Holds(b)) << b.bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % 8, 0u) << b.bytes;
    }
    for (const CBlock& b : blocks)
        SmallBlocks::Free(b.p, b.bytes);
    SmallBlocks::Free(nullptr, 8);
}

#ifndef MDN_TEST_ASAN
// Slabs whose blocks are all freed go back, except the last of a size.
TEST(SmallBlocks, EmptySlabsGoBack)
{
    constexpr std::size_t kBytes = 136;  // a size no other test uses
    const std::size_t before = SmallBlocks::SlabBytes();
    const std::size_t perSlab = SmallBlocks::kSlabBytes / kBytes;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < perSlab * 3 + 1; ++i)
        blocks.push_back(SmallBlocks::Allocate(kBytes));
    EXPECT_EQ(SmallBlocks::SlabBytes(), before + 4 * SmallBlocks::kSlabBytes);
    for (void* p : blocks)
        SmallBlocks::Free(p, kBytes);
    EXPECT_EQ(SmallBlocks::SlabBytes(), before + SmallBlocks::kSlabBytes);
    // The slab kept serves the next blocks.
    void* again = SmallBlocks::Allocate(kBytes);
    EXPECT_EQ(SmallBlocks::SlabBytes(), before + SmallBlocks::kSlabBytes);
    SmallBlocks::Free(again, kBytes);
}
#endif

// A class's new and delete go through the blocks with the dynamic type's size.
TEST(SmallBlocks, ClassesDeletedThroughTheirBase)
{
    std::vector<std::unique_ptr<CSmall>> objects;
    for (int i = 0; i < 2000; ++i) {
        objects.push_back(i % 3 ? std::make_unique<CSmall>() : std::make_unique<CLarger>());
        objects.back()->value = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15u;
    }
    for (std::size_t i = 0; i < objects.size(); i += 2)
        objects[i].reset();
    for (std::size_t i = 1; i < objects.size(); i += 2)
        EXPECT_EQ(objects[i]->value, static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15u);
}

TEST(SmallBlocks, ThreadsAllocateAndFreeTogether)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] {
            std::deque<CBlock> blocks;
            for (int i = 0; i < 20000; ++i) {
                blocks.push_back(
                    Fill(static_cast<std::size_t>(8 + (i + t) % 120), static_cast<unsigned char>(t + i)));
                if (i % 3 == 0) {
                    SmallBlocks::Free(blocks.front().p, blocks.front().bytes);
                    blocks.pop_front();
                }
            }
            bool all = true;
            for (const CBlock& b : blocks) {
                all = all && Holds(b);
                SmallBlocks::Free(b.p, b.bytes);
            }
            ok[static_cast<std::size_t>(t)] = all ? 1 : 0;
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(ok[static_cast<std::size_t>(t)], 1) << t;
}

// A fork while another thread allocates and frees: the child finds neither
// allocator held by a thread it does not have, and allocates at once.
TEST(SmallBlocks, AForkFindsTheAllocatorsFree)
{
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop) {
            void* small = SmallBlocks::Allocate(40);
            void* large = BulkMemory::Allocate(100000);
            SmallBlocks::Free(small, 40);
            BulkMemory::Free(large, 100000);
        }
    });
    // Without the fork handlers most children hang: 18 of 30 did.
    int stuck = 0;
    for (int i = 0; i < 40; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            void* small = SmallBlocks::Allocate(40);
            void* large = BulkMemory::Allocate(100000);
            SmallBlocks::Free(small, 40);
            BulkMemory::Free(large, 100000);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        stuck += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    stop = true;
    busy.join();
    EXPECT_EQ(stuck, 0);
}
