#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/NAVDB/JeppEnrouteDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "NavDbDescription.h"
#include "support/TempDir.h"

// A loaded navigation point member keeps its records' bytes and makes the
// records as they are read; a change in any of those states leaves the
// records, the identifier search and the positions as a member made whole
// would have them.
namespace {
constexpr int kPoints = 600;
constexpr double kDeg = 0.017453292519943295;

std::string Ident(int i)
{
    std::string id = "AAAAA";
    for (int k = 4; k >= 0; --k, i /= 26)
        id[static_cast<std::size_t>(k)] = static_cast<char>('A' + i % 26);
    return id;
}

class PackedMember : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string text = "header group=2\nregion USA\nairport KSEA 47.45 -122.31\nvor SEA 47.43 -122.30\n";
        for (int i = 0; i < kPoints; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "enroute %s %.4f %.4f\n", Ident(i).c_str(), 10 + i * 0.01,
                          20 + i * 0.02);
            text += line;
        }
        // The other members a set needs.
        text += "region CAN\nenroute BRAVO 45 -75\nairport CYOW 45.3225 -75.6692\n";
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription(text, desc, error)) << error;
        ASSERT_TRUE(WriteNavDbFolder(desc, m_dir.Path(), error)) << error;
        m_db = Load(m_set);
        ASSERT_NE(m_db, nullptr);
    }

    // The set loaded from the folder, and its member of kPoints waypoints.
    CJeppEnrouteDB* Load(CJeppesenDBSet& set) const
    {
        int cancel = 0;
        const int status = set.LoadDirectory(m_dir.Path(), nullptr, nullptr, nullptr, &cancel, false);
        EXPECT_EQ(status, 0) << set.GetLoadStatusText(status);
        for (int m = 0; m < set.GetDatabaseCount(); ++m)
            if (auto* db = dynamic_cast<CJeppEnrouteDB*>(set.GetDatabaseAt(m));
                db && db->GetRecordCount() == kPoints)
                return db;
        return nullptr;
    }

    // The records' identifiers, each found by the search at the first
    // index of its run, and each position read as the record gives it.
    void ExpectRecords(const std::vector<std::string>& ids) const
    {
        ASSERT_EQ(m_db->GetRecordCount(), static_cast<int>(ids.size()));
        const int last = m_db->GetRecordCount() - 1;
        for (int i = 0; i <= last; ++i) {
            const CBaseDBRec* rec = m_db->GetRecordPtr(i);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->GetID(), ids[static_cast<std::size_t>(i)]) << i;
            const auto first = static_cast<int>(
                std::find(ids.begin(), ids.end(), ids[static_cast<std::size_t>(i)]) - ids.begin());
            EXPECT_EQ(m_db->BinarySearchByIdent(ids[static_cast<std::size_t>(i)], 0, last), first) << i;
            double lat = 0, lon = 0;
            ASSERT_TRUE(m_db->GetRecordPosition(i, lat, lon));
            EXPECT_EQ(lat, rec->GetLat().GetRadians()) << i;
            EXPECT_EQ(lon, rec->GetLon().GetRadians()) << i;
            std::uint32_t key = 0, recKey = 0;
            ASSERT_TRUE(m_db->IdentKeyAt(i, key));
            ASSERT_TRUE(CBaseDatabase::IdentKey(rec->GetID(), recKey));
            EXPECT_EQ(key, recKey) << i;
            CDbLatLon dbLat, dbLon, recLat, recLon;
            ASSERT_TRUE(m_db->GetRecordDbPosition(i, dbLat, dbLon));
            rec->GetDbLat(recLat);
            rec->GetDbLon(recLon);
            EXPECT_TRUE(dbLat == recLat && dbLon == recLon) << i;
        }
    }

    CTempDir m_dir;
    CJeppesenDBSet m_set;
    CJeppEnrouteDB* m_db = nullptr;
};
}  // namespace

TEST_F(PackedMember, ReadsComeFromTheBytesUntilAChange)
{
    EXPECT_EQ(m_db->GetRecordState(), CRecordStore::State::kPacked);
    // Positions and identifiers straight from the bytes (the numbers the description gave).
    double lat = 0, lon = 0;
    ASSERT_TRUE(m_db->GetRecordPosition(450, lat, lon));
    EXPECT_NEAR(lat / kDeg, 14.5, 1e-4);
    EXPECT_NEAR(lon / kDeg, 29.0, 1e-4);
    EXPECT_EQ(m_db->BinarySearchByIdent(Ident(450), 0, kPoints - 1), 450);
    EXPECT_EQ(m_db->GetRecordState(), CRecordStore::State::kPacked);

    EXPECT_EQ(m_db->GetRecordPtr(450)->GetID(), Ident(450));
    EXPECT_EQ(m_db->GetRecordState(), CRecordStore::State::kPartlyMade);
    std::vector<std::string> ids;
    for (int i = 0; i < kPoints; ++i)
        ids.push_back(Ident(i));
    ExpectRecords(ids);
}

