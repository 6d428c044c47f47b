#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/RecordStore.h"
#include "StoreTestRecords.h"

// A record holding one number, made from one stored byte.
class CByteRec : public CBaseDBRec {
public:
    CByteRec() = default;
    explicit CByteRec(int value) : m_value(value) {}
    int m_value = -1;
};
template <>
inline constexpr bool kRecordFreedWithBlock<CByteRec> = true;

// A record that owns memory, and how many of them are alive.
class COwningRec : public CBaseDBRec {
public:
    COwningRec() { ++s_alive; }
    explicit COwningRec(int value) : m_value(std::make_unique<int>(value)) { ++s_alive; }
    COwningRec(const COwningRec&) = delete;
    COwningRec& operator=(const COwningRec&) = delete;
    ~COwningRec() override { --s_alive; }
    std::unique_ptr<int> m_value;
    static inline int s_alive = 0;
};

namespace {
using State = CRecordStore::State;

// What a loader keeps for its store: how many records were made from the
// bytes.
struct CLoader {
    CRecordStore store;
    std::size_t made = 0;
    bool lazily = true;
    unsigned chunkShift = CRecordStore::kChunkShift;

    static void Unpack(void* ctx)
    {
        auto& self = *static_cast<CLoader*>(ctx);
        if (self.lazily) {
            self.store.ViewLazily<CByteRec>(
                self.store.Size(),
                [&self](CByteRec& rec, std::size_t i) {
                    rec.m_value = self.store.Bytes()[i];
                    ++self.made;
                },
                self.chunkShift);
            return;
        }
        TRecordBlock<CByteRec>& block = self.store.NewBlock<CByteRec>(self.store.Size());
        CRecordChange list = self.store.Fill();
        for (std::size_t i = 0; i < self.store.Size(); ++i) {
            CByteRec& rec = block.Emplace();
            rec.m_value = self.store.Bytes()[i];
            list.AppendFromBlock(rec);
            ++self.made;
        }
    }

    // count records whose bytes are 0, 1, 2, ... (mod 256).
    explicit CLoader(std::size_t count, bool lazy = true) : lazily(lazy)
    {
        PackCountingBytes(store, count, &Unpack, this);
    }
};

int ValueAt(CRecordStore& store, std::size_t i)
{
    const CBaseDBRec* rec = store.At(i);
    return rec ? static_cast<const CByteRec*>(rec)->m_value : -2;
}

std::vector<int> Values(CRecordStore& store)
{
    std::vector<int> values;
    for (const CBaseDBRec* rec : store.All())
        values.push_back(static_cast<const CByteRec*>(rec)->m_value);
    return values;
}

std::vector<int> Expected(std::size_t count)
{
    std::vector<int> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(static_cast<int>(i % 256));
    return values;
}
}  // namespace

TEST(RecordStore, ReadingMakesOnlyTheChunkRead)
{
    CLoader loader(600);
    EXPECT_EQ(loader.store.GetState(), State::kPacked);
    EXPECT_EQ(loader.store.Size(), 600u);
    const std::uint32_t version = loader.store.Version();

    EXPECT_EQ(ValueAt(loader.store, 300), 44);  // 300 mod 256
    EXPECT_EQ(loader.store.GetState(), State::kPartlyMade);
    EXPECT_EQ(loader.made, CRecordStore::kChunk);
    EXPECT_EQ(ValueAt(loader.store, 599), 87);
    EXPECT_EQ(loader.made, CRecordStore::kChunk + 600 - 2 * CRecordStore::kChunk);
    EXPECT_EQ(ValueAt(loader.store, 600), -2);

    // The whole list: every record made once, the bytes still the records' form.
    EXPECT_EQ(Values(loader.store), Expected(600));
    EXPECT_EQ(loader.made, 600u);
    EXPECT_EQ(loader.store.GetState(), State::kMade);
    EXPECT_NE(loader.store.Bytes(), nullptr);
    EXPECT_EQ(loader.store.Version(), version);
}

