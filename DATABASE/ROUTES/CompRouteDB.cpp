#include "DATABASE/ROUTES/CompRouteDB.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>
#include <string_view>
#include <typeinfo>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteChains.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteReferenceDB.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/ROUTES/RouteWaypointBody.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Progress.h"

namespace {
constexpr const char* kSrc = "DATABASE\\COMPROUTEDB";
constexpr int kHeaderLength = 16;
// FMS bytes kept back from the route memory: system type 0, types 1 to 3.
constexpr long long kReserveType0 = 240;
constexpr long long kReserveTypes13 = 4004;

// One word into a running hash (cheap: a route's state is taken at every
// check); Finish spreads the bits at the end.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t word)
{
    // Bijective in both: a word that differs always changes the hash.
    return std::rotl((hash ^ word) * 0x9E3779B97F4A7C15ull, 29);
}

std::uint64_t Finish(std::uint64_t hash)
{
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    return hash ^ (hash >> 31);
}

// MixView of a view longer than a word: eight bytes to a word, then the
// rest in one.
std::uint64_t MixLongView(std::uint64_t hash, std::string_view view)
{
    std::size_t done = 0;
    for (; view.size() - done > 8; done += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, view.data() + done, 8);
        hash = Mix(hash, word);
    }
    std::uint64_t last = 0;
    std::memcpy(&last, view.data() + done, view.size() - done);
    return Mix(hash + view.size(), last);
}

// A view into a running hash with its length; one of up to eight bytes
// (most are) goes in as one word.
[[gnu::always_inline]] inline std::uint64_t MixView(std::uint64_t hash, std::string_view view)
{
    const std::size_t size = view.size();
    const auto byte = [&view](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(view[i])}; };
    std::uint64_t last = 0;
    if (size > 8) {
        return MixLongView(hash, view);
    } else if (size >= 4) {
        // Two loads that may overlap.
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, view.data(), 4);
        std::memcpy(&tail, view.data() + size - 4, 4);
        last = head | std::uint64_t{tail} << 32;
    } else if (size > 0) {
        last = byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
    }
    return Mix(hash + size, last);
}

// A body's CheckUse; a waypoint's (most elements are) without a call.
[[gnu::always_inline]] inline CRouteElementBody::CCheckUse UseOf(const CRouteElementBody& body,
                                                                 const CRuntimeClass* kind)
{
    if (kind == RUNTIME_CLASS(CRouteWaypointBody))
        return static_cast<const CRouteWaypointBody&>(body).CRouteWaypointBody::CheckUse();
    return body.CheckUse();
}

