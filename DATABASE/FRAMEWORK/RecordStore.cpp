/*
 * Holds a database's records as one list of pointers, though they may start out as stored bytes or
 * as a block read in place. A reading runs the loader's unpack step if the records are still
 * packed, then takes them from the lazy block, the view function or the list. A change lists every
 * record first, then edits the list and the parallel vector of kinds in step; that vector stays
 * empty while every record is of a block. Derived indexes carry the version they were made for, so
 * moving the version on makes them stale.
 */
#include "DATABASE/FRAMEWORK/RecordStore.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "DATABASE/FRAMEWORK/Pack.h"

namespace {
// Which first-two-character prefixes the stored identifiers have, a bit
// each, and one bit more for every key of 2^30 or more: every key has its
// bit in the table.
struct KeyPrefixes {
    // A key is five characters of six bits; dropping the low 18 bits leaves the first two
    // characters, 12 bits or 4,096 values.
    static constexpr std::uint32_t kShift = 18;
    static constexpr std::size_t kPrefixes = (std::size_t{1} << (30 - kShift)) + 1;
    // 4,097 bits round up to 65 words, the last one holding only the bit for keys of 2^30 or more.
    static constexpr std::size_t kWords = (kPrefixes + 63) / 64;
    static std::size_t PrefixOf(std::uint32_t key)
    {
        // 2^30 shifts down to 4,096, the last index; larger keys would go past it and are clamped
        // to it.
        return std::min<std::size_t>(key >> kShift, kPrefixes - 1);
    }
    void Note(std::uint32_t key)
    {
        const std::size_t prefix = PrefixOf(key);
        bits[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
    }
    bool Has(std::uint32_t key) const
    {
        const std::size_t prefix = PrefixOf(key);
        return bits[prefix / 64] >> (prefix % 64) & 1;
    }
    std::uint64_t bits[kWords] = {};
};
constexpr TDerivedKey<KeyPrefixes> kKeyPrefixes{"identifier prefixes"};
}  // namespace

CBaseDBRec* CRecordStore::MadeAt(std::size_t index) const
{
    // Tested before unpacking, so that an index past the end answers null without making anything.
    if (index >= Size())
        return nullptr;
    if (m_state == State::kPacked)
        Unpack();
    // Unpack may have left a lazy block, a view or a filled list, so the pointers are tested
    // afresh here; at most one of them is set.
    if (m_lazy)
        return m_lazy->At(index);
    if (m_at)
        return m_at(m_ctx, index);
    return m_list[index];
}

void CRecordStore::MakeAll() const
{
    if (m_state == State::kPacked)
        Unpack();
    // Both are null when the unpack step filled the list itself, and nothing is left to do.
    if (m_at || m_lazy)
        MakeList();
}

CRecordChange CRecordStore::Change()
{
    // Making the records can throw, so it comes before the bytes are given up.
    All();
    m_bytes.reset();
    m_length = 0;
    m_state = State::kChanged;
    ++m_version;
    return CRecordChange(*this);
}

// An address test only: it tells that rec lies in a block's room, not that a record is built there
// or listed.
bool CRecordStore::OfBlock(const CBaseDBRec* rec) const
{
    // The newest block first: a loader fills the one it just made.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
        if ((*block)->Contains(rec))
            return true;
    return false;
}

void CRecordStore::MakeRoom(std::size_t more, Slot slot)
{
    // Grows at least twofold, so that repeated appends do not reallocate each time: a full list of
    // 100 asked for one more gets room for 200.
    const std::size_t size = m_list.size() + more;
    if (m_list.capacity() < size)
        m_list.reserve(std::max(size, 2 * m_list.capacity()));
    if (m_slots.empty()) {
        if (slot == Slot::kInBlock)
            return;
        // The first owned record: every one listed so far is of a block.
        std::vector<Slot> slots;
        // Given the list's capacity, which already covers the new size, so the caller's insert
        // into the kinds cannot allocate. Built aside, so a throw leaves the kinds empty as they
        // were.
        slots.reserve(m_list.capacity());
        slots.assign(m_list.size(), Slot::kInBlock);
        m_slots = std::move(slots);
    } else if (m_slots.capacity() < size) {
        m_slots.reserve(std::max(size, 2 * m_slots.capacity()));
    }
}

CRecordChange::CRecordChange(CRecordStore& store) : m_store(&store) {}

std::size_t CRecordChange::Size() const
{
    return m_store->m_list.size();
}

CBaseDBRec* CRecordChange::operator[](std::size_t index) const
{
    // Throws std::out_of_range past the end, where the store's At answers null.
    return m_store->m_list.at(index);
}

void CRecordChange::Reserve(std::size_t count)
{
    m_store->m_list.reserve(count);
    // Empty kinds need no room yet: MakeRoom gives them the list's capacity when the first owned
    // record comes.
    if (!m_store->m_slots.empty())
        m_store->m_slots.reserve(count);
}

void CRecordChange::Append(std::unique_ptr<CBaseDBRec> rec)
{
    Insert(Size(), std::move(rec));
}

void CRecordChange::Insert(std::size_t index, std::unique_ptr<CBaseDBRec> rec)
{
    CRecordStore& store = *m_store;
    if (index > store.m_list.size())
        throw std::out_of_range("record change: insert past the end");
    // Done while rec still belongs to its unique_ptr, which deletes it if this throws.
    store.MakeRoom(1, CRecordStore::Slot::kOwned);
    // Within the room made: neither insert throws.
    const auto at = static_cast<std::ptrdiff_t>(index);
    store.m_list.insert(store.m_list.begin() + at, rec.release());
    store.m_slots.insert(store.m_slots.begin() + at, CRecordStore::Slot::kOwned);
}

void CRecordChange::AppendFromBlock(CBaseDBRec& rec)
{
    CRecordStore& store = *m_store;
    if (!store.OfBlock(&rec))
        throw std::logic_error("record change: record of no block of the store");
    store.MakeRoom(1, CRecordStore::Slot::kInBlock);
    store.m_list.push_back(&rec);
    // Without kinds the record already counts as in a block.
    if (!store.m_slots.empty())
        store.m_slots.push_back(CRecordStore::Slot::kInBlock);
}

void CRecordChange::Replace(std::size_t index, std::unique_ptr<CBaseDBRec> rec)
{
    CRecordStore& store = *m_store;
    CBaseDBRec*& slot = store.m_list.at(index);
    // Asking for no more records never reallocates the list, so the reference slot stays good. The
    // call is needed for the kinds, which must exist before one is set by index below.
    store.MakeRoom(0, CRecordStore::Slot::kOwned);
    CBaseDBRec* left = std::exchange(slot, rec.release());
    CRecordStore::Dispose(left, std::exchange(store.m_slots[index], CRecordStore::Slot::kOwned));
}

std::pair<CBaseDBRec*, CRecordStore::Slot> CRecordStore::Unlink(std::size_t index, bool shrink)
{
    CBaseDBRec* rec = m_list.at(index);
    // Read before the erase, after which the index would name the next record.
    const Slot slot = SlotAt(index);
    m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(index));
    if (shrink)
        m_list.shrink_to_fit();
    // The kinds run empty only together with the list, so empty kinds still mean that no owned
    // record is listed.
    if (!m_slots.empty()) {
        m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(index));
        if (shrink)
            m_slots.shrink_to_fit();
    }
    return {rec, slot};
}

