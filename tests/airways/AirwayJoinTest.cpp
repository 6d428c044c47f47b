/*
 * Tests airway members that work together inside one database set: joining an airway's parts
 * across regions, listing the airways at a fix, finding exit fixes and building route list rows.
 * The fixture fills the set with two waypoint members and two airway members, and each test adds
 * the airway records it needs. A continuation byte links the parts, and a part follows on when it
 * starts at the fix where the previous one ends. Expected keys are made from member numbers, so
 * they depend on the order in which the fixture adds the members.
 */
#include <gtest/gtest.h>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppAirwayDB.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

// Airways in a set: joining across regions, the chain guards, the lookups
// by fix and the exit fix of a route element.
namespace {
// The high digit is the region and the low digit 4 the waypoint file, matching regions 2 and 4 of
// the airway members 0x29 and 0x49.
constexpr std::uint8_t kCanadaWpt = 0x24, kEuropeWpt = 0x44;

CJeppAirwayFix Fix(std::uint8_t type, int index)
{
    return {CJeppAirwayFix::MakeRef(type, static_cast<std::uint16_t>(index)), 0, 0};
}

// Makes a record ready to add. The continuation byte has the region before in its high hex digit
// and the region after in its low one: 0x04 goes on into Europe, 0x20 comes from Canada, 0 stands
// alone.
CJeppAirwayRec Airway(const std::string& id, std::uint8_t continuation, std::vector<CJeppAirwayFix> fixes,
                      std::uint8_t cls = CJeppAirwayRec::altLow)
{
    CJeppAirwayRec rec;
    rec.SetID(id);
    rec.SetAltitudeClass(cls);
    rec.SetContinuation(continuation);
    rec.AppendFixes(fixes);
    return rec;
}

// Takes the base type because the copy calls hand out CBaseDBRec. The cast is to a reference, so a
// record of another class throws std::bad_cast instead of giving an empty list.
std::vector<CJeppAirwayFix> Fixes(const CBaseDBRec& rec)
{
    const auto span = dynamic_cast<const CJeppAirwayRec&>(rec).Fixes();
    return {span.begin(), span.end()};
}

// Waypoints CA0..CA29 (Canada) and EU0..EU29 (Europe), and the airway
// members of both regions.
class AirwaySet : public ::testing::Test {
protected:
    // The order here fixes the member numbers used by Key: 0 Canadian waypoints, 1 European
    // waypoints, 2 Canadian airways, 3 European airways. Adding a member in between would shift
    // the expected keys.
    AirwaySet()
    {
        for (const auto& [type, prefix] : {std::pair{kCanadaWpt, "CA"}, std::pair{kEuropeWpt, "EU"}}) {
            auto wpts = std::make_unique<CTestPointDB>(type);
            for (int i = 0; i < 30; ++i)
                wpts->AddRecord(CTestPointRec(prefix + std::to_string(i), 0.1 * i, 0.2 * i));
            wpts->SetDatabaseSet(&set);
            set.AddDatabase(std::move(wpts));
        }
        canada = AddAirways(0x29);
        europe = AddAirways(0x49);
    }
    // The raw pointer is taken before the move, since db is empty afterwards. It may be used as
    // long as the set keeps the member.
    CJeppAirwayDB* AddAirways(std::uint16_t type)
    {
        auto db = std::make_unique<CJeppAirwayDB>();
        db->SetDBType(type);
        db->SetMaxRecords(1000);
        db->SetDatabaseSet(&set);
        CJeppAirwayDB* p = db.get();
        set.AddDatabase(std::move(db));
        return p;
    }
    // Builds a key from member number and record index. Index -1 names no record: the tests pass
    // it for a whole airway member and as a null fix key.
    static CVkrDatabaseKey Key(int member, int index)
    {
        return CVkrDatabaseKey(member, index, -1, -1, -1, 3);
    }