// Whether two views hold the same bytes; those of up to eight bytes (most
// are) compared in place, without a call.
[[gnu::always_inline]] inline bool SameView(std::string_view a, std::string_view b)
{
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    if (size > 8)
        return std::memcmp(a.data(), b.data(), size) == 0;
    if (size >= 4) {
        // Two loads each that may overlap.
        std::uint32_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        std::memcpy(&a0, a.data(), 4);
        std::memcpy(&a1, a.data() + size - 4, 4);
        std::memcpy(&b0, b.data(), 4);
        std::memcpy(&b1, b.data() + size - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// What a route's check reads of an element and leaves in it, into a
// running hash (CCompRouteDB::CheckedState); use: its body's CheckUse.
// Inlined: a state is taken of every route at every check.
[[gnu::always_inline]] inline std::uint64_t MixElement(std::uint64_t hash, const CRouteRefDBRec& element,
                                                       const CRuntimeClass* kind,
                                                       const CRouteElementBody::CCheckUse& use)
{
    const double distance = element.GetMovedDistance();
    std::uint64_t distanceBits = 0;
    std::memcpy(&distanceBits, &distance, sizeof distanceBits);
    hash = Mix(hash, std::uint64_t{static_cast<std::uint8_t>(element.GetStoredElementType())} |
                         std::uint64_t{static_cast<std::uint8_t>(element.GetOverfly())} << 8 |
                         std::uint64_t{element.GetNavType()} << 16 |
                         std::uint64_t{static_cast<std::uint8_t>(element.GetUpdateStatus())} << 32);
    hash = Mix(hash, distanceBits);
    // The body's kind (its class, one object for the process).
    hash = Mix(hash, reinterpret_cast<std::uintptr_t>(kind));
    hash = MixView(MixView(MixView(hash, use.reads[0]), use.reads[1]), use.reads[2]);
    return MixView(hash, use.leaves);
}

// What a route's check reads of an element and leaves in it, as one
// word (CCompRouteDB::ElementState); a missing body has its own. Inlined
// as MixElement is.
[[gnu::always_inline]] inline std::uint64_t ElementWord(const CRouteRefDBRec* element)
{
    const CRouteElementBody* body = element ? element->GetBody() : nullptr;
    return body ? MixElement(0, *element, body->GetRuntimeClass(), body->CheckUse()) : ~std::uint64_t{0};
}

// A route's CheckedState from its elements' words.
std::uint64_t RouteState(const std::vector<std::uint64_t>& words)
{
    std::uint64_t hash = Mix(0, static_cast<std::uint64_t>(words.size()));
    for (const std::uint64_t word : words)
        hash = Mix(hash, word);
    return Finish(hash);
}

// What a check leaves in a route read from files: the update statuses, the
// moved distances and what the bodies' checks leave, here taken from its
// twin, but for the elements flagged in skip (one flag per element).
void TakeCheckResults(CCompRouteDBRec& route, const CCompRouteDBRec& twin, const std::vector<char>* skip)
{
    const auto& elements = twin.Elements();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (skip && (*skip)[e])
            continue;
        CRouteRefDBRec& to = *route.Elements()[e];
        const CRouteRefDBRec& from = *elements[e];
        to.SetUpdateStatus(from.GetUpdateStatus());
        to.SetMovedDistance(from.GetMovedDistance());
        to.GetBody()->TakeCheckResults(*from.GetBody());
    }
}

// An identifier as the searches may match it: trailing blanks removed,
// letters in upper case.
std::string MatchForm(std::string id)
{
    while (!id.empty() && id.back() == ' ')
        id.pop_back();
    for (char& c : id)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return id;
}

// Identifiers in their match form, sorted, with their first characters
// (most identifiers are told apart by them).
class CIdentMatch {
public:
    explicit CIdentMatch(std::vector<std::string> ids) : m_ids(std::move(ids))
    {
        for (std::string& id : m_ids)
            id = MatchForm(std::move(id));
        std::sort(m_ids.begin(), m_ids.end());
        m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
        for (const std::string& id : m_ids)
            m_firsts.set(id.empty() ? 0 : static_cast<unsigned char>(id[0]));
        // A blank identifier's form is empty.
        if (m_firsts.test(0))
            m_firsts.set(' ');
    }
    bool Matches(std::string_view id) const
    {
        unsigned char first = id.empty() ? 0 : static_cast<unsigned char>(id[0]);
        if (first >= 'a' && first <= 'z')
            first = static_cast<unsigned char>(first - 'a' + 'A');
        if (!m_firsts.test(first))
            return false;
        // The match form in place (identifiers are short).
        char form[16];
        if (id.size() > sizeof form)
            return std::binary_search(m_ids.begin(), m_ids.end(), MatchForm(std::string(id)));
        std::size_t size = id.size();
        while (size > 0 && id[size - 1] == ' ')
            --size;
        for (std::size_t i = 0; i < size; ++i) {
            const char c = id[i];
            form[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return std::binary_search(m_ids.begin(), m_ids.end(), std::string_view(form, size),
                                  [](std::string_view a, std::string_view b) { return a < b; });
    }

private:
    std::vector<std::string> m_ids;
    std::bitset<256> m_firsts;
};

// A twin's route as one walk over it and its route read back finds it:
// whether the route holds the twin's elements as their checks read them
// (the elements' fields and what the bodies declare; a text the file
// cannot hold reads back otherwise), so that the twin's check results are
// those of the route; then the twin's elements' words. The elements whose
// checks may look up one of the changed identifiers (those their bodies
// declare: points by identifier and position, an airway and its fixes) or
// that have no body are flagged, and listed.
bool WalkTwin(const CCompRouteDBRec* route, const CCompRouteDBRec& twin, const CIdentMatch& changed,
              std::vector<std::uint64_t>& words, std::vector<char>& flags, std::vector<int>& flagged)
{
    const auto& elements = twin.Elements();
    const std::size_t count = elements.size();
    bool same = route && route->Elements().size() == count;
    words.clear();
    words.reserve(count);
    flags.assign(count, 0);
    flagged.clear();
    for (std::size_t e = 0; e < count; ++e) {
        const CRouteRefDBRec* b = elements[e].get();
        const CRouteElementBody* y = b ? b->GetBody() : nullptr;
        if (!y) {
            flags[e] = 1;
            flagged.push_back(static_cast<int>(e));
            same = false;
            continue;
        }
        const CRuntimeClass* kind = y->GetRuntimeClass();
        const CRouteElementBody::CCheckUse use = UseOf(*y, kind);
        for (int i = 0; i < use.lookUps; ++i)
            if (changed.Matches(use.looksUp[static_cast<std::size_t>(i)])) {
                flags[e] = 1;
                flagged.push_back(static_cast<int>(e));
                break;
            }
        if (!same)
            continue;
        const CRouteRefDBRec* a = route->Elements()[e].get();
        const CRouteElementBody* x = a ? a->GetBody() : nullptr;
        same = x && a->GetNavType() == b->GetNavType() &&
               a->GetStoredElementType() == b->GetStoredElementType() && a->GetOverfly() == b->GetOverfly() &&
               x->GetRuntimeClass() == kind;
        if (same) {
            const CRouteElementBody::CCheckUse read = UseOf(*x, kind);
            same = SameView(read.reads[0], use.reads[0]) && SameView(read.reads[1], use.reads[1]) &&
                   SameView(read.reads[2], use.reads[2]);
        }
        if (same)
            words.push_back(MixElement(0, *b, kind, use));
    }
    return same;
}

// Flags the elements of a route whose checks read a listed one
// (CheckInput), and those reading these, and lists them; only the
// neighbours of an element can read it. Those listed before from have
// had their readers flagged. Answers how many are flagged.
int FlagReaders(const CCompRouteDBRec& route, std::vector<char>& flags, std::vector<int>& listed,
                std::size_t from = 0)
{
    const int count = route.GetElementCount();
    for (std::size_t next = from; next < listed.size() && listed.size() < static_cast<std::size_t>(count);
         ++next) {
        const int input = listed[next];
        const int last = std::min(count - 1, input + CCompRouteDBRec::kInputBefore);
        for (int e = std::max(0, input - CCompRouteDBRec::kInputAfter); e <= last; ++e)
            if (!flags[static_cast<std::size_t>(e)] && route.CheckInput(e) == input) {
                flags[static_cast<std::size_t>(e)] = 1;
                listed.push_back(e);
            }
    }
    return static_cast<int>(listed.size());
}

// Flags and lists the elements of a twin that changed since its check,
// where its replacements since tell it (CompRouteDB.h): the replaced
// elements whose word differs now, and where one's type differs, the
// elements whose input its type may have chosen. words: the twin's. False
// when the twin as it was is in no state a check left (checked: the
// states, sorted).
bool FlagReplaced(const CCompRouteDBRec& twin, const std::vector<std::uint64_t>& words,
                  const std::vector<std::uint64_t>& checked, std::vector<char>& flags,
                  std::vector<int>& listed)
{
    const std::vector<CCompRouteDBRec::CReplaced>* replaced = twin.GetReplacedSinceCheck();
    if (!replaced)
        return false;
    const int count = twin.GetElementCount();
    std::uint64_t hash = Mix(0, static_cast<std::uint64_t>(count));
    for (int e = 0; e < count; ++e) {
        std::uint64_t word = words[static_cast<std::size_t>(e)];
        for (const CCompRouteDBRec::CReplaced& r : *replaced)
            if (r.index == e)
                word = r.state;
        hash = Mix(hash, word);
    }
    if (!std::binary_search(checked.begin(), checked.end(), Finish(hash)))
        return false;
    const auto flag = [&flags, &listed](int e) {
        if (!flags[static_cast<std::size_t>(e)]) {
            flags[static_cast<std::size_t>(e)] = 1;
            listed.push_back(e);
        }
    };
    for (const CCompRouteDBRec::CReplaced& r : *replaced) {
        if (r.index < 0 || r.index >= count || words[static_cast<std::size_t>(r.index)] == r.state)
            continue;
        flag(r.index);
        if (twin.GetElementAt(r.index)->GetElementType() == r.type)
            continue;
        const int last = std::min(count - 1, r.index + CCompRouteDBRec::kInputBefore);
        for (int e = std::max(0, r.index - CCompRouteDBRec::kInputAfter); e <= last; ++e)
            if (twin.InputChosenByTypeOf(e, r.index))
                flag(e);
    }
    return true;
}
}  // namespace

IMPLEMENT_DYNCREATE(CCompRouteDB, CBaseDatabase)

CCompRouteDB::CCompRouteDB() : CCompRouteDB("Company Route", kType, kCapacity, kElementLimit) {}

CCompRouteDB::CCompRouteDB(const std::string& name, std::uint16_t type, int capacity, int elementLimit)
    : m_nElementLimit(elementLimit), m_nFullCapacity(capacity), m_nFullElementLimit(elementLimit)
{
    SetTypeName(name);
    SetRecordLength(CCompRouteDBRec::kRecordLength);
    SetDBType(type);
    SetMaxRecords(capacity);
    m_nHeaderLength = kHeaderLength;
    m_nSystemType = 0;
}

CCompRouteDB::~CCompRouteDB()
{
    CCompRouteDB::RemoveAll();
}

void CCompRouteDB::SetRouteSystemType(int type)
{
    ::SetRouteSystemType(type);
}

int CCompRouteDB::GetRouteSystemType()
{
    return ::GetRouteSystemType();
}

void CCompRouteDB::SetSystemType(int type)
{
    m_nSystemType = type;
    ::SetRouteSystemType(type);
    if (type >= 0 && type <= 3) {
        SetRecordLength(CCompRouteDBRec::kRecordLength);
        m_nElementLimit = m_nFullElementLimit;
        SetRouteElementLength(CRouteRefDBRec::kStoredLength);
    } else {
        MDN_ASSERT(kSrc, false);
    }
    m_nHeaderLength = kHeaderLength;
}

void CCompRouteDB::SetMemorySize(int bytes, int systemType)
{
    m_nMemorySize = bytes;
    long long reserve;
    if (systemType == 0) {
        reserve = kReserveType0;
    } else if (systemType >= 1 && systemType <= 3) {
        reserve = kReserveTypes13;
    } else {
        MDN_ASSERT(kSrc, false);
        return;
    }
    // Never below none, never more than the four reference files hold.
    const long long limit =
        (static_cast<long long>(bytes) - m_nHeaderLength - reserve) / CCompRouteDBRec::kRecordLength;
    m_nElementLimit = static_cast<int>(std::clamp<long long>(limit, 0, kMaxDistributable));
}

CCompRouteDBRec* CCompRouteDB::GetRoute(int index) const
{
    return dynamic_cast<CCompRouteDBRec*>(GetRecordPtr(index));
}

CCompRouteDBRec* CCompRouteDB::NewRouteCopy(const CBaseDBRec& rec) const
{
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(&rec);
    MDN_ASSERT(kSrc, route != nullptr);
    if (!route)
        return nullptr;
    auto* copy = new CCompRouteDBRec(*route);
    copy->SetOwner(const_cast<CCompRouteDB*>(this));
    return copy;
}

CCompRouteDBRec* CCompRouteDB::NewRoute()
{
    return new CCompRouteDBRec(GetRecordLength(), this);
}

std::unique_ptr<CCompRouteDBRec> CCompRouteDB::CreateRecord()
{
    return std::make_unique<CCompRouteDBRec>(GetRecordLength(), this);
}

void CCompRouteDB::RemoveAll()
{
    ChangeRecords().Truncate(0);
}

void CCompRouteDB::GetIDList(CStringArray& names) const
{
    for (int i = 0; i < GetRecordCount(); ++i)
        if (const CCompRouteDBRec* route = GetRoute(i))
            names.push_back(route->GetName(0));
}

bool CCompRouteDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    CCompRouteDBRec* copy = NewRouteCopy(*Records()[static_cast<std::size_t>(index)]);
    out.reset(copy);
    return copy != nullptr;
}

bool CCompRouteDB::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    CCompRouteDBRec* old = GetRoute(index);
    std::unique_ptr<CCompRouteDBRec> copy(NewRouteCopy(rec));
    if (!old || !copy)
        return false;
    const int inUse = m_nElementsInUse - old->GetElementCount();
    if (m_nElementLimit < inUse + copy->GetElementCount())
        return false;
    // Counted once the replace has gone through: it may throw.
    const int newInUse = inUse + copy->GetElementCount();
    ChangeRecords().Replace(static_cast<std::size_t>(index), std::move(copy));
    m_nElementsInUse = newInUse;
    return true;
}

bool CCompRouteDB::DeleteRecord(int index)
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    CCompRouteDBRec* route = GetRoute(index);
    const int elements = route ? route->GetElementCount() : 0;
    ChangeRecords().Erase(static_cast<std::size_t>(index));
    m_nElementsInUse -= elements;
    return true;
}

