#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "support/TestEnv.h"

namespace {

// An item that counts its destructions.
class CCountedRec : public CJepUpdateListRec {
public:
    explicit CCountedRec(int& deaths) : m_deaths(deaths) {}
    ~CCountedRec() override { ++m_deaths; }

private:
    int& m_deaths;
};

std::vector<std::string> Texts(const CJepUpdateList& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts.push_back(list.GetText(i));
    return texts;
}

}  // namespace

TEST(UpdateList, ItemsCarryTheirFieldsAndDefaults)
{
    CJepUpdateList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.AddItem("point", 215, 7, 0, 4), 0);
    EXPECT_EQ(list.AddProcItem("leg", 246, 12, 0, 1, 3, 2), 1);
    auto element = std::make_unique<CJepUpdateListRec>();
    element->text = "route";
    element->status = 6;
    element->elementType = 4;
    element->dbType = 496;
    element->recIndex = 9;
    element->subIndex = 2;
    EXPECT_EQ(list.AddRec(std::move(element)), 2);

    const struct {
        int dbType, recIndex, subIndex, status, procRecIndex, procIndex, elementType;
        const char* text;
    } expected[] = {
        {215, 7, 0, 4, -1, -1, 0, "point"},
        {246, 12, 0, 1, 3, 2, 0, "leg"},
        {496, 9, 2, 6, -1, -1, 4, "route"},
    };
    ASSERT_EQ(list.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const CJepUpdateListRec* rec = list.GetAt(i);
        ASSERT_NE(rec, nullptr);
        const auto& e = expected[i];
        EXPECT_EQ(rec->dbType, e.dbType) << i;
        EXPECT_EQ(rec->recIndex, e.recIndex) << i;
        EXPECT_EQ(rec->subIndex, e.subIndex) << i;
        EXPECT_EQ(rec->status, e.status) << i;
        EXPECT_EQ(rec->procRecIndex, e.procRecIndex) << i;
        EXPECT_EQ(rec->procIndex, e.procIndex) << i;
        EXPECT_EQ(rec->elementType, e.elementType) << i;
        EXPECT_EQ(list.GetText(i), e.text) << i;
    }

    // A fresh item has the documented defaults.
    const CJepUpdateListRec fresh;
    EXPECT_EQ(fresh.text, "");
    EXPECT_EQ(fresh.dbType, -1);
    EXPECT_EQ(fresh.recIndex, -1);
    EXPECT_EQ(fresh.subIndex, -1);
    EXPECT_EQ(fresh.status, 0);
    EXPECT_EQ(fresh.procRecIndex, -1);
    EXPECT_EQ(fresh.procIndex, -1);
    EXPECT_EQ(fresh.elementType, 0);
}

TEST(UpdateList, IndexesOutsideTheListAreRefusedAndLogged)
{
    CCapturedErrLog log;
    CJepUpdateList list;
    list.AddItem("only", 241, 0, 0, 3);
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(list.GetAt(index), nullptr) << index;
        EXPECT_EQ(list.GetText(index), "") << index;
        EXPECT_EQ(list.RemoveAt(index), nullptr) << index;
    }
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(log.Assertions(), 9);
    EXPECT_EQ(log.Count("JUPDATE"), 9);
    EXPECT_EQ(list.AddRec(nullptr), -1);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(UpdateList, RemoveAndAddMovesTheSameItemToTheEndAndDestructionDeletesEachOnce)
{
    int deaths = 0;
    {
        CJepUpdateList list;
        for (int i = 0; i < 3; ++i) {
            auto rec = std::make_unique<CCountedRec>(deaths);
            rec->text = std::string(1, static_cast<char>('a' + i));
            list.AddRec(std::move(rec));
        }
        CJepUpdateListRec* first = list.GetAt(0);
        std::unique_ptr<CJepUpdateListRec> taken = list.RemoveAt(0);
        EXPECT_EQ(taken.get(), first);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.AddRec(std::move(taken)), 2);
        EXPECT_EQ(list.GetAt(2), first);
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"b", "c", "a"}));
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 3);
}