    CDatabaseSet set;
    CJeppAirwayDB* canada = nullptr;  // member 2, region 2
    CJeppAirwayDB* europe = nullptr;  // member 3, region 4
};
}  // namespace

TEST_F(AirwaySet, JoinAcrossTwoRegions)
{
    // UL9 runs CA1 CA2 EU0 in Canada and goes on in Europe from EU0.
    canada->AddRecord(Airway("UL9", 0x04, {Fix(kCanadaWpt, 1), Fix(kCanadaWpt, 2), Fix(kEuropeWpt, 0)}));
    // A1 takes index 0, so UL9 has a different index in each region and the join cannot succeed by
    // reusing Canada's index.
    europe->AddRecord(Airway("A1", 0, {Fix(kEuropeWpt, 5)}));
    europe->AddRecord(Airway("UL9", 0x20, {Fix(kEuropeWpt, 0), Fix(kEuropeWpt, 1), Fix(kEuropeWpt, 2)}));
    const std::vector<CJeppAirwayFix> whole = {Fix(kCanadaWpt, 1), Fix(kCanadaWpt, 2), Fix(kEuropeWpt, 0),
                                               Fix(kEuropeWpt, 0), Fix(kEuropeWpt, 1), Fix(kEuropeWpt, 2)};
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(canada->GetRecordCopy(0, copy));
    EXPECT_EQ(Fixes(*copy), whole);
    EXPECT_EQ(dynamic_cast<CJeppAirwayRec&>(*copy).GetFixCount(), 6);
    // The same airway asked for from its last part, through the set: the join has to go back to
    // Canada first to put the fixes in order.
    ASSERT_TRUE(set.GetRecordCopyByKey(Key(3, 1), copy));
    EXPECT_EQ(Fixes(*copy), whole);
    // The stored records are unchanged.
    EXPECT_EQ(canada->GetAirway(0)->GetFixCount(), 3);
    EXPECT_EQ(europe->GetAirway(1)->GetFixCount(), 3);

    CCapturedErrLog log(1);
    // Canada holds one record, so index 1 is out of range: the call returns false and logs one
    // assertion.
    EXPECT_FALSE(canada->GetRecordCopy(1, copy));
    EXPECT_EQ(log.Assertions(), 1);
}

TEST_F(AirwaySet, JoinStopsWhereTheChainEnds)
{
    // Continuation into a region with no airway member, and into one whose
    // airway does not start at the junction.
    canada->AddRecord(Airway("B1", 0x74, {Fix(kCanadaWpt, 1), Fix(kCanadaWpt, 2)}));
    // Canada's part ends at CA2 and this one starts at EU3, so they do not meet although name and
    // continuation bytes agree. Region 7, named before Canada's part, has no member in the set.
    europe->AddRecord(Airway("B1", 0x20, {Fix(kEuropeWpt, 3), Fix(kEuropeWpt, 4)}));
    bool complete = false;
    const auto copy = canada->GetJoinedCopy(0, &complete);
    // An end of this kind counts as complete, not as an error. The flag starts as false, so the
    // call must have set it.
    EXPECT_TRUE(complete);
    EXPECT_EQ(copy->GetFixCount(), 2);
}

TEST_F(AirwaySet, CyclicChainEndsWithAnError)
{
    // Each record names the other region on both ends and each one's last
    // fix is the other's first: following the file's chain never ends.
    canada->AddRecord(Airway("C1", 0x44, {Fix(kCanadaWpt, 1), Fix(kEuropeWpt, 0)}));
    europe->AddRecord(Airway("C1", 0x22, {Fix(kEuropeWpt, 0), Fix(kCanadaWpt, 1)}));
    CCapturedErrLog log(1);
    bool complete = true;
    const auto copy = canada->GetJoinedCopy(0, &complete);
    // Both records are joined once, giving 2 + 2 fixes, and the walk then stops. The flag reports
    // the cut chain; it starts as true so that the change is visible.
    EXPECT_FALSE(complete);
    EXPECT_EQ(copy->GetFixCount(), 4);
    EXPECT_GE(log.Count("cycle"), 1);

    std::unique_ptr<CBaseDBRec> rec;
    // Through the plain copy call a cyclic chain still yields a record; the cycle does not make it
    // fail.
    EXPECT_TRUE(europe->GetRecordCopy(0, rec));
}

