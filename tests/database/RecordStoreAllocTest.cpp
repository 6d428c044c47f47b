#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <vector>

#include "DATABASE/FRAMEWORK/RecordStore.h"
#include "StoreTestRecords.h"

// The allocations of this program fail on request: the n-th from the
// arming on throws std::bad_alloc, once.
namespace {
long g_failIn = -1;

void* Allocate(std::size_t n)
{
    if (g_failIn == 0) {
        g_failIn = -1;
        throw std::bad_alloc();
    }
    if (g_failIn > 0)
        --g_failIn;
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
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
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {
// What a change must leave as it found when it throws.
struct CSeen {
    std::vector<const CBaseDBRec*> recs;
    std::vector<CRecordStore::Slot> slots;
    std::uint32_t version;
    CRecordStore::State state;
    int alive;
    bool operator==(const CSeen&) const = default;
};

CSeen Seen(const CRecordStore& store)
{
    CSeen seen{{}, {}, store.Version(), store.GetState(), CLiveRec::s_alive};
    for (std::size_t i = 0; i < store.Size(); ++i) {
        seen.recs.push_back(store.At(i));
        seen.slots.push_back(store.SlotAt(i));
    }
    return seen;
}
}  // namespace

// Every change either is made whole or, when an allocation fails at any
// point of it, leaves the store as it was: the record handed in deleted,
// never listed, nothing deleted twice.
TEST(RecordStoreAlloc, EveryChangeAllOrNothing)
{
    using Change = std::function<void(TRecordBlock<CLiveRec>&, CRecordChange&)>;
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"append to records of a block",
         [](TRecordBlock<CLiveRec>&, CRecordChange& c) { c.Append(std::make_unique<CLiveRec>(9)); }},
        {"insert before records of a block",
         [](TRecordBlock<CLiveRec>&, CRecordChange& c) { c.Insert(0, std::make_unique<CLiveRec>(9)); }},
        {"replace a record of a block",
         [](TRecordBlock<CLiveRec>&, CRecordChange& c) { c.Replace(1, std::make_unique<CLiveRec>(9)); }},
        {"append from a block",
         [](TRecordBlock<CLiveRec>& block, CRecordChange& c) { c.AppendFromBlock(block.Data()[3]); }},
        {"reserve", [](TRecordBlock<CLiveRec>&, CRecordChange& c) { c.Reserve(100); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        for (long failAt = 0; !done && failAt < 50; ++failAt) {
            SCOPED_TRACE(failAt);
            {
                CRecordStore store;
                // Four records in a block, three of them listed.
                TRecordBlock<CLiveRec>& block = store.NewBlock<CLiveRec>(4);
                CRecordChange fill = store.Fill();
                for (int i = 0; i < 4; ++i)
                    block.Emplace().m_value = i;
                for (int i = 0; i < 3; ++i)
                    fill.AppendFromBlock(block.Data()[i]);
                CRecordChange list = store.Change();
                const CSeen before = Seen(store);
                g_failIn = failAt;
                try {
                    c.change(block, list);
                    g_failIn = -1;
                    done = true;
                } catch (const std::bad_alloc&) {
                    g_failIn = -1;
                    EXPECT_EQ(Seen(store), before) << store;
                }
            }
            EXPECT_EQ(CLiveRec::s_alive, 0);
        }
        EXPECT_TRUE(done);
    }
}

namespace {
// A loader's unpack step over stored bytes 0, 1, 2, ...: how it makes the records.
enum class Step { kLazily, kBlockViewed, kBlockListed, kOwnedListed };

struct CPackedLoader {
    CRecordStore store;
    Step step;

    CPackedLoader(Step how, std::size_t count) : step(how) { PackCountingBytes(store, count, &Unpack, this); }
    static void Unpack(void* ctx)
    {
        auto& self = *static_cast<CPackedLoader*>(ctx);
        CRecordStore& store = self.store;
        const std::size_t count = store.Size();
        const unsigned char* bytes = store.Bytes();
        if (self.step == Step::kLazily) {
            store.ViewLazily<CLiveRec>(
                count, [bytes](CLiveRec& rec, std::size_t i) { rec.m_value = bytes[i]; }, 1);
            return;
        }
        if (self.step == Step::kOwnedListed) {
            CRecordChange list = store.Fill();
            for (std::size_t i = 0; i < count; ++i)
                list.Append(std::make_unique<CLiveRec>(bytes[i]));
            return;
        }
        TRecordBlock<CLiveRec>& block = store.NewBlock<CLiveRec>(count);
        for (std::size_t i = 0; i < count; ++i)
            block.Emplace().m_value = bytes[i];
        if (self.step == Step::kBlockViewed) {
            store.ViewBlock(block);
            return;
        }
        CRecordChange list = store.Fill();
        for (std::size_t i = 0; i < count; ++i)
            list.AppendFromBlock(block.Data()[i]);
    }
    std::vector<int> Values() const
    {
        std::vector<int> values;
        for (const CBaseDBRec* rec : store.All())
            values.push_back(static_cast<const CLiveRec*>(rec)->m_value);
        return values;
    }
};
}  // namespace

// A first reading of packed records that meets an allocation failure at any
// point of the unpack step throws it and leaves the records readable: the
// next reading makes every record, each listed once.
TEST(RecordStoreAlloc, FailedFirstReadingLeavesRecordsReadable)
{
    const struct {
        const char* name;
        Step step;
    } cases[] = {
        {"made lazily", Step::kLazily},
        {"made into a block, viewed", Step::kBlockViewed},
        {"made into a block, listed", Step::kBlockListed},
        {"made owned, listed", Step::kOwnedListed},
    };
    constexpr std::size_t kCount = 5;
    const std::vector<int> expected{0, 1, 2, 3, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(whole ? "first reading: all records" : "first reading: record 3");
            bool done = false;
            for (long failAt = 0; !done && failAt < 50; ++failAt) {
                SCOPED_TRACE(failAt);
                {
                    CPackedLoader loader(c.step, kCount);
                    g_failIn = failAt;
                    try {
                        if (whole)
                            static_cast<void>(loader.store.All());
                        else
                            static_cast<void>(loader.store.At(3));
                        done = true;
                    } catch (const std::bad_alloc&) {
                    }
                    g_failIn = -1;
                    std::vector<int> values;
                    EXPECT_NO_THROW(values = loader.Values()) << loader.store;
                    EXPECT_EQ(values, expected);
                }
                EXPECT_EQ(CLiveRec::s_alive, 0);
            }
            EXPECT_TRUE(done);
        }
    }
}

// A record taken out for a change that may be undone goes back to its
// place, with its kind, when the hold ends, whichever allocation of an add
// made meanwhile failed (the version moves on); one let go leaves, deleted
// when it was owned. An owned record taken as the only one listed comes
// back owned, and is deleted with the store.
TEST(RecordStoreAlloc, TakenRecordGoesBackWhole)
{
    const struct {
        const char* name;
        int inBlock;  // records of a block listed first
        int ownedAt;  // where an owned record is inserted (-1: none)
        std::size_t take;
        std::size_t addAt;  // where the add puts its record
    } cases[] = {
        {"records of a block only", 3, -1, 1, 2},
        {"owned records listed", 3, 1, 1, 2},
        {"the only record, owned", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool owned = c.ownedAt >= 0;
        bool done = false;
        for (long failAt = 0; !done && failAt < 50; ++failAt) {
            SCOPED_TRACE(failAt);
            {
                CRecordStore store;
                TRecordBlock<CLiveRec>& block = store.NewBlock<CLiveRec>(3);
                CRecordChange fill = store.Fill();
                for (int i = 0; i < c.inBlock; ++i)
                    fill.AppendFromBlock(block.Emplace());
                if (owned)
                    fill.Insert(static_cast<std::size_t>(c.ownedAt), std::make_unique<CLiveRec>(7));
                const CSeen before = Seen(store);
                {
                    CTakenRecord taken = store.Change().Take(c.take);
                    g_failIn = failAt;
                    try {
                        store.Change().Insert(c.addAt, std::make_unique<CLiveRec>(9));
                        g_failIn = -1;
                        done = true;
                        store.Change().Take(c.addAt).Leave();
                    } catch (const std::bad_alloc&) {
                        g_failIn = -1;
                    }
                    EXPECT_EQ(CLiveRec::s_alive, before.alive);
                }
                const CSeen after = Seen(store);
                EXPECT_GT(after.version, before.version);
                EXPECT_EQ(after.recs, before.recs) << store;
                EXPECT_EQ(after.slots, before.slots) << store;
                EXPECT_EQ(after.alive, before.alive);

                const int alive = CLiveRec::s_alive;
                store.Change().Take(c.take).Leave();
                EXPECT_EQ(CLiveRec::s_alive, owned ? alive - 1 : alive);
                EXPECT_EQ(store.Size(), before.recs.size() - 1);
            }
            EXPECT_EQ(CLiveRec::s_alive, 0);
        }
        EXPECT_TRUE(done);
    }
    // Taken and put back with nothing added between: owned still, and
    // deleted with the store.
    {
        CRecordStore store;
        store.Fill().Append(std::make_unique<CLiveRec>(7));
        store.Change().Take(0).PutBack();
        EXPECT_EQ(store.SlotAt(0), CRecordStore::Slot::kOwned) << store;
    }
    EXPECT_EQ(CLiveRec::s_alive, 0);
}
