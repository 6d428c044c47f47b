/*
 * Checks the pilot reference databases, which hold a fixed number of slots and chain the free ones
 * into a list. Record 0 carries the head of that list and the free count, so usable slots run from
 * 1 to capacity - 1. Format builds the chain, AddFromRecord takes a slot from its head and
 * DeleteRecord puts one back there. Save and Load carry this state through files in four system
 * types, where the tests compare bytes and feed in damaged data. Slot numbers are what other
 * records and keys hold on to, so a slot must keep its number through deletions and reloads.
 */
#include <gtest/gtest.h>
#include <memory>
#include <random>

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "foundation/Pi.h"
#include "platform/core/Exceptions.h"
#include "platform/core/RuntimeClass.h"
#include "support/TempDir.h"
#include "support/TestPointDB.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Takes degrees and converts them to the radians that CDbLatLon expects.
CPilotRefDBRec MakeRef(const std::string& id, double latDeg, double lonDeg, std::uint8_t type)
{
    CPilotRefDBRec ref;
    ref.SetIdentAndPosition(id, CDbLatLon(latDeg * kPi / 180.0), CDbLatLon(lonDeg * kPi / 180.0));
    ref.SetTypeByte(type);
    return ref;
}

// Saves a database as a member file of that system type; returns the bytes.
Bytes Save(CPilotRefDB& db, const CTempDir& dir, int systemType, const std::string& name = "REF")
{
    // The system type affects the file, so the tests load with the same type they saved with.
    db.SetSystemType(systemType);
    db.SetFileName(name);
    EXPECT_EQ(db.SaveFile(dir.Path(), 0), 0);
    return ReadAllBytes(dir.File(name));
}

// Returns the status of LoadFile, 0 for success. The tests pass databases that were not formatted,
// so their slots come from the file.
int Load(CPilotRefDB& db, const std::string& path, int systemType)
{
    db.SetSystemType(systemType);
    return db.LoadFile(path, nullptr, nullptr, nullptr, nullptr);
}
}  // namespace

TEST(PilotRefDB, CreatableByNameWithTheirCodesAndCapacities)
{
    struct Case {
        const char* name;
        int type, capacity;
    } cases[] = {{"CPilotApproachRefDB", 245, 600},
                 {"CPilotSidRefDB", 246, 800},
                 {"CPilotStarRefDB", 247, 800},
                 {"CPilotRunwayRefDB", 248, 100}};
    for (const Case& c : cases) {
        auto db = CreateObjectAs<CPilotRefDB>(c.name);
        ASSERT_TRUE(db) << c.name;
        EXPECT_EQ(db->GetDBType(), c.type);
        EXPECT_EQ(db->GetMaxRecords(), c.capacity);
        db->Format();
        // Record 0 counts towards the capacity but holds no reference, which leaves 599 slots of
        // 600 for approaches and 99 of 100 for runways.
        EXPECT_EQ(db->GetSlotCount(), c.capacity - 1);
        EXPECT_EQ(db->GetFreeHead(), 1);
        EXPECT_EQ(db->GetRecordCount(), 0);
    }
    for (const char* rec : {"CPilotRefDBRec", "CPilotApproachRefDBRec", "CPilotSidRefDBRec",
                            "CPilotStarRefDBRec", "CPilotRunwayRefDBRec"})
        EXPECT_TRUE(CreateObjectAs<CPilotRefDBRec>(rec)) << rec;
}

TEST(PilotRefDB, FormattedApproachDatabaseSavesItsFreeChain)
{
    CTempDir dir;
    for (int systemType : {0, 1, 2, 3}) {
        CPilotApproachRefDB db;
        db.Format();
        const Bytes bytes = Save(db, dir, systemType);
        const std::size_t data = static_cast<std::size_t>(db.GetDataOffset());
        // Free slots are written too, so even an empty database has its full size: 600 records of
        // 16 bytes after the offset.
        ASSERT_EQ(bytes.size(), data + 600 * 16) << systemType;
        // Database header: record count = capacity, record length 16, file length 600 x 16 + 16.
        EXPECT_EQ(GetBE16(&bytes[data - 16]), 600);
        EXPECT_EQ(GetBE16(&bytes[data - 14]), 16);
        EXPECT_EQ(GetBE32(&bytes[data - 12]), 600u * 16 + 16);
        EXPECT_EQ(GetBE16(&bytes[data - 6]), 600);
        // Record 0: (245, 1, 599), ten zeros.
        EXPECT_EQ(GetBE16(&bytes[data]), 245);
        // These two words are the free head and the free count, the values that GetFreeHead and
        // GetFreeCount give after loading.
        EXPECT_EQ(GetBE16(&bytes[data + 2]), 1);
        EXPECT_EQ(GetBE16(&bytes[data + 4]), 599);
        for (int k = 6; k < 16; ++k)
            EXPECT_EQ(bytes[data + k], 0);
        for (int slot = 1; slot <= 599; ++slot) {
            const unsigned char* r = &bytes[data + 16 * static_cast<std::size_t>(slot)];
            ASSERT_EQ(GetBE16(r), 245);
            // In a free slot the second word links to the next one: slot 1 holds 2, slot 598 holds
            // 599, and slot 599 ends the chain with 0xFFFF.
            ASSERT_EQ(GetBE16(r + 2), slot < 599 ? slot + 1 : 0xFFFF) << slot;
        }
        CPilotApproachRefDB back;
        ASSERT_EQ(Load(back, dir.File("REF"), systemType), 0);
        EXPECT_EQ(back.GetRecordCount(), 0);
        EXPECT_EQ(back.GetFreeHead(), 1);
        EXPECT_EQ(back.GetFreeCount(), 599);
    }
}