// The report's sort, entry by entry as its procedure moves them; keys are
// the letters, the digits tell equal keys apart (expected orders worked by hand).
TEST(UpdateList, MoveToEndSort)
{
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{}, {}},
        {{"b1"}, {"b1"}},
        {{"b1", "a2"}, {"a2", "b1"}},
        {{"c1", "b2", "a3"}, {"a3", "b2", "c1"}},
        {{"a1", "a2", "a3"}, {"a1", "a2", "a3"}},
        {{"d1", "c2", "b3", "a4", "c5"}, {"a4", "b3", "c2", "c5", "d1"}},
        // Not stable: equal keys change order.
        {{"a0", "b1", "b2", "a3"}, {"a0", "a3", "b2", "b1"}},
        {{"b0", "b1", "b2", "a3"}, {"a3", "b2", "b1", "b0"}},
        {{"a0", "b1", "a2", "b3"}, {"a0", "a2", "b3", "b1"}},
        // Case-sensitive byte order; 0xE9 after every ASCII letter.
        {{"B1", "a2", "A3", "b4"}, {"A3", "B1", "a2", "b4"}},
        {{"\xE9x1", "zz2"}, {"zz2", "\xE9x1"}},
    };
    for (const auto& c : cases) {
        CJepUpdateList list;
        for (const auto& text : c.in)
            list.AddItem(text, 215, 0, 0, 1);
        list.Sort([](const CJepUpdateListRec& rec) { return rec.text.substr(0, rec.text.size() - 1); });
        EXPECT_EQ(Texts(list), c.out);

        std::vector<std::string> strings = c.in;
        MoveToEndSort(strings, [](const std::string& s) { return s.substr(0, s.size() - 1); });
        EXPECT_EQ(strings, c.out);
    }

    // A reversed list of 100 ends sorted.
    std::vector<int> reversed;
    for (int i = 100; i > 0; --i)
        reversed.push_back(i);
    MoveToEndSort(reversed, [](int v) { return v; });
    EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end()));
}

// The sort as first written, one erase and push_back a move: the reference
// the ranked walk must match entry for entry.
template <class T, class KeyFn>
void ReferenceMoveToEndSort(std::vector<T>& entries, KeyFn key)
{
    std::size_t n = 0;
    while (entries.size() >= 2 && n < entries.size() - 1) {
        while (key(entries[n]) > key(entries[n + 1])) {
            T moved = std::move(entries[n]);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(n));
            entries.push_back(std::move(moved));
            if (n > 0)
                --n;
        }
        ++n;
    }
}

// Random lists, many keys equal, every entry told apart by its place: the
// order of equal keys is the reference's. The shapes cover ties only among
// low keys, only among high keys, none, all one key, near-sorted and
// reversed runs (the report's lists sort lists sorted by another column),
// and a zigzag.
TEST(UpdateList, MoveToEndSortMatchesTheStepwiseSortOnEqualKeys)
{
    const struct {
        unsigned seed;
        int count, keys;
        const char* shape;
    } cases[] = {
        {1, 12, 3, "random"},
        {2, 40, 4, "random"},
        {3, 200, 6, "random"},
        {4, 300, 30, "random"},
        {5, 500, 2, "random"},
        {6, 64, 64, "random"},
        {7, 150, 150, "unique"},
        {8, 90, 1, "random"},
        {9, 250, 12, "lowTies"},
        {10, 250, 12, "highTies"},
        {11, 300, 20, "runs"},
        {12, 300, 8, "reversedRuns"},
        {13, 400, 40, "runs"},
        {14, 2, 2, "random"},
        {15, 3, 2, "random"},
        // A report's walk: route by route, two lines a route in turn.
        {16, 600, 2, "routes"},
        // Rising and falling keys in turn, in threes.
        {17, 400, 1, "zigzag"},
    };
    for (const auto& c : cases) {
        std::mt19937 random(c.seed);
        std::vector<std::string> entries;
        for (int i = 0; i < c.count; ++i) {
            int key = static_cast<int>(random() % static_cast<unsigned>(c.keys));
            const std::string shape = c.shape;
            if (shape == "unique")
                key = i;
            else if (shape == "lowTies" && key > 2)
                key = 1000 + i;  // ties only among keys 0 to 2
            else if (shape == "highTies" && key < c.keys - 3)
                key = -1000 - i;  // ties only among the highest keys
            else if (shape == "runs")
                key = (i / 17 + key % 3) % c.keys;
            else if (shape == "zigzag")
                key = (i % 2 != 0 ? i : c.count - i) / 3;
            else if (shape == "routes")
                key = 2 * (i / 24) + i % 2;
            else if (shape == "reversedRuns")
                key = c.keys - 1 - (i / 23) % c.keys + static_cast<int>(random() % 2);
            char text[32];
            std::snprintf(text, sizeof text, "%+06d|%04d", key, i);
            entries.push_back(text);
        }
        const auto key = [](const std::string& s) { return s.substr(0, s.find('|')); };
        std::vector<std::string> expected = entries;
        ReferenceMoveToEndSort(expected, key);
        std::vector<std::string> sorted = entries;
        MoveToEndSort(sorted, key);
        EXPECT_EQ(sorted, expected) << "seed " << c.seed << ", " << c.shape;

        // The list's own sort moves its items, each once.
        CJepUpdateList list;
        for (const std::string& text : entries)
            list.AddItem(text, 215, 0, 0, 1);
        list.Sort([&key](const CJepUpdateListRec& rec) { return key(rec.text); });
        EXPECT_EQ(Texts(list), expected) << "seed " << c.seed;
    }

    // Short lists of few keys, every shape they come in.
    for (unsigned seed = 100; seed < 600; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::string> entries(random() % 24);
        const auto keys = static_cast<unsigned>(1 + random() % 6);
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = std::to_string(random() % keys) + "|" + std::to_string(i);
        const auto key = [](const std::string& s) { return s.substr(0, s.find('|')); };
        std::vector<std::string> expected = entries;
        ReferenceMoveToEndSort(expected, key);
        MoveToEndSort(entries, key);
        EXPECT_EQ(entries, expected) << "seed " << seed;
    }
}

