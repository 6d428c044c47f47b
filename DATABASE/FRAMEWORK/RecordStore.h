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
#include "DATABASE/FRAMEWORK/RecordBlock.h"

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
    // How the record type reads its stored bytes, while they are the
    // records' form and the loader named it; else null.
    const StoredRecordCodec* Codec() const { return m_bytes ? m_codec : nullptr; }
    // With a codec: the identifier key of record index, read in place.
    std::uint32_t StoredIdentKey(std::size_t index) const
    {
        return m_codec->identKey(m_bytes.get() + index * m_length);
    }
    // With a codec: whether a stored identifier may have the first two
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
    // called at the first reading of a record: kPacked. codec: how the
    // record type reads them in place (null: it does not).
    void Pack(std::shared_ptr<const unsigned char> bytes, std::size_t count, std::size_t length,
              UnpackFn unpack, void* ctx, const StoredRecordCodec* codec = nullptr);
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
    const StoredRecordCodec* m_codec = nullptr;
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
