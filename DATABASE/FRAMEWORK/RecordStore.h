#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/RecordBlock.h"
#include "DATABASE/FRAMEWORK/StoredRecords.h"

class CRecordStore;
class CTakenRecord;

// The records of a store being changed or filled, by index. Records enter
// owned (unique_ptr: deleted when they leave) or from a block of the store
// (destroyed with the block). A call that throws changes nothing; a record
// handed in is then deleted with its unique_ptr, never listed.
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
    // Puts rec at index; the record there leaves.
    void Replace(std::size_t index, std::unique_ptr<CBaseDBRec> rec);
    void Erase(std::size_t index);
    // Keeps the first count records; the others leave.
    void Truncate(std::size_t count);
    // Moves record from to index to, the others closing up.
    void Move(std::size_t from, std::size_t to);
    // Takes record index out of the list for a change that may be undone
    // (a replace whose add is refused or throws): the record does not leave
    // and the list keeps room for it, so that it goes back (CTakenRecord)
    // without allocating, provided nothing is erased or truncated meanwhile.
    [[nodiscard]] CTakenRecord Take(std::size_t index);

private:
    // Made by CRecordStore::Change and Fill only.
    friend class CRecordStore;
    explicit CRecordChange(CRecordStore& store);
    CRecordStore* m_store;
};

// The key of one index derived from a store's records, of type T: an object
// of static storage, known by its address, so that two indexes of one type
// are two keys. The name is for descriptions.
template <class T>
class TDerivedKey {
public:
    explicit constexpr TDerivedKey(const char* name) : m_name(name) {}
    TDerivedKey(const TDerivedKey&) = delete;
    TDerivedKey& operator=(const TDerivedKey&) = delete;
    const char* Name() const { return m_name; }

private:
    const char* m_name;
};

// The records of one database, and what is made from them.
//
// Who owns what. The store owns the records' memory: the blocks a loader
// fills or views (RecordBlock.h), the stored bytes (shared with the buffer
// they were read into), and every record listed as owned. Each listed
// record is of one of two kinds, recorded with it (SlotAt): owned (entered
// as a unique_ptr, deleted when it leaves the list) or in a block (built in
// a block of the store, destroyed with the block whatever became of the
// list). Nothing else is listed. A record taken out for a change that may
// be undone (Take) is the CTakenRecord's until it goes back or leaves. The
// indexes derived from the records (Derived) are the store's as well.
//
// When they are rebuilt. A derived index is made at its first asking under
// its key (TDerivedKey), or handed over by a loader that made it on the
// way (Seed), and belongs to the records of one version: any change of the
// records (the version moves: Change, Fill, Pack, Clear, NoteChanged) drops
// it, and the next asking makes it again. A reference to one holds until
// then; so a seed never replaces an index made for the same records.
//
// What survives an exception. Every change is all or nothing: a call that
// throws leaves the list, the kinds and the version as they were (records
// made on the way stay made, as a reading would have left them). An index
// whose making throws is not kept; a chunk whose making throws is left
// unmade, none of its records built; an unpack step that throws leaves the
// records packed, nothing of it listed, and runs again at the next reading.
//
// The records are always in exactly one of five states:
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
// ViewLazily).
class CRecordStore {
public:
    enum class State { kPacked, kPartlyMade, kViewed, kMade, kChanged };
    // The kind of a listed record: deleted when it leaves, or of a block.
    enum class Slot : std::uint8_t { kOwned, kInBlock };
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
    // The kind of record index (< Size()): records not listed yet are all
    // of a block.
    Slot SlotAt(std::size_t index) const
    {
        return Listed() && !m_slots.empty() ? m_slots[index] : Slot::kInBlock;
    }
    // The state, the count and the kinds, e.g. "changed, 3 records (1
    // owned, 2 in a block), version 4".
    std::string Describe() const;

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
    // characters of key (a bit for each of the 4,096, and one for every key
    // of 2^30 or more, which no six-bit identifier has): most identifiers a
    // set asks of member after member are in few members. The first
    // kQuestionsBeforePrefixes questions on these records are answered yes
    // (the search then finds what there is), so that the few searches of a
    // user do not scan every record for the bits; a bulk use (a company
    // set's open) asks thousands, and the bits are made at the next question.
    bool MayHoldKeyPrefix(std::uint32_t key) const;
    static constexpr std::uint32_t kQuestionsBeforePrefixes = 16;