TEST(PilotRefDB, SlotsAreReusedLastFreedFirstAndAFullDatabaseRefuses)
{
    CPilotRunwayRefDB db;
    db.Format();
    const CPilotRefDBRec ref = MakeRef("KSEA", 47.449, -122.309, 0x12);
    for (int i = 1; i <= 99; ++i)
        ASSERT_EQ(db.AddFromRecord(ref), i);
    // With no slot left the result is -1 and the count stays at 99; the head then holds the end
    // mark 0xFFFF.
    EXPECT_EQ(db.AddFromRecord(ref), -1);
    EXPECT_EQ(db.GetRecordCount(), 99);
    EXPECT_EQ(db.GetFreeHead(), 0xFFFF);
    // Freeing 40 and then 7 makes the chain 7, 40, end, so the next two additions get 7 and then
    // 40. Freeing 7 a second time would link the slot to itself.
    ASSERT_TRUE(db.DeleteRecord(40));
    ASSERT_TRUE(db.DeleteRecord(7));
    EXPECT_FALSE(db.DeleteRecord(7));  // already free: the list stays sound
    // 0 is the head record and 100 lies past the last slot, 99.
    EXPECT_FALSE(db.DeleteRecord(0));
    EXPECT_FALSE(db.DeleteRecord(100));
    EXPECT_EQ(db.AddFromRecord(ref), 7);
    EXPECT_EQ(db.AddFromRecord(ref), 40);
    EXPECT_EQ(db.AddFromRecord(ref), -1);
}

TEST(PilotRefDB, SlotsRoundTripByteForByteInEverySystemType)
{
    CTempDir dir;
    for (int systemType : {0, 1, 2, 3}) {
        CPilotSidRefDB db;
        db.Format();
        CPilotRefDBRec ref = MakeRef("SEA", 47.4354, -122.3097, 0x11);
        ASSERT_EQ(db.AddFromRecord(ref), 1);
        ASSERT_EQ(db.AddFromRecord(MakeRef("ALPHA", 49.5, -124.0, 0x14)), 2);
        ASSERT_EQ(db.AddFromRecord(MakeRef("RW16L", 47.46, -122.30, 0x1F)), 3);
        // Leaves a hole between two used slots. The file must keep RW16L in slot 3 and not close
        // the gap, and slot 2 becomes the head of the chain.
        ASSERT_TRUE(db.DeleteRecord(2));
        const Bytes first = Save(db, dir, systemType, "A");
        CPilotSidRefDB back;
        ASSERT_EQ(Load(back, dir.File("A"), systemType), 0);
        EXPECT_EQ(back.GetRecordCount(), 2);
        EXPECT_EQ(back.GetFreeHead(), 2);
        auto* slot = dynamic_cast<CPilotRefDBRec*>(back.GetRecordPtr(3));
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->GetID(), "RW16L");
        EXPECT_EQ(slot->GetTypeByte(), 0x1F);
        EXPECT_FALSE(slot->IsFree());
        EXPECT_TRUE(dynamic_cast<CPilotRefDBRec*>(back.GetRecordPtr(2))->IsFree());
        // Saving the loaded database gives the same bytes, so the free chain and its order have to
        // survive as well as the references.
        EXPECT_EQ(Save(back, dir, systemType, "B"), first) << systemType;
    }
}

TEST(PilotRefDB, CopiesStartWithStatusZeroAndBadIndexesThrow)
{
    CPilotStarRefDB db;
    db.Format();
    const int slot = db.AddFromRecord(MakeRef("ZULU", 47.0, -121.0, 0x14));
    // The status belongs to the stored slot; the copy below must start again at 0 while it keeps
    // the identifier.
    db.GetSlot(slot)->SetUpdateStatus(6);
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(db.GetRecordCopy(slot, copy));
    // The slot was filled from a plain CPilotRefDBRec, yet the copy has the record class of this
    // database.
    auto* typed = dynamic_cast<CPilotStarRefDBRec*>(copy.get());
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->GetUpdateStatus(), 0);
    EXPECT_EQ(typed->GetID(), "ZULU");
    // Two kinds of refusal: a free slot within the range returns false, while 0 or 800 is outside
    // 1 to 799 and throws. ReplaceRecord follows the same rule, so it cannot be used to occupy a
    // free slot.
    EXPECT_FALSE(db.GetRecordCopy(slot + 1, copy));  // free
    EXPECT_THROW(db.GetRecordCopy(0, copy), CInvalidArgException);
    EXPECT_THROW(db.GetRecordCopy(800, copy), CInvalidArgException);
    EXPECT_THROW(db.GetImageAt(799), CInvalidArgException);
    EXPECT_THROW(db.ReplaceRecord(0, *typed), CInvalidArgException);
    EXPECT_FALSE(db.ReplaceRecord(slot + 1, *typed));
    typed->SetIdentAndPosition("YANKE", CDbLatLon(0.1), CDbLatLon(0.2));
    ASSERT_TRUE(db.ReplaceRecord(slot, *typed));
    EXPECT_EQ(db.GetRecordPtr(slot)->GetID(), "YANKE");
}