void CRecordChange::Erase(std::size_t index)
{
    const auto [rec, slot] = m_store->Unlink(index, true);
    CRecordStore::Dispose(rec, slot);
}

void CRecordChange::Truncate(std::size_t count)
{
    CRecordStore& store = *m_store;
    auto& list = store.m_list;
    auto& slots = store.m_slots;
    // Each record is out of both vectors before it is disposed of. A count at or above the size
    // removes nothing.
    while (list.size() > count) {
        CBaseDBRec* rec = list.back();
        const CRecordStore::Slot slot = store.SlotAt(list.size() - 1);
        list.pop_back();
        if (!slots.empty())
            slots.pop_back();
        CRecordStore::Dispose(rec, slot);
    }
    list.shrink_to_fit();
    slots.shrink_to_fit();
}

void CRecordChange::Move(std::size_t from, std::size_t to)
{
    auto& list = m_store->m_list;
    if (from >= list.size() || to >= list.size())
        throw std::out_of_range("record change: move outside the records");
    // Rotates only the stretch between the two indexes. With A B C D E, moving 1 to 3 gives A C D
    // B E, and moving 3 to 1 gives A D B C E.
    const auto move = [from, to](auto& v) {
        const auto first = v.begin();
        if (from < to)
            std::rotate(first + static_cast<std::ptrdiff_t>(from),
                        first + static_cast<std::ptrdiff_t>(from) + 1,
                        first + static_cast<std::ptrdiff_t>(to) + 1);
        else
            std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                        first + static_cast<std::ptrdiff_t>(from) + 1);
    };
    move(list);
    // The same rotation keeps each kind beside its record; otherwise a block's record could later
    // be deleted as owned.
    if (!m_store->m_slots.empty())
        move(m_store->m_slots);
}