int CCompRouteDB::AddRecord(const CBaseDBRec& rec)
{
    if (GetRecordCount() >= GetMaxRecords())
        return -1;
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(&rec);
    if (!route || route->GetElementCount() == 0)
        return -1;
    if (m_nElementsInUse + route->GetElementCount() > m_nElementLimit)
        return -2;
    std::unique_ptr<CCompRouteDBRec> copy(NewRouteCopy(*route));
    if (!copy)
        return -1;
    const int elements = copy->GetElementCount();
    ChangeRecords().Append(std::move(copy));
    m_nElementsInUse += elements;
    return GetRecordCount() - 1;
}

int CCompRouteDB::GetDataOffset() const
{
    return CBaseDatabase::GetDataOffset() + GetRecordCount() * m_nRecordLength;
}

void CCompRouteDB::ReadRoutes(CArchive& ar)
{
    const int count = LoadedRecordCount();
    bool fits = count <= m_nFullCapacity && m_nRecordLength == CCompRouteDBRec::kRecordLength;
    if (fits)
        if (const CFile* file = ar.GetFile()) {
            const std::uint64_t size = file->GetLength();
            const auto offset = static_cast<std::uint64_t>(CBaseDatabase::GetDataOffset());
            fits = size >= offset && static_cast<std::uint64_t>(count) * m_nRecordLength <= size - offset;
        }
    SetMaxRecords(m_nFullCapacity);
    if (!fits)
        throw CArchiveException(CArchiveException::badIndex);
    RemoveAll();
    CRecordChange records = FillRecords();
    records.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CCompRouteDBRec> route(NewRoute());
        CCompRouteDBRec& read = *route;
        records.Append(std::move(route));
        read.Serialize(ar);
    }
    m_nElementsInUse = 0;
}