TEST(PilotRefDB, CollectUsesMatchesTypeAndIdentifier)
{
    CPilotApproachRefDB db;
    db.Format();
    db.AddFromRecord(MakeRef("MYWPT", 1.0, 1.0, 0xF1));
    db.AddFromRecord(MakeRef("MYWPT", 1.0, 1.0, 0x14));  // a navigation point of the same name
    db.AddFromRecord(MakeRef("OTHER", 1.0, 1.0, 0xF1));
    CStringArray uses;
    // 241 is 0xF1, the type byte of the first and third records. Both type and identifier must
    // match, which leaves one use.
    EXPECT_TRUE(db.CollectUses(241, "MYWPT", uses));
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0], "Pilot Appr/Sid/Star");
    CStringArray none;
    // 226 is 0xE2, a type that none of the three records has.
    EXPECT_FALSE(db.CollectUses(226, "MYWPT", none));
}

// Truncated and bit-flipped reference files load cleanly or fail.
TEST(PilotRefDB, DamagedFilesFailCleanly)
{
    CTempDir dir;
    CPilotRunwayRefDB db;
    db.Format();
    db.AddFromRecord(MakeRef("KSEA", 47.449, -122.309, 0x12));
    db.AddFromRecord(MakeRef("KPDX", 45.58, -122.59, 0x12));
    const Bytes good = Save(db, dir, 2, "GOOD");
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Bytes bad = good;
        // Every third round shortens the file, possibly to nothing. The others flip one to four
        // bits, for example two in round 1 and four in round 7.
        if (round % 3 == 0) {
            bad.resize(rng() % good.size());
        } else {
            for (int flips = 1 + round % 4; flips > 0; --flips)
                bad[rng() % bad.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
        }
        WriteAllBytes(dir.File("BAD"), bad);
        CPilotRunwayRefDB back;
        const int status = Load(back, dir.File("BAD"), 2);
        // Status 0 is allowed because two flips can hit the same bit and cancel out.
        EXPECT_TRUE(status == 0 || status == 3 || status == 4 || status == 5) << status;
    }
    // A free list that loops is refused even with good checksums.
    CPilotRunwayRefDB loop;
    loop.Format();
    // Slot 5 normally links to 6. Pointing it at 3 makes the chain run 3, 4, 5, 3 without reaching
    // 0xFFFF, so a loader that just followed the links would not end.
    loop.GetSlot(5)->SetNextFree(3);
    Save(loop, dir, 2, "LOOP");
    CPilotRunwayRefDB back;
    EXPECT_EQ(Load(back, dir.File("LOOP"), 2), 3);
}

// Slots are named by key from 1 on; the count in use is no bound (a free
// slot may lie between used ones).
TEST(PilotRefDB, SetFindsEverySlotByKey)
{
    CTestSet set;
    auto owned = std::make_unique<CPilotSidRefDB>();
    // The reference is taken before the pointer is moved into the set. Moving a unique_ptr leaves
    // the object where it is, so db stays usable while the set owns it.
    CPilotSidRefDB& db = *owned;
    set.AddDatabase(std::move(owned));
    db.Format();
    for (const char* id : {"KSEA", "ALPHA", "BRAVO", "CHARL"})
        ASSERT_GE(db.AddFromRecord(MakeRef(id, 47.0, -122.0, 0x14)), 1);
    // Now three slots are in use but CHARL sits in slot 4, so a lookup bounded by the record count
    // would miss it.
    db.DeleteRecord(2);
    ASSERT_EQ(db.GetRecordCount(), 3);
    const auto key = [&](int slot) { return set.MakeKey(246, slot, -1); };
    struct Case {
        int slot;
        const char* id;  // null: no record
    } cases[] = {{0, nullptr}, {1, "KSEA"}, {2, ""}, {3, "BRAVO"}, {4, "CHARL"}, {799, ""}, {800, nullptr}};
    for (const Case& c : cases) {
        // Slots 0 and 800 give null. Free slots such as 2 and 799 still give a record, so a caller
        // cannot take a non-null result to mean that the slot is in use.
        const CBaseDBRec* rec = set.GetRecord(key(c.slot));
        if (!c.id) {
            EXPECT_EQ(rec, nullptr) << c.slot;
            continue;
        }
        ASSERT_NE(rec, nullptr) << c.slot;
        if (*c.id) {  // empty: a free slot
            EXPECT_EQ(rec->GetID(), c.id) << c.slot;
        }
    }
}
