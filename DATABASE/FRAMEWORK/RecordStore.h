#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/StoredRecords.h"
#include "platform/core/BulkMemory.h"

// Owns a contiguous block of records that a loader allocated at once.
class CRecordBlock {
public:
    virtual ~CRecordBlock() = default;
    // Whether a record lies in the block's memory.
    bool Contains(const CBaseDBRec* rec) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(rec);
        const std::less<const unsigned char*> before;
        return !before(p, m_begin) && before(p, m_end);
    }

protected:
    void SetRange(const void* begin, std::size_t bytes)
    {
        m_begin = static_cast<const unsigned char*>(begin);
        m_end = m_begin + bytes;
    }

private:
    const unsigned char* m_begin = nullptr;
    const unsigned char* m_end = nullptr;
};

// How a block's room is used: filled as soon as it is made (large blocks
// from BulkMemory, which fills at few page faults), or made a chunk at a
// time at first use (operator new: only the pages touched are faulted in, so
// that a first use does not fill a whole huge page for one chunk).
enum class RecordRoom { kFilledAtOnce, kTouchedInChunks };

// Room for capacity records of one class, as room says, and extraBytes
// after them (aligned to BulkMemory::kAlignment) in the same allocation.
template <class Rec>
class TRecordRoom {
    static_assert(alignof(Rec) <= BulkMemory::kAlignment);

public:
    TRecordRoom(std::size_t capacity, RecordRoom room, std::size_t extraBytes = 0)
        : m_capacity(capacity),
          m_extraAt(extraBytes ? (capacity * sizeof(Rec) + BulkMemory::kAlignment - 1) /
                                     BulkMemory::kAlignment * BulkMemory::kAlignment
                               : capacity * sizeof(Rec)),
          m_allocated(m_extraAt + extraBytes),
          m_room(room)
    {
        m_recs =
            static_cast<Rec*>(room == RecordRoom::kFilledAtOnce
                                  ? BulkMemory::Allocate(m_allocated)
                                  : ::operator new (m_allocated, std::align_val_t{BulkMemory::kAlignment}));
    }
    ~TRecordRoom()
    {
        if (m_room == RecordRoom::kFilledAtOnce)
            BulkMemory::Free(m_recs, m_allocated);
        else
            ::operator delete (static_cast<void*>(m_recs), std::align_val_t{BulkMemory::kAlignment});
    }
    TRecordRoom(const TRecordRoom&) = delete;
    TRecordRoom& operator=(const TRecordRoom&) = delete;

    Rec* Data() const { return m_recs; }
    std::size_t Capacity() const { return m_capacity; }
    std::size_t Bytes() const { return m_capacity * sizeof(Rec); }
    // The extra bytes.
    void* Extra() const { return reinterpret_cast<unsigned char*>(m_recs) + m_extraAt; }

private:
    Rec* m_recs = nullptr;
    std::size_t m_capacity;
    std::size_t m_extraAt;
    std::size_t m_allocated;
    RecordRoom m_room;
};

// Room for records of one class in one allocation; they are built in order
// and destroyed in reverse order with the block.
template <class Rec>
class TRecordBlock : public CRecordBlock {
public:
    // count default records.
    explicit TRecordBlock(std::size_t count) : TRecordBlock(count, nullptr)
    {
        while (m_built < count)
            Emplace();
    }
    // Room for capacity records, none built yet.
    TRecordBlock(std::size_t capacity, std::nullptr_t, RecordRoom room = RecordRoom::kFilledAtOnce)
        : m_room(capacity, room)
    {
        SetRange(m_room.Data(), m_room.Bytes());
    }
    ~TRecordBlock() override
    {
        // Only Rec objects live here: the destructor is called without
        // dispatch, and not at all for records that own nothing.
        if constexpr (!kRecordFreedWithBlock<Rec>)
            while (m_built > 0)
                m_room.Data()[--m_built].Rec::~Rec();
    }
    TRecordBlock(const TRecordBlock&) = delete;
    TRecordBlock& operator=(const TRecordBlock&) = delete;

