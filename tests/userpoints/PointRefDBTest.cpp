#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/PilotAlgnRefDB.h"
#include "DATABASE/POINTS/PilotAptRefDB.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The point reference files: the free chain as written, the images by slot
// after reading, and files whose chain is broken.
namespace {
using Bytes = std::vector<unsigned char>;

Bytes Image(int seed)
{
    Bytes b(16);
    for (int i = 0; i < 16; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<unsigned char>(seed * 16 + i + 1);
    return b;
}

class RefFiles : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;

    // The record of a file written from a database with n images.
    Bytes Write(CPilotWptRefDB& db, int images, const std::string& name)
    {
        db.SetSystemType(2);
        db.Reset();
        for (int i = 0; i < images; ++i)
            EXPECT_EQ(db.AddImage(Image(i).data()), i + 1);
        db.SetFileName(name);
        EXPECT_EQ(db.SaveFile(dir.Path(), 1), 0);
        return ReadAllBytes(dir.File(name + ".001"));
    }
    static Bytes Record(const Bytes& file, int index)
    {
        const std::size_t at = 32 + static_cast<std::size_t>(index) * 16;
        return Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 16));
    }
    // Rewrites the checksums of a patched file, as a writer would have.
    void Reseal(CPilotWptRefDB& db, const std::string& name)
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File(name + ".001"), CFile::modeReadWrite));
        db.WriteChecksums(file);
        file.Close();
    }
};
}  // namespace

TEST_F(RefFiles, WaypointFileWithThreeImages)
{
    CPilotWptRefDB db;
    EXPECT_EQ(db.GetTypeName(), "Pilot Waypoint Reference");
    const Bytes file = Write(db, 3, "WPTREF");
    ASSERT_EQ(file.size(), 32u + 401 * 16);
    EXPECT_EQ(GetBE16(&file[16]), 401);  // the count field holds the number of records
    EXPECT_EQ(GetBE16(&file[18]), 16);
    EXPECT_EQ(GetBE32(&file[20]), 401u * 16 + 16);
    EXPECT_EQ(GetBE16(&file[26]), 401);
    EXPECT_EQ(db.GetRecordCount(), 3);  // restored after writing

    Bytes tail(10, 0);
    const auto freeForm = [&tail](Bytes head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    EXPECT_EQ(Record(file, 0), freeForm({0x01, 0xF5, 0x00, 0x04, 0x01, 0x8D}));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Record(file, i), Image(i - 1));
    EXPECT_EQ(Record(file, 4), freeForm({0x01, 0xF5, 0x00, 0x05, 0x00, 0x00}));
    EXPECT_EQ(Record(file, 399), freeForm({0x01, 0xF5, 0x01, 0x90, 0x00, 0x00}));
    EXPECT_EQ(Record(file, 400), freeForm({0x01, 0xF5, 0xFF, 0xFF, 0x00, 0x00}));

    // Read back: count 0, every image by its slot.
    CPilotWptRefDB back;
    back.SetSystemType(2);
    ASSERT_EQ(back.LoadFileSerialize(dir.File("WPTREF.001")), 0);
    EXPECT_EQ(back.GetRecordCount(), 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Bytes(back.GetImage(i), back.GetImage(i) + 16), Image(i - 1));
        EXPECT_TRUE(back.IsSlotInUse(i));
    }
    EXPECT_FALSE(back.IsSlotInUse(4));
    EXPECT_FALSE(back.IsSlotInUse(0));
    EXPECT_FALSE(back.IsSlotInUse(401));
    EXPECT_THROW(back.GetImage(401), CInvalidArgException);
    EXPECT_THROW(back.GetImage(-1), CInvalidArgException);

    // Renumbering starts again at slot 1.
    back.ClearCount();
    EXPECT_EQ(back.AddImage(Image(9).data()), 1);
    EXPECT_EQ(Bytes(back.GetImage(1), back.GetImage(1) + 16), Image(9));
}

TEST_F(RefFiles, FullFilesHaveNoFreeSlot)
{
    struct Case {
        CPilotWptRefDB* db;
        const char* name;
        int records;
        std::uint16_t type;
    };
    CPilotWptRefDB waypoints;
    CPilotAptRefDB airports;
    CPilotAlgnRefDB alignments;
    const Case cases[] = {
        {&waypoints, "WPTREF", 401, 501}, {&airports, "APTREF", 201, 503}, {&alignments, "ALNREF", 201, 502}};
    for (const Case& c : cases) {
        const Bytes file = Write(*c.db, c.records - 1, c.name);
        ASSERT_EQ(file.size(), 32u + static_cast<std::size_t>(c.records) * 16) << c.name;
        Bytes head(6);
        PutBE16(c.type, head.data());
        PutBE16(0xFFFF, head.data() + 2);
        PutBE16(0, head.data() + 4);
        EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 38), head) << c.name;
        EXPECT_THROW(c.db->AddImage(Image(0).data()), CInvalidArgException);
    }
    EXPECT_EQ(airports.GetTypeName(), "Pilot Airport Reference");
    EXPECT_EQ(alignments.GetTypeName(), "Pilot Alignment Reference");
}

TEST_F(RefFiles, BrokenFreeChainFailsTheLoad)
{
    // Links of the chain patched, the checksums made right again: a loop,
    // a slot past the end, a slot 0 and a chain through record 0's own
    // place all fail the load instead of hanging or using a slot twice.
    struct Case {
        const char* what;
        int record;
        std::uint16_t next;
    } const cases[] = {
        {"loop back", 10, 5},
        {"past the end", 10, 401},
        {"slot 0", 400, 0},
        {"head into itself", 0, 0},
    };
    for (const Case& c : cases) {
        CPilotWptRefDB db;
        Bytes file = Write(db, 3, "WPTREF");
        PutBE16(c.next, &file[32 + static_cast<std::size_t>(c.record) * 16 + 2]);
        WriteAllBytes(dir.File("WPTREF.001"), file);
        Reseal(db, "WPTREF");
        CPilotWptRefDB back;
        back.SetSystemType(2);
        EXPECT_EQ(back.LoadFileSerialize(dir.File("WPTREF.001")), CBaseDatabase::loadFailed) << c.what;
        // The database stays usable.
        EXPECT_EQ(back.GetRecordCount(), 0);
        EXPECT_EQ(back.AddImage(Image(1).data()), 1) << c.what;
    }
    // A header with another record count is refused as well.
    CPilotWptRefDB db;
    Bytes file = Write(db, 3, "WPTREF");
    PutBE16(400, &file[16]);
    WriteAllBytes(dir.File("WPTREF.001"), file);
    Reseal(db, "WPTREF");
    CPilotWptRefDB back;
    back.SetSystemType(2);
    EXPECT_EQ(back.LoadFileSerialize(dir.File("WPTREF.001")), CBaseDatabase::loadFailed);
}
