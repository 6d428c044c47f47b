#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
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
