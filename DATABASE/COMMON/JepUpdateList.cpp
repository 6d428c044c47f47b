#include "DATABASE/COMMON/JepUpdateList.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "foundation/ErrLog.h"

namespace {
constexpr const char* kSrc = "DATABASE\\JUPDATE";

// Sequences of entries that join and turn round in constant time: a tree
// of joins, each node with a flag that reverses what lies below it.
class CRopes {
public:
    int Leaf(int entry) { return Add(entry, -1); }
    int Join(int front, int back) { return front < 0 ? back : back < 0 ? front : Add(front, back); }
    void Reverse(int rope) { m_nodes[static_cast<std::size_t>(rope)].reversed ^= true; }
    void AppendTo(std::vector<int>& out, int rope) const
    {
        std::vector<std::pair<int, bool>> stack{{rope, false}};
        while (!stack.empty()) {
            const auto [id, outer] = stack.back();
            stack.pop_back();
            const Node& node = m_nodes[static_cast<std::size_t>(id)];
            const bool reversed = outer != node.reversed;
            if (node.b < 0) {
                out.push_back(node.a);
                continue;
            }
            stack.emplace_back(reversed ? node.a : node.b, reversed);
            stack.emplace_back(reversed ? node.b : node.a, reversed);
        }
    }

private:
    struct Node {
        int a, b;  // a leaf: the entry and -1; else the front and back ropes
        bool reversed;
    };
    int Add(int a, int b)
    {
        m_nodes.push_back({a, b, false});
        return static_cast<int>(m_nodes.size()) - 1;
    }
    std::vector<Node> m_nodes;
};

// Entries grouped by rank, each group a rope; with reversed set every rope
// reads backwards (reversing them all costs nothing).
struct CGroups {
    std::map<int, int> ropes;
    bool reversed = false;
};

// The rope of a group as it reads, taken out of its groups.
int TakeRope(CRopes& ropes, const CGroups& groups, int rope)
{
    if (groups.reversed)
        ropes.Reverse(rope);
    return rope;
}

// Puts front's groups before back's of the same rank, each group's rope
// joined; the smaller map goes into the larger. The result in back.
void JoinGroups(CRopes& ropes, CGroups& front, CGroups& back, std::size_t& moved)
{
    const bool intoBack = back.ropes.size() >= front.ropes.size();
    CGroups& host = intoBack ? back : front;
    CGroups& guest = intoBack ? front : back;
    moved += guest.ropes.size();
    for (auto& [rank, rope] : guest.ropes) {
        int piece = TakeRope(ropes, guest, rope);
        if (host.reversed)
            ropes.Reverse(piece);  // stored as the host stores its ropes
        auto [at, added] = host.ropes.try_emplace(rank, piece);
        if (added)
            continue;
        // Stored reversed, a rope's front is its stored back.
        const bool hostStoredFirst = !intoBack != host.reversed;
        at->second = hostStoredFirst ? ropes.Join(at->second, piece) : ropes.Join(piece, at->second);
    }
    if (!intoBack)
        back = std::move(front);
    front = CGroups{};
}

// Takes the groups above rank out of groups; the fewer of the two sides
// are moved.
CGroups TakeAbove(std::map<int, int>& groups, int rank, std::size_t& moved)
{
    const auto cut = groups.upper_bound(rank);
    auto low = groups.begin();
    auto high = cut;
    while (low != cut && high != groups.end()) {
        ++low;
        ++high;
    }
    CGroups taken;
    if (high == groups.end()) {
        for (auto it = cut; it != groups.end(); ++moved)
            taken.ropes.insert(taken.ropes.end(), groups.extract(it++));
        return taken;
    }
    std::map<int, int> below;
    for (auto it = groups.begin(); it != cut; ++moved)
        below.insert(below.end(), groups.extract(it++));
    taken.ropes.swap(groups);
    groups.swap(below);
    return taken;
}
}  // namespace

IMPLEMENT_DYNAMIC(CJepUpdateList, CObject)

CJepUpdateList::~CJepUpdateList()
{
    RemoveAll();
}

void CJepUpdateList::RemoveAll()
{
    m_items.clear();
}

int CJepUpdateList::AddItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                            std::int16_t subIndex, std::int32_t status)
{
    return AddRec(std::make_unique<CJepUpdateListRec>(text, dbType, recIndex, subIndex, status));
}

int CJepUpdateList::AddProcItem(const std::string& text, std::int16_t dbType, std::int16_t recIndex,
                                std::int16_t subIndex, std::int32_t status, std::int16_t procRecIndex,
                                std::int16_t procIndex)
{
    auto rec = std::make_unique<CJepUpdateListRec>(text, dbType, recIndex, subIndex, status);
    rec->procRecIndex = procRecIndex;
    rec->procIndex = procIndex;
    return AddRec(std::move(rec));
}

int CJepUpdateList::AddRec(std::unique_ptr<CJepUpdateListRec> rec)
{
    if (!rec) {
        MDN_ASSERT(kSrc, false);
        return -1;
    }
    m_items.push_back(std::move(rec));
    return GetCount() - 1;
}

bool CJepUpdateList::IsIndexValid(int index, int line) const
{
    if (index >= 0 && index < GetCount())
        return true;
    ErrLog().CheckAssert(kSrc, line, false);
    return false;
}