    // The index of key derived from these records (running counts, a sort
    // by some key): made by make(T&) at its first asking (see the head of
    // this file for when it is made again).
    template <class T, class Make>
    const T& Derived(const TDerivedKey<T>& key, Make&& make) const
    {
        if (const CDerived* held = FindDerived(&key))
            return static_cast<const TDerived<T>*>(held)->value;
        auto made = std::make_unique<TDerived<T>>(key, m_version);
        std::forward<Make>(make)(made->value);
        const T& value = made->value;
        KeepDerived(std::move(made));
        return value;
    }
    // A loader's index of key for these records, made on the way: kept
    // unless one is made for them already (references to that one hold),
    // which the answer false says.
    template <class T>
    [[nodiscard]] bool Seed(const TDerivedKey<T>& key, T value) const
    {
        if (FindDerived(&key))
            return false;
        auto made = std::make_unique<TDerived<T>>(key, m_version);
        made->value = std::move(value);
        KeepDerived(std::move(made));
        return true;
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
    // The records a loader fills with made records, the version moved on.
    // One rule in every state: records as loaded that are not all listed
    // yet (packed, partly made, viewed) or still have their bytes are
    // changed by what is added, so Fill is Change for them; else the state
    // stays. The unpack step of Pack fills the list as loaded: no change.
    CRecordChange Fill();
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
    // A derived index, of the records of one version; key: the address of
    // its TDerivedKey. The store holds them in a list.
    struct CDerived {
        CDerived(const void* id, std::uint32_t made) : key(id), version(made) {}
        virtual ~CDerived() = default;
        const void* key;
        std::uint32_t version;
        std::unique_ptr<CDerived> next;
    };
    template <class T>
    struct TDerived final : CDerived {
        TDerived(const TDerivedKey<T>& id, std::uint32_t made) : CDerived(&id, made) {}
        T value{};
    };
    const CDerived* FindDerived(const void* key) const;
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
    friend class CTakenRecord;
    // Deletes a record that left the list if it was owned.
    static void Dispose(CBaseDBRec* rec, Slot slot)
    {
        if (slot == Slot::kOwned)
            delete rec;
    }
    // Whether rec lies in a block of the store (checked as a record enters
    // from one, never to dispose of one).
    bool OfBlock(const CBaseDBRec* rec) const;
    // Room in the list (and the kinds) for more records, one of them of
    // kind slot: nothing else changes, so that what follows cannot throw.
    void MakeRoom(std::size_t more, Slot slot);
    // Takes record index (and its kind) out of the list, shrinking the list
    // and the kinds to their size when asked; the record is not disposed of.
    std::pair<CBaseDBRec*, Slot> Unlink(std::size_t index, bool shrink);

    std::vector<std::unique_ptr<CRecordBlock>> m_blocks;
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
    // The kind of each listed record; empty while every one is of a block.
    mutable std::vector<Slot> m_slots;
    // Records not in the list: how many, where (m_at of kViewed, m_lazy of
    // kPartlyMade), how they leave kPacked.
    mutable std::size_t m_count = 0;
    mutable void* m_ctx = nullptr;
    mutable RecordAtFn m_at = nullptr;
    mutable CLazyRecordBlock* m_lazy = nullptr;
    mutable UnpackFn m_unpack = nullptr;
    mutable bool m_bUnpacking = false;
    mutable std::unique_ptr<CDerived> m_derived;
    // The questions MayHoldKeyPrefix answered yes before it made its bits,
    // and the version they were asked of.
    mutable std::uint32_t m_prefixQuestions = 0;
    mutable std::uint32_t m_prefixQuestionsOf = 0;
};

// A record taken out of its store's list (CRecordChange::Take) that has not
// left: it goes back to its index, with its kind, when the hold ends (or at
// PutBack), unless it left (Leave: deleted when owned). Going back cannot
// throw and moves the version on, so that what was derived from the
// records without it is made again.
class CTakenRecord {
public:
    CTakenRecord(const CTakenRecord&) = delete;
    CTakenRecord& operator=(const CTakenRecord&) = delete;
    ~CTakenRecord() { PutBack(); }

    void PutBack() noexcept;
    void Leave() noexcept;

private:
    friend class CRecordChange;
    CTakenRecord(CRecordStore& store, std::size_t index, CBaseDBRec* rec, CRecordStore::Slot slot) noexcept
        : m_store(&store), m_index(index), m_rec(rec), m_slot(slot)
    {
    }
    CRecordStore* m_store;
    std::size_t m_index;
    // Null once back or gone.
    CBaseDBRec* m_rec;
    CRecordStore::Slot m_slot;
};

std::ostream& operator<<(std::ostream& out, CRecordStore::State state);
std::ostream& operator<<(std::ostream& out, CRecordStore::Slot slot);
std::ostream& operator<<(std::ostream& out, const CRecordStore& store);