CTakenRecord CRecordChange::Take(std::size_t index)
{
    // No shrinking: the room stays for the record to go back.
    const auto [rec, slot] = m_store->Unlink(index, false);
    // CTakenRecord can be neither copied nor moved, so it is built directly in the caller's
    // object.
    return CTakenRecord(*m_store, index, rec, slot);
}

void CTakenRecord::PutBack() noexcept
{
    // The destructor calls this too; after an earlier PutBack or Leave there is nothing to do.
    if (!m_rec)
        return;
    CRecordStore& store = *m_store;
    auto& list = store.m_list;
    auto& slots = store.m_slots;
    // An owned record taken as the only one listed emptied the kinds:
    // every record listed since is of a block.
    if (slots.empty() && m_slot == CRecordStore::Slot::kOwned)
        slots.assign(list.size(), CRecordStore::Slot::kInBlock);
    // Within the room Take left (the kinds keep theirs when emptied):
    // nothing here allocates.
    const auto at = static_cast<std::ptrdiff_t>(std::min(m_index, list.size()));
    // The position was clipped to the list's present end, in case the list got shorter since Take.
    list.insert(list.begin() + at, std::exchange(m_rec, nullptr));
    // The second test is for an empty list: the assign above then added nothing, yet an owned
    // record's kind must still be stored.
    if (!slots.empty() || m_slot == CRecordStore::Slot::kOwned)
        slots.insert(slots.begin() + at, m_slot);
    ++store.m_version;
}

void CTakenRecord::Leave() noexcept
{
    // Nulling m_rec keeps the destructor from putting the record back. One of a block is merely
    // forgotten and goes with its block.
    if (m_rec)
        CRecordStore::Dispose(std::exchange(m_rec, nullptr), m_slot);
}

void CRecordStore::Clear()
{
    // Reads the kinds directly, since SlotAt answers "in a block" in every state that is not
    // listed. The records of blocks go with m_blocks below.
    for (std::size_t i = 0; i < m_list.size(); ++i)
        Dispose(m_list[i], m_slots.empty() ? Slot::kInBlock : m_slots[i]);
    m_list.clear();
    m_list.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_blocks.clear();
    m_bytes.reset();
    m_length = 0;
    m_layout = nullptr;
    m_derived.reset();
    m_count = 0;
    m_ctx = nullptr;
    m_at = nullptr;
    m_lazy = nullptr;
    m_unpack = nullptr;
    m_state = State::kMade;
    // Goes on instead of restarting at 0, so that nothing remembered of the earlier records, such
    // as the count of prefix questions, passes for current.
    ++m_version;
}