CJepUpdateListRec* CJepUpdateList::GetAt(int index) const
{
    return IsIndexValid(index, __LINE__) ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

std::string CJepUpdateList::GetText(int index) const
{
    return IsIndexValid(index, __LINE__) ? m_items[static_cast<std::size_t>(index)]->text : std::string();
}

std::unique_ptr<CJepUpdateListRec> CJepUpdateList::RemoveAt(int index)
{
    if (!IsIndexValid(index, __LINE__))
        return nullptr;
    auto it = m_items.begin() + index;
    std::unique_ptr<CJepUpdateListRec> rec = std::move(*it);
    m_items.erase(it);
    return rec;
}

std::vector<std::unique_ptr<CJepUpdateListRec>> CJepUpdateList::TakeAll()
{
    return std::exchange(m_items, {});
}

namespace {

// The sort's own steps, each move in constant time: the entries before n
// a stack, those from n on a queue. Up to count x (count - 1) / 2 moves.
std::vector<int> StepwiseOrder(const std::vector<int>& ranks)
{
    const auto rank = [&ranks](int i) { return ranks[static_cast<std::size_t>(i)]; };
    std::deque<int> queue;
    for (std::size_t i = 0; i < ranks.size(); ++i)
        queue.push_back(static_cast<int>(i));
    std::vector<int> stack;
    stack.reserve(ranks.size());
    while (!queue.empty()) {
        const int next = queue.front();
        queue.pop_front();
        while (!stack.empty() && rank(stack.back()) > rank(next)) {
            queue.push_back(stack.back());
            stack.pop_back();
        }
        stack.push_back(next);
    }
    return stack;
}

}  // namespace

std::vector<int> MoveToEndOrder(const std::vector<int>& ranks)
{
    // The list as the sort walks it: the entries before n, each not above
    // the next (a stack, grouped by rank), and those from n on (a queue,
    // moved entries joining at its end). Entry n + 1 sends every entry
    // before it of a higher rank to the end, the nearest first, as the
    // sort's steps back do one by one. The queue is kept in runs:
    // - a run that does not fall, as the list gave it: its first entry sends
    //   the higher entries to the end, the others stay;
    // - a run that does not rise, grouped by rank, a group's rope holding
    //   its entries last first. Walked through, it leaves its lowest group on
    //   the stack (in the run's order) and sends the rest, with the stack's
    //   entries above that group, to the end as one such run: from the top
    //   rank down, each rank's run entries then its stack entries, each
    //   side nearest the end first. Two such runs in turn at the end of the
    //   queue, the first not below the second, are one.
    // Each entry moves as part of a group, the fewer groups of two sides
    // moved each time. Lists whose runs keep coming back (a zigzag of
    // rising and falling keys) cost more so than step by step: past a
    // budget of group moves the steps are taken instead, from the start.
    struct Run {
        bool rising = false;
        int first = 0, last = 0;  // a rising run: the entries
        CGroups groups;           // else
    };
    const int count = static_cast<int>(ranks.size());
    const auto rank = [&ranks](int i) { return ranks[static_cast<std::size_t>(i)]; };
    CRopes ropes;
    std::deque<Run> queue;
    // Groups moved so far: past the budget the steps are cheaper.
    std::size_t moved = 0;
    const std::size_t budget = 64 * ranks.size() + 1024;
    const auto queueFalling = [&ropes, &queue, &moved](CGroups groups) {
        if (groups.ropes.empty())
            return;
        if (!queue.empty() && !queue.back().rising &&
            queue.back().groups.ropes.begin()->first >= groups.ropes.rbegin()->first) {
            // Walked in turn: the earlier run's entries of a rank first.
            CGroups& last = queue.back().groups;
            JoinGroups(ropes, groups, last, moved);
            return;
        }
        Run run;
        run.groups = std::move(groups);
        queue.push_back(std::move(run));
    };
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && rank(j) >= rank(j - 1))
            ++j;
        if (j - i >= 2) {
            Run run;
            run.rising = true;
            run.first = i;
            run.last = j;
            queue.push_back(std::move(run));
            i = j;
            continue;
        }
        j = i + 1;
        while (j < count && rank(j) <= rank(j - 1))
            ++j;
        CGroups groups;
        for (int e = i; e < j; ++e) {
            int& rope = groups.ropes.try_emplace(rank(e), -1).first->second;
            rope = ropes.Join(ropes.Leaf(e), rope);
        }
        queueFalling(std::move(groups));
        i = j;
    }
    std::map<int, int> stack;
    const auto push = [&ropes, &stack](int r, int rope) {
        int& top = stack.try_emplace(r, -1).first->second;
        top = ropes.Join(top, rope);
    };
    while (!queue.empty()) {
        if (++moved > budget)
            return StepwiseOrder(ranks);
        Run run = std::move(queue.front());
        queue.pop_front();
        if (run.rising) {
            queueFalling(TakeAbove(stack, rank(run.first), moved));
            for (int e = run.first; e < run.last; ++e)
                push(rank(e), ropes.Leaf(e));
            continue;
        }
        const auto lowest = run.groups.ropes.begin();
        const int low = lowest->first;
        const int rope = TakeRope(ropes, run.groups, lowest->second);
        run.groups.ropes.erase(lowest);
        CGroups above = TakeAbove(stack, low, moved);
        ropes.Reverse(rope);
        push(low, rope);
        run.groups.reversed = !run.groups.reversed;
        JoinGroups(ropes, above, run.groups, moved);
        queueFalling(std::move(run.groups));
    }
    std::vector<int> order;
    order.reserve(ranks.size());
    for (const auto& [r, rope] : stack)
        ropes.AppendTo(order, rope);
    return order;
}