    Rec* Data() { return m_room.Data(); }
    std::size_t Built() const { return m_built; }
    std::size_t Capacity() const { return m_room.Capacity(); }
    // Builds the next default record (within the capacity), so that a loader
    // fills each record while its memory is at hand.
    Rec& Emplace()
    {
        if (m_built >= m_room.Capacity())
            throw std::length_error("record block full");
        Rec* rec = ::new (static_cast<void*>(m_room.Data() + m_built)) Rec();
        ++m_built;
        return *rec;
    }

private:
    TRecordRoom<Rec> m_room;
    std::size_t m_built = 0;
};

// A block whose records are made in place a chunk (2^chunkShift records) at
// a time, in any order, at the first reading of one of them; the records
// made are destroyed with the block.
class CLazyRecordBlock : public CRecordBlock {
public:
    std::size_t Size() const { return m_count; }
    bool IsMade(std::size_t index) const { return m_chunkMade[index >> m_chunkShift] != 0; }
    // Record index, made first with its chunk if it is not yet.
    CBaseDBRec* At(std::size_t index)
    {
        const std::size_t chunk = index >> m_chunkShift;
        if (!m_chunkMade[chunk])
            MakeChunk(chunk);
        return RecordAt(index);
    }
    // Makes every chunk not yet made.
    void MakeAll()
    {
        for (std::size_t chunk = 0; chunk < m_chunkMade.size(); ++chunk)
            if (!m_chunkMade[chunk])
                MakeChunk(chunk);
    }

protected:
    CLazyRecordBlock(std::size_t count, unsigned chunkShift)
        : m_chunkMade((count + (std::size_t{1} << chunkShift) - 1) >> chunkShift, 0),
          m_count(count),
          m_chunkShift(chunkShift)
    {
    }
    virtual CBaseDBRec* RecordAt(std::size_t index) = 0;
    // Builds records [first, end); none of them is left built when it throws.
    virtual void MakeRange(std::size_t first, std::size_t end) = 0;
    // The chunks made, each as [first, end), the last first.
    template <class Fn>
    void ForEachMadeChunkBackwards(Fn fn) const
    {
        for (std::size_t chunk = m_chunkMade.size(); chunk-- > 0;)
            if (m_chunkMade[chunk])
                fn(chunk << m_chunkShift, std::min(m_count, (chunk + 1) << m_chunkShift));
    }

private:
    void MakeChunk(std::size_t chunk)
    {
        MakeRange(chunk << m_chunkShift, std::min(m_count, (chunk + 1) << m_chunkShift));
        m_chunkMade[chunk] = 1;
    }

    std::vector<unsigned char> m_chunkMade;
    std::size_t m_count;
    unsigned m_chunkShift;
};

// The typed lazy block: each record is a default Rec built in place, then
// given its content by fill(rec, index), or fill(rec, index, extra) with
// the extra bytes asked for beside the records (room the records use).
template <class Rec, class FillFn>
class TLazyRecordBlock final : public CLazyRecordBlock {
public:
    TLazyRecordBlock(std::size_t count, unsigned chunkShift, RecordRoom room, FillFn fill,
                     std::size_t extraBytes = 0)
        : CLazyRecordBlock(count, chunkShift), m_room(count, room, extraBytes), m_fill(std::move(fill))
    {
        SetRange(m_room.Data(), m_room.Bytes());
    }
    ~TLazyRecordBlock() override
    {
        if constexpr (!kRecordFreedWithBlock<Rec>)
            ForEachMadeChunkBackwards([this](std::size_t first, std::size_t end) { Destroy(first, end); });
    }

protected:
    CBaseDBRec* RecordAt(std::size_t index) override { return m_room.Data() + index; }
    void MakeRange(std::size_t first, std::size_t end) override
    {
        std::size_t built = first;  // [first, built) are built
        try {
            while (built < end) {
                Rec& rec = *::new (static_cast<void*>(m_room.Data() + built)) Rec();
                ++built;
                if constexpr (std::is_invocable_v<FillFn&, Rec&, std::size_t, void*>)
                    m_fill(rec, built - 1, m_room.Extra());
                else
                    m_fill(rec, built - 1);
            }
        } catch (...) {
            Destroy(first, built);
            throw;
        }
    }

private:
    void Destroy(std::size_t first, std::size_t end)
    {
        if constexpr (!kRecordFreedWithBlock<Rec>)
            while (end > first)
                m_room.Data()[--end].Rec::~Rec();
    }

