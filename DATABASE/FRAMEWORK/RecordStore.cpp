#include "DATABASE/FRAMEWORK/RecordStore.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "DATABASE/FRAMEWORK/Pack.h"

namespace {
// Which first-two-character prefixes the stored identifiers have (a bit
// each), once made; the questions asked until then. Filled in after the
// store derived it (it is dropped with the other indexes at a change).
struct KeyPrefixes {
    static constexpr std::uint32_t kShift = 18;
    static constexpr std::size_t kWords = (std::size_t{1} << (30 - kShift)) / 64;
    mutable std::vector<std::uint64_t> bits;
    mutable std::uint32_t questions = 0;
};
}  // namespace

CBaseDBRec* CRecordStore::MadeAt(std::size_t index) const
{
    if (index >= Size())
        return nullptr;
    if (m_state == State::kPacked)
        Unpack();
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
    if (m_at || m_lazy)
        MakeList();
}

CRecordChange CRecordStore::Change()
{
    All();
    m_bytes.reset();
    m_length = 0;
    m_state = State::kChanged;
    ++m_version;
    return CRecordChange(*this);
}

bool CRecordStore::InBlock(const CBaseDBRec* rec) const
{
    // The newest block first: a loader fills the one it just made.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
        if ((*block)->Contains(rec))
            return true;
    return false;
}

void CRecordStore::Dispose(CBaseDBRec* rec, bool borrowed)
{
    if (!borrowed && !InBlock(rec))
        delete rec;
}

CRecordChange::CRecordChange(CRecordStore& store) : m_store(&store) {}

std::size_t CRecordChange::Size() const
{
    return m_store->m_list.size();
}

CBaseDBRec* CRecordChange::operator[](std::size_t index) const
{
    return m_store->m_list.at(index);
}

void CRecordChange::Reserve(std::size_t count)
{
    m_store->m_list.reserve(count);
}

void CRecordChange::Append(std::unique_ptr<CBaseDBRec> rec)
{
    Insert(Size(), std::move(rec));
}

void CRecordChange::Insert(std::size_t index, std::unique_ptr<CBaseDBRec> rec)
{
    auto& list = m_store->m_list;
    if (index > list.size())
        throw std::out_of_range("record change: insert past the end");
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), rec.get());
    if (auto& borrowed = m_store->m_borrowed; !borrowed.empty())
        borrowed.insert(borrowed.begin() + static_cast<std::ptrdiff_t>(index), 0);
    rec.release();
}

void CRecordChange::AppendFromBlock(CBaseDBRec& rec)
{
    if (!m_store->InBlock(&rec))
        throw std::logic_error("record change: record of no block of the store");
    m_store->m_list.push_back(&rec);
    if (auto& borrowed = m_store->m_borrowed; !borrowed.empty())
        borrowed.push_back(0);
}

void CRecordChange::AppendBorrowed(CBaseDBRec& rec)
{
    m_store->m_list.push_back(&rec);
    auto& borrowed = m_store->m_borrowed;
    borrowed.resize(m_store->m_list.size(), 0);
    borrowed.back() = 1;
}

void CRecordChange::Replace(std::size_t index, std::unique_ptr<CBaseDBRec> rec)
{
    CBaseDBRec*& slot = m_store->m_list.at(index);
    const bool wasBorrowed = m_store->IsBorrowed(index);
    if (wasBorrowed)
        m_store->m_borrowed[index] = 0;
    m_store->Dispose(std::exchange(slot, rec.release()), wasBorrowed);
}

void CRecordChange::Erase(std::size_t index)
{
    auto& list = m_store->m_list;
    CBaseDBRec* rec = list.at(index);
    const bool wasBorrowed = m_store->IsBorrowed(index);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    list.shrink_to_fit();
    if (auto& borrowed = m_store->m_borrowed; !borrowed.empty())
        borrowed.erase(borrowed.begin() + static_cast<std::ptrdiff_t>(index));
    m_store->Dispose(rec, wasBorrowed);
}

void CRecordChange::Truncate(std::size_t count)
{
    auto& list = m_store->m_list;
    auto& borrowed = m_store->m_borrowed;
    while (list.size() > count) {
        CBaseDBRec* rec = list.back();
        const bool wasBorrowed = m_store->IsBorrowed(list.size() - 1);
        list.pop_back();
        if (!borrowed.empty())
            borrowed.pop_back();
        m_store->Dispose(rec, wasBorrowed);
    }
    list.shrink_to_fit();
    borrowed.shrink_to_fit();
}

void CRecordChange::Move(std::size_t from, std::size_t to)
{
    auto& list = m_store->m_list;
    if (from >= list.size() || to >= list.size())
        throw std::out_of_range("record change: move outside the records");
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
    if (!m_store->m_borrowed.empty())
        move(m_store->m_borrowed);
}

