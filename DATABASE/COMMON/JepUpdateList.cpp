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

// The list as the steps leave it when n reaches an entry: the entries
// before it (not falling) and those from it on.
struct CStepState {
    std::vector<int> before;
    std::deque<int> from;
};

// The sort's own steps, each move in constant time: the entries before n
// a stack, those from n on a queue. count + moves operations, the moves up
// to count x (count - 1) / 2. Takes its steps in portions.
class CSteps {
public:
    CSteps(const std::vector<int>& ranks, CStepState state)
        : m_ranks(ranks), m_queue(std::move(state.from)), m_stack(std::move(state.before))
    {
    }
    // Goes on for up to budget operations; true when the list is sorted.
    bool Run(std::size_t budget)
    {
        const auto rank = [this](int i) { return m_ranks[static_cast<std::size_t>(i)]; };
        while (!m_queue.empty()) {
            if (budget-- == 0)
                return false;
            const int next = m_queue.front();
            if (!m_stack.empty() && rank(m_stack.back()) > rank(next)) {
                m_queue.push_back(m_stack.back());
                m_stack.pop_back();
                continue;
            }
            m_queue.pop_front();
            m_stack.push_back(next);
        }
        return true;
    }
    const std::vector<int>& Order() const { return m_stack; }
    CStepState Take() { return {std::move(m_stack), std::move(m_queue)}; }

private:
    const std::vector<int>& m_ranks;
    std::deque<int> m_queue;
    std::vector<int> m_stack;
};

// The walk, in portions.
// Invariant, at the top of every round: the stack and the queue read
// in turn are the list as the steps leave it when n reaches the entry
// at the queue's front (n steps back only over entries of a higher
// key, which the step sends to the end):
// - the stack: the entries before n, not falling, grouped by rank, each
//   group's rope in list order;
// - the queue: the entries from n on, in runs. A rising run is entries
//   first..last as they stood when the walk began. A falling run is
//   groups of equal rank, from the top rank down, each group's rope
//   holding its entries last first (each rope read backwards when the
//   run's reversed flag is set).
// A round takes the front run and does what the steps do to its
// entries:
// - rising: its first entry sends the stack's entries above it to the
//   end, the nearest first: as one falling run (from the top rank down,
//   each rank nearest first, i.e. its rope reversed); then every entry
//   of the run goes on the stack, none sending any other away;
// - falling: the entries of its lowest group meet the stack in turn;
//   the first sends the stack's entries above it to the end, each
//   further one the run's entries before it of a higher rank, which
//   went to the end in between. So the lowest group goes on the stack
//   and the run's other groups, joined with the stack's groups above
//   it, go to the end as one falling run read backwards (reversed flag
//   turned).
// A falling run that joins the queue behind a falling run whose lowest
// rank is not below its highest is met right after it, as a run of
// their groups joined rank by rank: the two merge.
// Cost: a round takes one run, made of the list's runs or of entries
// the steps send to the end, and moves groups, the fewer of two sides,
// each group holding an entry the steps send to the end in that round;
// a move is O(log count) (maps; ropes join and turn in constant time).
// So the walk costs O((count + the steps' moves) log count), and far
// less where the steps move whole falling runs over and over: their
// groups go as one. Where short runs keep coming back without merging
// (rising and falling keys in turn with equal keys among them) it
// grows like the steps, with count squared.
class CWalk {
    struct Run {
        bool rising = false;
        int first = 0, last = 0;  // a rising run: the entries
        CGroups groups;           // else
    };

public:
    CWalk(const std::vector<int>& ranks, CStepState state)
        : m_ranks(ranks), m_seq(state.from.begin(), state.from.end())
    {
        for (const int e : state.before)
            Push(Rank(e), m_ropes.Leaf(e));
        const int count = static_cast<int>(m_seq.size());
        const auto rank = [this](int i) { return Rank(m_seq[static_cast<std::size_t>(i)]); };
        for (int i = 0; i < count;) {
            int j = i + 1;
            while (j < count && rank(j) >= rank(j - 1))
                ++j;
            if (j - i >= 2) {
                Run run;
                run.rising = true;
                run.first = i;
                run.last = j;
                m_queue.push_back(std::move(run));
                i = j;
                continue;
            }
            j = i + 1;
            while (j < count && rank(j) <= rank(j - 1))
                ++j;
            CGroups groups;
            for (int e = i; e < j; ++e) {
                const int entry = m_seq[static_cast<std::size_t>(e)];
                int& rope = groups.ropes.try_emplace(Rank(entry), -1).first->second;
                rope = m_ropes.Join(m_ropes.Leaf(entry), rope);
            }
            QueueFalling(std::move(groups));
            i = j;
        }
    }

    // Goes on for about budget more units (runs and groups moved); true
    // when the walk is through.
    bool Go(std::size_t budget)
    {
        const std::size_t limit = m_moved + budget;
        while (!m_queue.empty()) {
            if (m_moved++ >= limit)
                return false;
            auto run = std::move(m_queue.front());
            m_queue.pop_front();
            if (run.rising) {
                QueueFalling(TakeAbove(m_stack, Rank(Seq(run.first)), m_moved));
                for (int e = run.first; e < run.last; ++e)
                    Push(Rank(Seq(e)), m_ropes.Leaf(Seq(e)));
                continue;
            }
            const auto lowest = run.groups.ropes.begin();
            const int low = lowest->first;
            const int rope = TakeRope(m_ropes, run.groups, lowest->second);
            run.groups.ropes.erase(lowest);
            CGroups above = TakeAbove(m_stack, low, m_moved);
            m_ropes.Reverse(rope);
            Push(low, rope);
            run.groups.reversed = !run.groups.reversed;
            JoinGroups(m_ropes, above, run.groups, m_moved);
            QueueFalling(std::move(run.groups));
        }
        return true;
    }