void CCompRouteDB::WriteRoutes(CArchive& ar)
{
    for (CBaseDBRec* rec : Records())
        rec->Serialize(ar);
}

void CCompRouteDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The capacity field holds the number of routes in the file.
        SetMaxRecords(GetRecordCount());
        CBaseDatabase::Serialize(ar);
        SetMaxRecords(m_nFullCapacity);
        WriteRoutes(ar);
        return;
    }
    CBaseDatabase::Serialize(ar);
    ReadRoutes(ar);
}

int LeaveOutBrokenRoutes(CCompRouteDB& db, const std::vector<int>& broken)
{
    if (broken.empty())
        return 0;
    // Each route by its number in the list and its name.
    std::string names;
    for (const int r : broken) {
        const CCompRouteDBRec* route = db.GetRoute(r);
        const std::string name = route ? route->GetName(0) : std::string();
        names +=
            (names.empty() ? "" : ", ") + std::to_string(r + 1) + (name.empty() ? "" : " (" + name + ")");
    }
    for (auto it = broken.rbegin(); it != broken.rend(); ++it)
        db.DeleteRecord(*it);
    MDN_LOG(kSrc, "Route element chain broken, routes left out: " + names, 1);
    MdnMessageBox(std::string("Corruption of data detected. Recommended action is to delete the database.") +
                      "\n\nRoutes left out: " + names,
                  MB_OK | MB_ICONERROR);
    return static_cast<int>(broken.size());
}