// The steps word for word on a linked list, each move a splice: n an
// iterator, "step back" its predecessor. Fast enough for long lists.
std::vector<int> LiteralSteps(const std::vector<int>& keys)
{
    std::list<int> entries;
    for (std::size_t i = 0; i < keys.size(); ++i)
        entries.push_back(static_cast<int>(i));
    const auto key = [&keys](int i) { return keys[static_cast<std::size_t>(i)]; };
    if (entries.size() >= 2) {
        auto n = entries.begin();
        while (std::next(n) != entries.end()) {
            while (key(*n) > key(*std::next(n))) {
                const auto moved = n;
                const bool first = n == entries.begin();
                n = first ? std::next(n) : std::prev(n);
                entries.splice(entries.end(), entries, moved);
            }
            ++n;
        }
    }
    return {entries.begin(), entries.end()};
}

std::vector<int> SortedIndexes(const std::vector<int>& keys)
{
    std::vector<int> indexes(keys.size());
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<int>(i);
    MoveToEndSort(indexes, [&keys](int i) { return keys[static_cast<std::size_t>(i)]; });
    return indexes;
}

// Keys of rising and falling values in turn; with step 3 each value
// twice on each side, so ties both ways.
void AppendZigzag(std::vector<int>& keys, int count, int step, int base)
{
    for (int i = 0; i < count; ++i)
        keys.push_back(base + (i % 2 != 0 ? i : count - i) / step);
}

void AppendFalling(std::vector<int>& keys, int count, int top)
{
    for (int i = 0; i < count; ++i)
        keys.push_back(top - i);
}

// The shapes that cost the walk most, and those where the steps cost
// count^2: the order is the steps' whichever finishes first.
TEST(UpdateList, MoveToEndSortOnZigzagsAndFallingRunsIsTheSteps)
{
    const struct {
        const char* name;
        int zigzag, step, falling, top;
    } cases[] = {
        {"zigzag in threes", 3000, 3, 0, 0},
        {"zigzag in ones", 2500, 1, 0, 0},
        {"zigzag, then a falling run through its keys", 600, 3, 2500, 2000},
        {"zigzag, then a falling run above it", 600, 3, 2500, 5000},
        {"zigzag, then a falling run below it", 900, 3, 2000, 0},
        {"falling run with ties, then a zigzag", 0, 3, 2000, 700},
    };
    for (const auto& c : cases) {
        std::vector<int> keys;
        if (std::string(c.name).rfind("falling run with", 0) == 0) {
            AppendFalling(keys, c.falling, c.top);
            AppendFalling(keys, c.falling / 2, c.top);
            AppendZigzag(keys, 1200, c.step, 0);
        } else {
            AppendZigzag(keys, c.zigzag, c.step, 0);
            AppendFalling(keys, c.falling, c.top);
        }
        EXPECT_EQ(SortedIndexes(keys), LiteralSteps(keys)) << c.name;
    }
}