    TRecordRoom<Rec> m_room;
    FillFn m_fill;
};

class CRecordStore;

// The records of a store being changed or filled, by index. Records enter
// owned (unique_ptr), from a block of the store, or borrowed (owned
// elsewhere); a record that leaves is deleted unless a block owns it or
// it is borrowed.
class CRecordChange {
public:
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    CBaseDBRec* operator[](std::size_t index) const;
    void Reserve(std::size_t count);

    void Append(std::unique_ptr<CBaseDBRec> rec);
    void Insert(std::size_t index, std::unique_ptr<CBaseDBRec> rec);
    // A record built in a block of the store (NewBlock); throws for any other.
    void AppendFromBlock(CBaseDBRec& rec);
    // A record owned elsewhere that the store lists but never deletes.
    void AppendBorrowed(CBaseDBRec& rec);
    // Puts rec at index; the record there leaves.
    void Replace(std::size_t index, std::unique_ptr<CBaseDBRec> rec);
    void Erase(std::size_t index);
    // Keeps the first count records; the others leave.
    void Truncate(std::size_t count);
    // Moves record from to index to, the others closing up.
    void Move(std::size_t from, std::size_t to);
    // Hands out a record the store would delete itself; it stays listed,
    // borrowed. Null for a record of a block or one borrowed.
    std::unique_ptr<CBaseDBRec> Release(std::size_t index);

private:
    // Made by CRecordStore::Change and Fill only.
    friend class CRecordStore;
    explicit CRecordChange(CRecordStore& store);
    CRecordStore* m_store;
};

// The records of one database, always in exactly one of five states:
//   kPacked      only the records' stored bytes are held; none is made;
//   kPartlyMade  records are made from the bytes a chunk at a time, at the
//                first reading of one of them;
//   kViewed      every record is made, as loaded, in a block; the list is
//                filled from it when it is asked for (then kMade);
//   kMade        every record is made, as loaded, and in the list;
//   kChanged     every record is in the list, changed since the load; the
//                stored bytes are gone.
// Reading goes through At and All, changing through Change; a loader fills
// the store through Fill, or hands it bytes (Pack) or a block (ViewBlock,
// ViewLazily). The memory of the records (blocks, bytes) is the store's, and
// so are the records made in its blocks and the indexes derived from them
// (Derived).
class CRecordStore {
public:
    enum class State { kPacked, kPartlyMade, kViewed, kMade, kChanged };
    // Records made at their first reading: kChunk at a time, unless the
    // loader asks for fewer (ViewLazily).
    static constexpr unsigned kChunkShift = 8;
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkShift;

    // The record index, wherever it lies (ctx: what the loader handed over).
    using RecordAtFn = CBaseDBRec* (*)(void* ctx, std::size_t index);
    // Leaves kPacked: makes the records (Fill) or views them (ViewBlock, ViewLazily).
    using UnpackFn = void (*)(void* ctx);

    CRecordStore() = default;
    ~CRecordStore() { Clear(); }
    CRecordStore(const CRecordStore&) = delete;
    CRecordStore& operator=(const CRecordStore&) = delete;

    State GetState() const { return m_state; }
    // The records held (made or not).
    std::size_t Size() const { return Listed() ? m_list.size() : m_count; }
    // Changes whenever records are added, removed or replaced.
    std::uint32_t Version() const { return m_version; }