TEST_F(AirwaySet, ChainLongerThanTheRegionsJoinsWhole)
{
    // Twelve records of Z9 alternating between the two regions, each
    // starting at the fix the previous one ends at: more records than there
    // are regions, every one of them joined.
    constexpr int kRecords = 12;
    // Even k go to Canada and odd k to Europe, so each member gets six records named Z9 and the
    // name alone cannot pick the next one; the shared fix has to.
    for (int k = 0; k < kRecords; ++k) {
        const bool inCanada = k % 2 == 0;
        // A Canadian record has region 4 on both sides and a European one region 2, except at the
        // ends of the chain. This gives 0x04 for k = 0, 0x22 for k = 1, 0x44 for k = 2 and 0x20
        // for k = 11.
        const std::uint8_t before = k == 0 ? 0 : (inCanada ? 4 : 2);
        const std::uint8_t after = k == kRecords - 1 ? 0 : (inCanada ? 4 : 2);
        (inCanada ? canada : europe)
            ->AddRecord(Airway("Z9", static_cast<std::uint8_t>(before << 4 | after),
                               {Fix(kCanadaWpt, k), Fix(kCanadaWpt, k + 1)}));
    }
    // The starts are the first record, one inside and the last, so the chain is followed forwards,
    // both ways and backwards. Record k has index k / 2 in its member: start 3 is Europe's index
    // 1.
    for (const int start : {0, 3, kRecords - 1}) {
        CJeppAirwayDB* db = start % 2 == 0 ? canada : europe;
        CCapturedErrLog log(1);
        bool complete = false;
        const auto copy = db->GetJoinedCopy(start / 2, &complete);
        EXPECT_TRUE(complete) << start;
        // Twelve records of two fixes give 24, with every junction kept twice, running from CA0 to
        // CA12.
        ASSERT_EQ(copy->GetFixCount(), 2 * kRecords) << start;
        std::uint8_t type = 0;
        std::uint16_t index = 0;
        ASSERT_TRUE(copy->GetFixRef(0, type, index));
        EXPECT_EQ(index, 0) << start;
        ASSERT_TRUE(copy->GetFixRef(2 * kRecords - 1, type, index));
        EXPECT_EQ(index, kRecords) << start;
        EXPECT_EQ(log.Count("Airway"), 0) << start;
    }
}

TEST_F(AirwaySet, JoinedFixCountDoesNotWrap)
{
    // Two parts of 200 fixes meet at CA199. Their sum of 400 would wrap to 144 in an 8-bit count.
    // Most of these indices lie beyond the 30 waypoints in the set, which does not hinder the
    // join.
    std::vector<CJeppAirwayFix> a, b;
    for (int i = 0; i < 200; ++i) {
        a.push_back(Fix(kCanadaWpt, i));
        b.push_back(Fix(kCanadaWpt, 199 + i));
    }
    canada->AddRecord(Airway("BIG", 0x04, a));
    europe->AddRecord(Airway("BIG", 0x20, b));
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(canada->GetRecordCopy(0, copy));
    const auto& joined = dynamic_cast<CJeppAirwayRec&>(*copy);
    EXPECT_EQ(joined.GetFixCount(), 400);
    std::uint8_t type = 0;
    std::uint16_t index = 0;
    ASSERT_TRUE(joined.GetFixRef(399, type, index));
    // Position 399 is the last fix of the second part: 199 + 199 = 398.
    EXPECT_EQ(index, 398);
}