// Lists pieced together from runs of every shape (rising, falling,
// zigzag, one key, random few keys), short and long, against the steps.
TEST(UpdateList, MoveToEndSortOnPiecedListsIsTheSteps)
{
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        std::mt19937 random(seed);
        const int pieces = 1 + static_cast<int>(random() % 6);
        const int range = 2 + static_cast<int>(random() % 60);
        std::vector<int> keys;
        for (int p = 0; p < pieces; ++p) {
            const int length = 1 + static_cast<int>(random() % (seed % 10 == 0 ? 400 : 40));
            const int base = static_cast<int>(random() % static_cast<unsigned>(range));
            switch (random() % 5) {
                case 0:
                    for (int i = 0; i < length; ++i)
                        keys.push_back(base + i / (1 + static_cast<int>(seed % 3)));
                    break;
                case 1:
                    AppendFalling(keys, length, base + length / 2);
                    break;
                case 2:
                    AppendZigzag(keys, length, 1 + static_cast<int>(seed % 4), base);
                    break;
                case 3:
                    keys.insert(keys.end(), static_cast<std::size_t>(length), base);
                    break;
                default:
                    for (int i = 0; i < length; ++i)
                        keys.push_back(base + static_cast<int>(random() % 4));
                    break;
            }
        }
        ASSERT_EQ(SortedIndexes(keys), LiteralSteps(keys)) << "seed " << seed;
    }
}

// Any int is a rank: below 0, far apart, the ends of int. The report
// passes dense ranks from 0; others order as the steps order them (before,
// a rank below 0 wrote before the heap block of the rank counts).
TEST(UpdateList, MoveToEndOrderTakesAnyRank)
{
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // Worked by hand with the steps.
    const struct {
        std::vector<int> ranks, order;
    } cases[] = {
        {{}, {}},
        {{-1}, {0}},
        {{0, -1}, {1, 0}},
        // The run of -5s goes to the end and comes back reversed.
        {{-5, -5, -7}, {2, 1, 0}},
        {{kMax, kMin, 0, kMax}, {1, 2, 3, 0}},
        {{1000000, 7, 1000000, -3}, {3, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoveToEndOrder(c.ranks), c.order);
        EXPECT_EQ(LiteralSteps(c.ranks), c.order);
    }
    // Random lists of a few ranks spread over all of int, ties among them.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        std::vector<int> values(1 + random() % 8);
        for (int& v : values)
            v = static_cast<int>(random());  // any bits: half of them below 0
        std::vector<int> ranks(random() % 200);
        for (int& r : ranks)
            r = values[random() % values.size()];
        ASSERT_EQ(MoveToEndOrder(ranks), LiteralSteps(ranks)) << "seed " << seed;
    }
}

// The ranks both the report and MoveToEndSort take: equal keys one rank,
// dense from 0, whatever the keys' order; byte order for strings.
TEST(UpdateList, DenseRanksOfKeys)
{
    EXPECT_EQ(DenseRanks(std::vector<int>{}), std::vector<int>{});
    EXPECT_EQ(DenseRanks(std::vector<int>{40, -3, 40, 7, -3}), (std::vector<int>{2, 0, 2, 1, 0}));
    EXPECT_EQ(DenseRanks(std::vector<std::string>{"b", "B", "", "b", "\xC4", "a"}),
              (std::vector<int>{3, 1, 0, 3, 4, 2}));
}