bool CCompRouteDB::LinkElements(CDatabaseSet* set)
{
    static const std::uint16_t kTypes[] = {497, 498, 499, 500};
    m_nElementsInUse = 0;
    if (!set)
        return false;
    // A route whose chain breaks (an element missing, a link out of range,
    // a loop) is left out; the others load.
    std::vector<int> broken;
    // The element files by type, looked up once.
    CCompRteReferenceDB* files[kLastRefType - kFirstRefType + 1] = {};
    for (std::uint16_t type = kFirstRefType; type <= kLastRefType; ++type) {
        CBaseDatabase* db = nullptr;
        if (set->FindDatabase(type, db))
            files[type - kFirstRefType] = dynamic_cast<CCompRteReferenceDB*>(db);
    }
    for (int r = 0; r < GetRecordCount(); ++r) {
        CCompRouteDBRec* route = GetRoute(r);
        if (!route)
            continue;
        std::uint16_t type = route->GetFirstType();
        std::uint16_t record = route->GetFirstRecord();
        int walked = 0;
        bool ok = true;
        route->ReserveElements(route->GetStoredCount());
        while (type != 0xFFFF && record != 0xFFFF) {
            CCompRteReferenceDB* refs =
                type >= kFirstRefType && type <= kLastRefType ? files[type - kFirstRefType] : nullptr;
            // Each record once: a loop or a record of another chain is not taken again.
            CRouteRefDBRec* element = refs ? refs->TakeRecord(record) : nullptr;
            if (!element || walked >= CCompRouteDBRec::kMaxStoredElements) {
                if (element)
                    route->AppendElement(element);
                ok = false;
                break;
            }
            route->AppendElement(element);
            ++walked;
            type = element->GetNextType();
            record = element->GetNextRecord();
        }
        MDN_ASSERT(kSrc, !ok || walked == route->GetStoredCount());
        route->SetStoredCount(static_cast<std::uint8_t>(walked));
        route->SetLinked(1);
        if (ok)
            m_nElementsInUse += walked;
        else
            broken.push_back(r);
    }
    m_nRoutesLeftOut = LeaveOutBrokenRoutes(*this, broken);
    for (std::uint16_t type : kTypes) {
        CBaseDatabase* db = nullptr;
        const bool found = set->FindDatabase(type, db);
        MDN_ASSERT(kSrc, found);
        if (auto* refs = found ? dynamic_cast<CRouteReferenceDB*>(db) : nullptr)
            refs->FreeAllElements();
    }
    return true;
}

bool CCompRouteDB::DistributeElements(CDatabaseSet* set)
{
    if (!set) {
        MDN_LOG(kSrc, "Wrong DB set!", 1);
        return false;
    }
    CRouteReferenceDB* files[4] = {};
    for (int i = 0; i < 4; ++i) {
        CBaseDatabase* db = nullptr;
        const bool found = set->FindDatabase(static_cast<std::uint16_t>(kFirstRefType + i), db);
        MDN_ASSERT(kSrc, found);
        files[i] = found ? dynamic_cast<CCompRteReferenceDB*>(db) : nullptr;
        MDN_ASSERT(kSrc, files[i] != nullptr);
        if (!files[i])
            return false;
        files[i]->FreeAllElements();
    }
    // Each file's room at once: the elements fill the files in order.
    int left = 0;
    for (const CBaseDBRec* rec : Records())
        if (const auto* route = dynamic_cast<const CCompRouteDBRec*>(rec))
            left += route->GetElementCount();
    for (CRouteReferenceDB* f : files) {
        const int room = std::min(left, f->GetMaxRecords());
        f->ReserveElements(room);
        left -= room;
    }
    int file = 0;
    int next = 1;
    const auto& records = Records();
    for (CBaseDBRec* rec : records) {
        auto* route = dynamic_cast<CCompRouteDBRec*>(rec);
        if (!route)
            continue;
        const int count = route->GetElementCount();
        // A route without elements names no record (it would take the next route's chain).
        if (count == 0) {
            route->SetFirstLink(0xFFFF, 0);
            continue;
        }
        route->SetFirstLink(static_cast<std::uint16_t>(kFirstRefType + file),
                            static_cast<std::uint16_t>(next));
        for (int e = 0; e < count; ++e) {
            CRouteRefDBRec* element = route->GetElementAt(e);
            files[file]->AddRecord(element);
            ++next;
            if (next > files[file]->GetMaxRecords()) {
                if (file == 3) {
                    // A fifth file would be needed: only the last element of all may end here.
                    MDN_ASSERT(kSrc, false);
                    if (e + 1 < count || rec != records.back()) {
                        for (CRouteReferenceDB* f : files)
                            f->FreeAllElements();
                        return false;
                    }
                } else {
                    ++file;
                    next = 1;
                }
            }
            if (e + 1 == count)
                element->SetNextLink(0xFFFF, 0xFFFF);
            else
                element->SetNextLink(static_cast<std::uint16_t>(kFirstRefType + file),
                                     static_cast<std::uint16_t>(next));
        }
    }
    return true;
}

void CCompRouteDB::AddUpdateReportLines(CJepUpdateList& updateList)
{
    for (int i = 0; i < GetRecordCount(); ++i)
        if (CCompRouteDBRec* route = GetRoute(i))
            route->AddUpdateReportLines(GetDBType(), i, updateList);
}

std::uint64_t CCompRouteDB::CheckedState(const CCompRouteDBRec& route)
{
    // RouteState of the elements' words, without keeping them.
    std::uint64_t hash = Mix(0, static_cast<std::uint64_t>(route.GetElementCount()));
    for (const auto& element : route.Elements())
        hash = Mix(hash, ElementWord(element.get()));
    return Finish(hash);
}