// A loader's smaller chunks: a read makes the chunk it falls in, the last
// one short; a chunk larger than the store's own is not taken.
TEST(RecordStore, ChunksOfTheLoadersSize)
{
    const struct {
        unsigned shift;
        std::size_t madeAt300, madeAt599;  // chunk [288, 320); last chunk [576, 600)
    } cases[] = {{5, 32, 24}, {0, 1, 1}, {3, 8, 8}, {12, 256, 88}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        CLoader loader(600);
        loader.chunkShift = c.shift;
        EXPECT_EQ(ValueAt(loader.store, 300), 44);
        EXPECT_EQ(loader.made, c.madeAt300);
        EXPECT_EQ(ValueAt(loader.store, 599), 87);
        EXPECT_EQ(loader.made, c.madeAt300 + c.madeAt599);
        EXPECT_EQ(Values(loader.store), Expected(600));
        EXPECT_EQ(loader.made, 600u);
        EXPECT_EQ(loader.store.GetState(), State::kMade);
    }
}

// Every change, whatever state the store is in, leaves the records it
// should and drops the stored bytes; reads after it see the change.
TEST(RecordStore, ChangesInEveryState)
{
    enum class Before { kNothing, kReadOne, kReadAll };
    enum class Change { kDelete, kReplace, kAdd };
    struct Case {
        const char* name;
        bool lazy;
        Before before;
        Change change;
    };
    const Case cases[] = {
        {"delete while packed", true, Before::kNothing, Change::kDelete},
        {"replace while packed", true, Before::kNothing, Change::kReplace},
        {"add while packed", true, Before::kNothing, Change::kAdd},
        {"delete while partly made", true, Before::kReadOne, Change::kDelete},
        {"replace while partly made", true, Before::kReadOne, Change::kReplace},
        {"add while partly made", true, Before::kReadOne, Change::kAdd},
        {"delete when made", true, Before::kReadAll, Change::kDelete},
        {"replace when made whole", false, Before::kReadOne, Change::kReplace},
        {"add when made whole", false, Before::kNothing, Change::kAdd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoader loader(600, c.lazy);
        CRecordStore& store = loader.store;
        if (c.before == Before::kReadOne) {
            EXPECT_EQ(ValueAt(store, 3), 3);
        }
        if (c.before == Before::kReadAll) {
            EXPECT_EQ(Values(store), Expected(600));
        }
        const std::uint32_t version = store.Version();
        std::vector<int> expected = Expected(600);
        switch (c.change) {
            case Change::kDelete:
                store.Change().Erase(0);
                expected.erase(expected.begin());
                break;
            case Change::kReplace:
                store.Change().Replace(300, std::make_unique<CByteRec>(1000));
                expected[300] = 1000;
                break;
            case Change::kAdd:
                store.Fill().Append(std::make_unique<CByteRec>(2000));
                expected.push_back(2000);
                break;
        }
        EXPECT_EQ(store.GetState(), State::kChanged);
        EXPECT_EQ(store.Bytes(), nullptr);
        EXPECT_NE(store.Version(), version);
        EXPECT_EQ(store.Size(), expected.size());
        EXPECT_EQ(ValueAt(store, 0), expected[0]);
        EXPECT_EQ(ValueAt(store, 300), expected[300]);
        EXPECT_EQ(Values(store), expected);
        EXPECT_EQ(loader.made, 600u);
    }
}

TEST(RecordStore, LoadingAndClearing)
{
    CRecordStore store;
    EXPECT_EQ(store.GetState(), State::kMade);
    EXPECT_EQ(store.Size(), 0u);

    // A loader's list of records made at once is no change.
    TRecordBlock<CByteRec>& block = store.NewBlock<CByteRec>(3);
    for (int i = 0; i < 3; ++i) {
        block.Emplace().m_value = 10 * i;
        store.Fill().AppendFromBlock(block.Data()[i]);
    }
    EXPECT_EQ(store.GetState(), State::kMade);
    EXPECT_EQ(Values(store), (std::vector<int>{0, 10, 20}));

    // A block viewed in place is made; its list is filled when asked for.
    CRecordStore viewed;
    TRecordBlock<CByteRec>& held = viewed.NewBlock<CByteRec>(2);
    held.Emplace().m_value = 7;
    held.Emplace().m_value = 8;
    viewed.ViewBlock(held);
    EXPECT_EQ(viewed.GetState(), State::kViewed);
    EXPECT_EQ(ValueAt(viewed, 1), 8);
    EXPECT_EQ(viewed.GetState(), State::kViewed);
    EXPECT_EQ(Values(viewed), (std::vector<int>{7, 8}));
    EXPECT_EQ(viewed.GetState(), State::kMade);

    // Clearing a changed store with records of its blocks and of its own.
    store.Change().Append(std::make_unique<CByteRec>(30));
    EXPECT_EQ(store.GetState(), State::kChanged);
    store.Clear();
    EXPECT_EQ(store.GetState(), State::kMade);
    EXPECT_EQ(store.Size(), 0u);
    EXPECT_EQ(store.At(0), nullptr);

    // A packed store cleared before any reading makes nothing.
    CLoader loader(10);
    loader.store.Clear();
    EXPECT_EQ(loader.made, 0u);
    EXPECT_EQ(loader.store.Size(), 0u);
}

namespace {
// count owning records made 4 at a time from bytes 0, 1, 2, ...; the fill
// of record failAt throws once.
struct COwningLoader {
    CRecordStore store;
    std::size_t failAt = ~std::size_t{0};

    explicit COwningLoader(std::size_t count) { PackCountingBytes(store, count, &Unpack, this); }
    static void Unpack(void* ctx)
    {
        auto& self = *static_cast<COwningLoader*>(ctx);
        self.store.ViewLazily<COwningRec>(
            self.store.Size(),
            [&self](COwningRec& rec, std::size_t i) {
                if (i == self.failAt) {
                    self.failAt = ~std::size_t{0};
                    throw std::runtime_error("fill failed");
                }
                rec.m_value = std::make_unique<int>(self.store.Bytes()[i]);
            },
            2);
    }
    int ValueAt(std::size_t i) { return *static_cast<const COwningRec*>(store.At(i))->m_value; }
};
}  // namespace

// Records made at their first reading are the store's: destroyed with it,
// each once and only those made, whatever came between.
TEST(RecordStore, LazilyMadeRecordsDestroyedOnce)
{
    enum class Then { kNothing, kClear, kChange, kFillFails };
    const struct {
        const char* name;
        Then then;
        int aliveAfter;
    } cases[] = {
        {"store destroyed", Then::kNothing, 4},
        {"cleared", Then::kClear, 0},
        {"all made, one replaced, one deleted", Then::kChange, 11},
        {"a fill fails half-way through a chunk", Then::kFillFails, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            COwningLoader loader(10);
            EXPECT_EQ(loader.ValueAt(5), 5);  // chunk [4, 8)
            EXPECT_EQ(COwningRec::s_alive, 4);
            switch (c.then) {
                case Then::kNothing:
                    break;
                case Then::kClear:
                    loader.store.Clear();
                    break;
                case Then::kChange: {
                    CRecordChange list = loader.store.Change();
                    list.Replace(5, std::make_unique<COwningRec>(50));
                    list.Erase(0);
                    EXPECT_EQ(*static_cast<const COwningRec*>(loader.store.At(4))->m_value, 50);
                    break;
                }
                case Then::kFillFails:
                    loader.failAt = 9;
                    EXPECT_THROW(loader.store.At(8), std::runtime_error);
                    EXPECT_EQ(COwningRec::s_alive, 4);
                    EXPECT_FALSE(loader.store.IsMade(8));
                    EXPECT_EQ(loader.ValueAt(9), 9);
                    EXPECT_TRUE(loader.store.IsMade(8));
                    break;
            }
            EXPECT_EQ(COwningRec::s_alive, c.aliveAfter);
        }
        EXPECT_EQ(COwningRec::s_alive, 0);
    }
}

// An index derived from the records is made once while they stay as they
// are (whatever is made from their bytes meanwhile), made again after any
// change, and dropped with them; one of each type.
TEST(RecordStore, DerivedIndexesFollowTheRecords)
{
    struct Count {
        std::size_t value = 0;
    };
    struct Sum {
        long value = 0;
    };
    static constexpr TDerivedKey<Count> kCount{"count"};
    static constexpr TDerivedKey<Sum> kSum{"sum"};
    CLoader loader(600);
    CRecordStore& store = loader.store;
    int counted = 0, summed = 0;
    const auto count = [&] {
        return store
            .Derived(kCount,
                     [&](Count& made) {
                         ++counted;
                         made.value = store.Size();
                     })
            .value;
    };
    const auto sum = [&] {
        return store
            .Derived(kSum,
                     [&](Sum& made) {
                         ++summed;
                         for (std::size_t i = 0; i < count(); ++i)
                             made.value += ValueAt(store, i);
                     })
            .value;
    };
    const long loaded = 2 * (255 * 256 / 2) + 87 * 88 / 2;

    EXPECT_EQ(count(), 600u);
    EXPECT_EQ(ValueAt(store, 300), 44);
    EXPECT_EQ(sum(), loaded);
    EXPECT_EQ(loader.made, 600u);
    EXPECT_EQ(Values(store), Expected(600));
    EXPECT_EQ(store.GetState(), State::kMade);
    EXPECT_EQ(sum(), loaded);
    EXPECT_EQ(count(), 600u);
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(summed, 1);

    store.Change().Replace(300, std::make_unique<CByteRec>(1000));
    EXPECT_EQ(sum(), loaded - 44 + 1000);
    EXPECT_EQ(counted, 2);
    store.NoteChanged();
    EXPECT_EQ(sum(), loaded - 44 + 1000);
    EXPECT_EQ(summed, 3);

    store.Clear();
    EXPECT_EQ(sum(), 0);
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(counted, 4);
}

namespace {
std::vector<int> LiveValues(CRecordChange& list)
{
    std::vector<int> values;
    for (std::size_t i = 0; i < list.Size(); ++i)
        values.push_back(static_cast<const CLiveRec*>(list[i])->m_value);
    return values;
}
}  // namespace

// Records of a block and records made with new, replaced, erased, moved
// and cut: each made record is deleted once, by the store, and never one
// of a block.
TEST(RecordStore, ChangesOwnWhatTheyHold)
{
    {
        CRecordStore store;
        TRecordBlock<CLiveRec>& block = store.NewBlock<CLiveRec>(3);
        for (int i = 0; i < 3; ++i)
            block.Emplace().m_value = i;
        CRecordChange fill = store.Fill();
        for (int i = 0; i < 3; ++i)
            fill.AppendFromBlock(block.Data()[i]);
        CLiveRec stray(99);
        EXPECT_THROW(fill.AppendFromBlock(stray), std::logic_error);
        fill.Append(std::make_unique<CLiveRec>(10));
        fill.Append(std::make_unique<CLiveRec>(11));
        EXPECT_EQ(CLiveRec::s_alive, 6);

        CRecordChange list = store.Change();
        list.Replace(0, std::make_unique<CLiveRec>(20));  // a block's record stays in its block
        list.Replace(3, std::make_unique<CLiveRec>(21));  // 10 goes
        EXPECT_EQ(CLiveRec::s_alive, 7);
        list.Erase(1);  // of the block
        list.Erase(3);  // 11 goes
        EXPECT_EQ(CLiveRec::s_alive, 6);
        list.Insert(1, std::make_unique<CLiveRec>(22));
        list.Move(0, 3);
        EXPECT_EQ(LiveValues(list), (std::vector<int>{22, 2, 21, 20}));

        EXPECT_EQ(store.SlotAt(0), CRecordStore::Slot::kOwned);
        EXPECT_EQ(store.SlotAt(1), CRecordStore::Slot::kInBlock);
        list.Truncate(3);  // 20 goes
        EXPECT_EQ(CLiveRec::s_alive, 6);
        list.Erase(2);  // 21 goes
        EXPECT_EQ(CLiveRec::s_alive, 5);
        EXPECT_EQ(LiveValues(list), (std::vector<int>{22, 2}));
        EXPECT_EQ(store.Size(), 2u);
    }
    EXPECT_EQ(CLiveRec::s_alive, 0);
}

namespace {
int OwningValue(const CRecordStore& store, std::size_t i)
{
    const auto* rec = static_cast<const COwningRec*>(store.At(i));
    return rec && rec->m_value ? *rec->m_value : -1;
}
}  // namespace

// Fill lists what it is given in every state, and changes records as
// loaded by one rule: none is lost, none outlives the store.
TEST(RecordStore, FillInEveryState)
{
    enum class Make {
        kPacked,
        kLazyWithBytes,
        kLazyWithoutBytes,
        kViewedWithoutBytes,
        kMadeWithBytes,
        kMade,
        kChanged
    };
    const struct {
        const char* name;
        Make make;
        State before, after;
    } cases[] = {
        {"packed", Make::kPacked, State::kPacked, State::kChanged},
        {"partly made, bytes kept", Make::kLazyWithBytes, State::kPartlyMade, State::kChanged},
        {"partly made, no bytes", Make::kLazyWithoutBytes, State::kPartlyMade, State::kChanged},
        {"viewed, no bytes", Make::kViewedWithoutBytes, State::kViewed, State::kChanged},
        {"made, bytes kept", Make::kMadeWithBytes, State::kMade, State::kChanged},
        {"made", Make::kMade, State::kMade, State::kMade},
        {"changed", Make::kChanged, State::kChanged, State::kChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            COwningLoader loader(3);
            CRecordStore& store = loader.store;
            const auto fillLazily = [](CRecordStore& s) {
                s.ViewLazily<COwningRec>(3, [](COwningRec& rec, std::size_t i) {
                    rec.m_value = std::make_unique<int>(static_cast<int>(i));
                });
            };
            switch (c.make) {
                case Make::kPacked:
                    break;
                case Make::kLazyWithBytes:
                    EXPECT_EQ(OwningValue(store, 1), 1);
                    break;
                case Make::kLazyWithoutBytes:
                    store.Clear();
                    fillLazily(store);
                    EXPECT_EQ(OwningValue(store, 1), 1);
                    break;
                case Make::kViewedWithoutBytes: {
                    store.Clear();
                    TRecordBlock<COwningRec>& block = store.NewBlock<COwningRec>(3);
                    for (int i = 0; i < 3; ++i)
                        block.Emplace().m_value = std::make_unique<int>(i);
                    store.ViewBlock(block);
                    break;
                }
                case Make::kMadeWithBytes:
                    EXPECT_EQ(store.All().size(), 3u);
                    break;
                case Make::kMade: {
                    store.Clear();
                    CRecordChange fill = store.Fill();
                    for (int i = 0; i < 3; ++i)
                        fill.Append(std::make_unique<COwningRec>(i));
                    break;
                }
                case Make::kChanged:
                    store.Change().Truncate(3);
                    break;
            }
            ASSERT_EQ(store.GetState(), c.before) << store;
            const std::uint32_t version = store.Version();

            store.Fill().Append(std::make_unique<COwningRec>(7));
            EXPECT_EQ(store.GetState(), c.after) << store;
            EXPECT_NE(store.Version(), version);
            ASSERT_EQ(store.Size(), 4u) << store;
            EXPECT_EQ(OwningValue(store, 3), 7);
            EXPECT_EQ(store.SlotAt(3), CRecordStore::Slot::kOwned);
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(OwningValue(store, i), static_cast<int>(i));
        }
        EXPECT_EQ(COwningRec::s_alive, 0);
    }
}

namespace {
// Records of an identifier key (its four bytes) and a position each.
constexpr CStoredRecords::Layout kKeyLayout{0, 4, 7};
constexpr std::size_t kKeyedLength = 10;

struct CKeyedStore {
    CRecordStore store;
    explicit CKeyedStore(const std::vector<std::uint32_t>& keys)
    {
        std::shared_ptr<unsigned char> bytes(new unsigned char[kKeyedLength * keys.size()](),
                                             std::default_delete<unsigned char[]>());
        for (std::size_t i = 0; i < keys.size(); ++i)
            for (int b = 0; b < 4; ++b)
                bytes.get()[kKeyedLength * i + b] = static_cast<unsigned char>(keys[i] >> (24 - 8 * b));
        store.Pack(bytes, keys.size(), kKeyedLength, nullptr, nullptr, &kKeyLayout);
    }
};
}  // namespace

// The prefix bits answer every key asked, of 2^30 or more too (no six-bit
// identifier has one): never outside their table.
TEST(RecordStore, KeyPrefixesOfEveryKey)
{
    const std::uint32_t abc = 0x21222300;  // "AB" and more: prefix 0x884
    const struct {
        const char* name;
        std::vector<std::uint32_t> stored;
        std::uint32_t asked;
        bool may;
    } cases[] = {
        {"held prefix", {abc}, abc | 0x3FFFF, true},
        {"other prefix", {abc}, abc + (1u << 18), false},
        {"last six-bit prefix", {0x3FFFFFFF}, 0x3FFC0000, true},
        {"wide key, none stored", {abc, 0x3FFFFFFF}, 0xFFFFFFFF, false},
        {"2^30, none stored", {abc}, 1u << 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKeyedStore keyed(c.stored);
        for (std::uint32_t i = 0; i < CRecordStore::kQuestionsBeforePrefixes; ++i)
            EXPECT_TRUE(keyed.store.MayHoldKeyPrefix(0));
        EXPECT_EQ(keyed.store.MayHoldKeyPrefix(c.asked), c.may);
        // The first questions after a change are answered yes again.
        keyed.store.NoteChanged();
        EXPECT_TRUE(keyed.store.MayHoldKeyPrefix(c.asked));
    }
}

// Two indexes of one type under two keys are two indexes; a loader's seed
// is kept for the records it was made for, and never replaces one made.
TEST(RecordStore, DerivedIndexesByKeyAndSeeded)
{
    struct Numbers {
        std::vector<int> values;
    };
    static constexpr TDerivedKey<Numbers> kFirst{"first"};
    static constexpr TDerivedKey<Numbers> kSecond{"second"};
    CLoader loader(4);
    CRecordStore& store = loader.store;
    int made = 0;
    const auto make = [&](int value) {
        return [&made, value](Numbers& n) {
            ++made;
            n.values = {value};
        };
    };
    EXPECT_EQ(store.Derived(kFirst, make(1)).values, std::vector<int>{1});
    EXPECT_EQ(store.Derived(kSecond, make(2)).values, std::vector<int>{2});
    EXPECT_EQ(store.Derived(kFirst, make(3)).values, std::vector<int>{1});
    EXPECT_EQ(made, 2);

    // Made already: the seed is not taken, and says so.
    const Numbers& first = store.Derived(kFirst, make(4));
    EXPECT_FALSE(store.Seed(kSecond, Numbers{{5}}));
    EXPECT_EQ(store.Derived(kSecond, make(6)).values, std::vector<int>{2});
    EXPECT_EQ(&store.Derived(kFirst, make(7)), &first);

    // New records: the seed is theirs, and nothing is made.
    store.NoteChanged();
    EXPECT_TRUE(store.Seed(kSecond, Numbers{{8}}));
    EXPECT_EQ(store.Derived(kSecond, make(9)).values, std::vector<int>{8});
    EXPECT_EQ(store.Derived(kFirst, make(10)).values, std::vector<int>{10});
    EXPECT_EQ(made, 3);

    // A make that throws keeps nothing.
    store.NoteChanged();
    EXPECT_THROW(store.Derived(kFirst, [](Numbers&) { throw std::runtime_error("make failed"); }),
                 std::runtime_error);
    EXPECT_EQ(store.Derived(kFirst, make(11)).values, std::vector<int>{11});
}

// What a failing test prints of a store, its states, a key and a record.
TEST(RecordStore, Descriptions)
{
    const auto text = [](const auto& value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    CLoader loader(600);
    EXPECT_EQ(text(loader.store), "packed, 600 records, bytes kept, version 1");
    EXPECT_EQ(ValueAt(loader.store, 300), 44);
    EXPECT_EQ(text(loader.store), "partly made, 600 records (256 made), bytes kept, version 1");
    loader.store.Change().Append(std::make_unique<CByteRec>(1));
    EXPECT_EQ(text(loader.store), "changed, 601 records (1 owned, 600 in a block), version 2");
    EXPECT_EQ(text(State::kViewed), "viewed");
    EXPECT_EQ(text(CRecordStore::Slot::kInBlock), "in a block");

    EXPECT_EQ(text(CVkrDatabaseKey(3, 12, 0xFFFF, 0xFFFF, 0xFFFF, 2)), "(3, 12, -1, -1, -1; kind 2)");
    CVkrDatabaseKey runway(4, 7, -1, -1, -1, 3);
    runway.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    EXPECT_EQ(text(runway), "(4, 7, -1, -1, -1; kind 3, flag 1)");
    EXPECT_EQ(text(CBaseDBRec(215)), "CBaseDBRec, type 215");
}