CRecordChange CRecordStore::Fill()
{
    // The unpack step lists the records as they were loaded.
    if (m_bUnpacking && m_state == State::kPacked)
        return CRecordChange(*this);
    // Records just unpacked into the list are kMade but still have their bytes, so adding to them
    // goes through Change, which drops the bytes.
    if (!Listed() || m_bytes)
        return Change();
    ++m_version;
    return CRecordChange(*this);
}
void CRecordStore::Pack(std::shared_ptr<const unsigned char> bytes, std::size_t count, std::size_t length,
                        UnpackFn unpack, void* ctx, const CStoredRecords::Layout* layout)
{
    // The list is not emptied here, and Unpack compares its whole size with count, so a store that
    // already lists records needs Clear first.
    m_bytes = std::move(bytes);
    m_layout = layout;
    m_length = length;
    m_count = count;
    m_unpack = unpack;
    m_ctx = ctx;
    m_at = nullptr;
    m_lazy = nullptr;
    m_state = State::kPacked;
    ++m_version;
}

void CRecordStore::ViewBlock(void* ctx, RecordAtFn at, std::size_t count)
{
    m_ctx = ctx;
    m_at = at;
    m_lazy = nullptr;
    m_count = count;
    // Called from an unpack step, this leaves kPacked, which tells Unpack not to expect a filled
    // list.
    m_state = State::kViewed;
}

void CRecordStore::ViewLazily(CLazyRecordBlock& block)
{
    m_ctx = nullptr;
    m_at = nullptr;
    // A plain pointer: the block belongs to m_blocks, where the template form puts it before
    // calling this.
    m_lazy = &block;
    m_count = block.Size();
    m_state = State::kPartlyMade;
}

void CRecordStore::Unpack() const
{
    // The step is kept until it succeeds, so that a reading that throws
    // leaves the next one to try again; a reading within it does not start
    // it again.
    if (m_unpack && !m_bUnpacking) {
        // Marks where the step's own additions begin, for taking them back if it throws.
        const std::size_t listed = m_list.size();
        m_bUnpacking = true;
        try {
            m_unpack(m_ctx);
        } catch (...) {
            m_bUnpacking = false;
            // What it listed leaves the list again (those of its blocks
            // stay with the blocks).
            if (m_state == State::kPacked)
                while (m_list.size() > listed) {
                    Dispose(m_list.back(), m_slots.empty() ? Slot::kInBlock : m_slots.back());
                    m_list.pop_back();
                    if (!m_slots.empty())
                        m_slots.pop_back();
                }
            throw;
        }
        m_bUnpacking = false;
        m_unpack = nullptr;
    }
    // Still packed means that the step chose no view. A reading from within the step skips the
    // part above and arrives here too; it throws while the list is short of m_count.
    if (m_state == State::kPacked) {
        // The unpack step filled the list.
        if (m_list.size() != m_count)
            throw std::logic_error("record store: unpacked records do not match their count");
        m_state = State::kMade;
        // Size() counts the list from now on.
        m_count = 0;
        m_ctx = nullptr;
    }
}

void CRecordStore::MakeList() const
{
    // Filled aside, so that a throw while making records leaves the state as it was; chunks
    // already made stay made.
    std::vector<CBaseDBRec*> list(m_count);
    if (m_lazy) {
        m_lazy->MakeAll();
        for (std::size_t i = 0; i < m_count; ++i)
            list[i] = m_lazy->At(i);
    } else {
        for (std::size_t i = 0; i < m_count; ++i)
            list[i] = m_at(m_ctx, i);
    }
    // Not listed until now: the list held nothing, and every record is of a block.
    m_list = std::move(list);
    m_slots.clear();
    m_ctx = nullptr;
    m_at = nullptr;
    m_lazy = nullptr;
    m_count = 0;
    m_state = State::kMade;
}