    std::vector<int> Order() const
    {
        std::vector<int> order;
        order.reserve(m_ranks.size());
        for (const auto& [r, rope] : m_stack)
            m_ropes.AppendTo(order, rope);
        return order;
    }

    // The list as it stands, for the steps (the walk is spent).
    CStepState Take()
    {
        CStepState state;
        state.before = Order();
        std::vector<int> from;
        for (Run& run : m_queue) {
            if (run.rising) {
                for (int e = run.first; e < run.last; ++e)
                    from.push_back(Seq(e));
                continue;
            }
            for (auto it = run.groups.ropes.rbegin(); it != run.groups.ropes.rend(); ++it) {
                const int rope = TakeRope(m_ropes, run.groups, it->second);
                m_ropes.Reverse(rope);  // held last first
                m_ropes.AppendTo(from, rope);
            }
        }
        state.from.assign(from.begin(), from.end());
        return state;
    }

private:
    int Rank(int i) const { return m_ranks[static_cast<std::size_t>(i)]; }
    int Seq(int i) const { return m_seq[static_cast<std::size_t>(i)]; }

    void QueueFalling(CGroups groups)
    {
        if (groups.ropes.empty())
            return;
        if (!m_queue.empty() && !m_queue.back().rising &&
            m_queue.back().groups.ropes.begin()->first >= groups.ropes.rbegin()->first) {
            // Walked in turn: the earlier run's entries of a rank first.
            JoinGroups(m_ropes, groups, m_queue.back().groups, m_moved);
            return;
        }
        Run run;
        run.groups = std::move(groups);
        m_queue.push_back(std::move(run));
    }

    void Push(int r, int rope)
    {
        int& top = m_stack.try_emplace(r, -1).first->second;
        top = m_ropes.Join(top, rope);
    }

    const std::vector<int>& m_ranks;
    std::vector<int> m_seq;  // the entries from n on as the walk began: rising runs index it
    CRopes m_ropes;
    std::deque<Run> m_queue;
    std::map<int, int> m_stack;
    std::size_t m_moved = 0;  // runs and groups moved so far
};

// The order of the entries of ranks (0 up, dense). The walk and the steps
// take turns on the list as it stands, in portions that double, until one
// of them is through; a turn gives the steps 64 steps for each unit it
// gives the walk (a unit costs some 16 steps). Each stretch of the list is
// mostly done by the one that does it cheaply, the other adding at most
// a few times as much in between; each turn adds O(count log count).
std::vector<int> TiedOrder(const std::vector<int>& ranks)
{
    constexpr std::size_t kStepsPerUnit = 64;
    CStepState state;
    for (std::size_t i = 0; i < ranks.size(); ++i)
        state.from.push_back(static_cast<int>(i));
    for (std::size_t budget = ranks.size() + 1024;; budget *= 2) {
        CWalk walk(ranks, std::move(state));
        if (walk.Go(budget))
            return walk.Order();
        CSteps steps(ranks, walk.Take());
        if (steps.Run(budget * kStepsPerUnit))
            return steps.Order();
        state = steps.Take();
    }
}

}  // namespace

std::vector<int> MoveToEndOrder(const std::vector<int>& ranks)
{
    // Only the ranks' order counts: ranks outside 0 to count - 1 (below 0,
    // or far apart) are replaced by their places among the ranks first.
    if (const auto [low, high] = std::minmax_element(ranks.begin(), ranks.end());
        low != ranks.end() && (*low < 0 || static_cast<std::size_t>(*high) >= ranks.size())) {
        std::vector<int> values = ranks;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        std::vector<int> dense(ranks.size());
        for (std::size_t i = 0; i < ranks.size(); ++i)
            dense[i] =
                static_cast<int>(std::lower_bound(values.begin(), values.end(), ranks[i]) - values.begin());
        return MoveToEndOrder(dense);
    }
    // Ranks up to top: the entries of one rank keep their order in the
    // list because only a lower rank moves them, and the steps on the
    // entries of ranks up to r move those among themselves exactly as on
    // the whole list. So the entries above the highest rank two share
    // (each alone at its rank) come last, by rank, and the steps need only
    // the rest.
    std::vector<int> count;
    for (const int r : ranks) {
        if (static_cast<std::size_t>(r) >= count.size())
            count.resize(static_cast<std::size_t>(r) + 1, 0);
        ++count[static_cast<std::size_t>(r)];
    }
    int top = static_cast<int>(count.size()) - 1;
    while (top >= 0 && count[static_cast<std::size_t>(top)] < 2)
        --top;
    std::vector<int> order;
    order.reserve(ranks.size());
    if (top >= 0) {
        std::vector<int> kept, keptRanks;
        for (std::size_t i = 0; i < ranks.size(); ++i)
            if (ranks[i] <= top) {
                kept.push_back(static_cast<int>(i));
                keptRanks.push_back(ranks[i]);
            }
        for (const int i : TiedOrder(keptRanks))
            order.push_back(kept[static_cast<std::size_t>(i)]);
    }
    std::vector<int> alone(count.size(), -1);
    for (std::size_t i = 0; i < ranks.size(); ++i)
        if (ranks[i] > top)
            alone[static_cast<std::size_t>(ranks[i])] = static_cast<int>(i);
    for (const int i : alone)
        if (i >= 0)
            order.push_back(i);
    return order;
}