TEST_F(AirwaySet, AirwaysAtAFix)
{
    canada->AddRecord(
        Airway("UL9", 0x04, {Fix(kCanadaWpt, 1), Fix(kEuropeWpt, 0)}, CJeppAirwayRec::altMixed));
    // V3 passes CA1 twice, and J5 is stored in Europe but passes a Canadian fix. The lookups below
    // rely on both.
    canada->AddRecord(Airway("V3", 0x00, {Fix(kCanadaWpt, 1), Fix(kCanadaWpt, 2), Fix(kCanadaWpt, 1)}));
    europe->AddRecord(Airway("J5", 0x00, {Fix(kCanadaWpt, 1)}, CJeppAirwayRec::altNone));
    europe->AddRecord(
        Airway("UL9", 0x20, {Fix(kEuropeWpt, 0), Fix(kEuropeWpt, 1)}, CJeppAirwayRec::altMixed));

    CStringArray names;
    CKeyList keys;
    // The first key is the fix EU0, the second the airway member being asked. Results are
    // appended, so the second call adds Europe's UL9 to the same lists.
    canada->ListAirwaysAtFix(Key(1, 0), Key(2, -1), names, keys);
    europe->ListAirwaysAtFix(Key(1, 0), Key(3, -1), names, keys);
    EXPECT_EQ(names, (CStringArray{"Mixed Altitude UL9", "Mixed Altitude UL9"}));
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(*keys[0], Key(2, 0));
    EXPECT_EQ(*keys[1], Key(3, 1));

    // A fix twice on one airway lists the airway once.
    names.clear();
    keys.RemoveAll();
    canada->ListAirwaysAtFix(Key(0, 1), Key(2, -1), names, keys);
    EXPECT_EQ(names, (CStringArray{"Mixed Altitude UL9", "Low Altitude V3"}));

    // With altitude words, an identifier met in a second region is not listed again.
    CStringArray words, idents;
    keys.RemoveAll();
    for (CJeppAirwayDB* db : {canada, europe})
        db->ListAirwaysAtFixWithAltitude(Key(1, 0), Key(db == canada ? 2 : 3, -1), words, idents, keys);
    EXPECT_EQ(idents, (CStringArray{"UL9"}));
    EXPECT_EQ(words, (CStringArray{"Mixed"}));
    words.clear();
    idents.clear();
    keys.RemoveAll();
    for (CJeppAirwayDB* db : {canada, europe})
        db->ListAirwaysAtFixWithAltitude(Key(0, 1), Key(db == canada ? 2 : 3, -1), words, idents, keys);
    EXPECT_EQ(idents, (CStringArray{"UL9", "V3", "J5"}));
    // Words, identifiers and keys run in parallel. J5 has no altitude class and gets an empty
    // word, which keeps the positions aligned.
    EXPECT_EQ(words, (CStringArray{"Mixed", "Low", ""}));
    EXPECT_EQ(*keys[2], Key(3, 0));

    // A fix no airway passes, and a null fix key.
    words.clear();
    keys.RemoveAll();
    canada->ListAirwaysAtFix(Key(0, 29), Key(2, -1), words, keys);
    canada->ListAirwaysAtFix(Key(0, -1), Key(2, -1), words, keys);
    EXPECT_TRUE(words.empty());
    EXPECT_TRUE(keys.IsEmpty());

    // The index follows changes to the records.
    canada->AddRecord(Airway("W1", 0, {Fix(kCanadaWpt, 29)}));
    canada->ListAirwaysAtFix(Key(0, 29), Key(2, -1), words, keys);
    EXPECT_EQ(words, (CStringArray{"Low Altitude W1"}));
    // Asks again with new lists on each call, so the answers reflect the records as they stand at
    // that moment.
    const auto airwaysAt = [&](int fix) {
        CStringArray found;
        CKeyList foundKeys;
        canada->ListAirwaysAtFix(Key(0, fix), Key(2, -1), found, foundKeys);
        return found;
    };
    // W1 is record 2, after UL9 and V3. Replacing it must both drop the entry at CA29 and add one
    // at CA28.
    ASSERT_TRUE(canada->ReplaceRecord(2, Airway("W2", 0, {Fix(kCanadaWpt, 28)})));
    EXPECT_TRUE(airwaysAt(29).empty());
    EXPECT_EQ(airwaysAt(28), (CStringArray{"Low Altitude W2"}));
    ASSERT_TRUE(canada->DeleteRecord(2));
    EXPECT_TRUE(airwaysAt(28).empty());
}