std::unique_ptr<CBaseDBRec> CRecordChange::Release(std::size_t index)
{
    CBaseDBRec* rec = m_store->m_list.at(index);
    if (m_store->IsBorrowed(index) || m_store->InBlock(rec))
        return nullptr;
    auto& borrowed = m_store->m_borrowed;
    borrowed.resize(m_store->m_list.size(), 0);
    borrowed[index] = 1;
    return std::unique_ptr<CBaseDBRec>(rec);
}

void CRecordStore::Clear()
{
    for (std::size_t i = 0; i < m_list.size(); ++i)
        Dispose(m_list[i], IsBorrowed(i));
    m_list.clear();
    m_list.shrink_to_fit();
    m_borrowed.clear();
    m_borrowed.shrink_to_fit();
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
    ++m_version;
}

CRecordChange CRecordStore::Fill()
{
    // Records added to records that are viewed or still have their bytes
    // change them.
    if (m_bUnpacking)
        return CRecordChange(*this);
    if (m_state == State::kPacked || m_at || m_bytes)
        return Change();
    ++m_version;
    return CRecordChange(*this);
}

void CRecordStore::Pack(std::shared_ptr<const unsigned char> bytes, std::size_t count, std::size_t length,
                        UnpackFn unpack, void* ctx, const CStoredRecords::Layout* layout)
{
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
    m_state = State::kViewed;
}

void CRecordStore::ViewLazily(CLazyRecordBlock& block)
{
    m_ctx = nullptr;
    m_at = nullptr;
    m_lazy = &block;
    m_count = block.Size();
    m_state = State::kPartlyMade;
}

void CRecordStore::Unpack() const
{
    const UnpackFn unpack = m_unpack;
    m_unpack = nullptr;
    m_bUnpacking = true;
    try {
        if (unpack)
            unpack(m_ctx);
    } catch (...) {
        m_bUnpacking = false;
        throw;
    }
    m_bUnpacking = false;
    if (m_state == State::kPacked) {
        // The unpack step filled the list.
        if (m_list.size() != m_count)
            throw std::logic_error("record store: unpacked records do not match their count");
        m_state = State::kMade;
        m_count = 0;
        m_ctx = nullptr;
    }
}

void CRecordStore::MakeList() const
{
    std::vector<CBaseDBRec*> list(m_count);
    if (m_lazy) {
        m_lazy->MakeAll();
        for (std::size_t i = 0; i < m_count; ++i)
            list[i] = m_lazy->At(i);
    } else {
        for (std::size_t i = 0; i < m_count; ++i)
            list[i] = m_at(m_ctx, i);
    }
    m_list = std::move(list);
    m_ctx = nullptr;
    m_at = nullptr;
    m_lazy = nullptr;
    m_count = 0;
    m_state = State::kMade;
}

const CRecordStore::CDerived* CRecordStore::FindDerived(const char* tag) const
{
    // Those of an earlier version are dropped on the way.
    const CDerived* found = nullptr;
    for (std::unique_ptr<CDerived>* at = &m_derived; *at;) {
        if ((*at)->version != m_version) {
            std::unique_ptr<CDerived> next = std::move((*at)->next);
            *at = std::move(next);
            continue;
        }
        if ((*at)->tag == tag)
            found = at->get();
        at = &(*at)->next;
    }
    return found;
}

void CRecordStore::KeepDerived(std::unique_ptr<CDerived> derived) const
{
    for (std::unique_ptr<CDerived>* at = &m_derived; *at;) {
        if ((*at)->tag == derived->tag) {
            std::unique_ptr<CDerived> next = std::move((*at)->next);
            *at = std::move(next);
            continue;
        }
        at = &(*at)->next;
    }
    derived->next = std::move(m_derived);
    m_derived = std::move(derived);
}

bool CRecordStore::MayHoldKeyPrefix(std::uint32_t key) const
{
    const KeyPrefixes& prefixes = Derived<KeyPrefixes>([](KeyPrefixes&) {});
    if (prefixes.bits.empty()) {
        if (prefixes.questions < kQuestionsBeforePrefixes) {
            ++prefixes.questions;
            return true;
        }
        prefixes.bits.assign(KeyPrefixes::kWords, 0);
        const CStoredRecords stored = Stored();
        for (std::size_t i = 0, n = stored.Size(); i < n; ++i) {
            std::uint32_t held = 0;
            if (!stored.IdentKey(i, held))
                continue;
            const std::uint32_t prefix = held >> KeyPrefixes::kShift;
            prefixes.bits[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
        }
    }
    const std::uint32_t prefix = key >> KeyPrefixes::kShift;
    return prefixes.bits[prefix / 64] >> (prefix % 64) & 1;
}