TEST_F(PackedMember, ChangesInEveryState)
{
    enum class Read { kNone, kOne, kAll };
    enum class Change { kDelete, kReplace, kAdd };
    struct Case {
        const char* name;
        Read read;
        Change change;
    };
    const Case cases[] = {
        {"delete before any reading", Read::kNone, Change::kDelete},
        {"replace before any reading", Read::kNone, Change::kReplace},
        {"add before any reading", Read::kNone, Change::kAdd},
        {"delete after one record read", Read::kOne, Change::kDelete},
        {"replace after one record read", Read::kOne, Change::kReplace},
        {"add after every record read", Read::kAll, Change::kAdd},
    };
    // Records to put in come from a second load, so that taking them reads nothing here.
    CJeppesenDBSet source;
    const CJeppEnrouteDB* from = Load(source);
    ASSERT_NE(from, nullptr);
    std::vector<std::string> start;
    for (int i = 0; i < kPoints; ++i)
        start.push_back(Ident(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a freshly loaded member.
        m_db = Load(m_set);
        ASSERT_NE(m_db, nullptr);
        ASSERT_EQ(m_db->GetRecordState(), CRecordStore::State::kPacked);
        if (c.read == Read::kOne) {
            EXPECT_EQ(m_db->GetRecordPtr(10)->GetID(), Ident(10));
        }
        if (c.read == Read::kAll) {
            for (int i = 0; i < kPoints; ++i)
                EXPECT_EQ(m_db->GetRecordPtr(i)->GetID(), Ident(i));
        }

        std::vector<std::string> ids = start;
        std::unique_ptr<CBaseDBRec> copy;
        ASSERT_TRUE(from->GetRecordCopy(c.change == Change::kAdd ? kPoints - 1 : 301, copy));
        EXPECT_EQ(m_db->GetRecordState(),
                  c.read == Read::kNone ? CRecordStore::State::kPacked : CRecordStore::State::kPartlyMade);
        switch (c.change) {
            case Change::kDelete:
                ASSERT_TRUE(m_db->DeleteRecord(0));
                ids.erase(ids.begin());
                break;
            case Change::kReplace:
                ASSERT_TRUE(m_db->ReplaceRecord(300, *copy));
                ids[300] = ids[301];
                break;
            case Change::kAdd:
                // The loaded capacity is the file's count.
                m_db->SetMaxRecords(kPoints + 1);
                ASSERT_EQ(m_db->AddRecord(*copy), kPoints);
                ids.push_back(ids.back());
                break;
        }
        EXPECT_EQ(m_db->GetRecordState(), CRecordStore::State::kChanged);
        if (c.change == Change::kReplace) {
            EXPECT_EQ(m_db->BinarySearchByIdent(Ident(300), 0, m_db->GetRecordCount() - 1), -1);
        }
        ExpectRecords(ids);
    }
}

TEST_F(PackedMember, IdentifierSearchesAsAScanBeforeAndAfterThePrefixesAreKept)
{
    // Identifiers held (first, middle, last), absent under a prefix held,
    // under a prefix not held (one of another member), and without a key;
    // asked again and again, past the questions the store answers before it
    // keeps the prefixes, each against a look at every identifier.
    const std::string queries[] = {Ident(0), Ident(1), Ident(299), Ident(kPoints - 1), "AAZZZ", "AA",
                                   "ZZ",     "BRAVO",  "aaaaa",    "AAAAAA",           ""};
    const std::pair<int, int> ranges[] = {{0, kPoints - 1}, {100, 200}, {300, kPoints + 5}};
    const std::size_t perRound = std::size(queries) * std::size(ranges);
    for (std::size_t round = 0; round < 2 + CRecordStore::kQuestionsBeforePrefixes / perRound; ++round)
        for (const std::string& id : queries)
            for (const auto& [first, last] : ranges) {
                int expected = -1;
                for (int i = std::max(first, 0); i <= std::min(last, kPoints - 1); ++i)
                    if (Ident(i) == id)
                        expected = i;
                ASSERT_EQ(m_db->BinarySearchByIdent(id, first, last), expected)
                    << round << " [" << id << "] " << first << " " << last;
            }
    EXPECT_EQ(m_db->GetRecordState(), CRecordStore::State::kPacked);
}