std::uint64_t CCompRouteDB::ElementState(const CRouteRefDBRec* element)
{
    return ElementWord(element);
}

void CCompRouteDB::CheckAgainstNavDB()
{
    CheckRoutes(nullptr);
}

int CCompRouteDB::CheckAgainstNavDB(const CCompRouteDB& saved, const std::vector<std::uint64_t>& checked,
                                    std::vector<std::string> changed)
{
    const int count = GetRecordCount();
    CSelection which;
    which.routes.assign(static_cast<std::size_t>(count), CSelection::all);
    which.starts.assign(static_cast<std::size_t>(count), 0);
    if (saved.GetRecordCount() != count || !TakeTwinResults(saved, checked, std::move(changed), which)) {
        CheckRoutes(nullptr);
        return count;
    }
    CheckRoutes(&which);
    return count - static_cast<int>(std::count(which.routes.begin(), which.routes.end(), CSelection::none));
}

bool CCompRouteDB::TakeTwinResults(const CCompRouteDB& saved, const std::vector<std::uint64_t>& checked,
                                   std::vector<std::string> changed, CSelection& which)
{
    MDN_ASSERT(kSrc, std::is_sorted(checked.begin(), checked.end()));
    const CIdentMatch match(std::move(changed));
    const int count = GetRecordCount();
    m_checkedStates.assign(static_cast<std::size_t>(count), 0);
    // Only twins with elements whose checks look up none of the changed
    // identifiers are hashed and compared; none: the full check straight away.
    bool unreached = false;
    std::vector<char> rechecks;
    std::vector<int> listed;
    std::vector<std::uint64_t> words;
    for (int i = 0; i < count; ++i) {
        const CCompRouteDBRec* twin = saved.GetRoute(i);
        if (!twin)
            continue;
        const int elements = twin->GetElementCount();
        CCompRouteDBRec* route = GetRoute(i);
        const bool same = WalkTwin(route, *twin, match, words, rechecks, listed);
        if (FlagReaders(*twin, rechecks, listed) == elements)
            continue;
        unreached = true;
        if (!same)
            continue;
        const std::uint64_t state = RouteState(words);
        if (!std::binary_search(checked.begin(), checked.end(), state)) {
            // Changed since its check (a point relinked): the elements
            // replaced since are checked too, and those reading them.
            const std::size_t read = listed.size();
            if (!FlagReplaced(*twin, words, checked, rechecks, listed) ||
                FlagReaders(*twin, rechecks, listed, read) == elements)
                continue;
        }
        const auto r = static_cast<std::size_t>(i);
        if (listed.empty()) {
            TakeCheckResults(*route, *twin, nullptr);
            which.routes[r] = CSelection::none;
            m_checkedStates[r] = state;
        } else {
            TakeCheckResults(*route, *twin, &rechecks);
            which.routes[r] = CSelection::some;
            which.starts[r] = which.words.size();
            if (which.words.empty())
                which.words.reserve(static_cast<std::size_t>(GetElementsInUse()));
            if (which.elements.empty())
                which.elements.reserve(static_cast<std::size_t>(GetElementsInUse()));
            which.elements.insert(which.elements.end(), rechecks.begin(), rechecks.end());
            which.words.insert(which.words.end(), words.begin(), words.end());
        }
    }
    return unreached;
}

void CCompRouteDB::CheckRoutes(const CSelection* which)
{
    // The waypoints that depend on nothing else first, all routes together,
    // then the rest of every route in its order. The results are those of
    // route by route.
    CheckIndependentTogether(which);
    CheckDependent(which);
}