    // --- reading ---
    // Record index, made first if it is not yet; null past the end.
    const CBaseDBRec* At(std::size_t index) const { return Made(index); }
    CBaseDBRec* At(std::size_t index) { return Made(index); }
    // Every record, in index order (all made first).
    std::span<const CBaseDBRec* const> All() const { return MadeList(); }
    const std::vector<CBaseDBRec*>& All() { return MadeList(); }
    // Whether record index is made (else only its stored bytes are held).
    bool IsMade(std::size_t index) const
    {
        if (m_state == State::kPacked || index >= Size())
            return false;
        return !m_lazy || m_lazy->IsMade(index);
    }
    // The records' stored bytes while they are still the records' form (not
    // after a change), else null; RecordLength() bytes a record.
    const unsigned char* Bytes() const { return m_bytes.get(); }
    std::size_t RecordLength() const { return m_length; }
    // The records read without making them: from the stored bytes while
    // they are the records' form and the loader named their layout, else
    // from the records.
    CStoredRecords Stored() const { return CStoredRecords(m_bytes.get(), Size(), m_length, m_layout, this); }
    // With stored identifiers: whether one may have the first two
    // characters of key (a bit for each of the 4,096): most identifiers a
    // set asks of member after member are in few members. The first
    // kQuestionsBeforePrefixes questions are answered yes (the search then
    // finds what there is), so that the few searches of a user do not scan
    // every record for the bits; a bulk use (a company set's open) asks
    // thousands, and the bits are made at the next question.
    bool MayHoldKeyPrefix(std::uint32_t key) const;
    static constexpr std::uint32_t kQuestionsBeforePrefixes = 16;

    // An index derived from the records (running counts, a sort by some
    // key), one of each type T: made by make(T&) at its first asking, and
    // dropped whenever the records change (the version moves) and at Clear.
    // The reference holds until then.
    template <class T, class Make>
    const T& Derived(Make&& make) const
    {
        if (const CDerived* held = FindDerived(&TDerived<T>::kTag))
            return static_cast<const TDerived<T>*>(held)->value;
        auto made = std::make_unique<TDerived<T>>();
        made->version = m_version;
        std::forward<Make>(make)(made->value);
        const T& value = made->value;
        KeepDerived(std::move(made));
        return value;
    }

    // --- changing ---
    // Every record, to change: all made first, the stored bytes dropped,
    // the version moved on; kChanged.
    CRecordChange Change();
    // Moves the version on (a change made through Change).
    void NoteChanged() { ++m_version; }
    // Drops every record and frees blocks and bytes: an empty kMade.
    void Clear();

