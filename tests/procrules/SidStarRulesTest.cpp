/*
 * Checks the rules for editing a SID or STAR: which segment a new leg goes into, which leg types
 * are offered there, how a transition is found by name, and which transitions are dropped when
 * empty. The segment test turns each choice into a short text so that a whole table of cases can
 * be compared by string; the others build small lists in memory and look at the results.
 */
#include <gtest/gtest.h>

#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/PROCEDURES/SidStarRules.h"

namespace {
using S = ESidStarSeg;
constexpr S R = S::runway, C = S::common, E = S::enroute, N = S::none;

// "R<" R before the selected leg, "R$" R at its end, "-" disabled; direct: one entry.
std::string Describe(const SSegmentChoice& c)
{
    // The letters are indexed by the segment's enum value and also by position in offer and atEnd,
    // so all three must keep the order runway, common, enroute.
    const char names[] = {'R', 'C', 'E'};
    if (!c.dialog)
        return std::string(1, names[static_cast<int>(c.direct)]) + (c.directAtEnd ? "$" : "<");
    // Offering runway at its end and common before the selected leg, but not enroute, gives
    // "dialog R$ C< -".
    std::string text = "dialog";
    for (int i = 0; i < 3; ++i)
        text += std::string(" ") + (c.offer[i] ? std::string(1, names[i]) + (c.atEnd[i] ? "$" : "<") : "-");
    return text;
}
}  // namespace

// A SID runs runway, common, enroute, and a STAR the other way round. An index above 0 lies inside
// its segment, so no question is asked. At a segment's first leg the new leg may also end an
// earlier segment, back to the one above: a SID's first enroute leg below common gives "- C$ E<",
// but below runway the empty common segment is possible too, giving "R$ C$ E<".
TEST(SidStarRules, SegmentChoiceTable)
{
    struct Case {
        bool sid;
        S selected;
        int index;
        S above;
        const char* expect;
    } cases[] = {
        {true, C, 2, C, "C<"},
        {true, R, 0, N, "R<"},
        {true, C, 0, N, "dialog R$ C< -"},
        {true, C, 0, R, "dialog R$ C< -"},
        {true, E, 0, C, "dialog - C$ E<"},
        {true, E, 0, R, "dialog R$ C$ E<"},
        {true, E, 0, N, "dialog R$ C$ E<"},
        {true, N, 0, N, "dialog R$ C$ E$"},
        {true, N, 0, R, "dialog R$ C$ E$"},
        {true, N, 0, C, "dialog - C$ E$"},
        {true, N, 0, E, "E$"},
        {false, R, 3, R, "R<"},
        {false, E, 0, N, "E<"},
        {false, C, 0, N, "dialog - C< E$"},
        {false, C, 0, E, "dialog - C< E$"},
        {false, R, 0, C, "dialog R< C$ -"},
        {false, R, 0, E, "dialog R< C$ E$"},
        {false, R, 0, N, "dialog R< C$ E$"},
        {false, N, 0, N, "dialog R$ C$ E$"},
        {false, N, 0, E, "dialog R$ C$ E$"},
        {false, N, 0, C, "dialog R$ C$ -"},
        {false, N, 0, R, "R$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ChooseInsertSegment(c.sid, c.selected, c.index, c.above)), c.expect)
            << (c.sid ? "SID " : "STAR ") << static_cast<int>(c.selected) << "/" << c.index << " below "
            << static_cast<int>(c.above);
}

TEST(SidStarRules, OfferedTypes)
{
    // Position 0 with -1 for no leg before it.
    const CLegOfferTable first = SidStarOfferedLegTypes(0, -1);
    EXPECT_EQ(first[CPilotSSALegObject::TF], 0);
    EXPECT_EQ(first[CPilotSSALegObject::RF], 0);
    EXPECT_EQ(first[CPilotSSALegObject::IF], 1);
    const CLegOfferTable afterPi = SidStarOfferedLegTypes(3, CPilotSSALegObject::PI);
    // This count takes in every entry, the unused codes 17 and 23 too, so they must be off as well
    // for the total to be 2.
    int count = 0;
    for (int v : afterPi)
        count += v != 0;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SidStarOfferedLegTypes(1, CPilotSSALegObject::CF)[CPilotSSALegObject::IF], 0);
}

// Whole names for the duplicate checks; the combo boxes' typed text selects
// the whole name first, then the first name it begins.
TEST(SidStarRules, TransitionNamesWholeAndByPrefix)
{
    // NOR stands after NORTH on purpose: "nor" must give 2, its whole name, although NORTH at 0
    // begins with it too. Case is ignored, and empty text finds nothing even though it begins
    // every name.
    CPilotTransList list;
    for (const char* name : {"NORTH", "SOUTH", "NOR"}) {
        list.push_back(std::make_unique<CPilotSSATrans>());
        list.back()->ident = name;
    }
    const struct {
        const char* text;
        int whole, prefix;
    } cases[] = {
        {"N", -1, 0}, {"NORTH", 0, 0}, {"south", 1, 1}, {"nor", 2, 2},
        {"S", -1, 1}, {"E", -1, -1},   {"", -1, -1},    {"NORTHX", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindTransitionByName(list, c.text), c.whole) << c.text;
        EXPECT_EQ(FindTransitionByPrefix(list, c.text), c.prefix) << c.text;
    }
}

TEST(SidStarRules, EmptyTransitionsRemoved)
{
    CPilotSidStarData data;
    for (int i = 0; i < 3; ++i) {
        data.enrouteTransitions.push_back(std::make_unique<CPilotSSATrans>());
        data.enrouteTransitions.back()->ident = std::string(1, static_cast<char>('A' + i));
    }
    // Only B gets a leg, so an empty transition is removed on each side of it and the one kept
    // moves to index 0.
    data.enrouteTransitions[1]->legs.push_back(std::make_unique<CPilotSSALegObject>());
    data.runwayTransitions.push_back(std::make_unique<CPilotSSATrans>());
    RemoveEmptySidStarTransitions(data);
    // Stops the test on a wrong size, because the next line reads element 0.
    ASSERT_EQ(data.enrouteTransitions.size(), 1u);
    EXPECT_EQ(data.enrouteTransitions[0]->ident, "B");
    EXPECT_TRUE(data.runwayTransitions.empty());
}