namespace {
// An element checked with the others of its group, and its body.
struct CItem {
    CRouteRefDBRec* element;
    CRouteElementBody* body;
};
// The check's lists, an entry an element (about 2 MB for a full set),
// filled at once and dropped after: from BulkMemory. From the heap their
// pages were faulted in anew at each check, more often in a save's (the
// edited set still held), which made a save's check slower than an open's.
using CItems = std::vector<CItem, TBulkAllocator<CItem>>;
using CWords = std::vector<std::uint64_t, TBulkAllocator<std::uint64_t>>;

// Sorts items' order words on their high half (a radix sort, a byte a pass).
void SortByGroup(CWords& order, CWords& scratch)
{
    scratch.resize(order.size());
    for (int shift = 32; shift < 64; shift += 8) {
        std::size_t counts[257] = {};
        for (const std::uint64_t v : order)
            ++counts[((v >> shift) & 0xFF) + 1];
        for (std::size_t b = 1; b < 257; ++b)
            counts[b] += counts[b - 1];
        for (const std::uint64_t v : order)
            scratch[counts[(v >> shift) & 0xFF]++] = v;
        order.swap(scratch);
    }
}

// The waypoints' key look-ups of the items, asked of the set together in
// the order of asks (type, key and item in 16, 30 and 18 bits).
class CWaypointAsks final : public IKeyAsks {
public:
    CWaypointAsks(const CItems& items, const CWords& asks, std::size_t count)
        : m_items(items), m_asks(asks), m_nCount(count)
    {
    }
    std::size_t Count() const override { return m_nCount; }
    std::uint16_t Type(std::size_t ask) const override
    {
        return static_cast<std::uint16_t>(m_asks[ask] >> 48);
    }
    std::uint32_t IdentKey(std::size_t ask) const override
    {
        return static_cast<std::uint32_t>(m_asks[ask] >> 18) & 0x3FFFFFFFu;
    }
    // Asked in order: the bodies, spread over the heap, are fetched ahead.
    void Position(std::size_t ask, CDbLatLon& lat, CDbLatLon& lon) const override
    {
        constexpr std::size_t kAhead = 8;
        if (ask + kAhead < m_nCount)
            __builtin_prefetch(Body(ask + kAhead));
        Body(ask)->GetLat(lat);
        Body(ask)->GetLon(lon);
    }
    void Found(std::size_t ask, const CVkrDatabaseKey& key) override { Body(ask)->KeepKey(key); }

private:
    CRouteWaypointBody* Body(std::size_t ask) const
    {
        return static_cast<CRouteWaypointBody*>(m_items[m_asks[ask] & 0x3FFFFu].body);
    }
    const CItems& m_items;
    const CWords& m_asks;
    std::size_t m_nCount;
};

// An element as it was before its independent check, for the next one to
// take its results when its check would read and find the same: the same
// kind, fields and reads (CRouteElementBody::CCheckUse, which the check
// leaves as they are), the same kept results before.
class CCheckedBefore {
public:
    // Whether element's check would give what the last one noted gave.
    bool SameAs(const CRouteRefDBRec& element, const CRouteElementBody& body) const
    {
        if (!m_element || element.GetNavType() != m_element->GetNavType() ||
            element.GetStoredElementType() != m_element->GetStoredElementType() ||
            element.GetOverfly() != m_element->GetOverfly() || body.GetRuntimeClass() != m_kind ||
            DistanceBits(element) != m_distance)
            return false;
        const CRouteElementBody::CCheckUse use = body.CheckUse();
        return use.reads == m_reads && use.leaves == std::string_view(m_leaves, m_leavesSize);
    }
    // Notes element before its check (nothing when what it leaves is too
    // long to keep).
    void Note(const CRouteRefDBRec& element, const CRouteElementBody& body)
    {
        m_element = nullptr;
        const CRouteElementBody::CCheckUse use = body.CheckUse();
        if (use.leaves.size() > sizeof m_leaves)
            return;
        m_element = &element;
        m_kind = body.GetRuntimeClass();
        m_distance = DistanceBits(element);
        m_reads = use.reads;
        m_leavesSize = use.leaves.size();
        std::memcpy(m_leaves, use.leaves.data(), m_leavesSize);
    }
    // The noted element, checked since.
    const CRouteRefDBRec* Checked() const { return m_element; }

private:
    static std::uint64_t DistanceBits(const CRouteRefDBRec& element)
    {
        const double distance = element.GetMovedDistance();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &distance, sizeof bits);
        return bits;
    }
    const CRouteRefDBRec* m_element = nullptr;
    const void* m_kind = nullptr;
    std::uint64_t m_distance = 0;
    std::array<std::string_view, 3> m_reads{};
    char m_leaves[16] = {};
    std::size_t m_leavesSize = 0;
};

// The waypoints' keys looked up together, by type and identifier key, in
// the buffer given: a key found is kept as the check keeps it (the check
// then finds it kept); the others the check looks up itself.
void FindWaypointKeysTogether(CDatabaseSet& set, const CItems& items, CWords& asks)
{
    if (items.size() > (std::size_t{1} << 18))
        return;
    asks.resize(items.size());
    std::size_t asked = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CRouteElementBody* body = items[i].body;
        const std::uint16_t navType = items[i].element->GetNavType();
        std::uint32_t key = 0;
        if (!body || typeid(*body) != typeid(CRouteWaypointBody) || navType == 0 ||
            (navType & kNavAreaMask) == kPilotArea ||
            !static_cast<const CRouteWaypointBody*>(body)->GetCachedKey().IsNull(0) ||
            !CBaseDatabase::IdentKey(static_cast<const CRouteWaypointBody*>(body)->GetIdent(), key))
            continue;
        asks[asked++] = std::uint64_t{navType} << 48 | std::uint64_t{key} << 18 | i;
    }
    std::sort(asks.begin(), asks.begin() + static_cast<std::ptrdiff_t>(asked));
    CWaypointAsks waypoints(items, asks, asked);
    set.FindKeysTogether(waypoints);
}
}  // namespace