    // --- loading ---
    // The records a loader fills with made records, the version moved on;
    // the state stays, unless records are viewed or have bytes (then
    // Change). The unpack step of Pack fills them as they are: no change.
    CRecordChange Fill();
    // Frees the bytes of Pack once they are no longer the records' form.
    void DropBytes()
    {
        m_bytes.reset();
        m_length = 0;
    }
    // An empty block with room for capacity records, built one at a time
    // (Emplace); freed with the store.
    template <class Rec>
    TRecordBlock<Rec>& NewBlock(std::size_t capacity, RecordRoom room = RecordRoom::kFilledAtOnce)
    {
        auto block = std::make_unique<TRecordBlock<Rec>>(capacity, nullptr, room);
        TRecordBlock<Rec>& ref = *block;
        m_blocks.push_back(std::move(block));
        return ref;
    }
    // Holds count records' stored bytes (length each); unpack(ctx) is
    // called at the first reading of a record: kPacked. layout: where the
    // record type keeps its identifier and position in them (null: it
    // names none), for reading them in place (Stored).
    void Pack(std::shared_ptr<const unsigned char> bytes, std::size_t count, std::size_t length,
              UnpackFn unpack, void* ctx, const CStoredRecords::Layout* layout = nullptr);
    // The count records are made and lie where at(ctx, i) says, in index
    // order: kViewed (bytes kept).
    void ViewBlock(void* ctx, RecordAtFn at, std::size_t count);
    // The typed form of ViewBlock for a block of the store.
    template <class Rec>
    void ViewBlock(TRecordBlock<Rec>& block)
    {
        ViewBlock(
            block.Data(),
            [](void* data, std::size_t i) -> CBaseDBRec* { return static_cast<Rec*>(data) + i; },
            block.Built());
    }
    // The count records are made in a new block of the store (its room as
    // room says), 2^chunkShift at a time (at most kChunk) at the first
    // reading of one of them: a default Rec built in place, then
    // fill(Rec&, index). kPartlyMade (bytes kept). The records made are
    // destroyed with the block, whatever happened to the list since. With
    // extraBytes, the block holds that room beside the records (freed with
    // them, nothing in it destroyed), and fill(Rec&, index, void* extra).
    template <class Rec, class FillFn>
    void ViewLazily(std::size_t count, FillFn fill, unsigned chunkShift = kChunkShift,
                    RecordRoom room = RecordRoom::kFilledAtOnce, std::size_t extraBytes = 0)
    {
        auto block = std::make_unique<TLazyRecordBlock<Rec, FillFn>>(count, std::min(chunkShift, kChunkShift),
                                                                     room, std::move(fill), extraBytes);
        CLazyRecordBlock& ref = *block;
        m_blocks.push_back(std::move(block));
        ViewLazily(ref);
    }

private:
    // A derived index, of the records of one version; tag: one per type.
    // The store holds them in a list.
    struct CDerived {
        explicit CDerived(const char* kind) : tag(kind) {}
        virtual ~CDerived() = default;
        const char* tag;
        std::uint32_t version = 0;
        std::unique_ptr<CDerived> next;
    };
    template <class T>
    struct TDerived final : CDerived {
        static constexpr char kTag = 0;
        TDerived() : CDerived(&kTag) {}
        T value{};
    };
    const CDerived* FindDerived(const char* tag) const;
    void KeepDerived(std::unique_ptr<CDerived> derived) const;
    bool Listed() const { return m_state == State::kMade || m_state == State::kChanged; }
    CBaseDBRec* Made(std::size_t index) const
    {
        if (!Listed())
            return MadeAt(index);
        return index < m_list.size() ? m_list[index] : nullptr;
    }
    const std::vector<CBaseDBRec*>& MadeList() const
    {
        if (!Listed())
            MakeAll();
        return m_list;
    }
    CBaseDBRec* MadeAt(std::size_t index) const;
    void MakeAll() const;
    void Unpack() const;
    void MakeList() const;
    void ViewLazily(CLazyRecordBlock& block);

    friend class CRecordChange;
    // Deletes a record that left unless it is borrowed or a block of the
    // store owns it.
    void Dispose(CBaseDBRec* rec, bool borrowed);
    bool InBlock(const CBaseDBRec* rec) const;
    bool IsBorrowed(std::size_t index) const { return index < m_borrowed.size() && m_borrowed[index] != 0; }

    std::vector<std::unique_ptr<CRecordBlock>> m_blocks;
    // Which listed records are owned elsewhere, by index; empty while none is.
    std::vector<std::uint8_t> m_borrowed;
    std::shared_ptr<const unsigned char> m_bytes;
    std::size_t m_length = 0;
    const CStoredRecords::Layout* m_layout = nullptr;
    std::uint32_t m_version = 0;
    // Reading makes records on demand, so the store's reading functions are
    // const and what they fill in is mutable: the state, the list, where the
    // records not yet in the list lie, the derived indexes. A loader's
    // unpack step changes the rest through its own handle of the store.
    mutable State m_state = State::kMade;
    mutable std::vector<CBaseDBRec*> m_list;
    // Records not in the list: how many, where (m_at of kViewed, m_lazy of
    // kPartlyMade), how they leave kPacked.
    mutable std::size_t m_count = 0;
    mutable void* m_ctx = nullptr;
    mutable RecordAtFn m_at = nullptr;
    mutable CLazyRecordBlock* m_lazy = nullptr;
    mutable UnpackFn m_unpack = nullptr;
    mutable bool m_bUnpacking = false;
    mutable std::unique_ptr<CDerived> m_derived;
};