TEST(UpdateReportLines, LayoutsOfEveryKind)
{
    const struct {
        std::string line, expected;
    } cases[] = {
        {UserPointReportLine(kUserWaypointPrefix, "ABCDE", "\tIdentifier used in Nav Database"),
         " \tUser Waypoint \tABCDE\tIdentifier used in Nav Database"},
        {UserPointReportLine(kUserAirportPrefix, "KXYZ", "\tElement needs attention"),
         " \tUser Airport \tKXYZ\tElement needs attention"},
        {UserPointReportLine(kAlignmentPrefix, "AL1", "\tReference point not found or moved"),
         " \tAlignment \tAL1\tReference point not found or moved"},
        // Label and identifier padded to 25 characters.
        {RouteElementReportText(1, "KJFK", "\tcannot be verified"),
         "Orig. Airport \tKJFK      \tcannot be verified"},
        {RouteElementReportText(2, "DEEZZ5", ""), "SID          \tDEEZZ5     "},
        {RouteElementReportText(3, "DQO", "\tx"), "Waypoint     \tDQO        \tx"},
        {RouteElementReportText(4, "J80", "\tx"), "Airway       \tJ80        \tx"},
        {RouteElementReportText(5, "", "\tx"), "GAP          \t           \tx"},
        {RouteElementReportText(6, "ANJLL4", "\tx"), "STAR         \tANJLL4     \tx"},
        {RouteElementReportText(7, "I25L", "\tx"), "Approach     \tI25L       \tx"},
        {RouteElementReportText(8, "KLAX", "\tx"), "Dest. Airport\tKLAX       \tx"},
        {RouteElementReportText(9, "KLAX", "\tx"), "KLAX                     \tx"},
        // An identifier past the width is kept whole.
        {RouteElementReportText(3, "ABCDEFGHIJKL", "\tx"), "Waypoint     \tABCDEFGHIJKL\tx"},
        {RouteReportLine(RouteReportDescription("KJFK", "KLAX", "  TRANSCON "), "Waypoint     \tDQO"),
         "KJFK-KLAX (TRANSCON)\tWaypoint     \tDQO"},
        {RouteReportDescription("KJFK", "KLAX", "        "), "KJFK-KLAX"},
        {RunwayAirportReportLine("KBUF ", "\thas been moved 10.000 nm"),
         " \tRWY Airport\tKBUF\thas been moved 10.000 nm"},
        {ProcAirportReportLine(EUpdateProcKind::sid, "KBOS", "KBOS ", "\tx"), "KBOS \tSID Airport\tKBOS\tx"},
        {ProcAirportReportLine(EUpdateProcKind::star, "KBOS", "KBOS", "\tx"), "KBOS \tSTAR Airport\tKBOS\tx"},
        {ProcAirportReportLine(EUpdateProcKind::approach, "KBOS", "KBOS", "\tx"),
         "KBOS \tAppr Airport\tKBOS\tx"},
        {ProcLegReportLine(EUpdateProcKind::sid, "KBOS", "LOGAN9", "BOS  ", "\tx"),
         "KBOS / LOGAN9 \tSID Leg\tBOS\tx"},
        {ProcLegReportLine(EUpdateProcKind::star, "KBOS", "ROBUC1", "BOS", "\tx"),
         "KBOS / ROBUC1 \tSTAR Leg\tBOS\tx"},
        {ProcLegReportLine(EUpdateProcKind::approach, "KBOS", "I04R", "BOS", "\tx"),
         "KBOS / I04R \tAppr Leg\tBOS\tx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

TEST(UpdateReportLines, ColumnsAsTheReportShowsThem)
{
    using Columns = std::vector<std::string>;
    const struct {
        const char* line;
        Columns columns;
    } cases[] = {
        {" \tUser Waypoint \tABCDE\tIdentifier used in Nav Database",
         Columns{"", "User Waypoint", "ABCDE", "Identifier used in Nav Database"}},
        {"KJFK-KLAX (TRANSCON)  \tWaypoint     \tDQO       \thas been moved 0.500 nm",
         Columns{"KJFK-KLAX (TRANSCON)", "Waypoint", "DQO", "has been moved 0.500 nm"}},
        {"KJFK-KLAX\tGAP          \t          \tx", Columns{"KJFK-KLAX", "GAP", "", "x"}},
        {"no tab at all ", Columns{"no tab at all "}},
        {"\tbegins with a tab", Columns{"\tbegins with a tab"}},
        {"a\t", Columns{"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitReportColumns(c.line), c.columns) << c.line;
}