void CCompRouteDB::CheckIndependentTogether(const CSelection* which)
{
    const auto checked = [which](int i) {
        return !which || which->routes[static_cast<std::size_t>(i)] != CSelection::none;
    };
    // The element flags of a route checked in part; null: all its elements.
    const auto only = [which](int i) {
        const auto r = static_cast<std::size_t>(i);
        return which && which->routes[r] == CSelection::some ? which->elements.data() + which->starts[r]
                                                             : nullptr;
    };
    std::size_t elements = 0;
    for (int i = 0; i < GetRecordCount(); ++i)
        if (const CCompRouteDBRec* route = checked(i) ? GetRoute(i) : nullptr)
            elements += static_cast<std::size_t>(route->GetElementCount());
    CItems items;
    // Per item: type and first three identifier characters (high half),
    // item index (low half); sorted on the high half, so that the searches
    // walk each navigation member forward instead of jumping about it.
    CWords order;
    items.reserve(elements);
    order.reserve(elements);
    for (int i = 0; i < GetRecordCount(); ++i) {
        const CCompRouteDBRec* route = checked(i) ? GetRoute(i) : nullptr;
        const char* flags = only(i);
        for (int e = 0; route && e < route->GetElementCount(); ++e) {
            if ((flags && !flags[e]) || !route->IsIndependentCheck(e))
                continue;
            CRouteRefDBRec* element = route->GetElementAt(e);
            std::uint32_t group = element->GetNavType() & 0xFFu;
            const std::string id = element->GetID();
            for (std::size_t c = 0; c < 3; ++c)
                group = group << 8 | (c < id.size() ? static_cast<unsigned char>(id[c]) : 0u);
            order.push_back(std::uint64_t{group} << 32 | items.size());
            items.push_back({element, element->GetBody()});
        }
    }
    CWords scratch;
    SortByGroup(order, scratch);
    CDatabaseSet* set = GetDatabaseSet();
    if (set)
        FindWaypointKeysTogether(*set, items, scratch);
    // The elements, spread over the heap, are fetched ahead of their turn.
    constexpr std::size_t kAhead = 12;
    CCheckedBefore before;
    for (std::size_t k = 0; k < order.size(); ++k) {
        StepFileProgress(k, order.size(), 4096);
        if (k + kAhead < order.size()) {
            const CItem& next = items[order[k + kAhead] & 0xFFFFFFFFu];
            const auto* element = reinterpret_cast<const char*>(next.element);
            const auto* body = reinterpret_cast<const char*>(next.body);
            __builtin_prefetch(element);
            __builtin_prefetch(element + 64);
            __builtin_prefetch(body);
            __builtin_prefetch(body + 64);
        }
        const CItem& item = items[order[k] & 0xFFFFFFFFu];
        // In a save's check of the elements a change may reach, most name a
        // changed point, each as the one before it (the items go by type and
        // identifier): those take its results.
        if (which && before.SameAs(*item.element, *item.body)) {
            const CRouteRefDBRec& done = *before.Checked();
            item.element->SetUpdateStatus(done.GetUpdateStatus());
            item.element->SetMovedDistance(done.GetMovedDistance());
            item.body->TakeCheckResults(*done.GetBody());
            continue;
        }
        if (which)
            before.Note(*item.element, *item.body);
        item.element->CheckAgainstNavDB(set, NullRouteKey(), nullptr);
    }
}

void CCompRouteDB::CheckDependent(const CSelection* which)
{
    CDatabaseSet* set = GetDatabaseSet();
    std::vector<std::uint64_t> words;
    m_checkedStates.resize(static_cast<std::size_t>(GetRecordCount()));
    for (int i = 0; i < GetRecordCount(); ++i) {
        const auto r = static_cast<std::size_t>(i);
        if (which && which->routes[r] == CSelection::none)
            continue;
        CCompRouteDBRec* route = GetRoute(i);
        MDN_ASSERT(kSrc, route != nullptr);
        if (!route)
            continue;
        const bool some = which && which->routes[r] == CSelection::some;
        const char* flags = some ? which->elements.data() + which->starts[r] : nullptr;
        route->CheckDependentElements(set, flags);
        // Taken while the route's elements are at hand; of a route checked
        // in part (its entries as many as its elements), the words of the
        // elements checked made again.
        if (some) {
            const std::uint64_t* taken = which->words.data() + which->starts[r];
            words.assign(taken, taken + route->GetElementCount());
            for (std::size_t e = 0; e < words.size(); ++e)
                if (flags[e])
                    words[e] = ElementWord(route->Elements()[e].get());
            m_checkedStates[r] = RouteState(words);
        } else {
            m_checkedStates[r] = CheckedState(*route);
        }
        route->ForgetReplaced();
    }
}

bool CCompRouteDB::ApplyUpdateToElement(int routeIndex, int elementIndex, int mode)
{
    CCompRouteDBRec* route = GetRoute(static_cast<std::uint16_t>(routeIndex));
    MDN_ASSERT(kSrc, route != nullptr);
    CRouteRefDBRec* element = route ? route->GetElementAt(static_cast<std::uint16_t>(elementIndex)) : nullptr;
    if (!element)
        return false;
    CDatabaseSet* nav = GetAppState().GetNavDatabaseSet();
    element->ApplyUpdate(mode, nav ? nav : GetDatabaseSet());
    return true;
}

int CCompRouteDB::RefreshWaypointElements(const std::string& ident, int recordIndex)
{
    int sum = 0;
    for (int i = 0; i < GetRecordCount(); ++i)
        if (CCompRouteDBRec* route = GetRoute(i))
            sum += route->RelinkWaypointElements(ident, recordIndex);
    return sum;
}

int CCompRouteDB::RefreshAirportElements(const std::string& ident, int recordIndex)
{
    int sum = 0;
    for (int i = 0; i < GetRecordCount(); ++i)
        if (CCompRouteDBRec* route = GetRoute(i))
            sum += route->RelinkAirportElements(ident, recordIndex);
    return sum;
}

bool CCompRouteDB::FindRoutesUsingIdent(const std::string& ident, CStringArray& names) const
{
    for (int i = 0; i < GetRecordCount(); ++i)
        if (const CCompRouteDBRec* route = GetRoute(i))
            route->UsesIdent(ident, names);
    return !names.empty();
}