const CRecordStore::CDerived* CRecordStore::FindDerived(const void* key) const
{
    // Those of an earlier version are dropped on the way.
    const CDerived* found = nullptr;
    // Walks the links rather than the entries, so the first entry is dropped in the same way as a
    // later one.
    for (std::unique_ptr<CDerived>* at = &m_derived; *at;) {
        if ((*at)->version != m_version) {
            // The tail is moved out first, because the assignment destroys the entry that owned
            // it.
            std::unique_ptr<CDerived> next = std::move((*at)->next);
            *at = std::move(next);
            // The link now holds the following entry, which is still to be tested, so the walk
            // does not advance.
            continue;
        }
        if ((*at)->key == key)
            found = at->get();
        at = &(*at)->next;
    }
    return found;
}

void CRecordStore::KeepDerived(std::unique_ptr<CDerived> derived) const
{
    for (std::unique_ptr<CDerived>* at = &m_derived; *at;) {
        // Both callers have just found nothing under this key, so an entry here can only have come
        // in while the index was being made. It is dropped, leaving one entry a key.
        if ((*at)->key == derived->key) {
            std::unique_ptr<CDerived> next = std::move((*at)->next);
            *at = std::move(next);
            continue;
        }
        at = &(*at)->next;
    }
    derived->next = std::move(m_derived);
    m_derived = std::move(derived);
}

// True is no promise that the key is stored: another identifier may share its first two
// characters, or the bits may not be made yet.
bool CRecordStore::MayHoldKeyPrefix(std::uint32_t key) const
{
    const CDerived* held = FindDerived(&kKeyPrefixes);
    if (!held) {
        // A count from an earlier version does not carry over; changed records get their 16 free
        // answers again.
        if (m_prefixQuestionsOf != m_version) {
            m_prefixQuestionsOf = m_version;
            m_prefixQuestions = 0;
        }
        // The 17th question on the same records is the first to get past this test and have the
        // bits made.
        if (m_prefixQuestions < kQuestionsBeforePrefixes) {
            ++m_prefixQuestions;
            return true;
        }
    }
    return Derived(kKeyPrefixes,
                   [this](KeyPrefixes& prefixes) {
                       // Goes through Stored, so that scanning for the bits need not make the
                       // records.
                       const CStoredRecords stored = Stored();
                       for (std::size_t i = 0, n = stored.Size(); i < n; ++i) {
                           std::uint32_t ident = 0;
                           if (stored.IdentKey(i, ident))
                               prefixes.Note(ident);
                       }
                   })
        .Has(key);
}

std::string CRecordStore::Describe() const
{
    std::ostringstream out;
    out << m_state << ", " << Size() << " records";
    if (Listed()) {
        // With empty kinds the count is 0, which is right, as every record is then of a block.
        const auto owned = static_cast<std::size_t>(std::count(m_slots.begin(), m_slots.end(), Slot::kOwned));
        out << " (" << owned << " owned, " << m_list.size() - owned << " in a block)";
    } else if (m_lazy) {
        std::size_t made = 0;
        // Asks record by record although whole chunks are made, so a short last chunk counts only
        // the records it has.
        for (std::size_t i = 0; i < m_count; ++i)
            made += m_lazy->IsMade(i) ? 1 : 0;
        out << " (" << made << " made)";
    }
    if (m_bytes)
        out << ", bytes kept";
    out << ", version " << m_version;
    return out.str();
}

std::ostream& operator<<(std::ostream& out, CRecordStore::State state)
{
    switch (state) {
        case CRecordStore::State::kPacked:
            return out << "packed";
        case CRecordStore::State::kPartlyMade:
            return out << "partly made";
        case CRecordStore::State::kViewed:
            return out << "viewed";
        case CRecordStore::State::kMade:
            return out << "made";
        case CRecordStore::State::kChanged:
            return out << "changed";
    }
    // Reached only by a value that is none of the enumerators, which is then printed as its
    // number.
    return out << "state " << static_cast<int>(state);
}

std::ostream& operator<<(std::ostream& out, CRecordStore::Slot slot)
{
    return out << (slot == CRecordStore::Slot::kOwned ? "owned" : "in a block");
}

std::ostream& operator<<(std::ostream& out, const CRecordStore& store)
{
    return out << store.Describe();
}