TEST_F(AirwaySet, ExitFixOfARouteElement)
{
    // A fix in a region that is not loaded (0x34) is passed over.
    canada->AddRecord(
        Airway("UL9", 0x04, {Fix(kCanadaWpt, 1), Fix(0x34, 0), Fix(kCanadaWpt, 2), Fix(kEuropeWpt, 0)}));
    europe->AddRecord(Airway("UL9", 0x20, {Fix(kEuropeWpt, 0), Fix(kEuropeWpt, 1), Fix(kEuropeWpt, 2)}));
    struct Case {
        const char* entry;
        const char* exit;
        CVkrDatabaseKey expected;
    };
    const CVkrDatabaseKey none;
    const Case cases[] = {
        {"CA1", "EU2", Key(1, 2)}, {"EU1", "CA2", Key(0, 2)},  // the exit stands before the entry
        {"", "EU1", Key(1, 1)},    {"XX1", "EU1", none},      {"CA1", "XX1", none},
    };
    // Each case is asked from both members, because the answer must not depend on which part of
    // the airway the caller holds. An empty entry is accepted, while an unknown entry or exit
    // gives the null key.
    for (const Case& c : cases) {
        for (CJeppAirwayDB* db : {canada, europe})
            EXPECT_EQ(db->FindExitKey("UL9", c.entry, c.exit), c.expected) << c.entry << "-" << c.exit;
    }
    EXPECT_EQ(canada->FindExitKey("UL8", "CA1", "CA2"), none);
    // This member has the set but no records of its own, and so finds no UL9 although the set's
    // other airway members hold it.
    CJeppAirwayDB empty;
    empty.SetDatabaseSet(&set);
    EXPECT_EQ(empty.FindExitKey("UL9", "CA1", "CA2"), none);

    // The fix is searched on the whole airway, but the key returned is the asked member's own
    // record: EU2 lies in Europe's part, yet Canada answers with its record 0. CA9 exists as a
    // waypoint but is not on UL9.
    EXPECT_EQ(canada->FindAirwayKey("UL9", "EU2"), Key(2, 0));
    EXPECT_EQ(europe->FindAirwayKey("UL9", "CA1"), Key(3, 0));
    EXPECT_EQ(europe->FindAirwayKey("UL9", "CA9"), none);
}

TEST_F(AirwaySet, RouteListRows)
{
    canada->AddRecord(Airway("UL9", 0x04, {Fix(kCanadaWpt, 1), Fix(0x34, 0), Fix(kEuropeWpt, 0)},
                             CJeppAirwayRec::altMixed));
    europe->AddRecord(
        Airway("UL9", 0x20, {Fix(kEuropeWpt, 0), Fix(kEuropeWpt, 1)}, CJeppAirwayRec::altMixed));
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(canada->GetRecordCopy(0, copy));
    CRouteElList list;
    // The joined copy has 3 + 2 fixes. The one in region 3 has no loaded record and gets no row,
    // which leaves CA1, EU0, EU0 and EU1 below the airway row.
    copy->GetDisplayList(&set, list, Key(2, 0));
    // The airway row and one child for each loaded fix (the junction twice).
    ASSERT_EQ(list.GetSize(), 5);
    const CRouteElListRec* row = list.GetAt(0);
    EXPECT_EQ(row->GetLevel(), 0);
    EXPECT_EQ(row->GetIdent(), "UL9");
    EXPECT_EQ(row->GetInfoText(), "Mixed Altitude Airway: UL9");
    EXPECT_EQ(row->GetChildCount(), 4);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(list.GetAt(i)->GetLevel(), 1);
}
