/*
 * Builds point and airport databases in memory, writes them to a temporary folder as member files
 * and loads them back, comparing packed records, status codes and progress calls. The search tests
 * skip the files: they fill a database through AddRecord and check which record indexes and
 * distances come back. Records go in sorted by identifier, because the identifier search halves a
 * sorted range. The load tests share the recorded progress and the cancel flag, which are
 * file-level variables since the callbacks carry no context, so each use resets them first.
 */
#include <algorithm>
#include <cfloat>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppAirportDB.h"
#include "DATABASE/NAVDB/JeppEnrouteDB.h"
#include "DATABASE/NAVDB/JeppIlsDB.h"
#include "DATABASE/NAVDB/JeppNavaidDB.h"
#include "DATABASE/NAVDB/JeppNdbDB.h"
#include "DATABASE/NAVDB/JeppTerminalDB.h"
#include "foundation/DoubleArray.h"
#include "foundation/Geodesy.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

namespace {
// Radians in one degree; test data is in degrees and is multiplied by this before it reaches a
// position class.
constexpr double kDeg = 0.017453292519943295;

// A point as a test writes it: identifier and position in degrees.
struct Pt {
    // Not owned: the text must outlive the Pt. Lists made from computed names therefore finish
    // filling their string vector before taking c_str(), since growing the vector may move the
    // strings.
    const char* id;
    double lat, lon;
};

// Positions go through CDbLatLon here, and the FindKey tests build their query with the same
// conversion from the same degrees, so stored and asked positions can be compared for equality.
CNavPoint MakePoint(const Pt& p)
{
    CNavPoint point;
    point.SetID(p.id);
    point.m_lat = CDbLatLon(p.lat * kDeg);
    point.m_lon = CDbLatLon(p.lon * kDeg);
    return point;
}

// Adds records made from the points, in the order given (sorted by identifier).
template <class Rec>
void AddPoints(CBaseDatabase& db, const std::vector<Pt>& points,
               const std::function<void(Rec&, int)>& more = {})
{
    // The index given to the filler is the position in the list, which is also the record's index
    // when the database started empty and the list is sorted.
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A new record each time round, so a field set by the filler for one point can't carry
        // over to the next.
        Rec rec;
        rec.m_point = MakePoint(points[i]);
        // The default is an empty std::function, and calling one throws, so kinds without extra
        // fields depend on this test.
        if (more)
            more(rec, static_cast<int>(i));
        // A negative result means the record was refused. The assertion leaves this helper only;
        // the calling test runs on with the failure recorded.
        ASSERT_GE(db.AddRecord(rec), 0);
    }
}

// PackRecord is given no size, so length must be at least what the record class writes. The buffer
// starts as zeros, which keeps bytes that a record leaves alone equal in both sides of a
// comparison.
std::vector<unsigned char> Packed(const CBaseDBRec& rec, int length)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    rec.PackRecord(bytes.data());
    return bytes;
}

// Percentages in the order they were reported. Loads append to it, so a test clears it before the
// load it wants to look at.
std::vector<int> s_progress;
void RecordProgress(int percent)
{
    s_progress.push_back(percent);
}
// Its address is handed to LoadFile as the cancel flag. CancelAfterStart leaves it at 1, so it has
// to go back to 0 before another load that uses it.
int s_cancel = 0;
// The cancel button is seen at the first progress call after the start.
void CancelAfterStart(int percent)
{
    s_progress.push_back(percent);
    // The opening call reports 0 and must not cancel, otherwise the load would end before it had
    // read anything to throw away.
    if (percent > 0)
        s_cancel = 1;
}

// The extension has to be the number given to SaveFile, as the name is worked out again here and
// not returned by the save.
std::string MemberPath(const CTempDir& dir, const CBaseDatabase& db, int extension)
{
    return dir.File(CBaseDatabase::MemberFileName(db.GetFileName(), extension));
}

// One kind of point database: its class, record length and a filler.
struct Kind {
    const char* dbClass;
    const char* recClass;
    // Bytes in one packed record; the round trip expects the loaded database to report this same
    // length.
    int length;
    std::function<void(CBaseDatabase&)> fill;
};

// Sorted by identifier, as AddPoints needs. It holds a repeated identifier, one with a digit, one
// of five letters, the zero position and values close to the ends of the latitude and longitude
// ranges.
const std::vector<Pt> kSample = {{"ABC", 39.86, -104.67},
                                 {"ABC", -33.94, 151.18},
                                 {"DEN", 39.81, -104.66},
                                 {"K1", 0, 0},
                                 {"ZZZZZ", -89.9, 179.9}};

// Other tests pick entries by position, [0] for the VHF navaids and [1] for the NDBs, so new kinds
// belong at the end.
std::vector<Kind> Kinds()
{
    return {
        {"CJeppNavaidDB", "CJeppVHFNavaidRec", 15,
         [](CBaseDatabase& db) {
             // The values spread over the five records and stay within their fields: the frequency
             // code runs 5, 55, up to 205, which still fits eight bits.
             AddPoints<CJeppVHFNavaidRec>(db, kSample, [](CJeppVHFNavaidRec& r, int i) {
                 r.m_nFreqCode = static_cast<std::uint8_t>(i * 50 + 5);
                 // Whole steps of pi/1022, from -511 (minus a quarter turn) to 289, so both signs
                 // of the declination are packed.
                 r.m_fDeclination = static_cast<float>((i * 200 - 511) * kPi / 1022);
                 // From -1500 to 10500, so a negative elevation is covered too.
                 r.m_nElevation = i * 3000 - 1500;
                 // One bit for each record: 0x04, 0x08, 0x10, 0x20 and 0x40.
                 r.m_nTypeFlags = static_cast<std::uint8_t>(0x04 << (i % 5));
                 r.m_nClass = static_cast<std::uint8_t>(i % 4);
             });
         }},
        {"CJeppNdbDB", "CJeppNdbRec", 12,
         [](CBaseDatabase& db) {
             AddPoints<CJeppNdbRec>(db, kSample, [](CJeppNdbRec& r, int i) {
                 // Gives 1900, 2677, 3454, 4231 and 5008; the test with longer slots relies on the
                 // last of these.
                 r.m_nFrequency = static_cast<std::uint16_t>(1900 + 777 * i);
             });
         }},
        {"CJeppIlsDB", "CJeppIlsRec", 15,
         [](CBaseDatabase& db) {
             AddPoints<CJeppIlsRec>(db, kSample, [](CJeppIlsRec& r, int i) {
                 r.m_nFreqCode = static_cast<std::uint8_t>(i * 3);
                 // Whole steps of 360/4096 degrees: record 4 has step 3600, a course of 316.40625
                 // degrees.
                 r.m_dCourse = (i * 900) * 360.0 / 4096;
                 r.m_dGlideSlope = (i * 200 + 3) * 9.99 / 1024;
                 // Steps -512 to 488 of pi/1024, so the declination starts at minus a quarter turn
                 // and ends positive.
                 r.m_dDeclination = (i * 250 - 512) * kPi / 1024;
             });
         }},
        {"CJeppEnrouteDB", "CJeppEnrouteRec", 10,
         [](CBaseDatabase& db) { AddPoints<CJeppEnrouteRec>(db, kSample); }},
        {"CJeppTerminalDB", "CJeppTerminalRec", 10,
         [](CBaseDatabase& db) { AddPoints<CJeppTerminalRec>(db, kSample); }},
    };
}

// Makes the database by class name, as a reader of a stored class would, and gives back null if
// that fails. The file name is set because MemberPath builds the path from it.
std::unique_ptr<CBaseDatabase> Create(const char* cls)
{
    auto db = CreateObjectAs<CBaseDatabase>(cls);
    if (db)
        db->SetFileName("POINTS.DAT");
    return db;
}
}  // namespace

// Saves and loads each kind under each of three system types. Records are compared as packed
// bytes, so a field that is rounded on packing still compares equal.
TEST(PointDatabase, MemberFileRoundTripInEveryGroup)
{
    CTempDir dir;
    for (const Kind& kind : Kinds()) {
        for (int systemType : {0, 2, 3}) {
            SCOPED_TRACE(std::string(kind.dbClass) + " type " + std::to_string(systemType));
            auto out = Create(kind.dbClass);
            ASSERT_TRUE(out);
            out->SetSystemType(systemType);
            // Set on the saving side alone; the loading database can get 0x40 only from the file.
            out->SetDBType(0x40);
            kind.fill(*out);
            ASSERT_EQ(out->SaveFile(dir.Path(), 1), 0);

            auto in = Create(kind.dbClass);
            // The reader must have the same system type as the writer before the load starts.
            in->SetSystemType(systemType);
            s_progress.clear();
            ASSERT_EQ(in->LoadFile(MemberPath(dir, *out, 1), &RecordProgress, nullptr, nullptr, nullptr), 0);
            // Five records are too few for a report on the way, so just the start and the end are
            // seen.
            EXPECT_EQ(s_progress, (std::vector<int>{0, 100}));
            EXPECT_EQ(in->GetDBType(), 0x40);
            EXPECT_EQ(in->GetRecordLength(), kind.length);
            ASSERT_EQ(in->GetRecordCount(), out->GetRecordCount());
            for (int i = 0; i < in->GetRecordCount(); ++i) {
                const CBaseDBRec* rec = in->GetRecordPtr(i);
                EXPECT_STREQ(rec->GetRuntimeClass()->m_lpszClassName, kind.recClass);
                // A loaded record points back to the database that holds it, not to the one that
                // was saved.
                EXPECT_EQ(rec->GetOwner(), in.get());
                EXPECT_EQ(rec->GetID(), kSample[static_cast<std::size_t>(i)].id);
                EXPECT_EQ(Packed(*rec, kind.length), Packed(*out->GetRecordPtr(i), kind.length)) << i;
            }

            // Copies are of the database's own record class.
            std::unique_ptr<CBaseDBRec> copy;
            // The count is one past the last index, so the copy is refused with false and not with
            // a record.
            EXPECT_FALSE(in->GetRecordCopy(in->GetRecordCount(), copy));
            ASSERT_TRUE(in->GetRecordCopy(4, copy));
            EXPECT_STREQ(copy->GetRuntimeClass()->m_lpszClassName, kind.recClass);
            EXPECT_EQ(Packed(*copy, kind.length), Packed(*in->GetRecordPtr(4), kind.length));
        }
    }
}

// A record slot may be longer than the record's fields. The writer fills the rest and the reader
// has to step by the slot length; a file without records must load as well.
TEST(PointDatabase, LongerRecordSlotsAndEmptyFiles)
{
    CTempDir dir;
    CJeppNdbDB out;
    out.SetFileName("NDB.DAT");
    out.SetSystemType(2);
    // Four bytes more than the 12 an NDB record packs into.
    out.SetRecordLength(16);
    Kinds()[1].fill(out);
    ASSERT_EQ(out.SaveFile(dir.Path(), 3), 0);
    const auto bytes = ReadAllBytes(MemberPath(dir, out, 3));
    // Records start at byte 32, after two blocks of 16, and take five slots of 16: 112 bytes in
    // all.
    ASSERT_EQ(bytes.size(), 16u + 16u + 5u * 16u);
    // Bytes 44 to 47 are the unused end of the first slot and must be written as zeros.
    EXPECT_TRUE(std::all_of(bytes.begin() + 32 + 12, bytes.begin() + 32 + 16,
                            [](unsigned char b) { return b == 0; }));

    CJeppNdbDB in;
    in.SetSystemType(2);
    ASSERT_EQ(in.LoadFile(MemberPath(dir, out, 3), nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(in.GetRecordCount(), 5);
    // The last record shows a wrong step best: stepping by 12 would look for it at byte 80 and not
    // at byte 96.
    EXPECT_EQ(static_cast<CJeppNdbRec*>(in.GetRecordPtr(4))->m_nFrequency, 1900 + 777 * 4);

    CJeppEnrouteDB empty;
    empty.SetFileName("ENR.DAT");
    empty.SetSystemType(2);
    ASSERT_EQ(empty.SaveFile(dir.Path(), 4), 0);
    s_progress.clear();
    // The database still holds the five NDB records, so a count of zero also shows that a load
    // replaces what was there.
    ASSERT_EQ(in.LoadFile(MemberPath(dir, empty, 4), &RecordProgress, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(in.GetRecordCount(), 0);
    // With no records there is no opening 0, just the closing 100.
    EXPECT_EQ(s_progress, (std::vector<int>{100}));
}

TEST(PointDatabase, ProgressAndCancel)
{
    CTempDir dir;
    // Makes n points with identifiers W0000, W0001 and so on, zero-filled so that counting order
    // is sorted order. The padding length is 4 minus the digit count, so n must not exceed 10000.
    const auto many = [](int n) {
        std::vector<Pt> points;
        // Static, because the returned points hold pointers into these strings. The next call
        // clears them, so a list must be used up before another is made.
        static std::vector<std::string> ids;
        ids.clear();
        for (int i = 0; i < n; ++i)
            ids.push_back("W" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i));
        for (int i = 0; i < n; ++i)
            points.push_back({ids[static_cast<std::size_t>(i)].c_str(), (i % 170) - 85.0, (i % 350) - 175.0});
        return points;
    };
    CJeppNavaidDB navaids;
    navaids.SetFileName("NAV.DAT");
    navaids.SetSystemType(0);
    AddPoints<CJeppVHFNavaidRec>(navaids, many(1000));
    ASSERT_EQ(navaids.SaveFile(dir.Path(), 1), 0);
    CJeppEnrouteDB enroute;
    enroute.SetFileName("ENR.DAT");
    enroute.SetSystemType(0);
    AddPoints<CJeppEnrouteRec>(enroute, many(1000));
    ASSERT_EQ(enroute.SaveFile(dir.Path(), 2), 0);

    // Cancelled while records 1 to 79 are read: the load stops at record 80.
    CJeppNavaidDB in;
    in.SetSystemType(0);
    s_progress.clear();
    s_cancel = 0;
    // Cancelling is not an error: the status is 0, as for a full load, and the caller learns of it
    // from its own flag and the empty database.
    EXPECT_EQ(in.LoadFile(MemberPath(dir, navaids, 1), &CancelAfterStart, nullptr, nullptr, &s_cancel), 0);
    // Record 80 of 1000 gives 8, where the callback sets the flag. The closing 100 is still
    // reported.
    EXPECT_EQ(s_progress, (std::vector<int>{0, 8, 100}));
    // The records read before the cancel are dropped, so no half-loaded member is left behind.
    EXPECT_EQ(in.GetRecordCount(), 0);
    EXPECT_EQ(in.GetRecordPtr(0), nullptr);

    // Not cancelled: every 80th record, then 100.
    s_progress.clear();
    s_cancel = 0;
    EXPECT_EQ(in.LoadFile(MemberPath(dir, navaids, 1), &RecordProgress, nullptr, nullptr, &s_cancel), 0);
    EXPECT_EQ(in.GetRecordCount(), 1000);
    // The opening 0, twelve reports from record 80 to record 960, and the closing 100.
    ASSERT_EQ(s_progress.size(), 14u);
    EXPECT_EQ(s_progress[1], 8);
    EXPECT_EQ(s_progress[12], 96);
    EXPECT_EQ(s_progress[13], 100);

    // Waypoints report every 512 records.
    CJeppEnrouteDB wpts;
    wpts.SetSystemType(0);
    s_progress.clear();
    EXPECT_EQ(wpts.LoadFile(MemberPath(dir, enroute, 2), &RecordProgress, nullptr, nullptr, nullptr), 0);
    // Record 512 of 1000 is 51.2 percent, reported as 51; the next report would be due at 1024,
    // past the end.
    EXPECT_EQ(s_progress, (std::vector<int>{0, 51, 100}));
    EXPECT_EQ(wpts.GetRecordCount(), 1000);
}

// Damages one thing at a time in a file that loads, and expects an error status and an empty
// database each time.
TEST(PointDatabase, CorruptFilesFailWithNothingKept)
{
    CTempDir dir;
    CJeppNavaidDB out;
    out.SetFileName("NAV.DAT");
    out.SetSystemType(2);
    Kinds()[0].fill(out);
    ASSERT_EQ(out.SaveFile(dir.Path(), 1), 0);
    const std::string path = MemberPath(dir, out, 1);
    const auto good = ReadAllBytes(path);

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // In this file the record count is at byte 16 and the record length at byte 18, high byte
    // first. Cutting 7 bytes ends the file inside the last 15-byte record; a length of 10 is less
    // than those 15 bytes; 0xFFFF asks for far more data than the file has.
    const Case cases[] = {
        {"short file", [](std::vector<unsigned char>& b) { b.resize(b.size() - 7); }},
        {"record length below the fields", [](std::vector<unsigned char>& b) { PutBE16(10, b.data() + 18); }},
        {"huge record count", [](std::vector<unsigned char>& b) { PutBE16(0xFFFF, b.data() + 16); }},
        {"huge record length", [](std::vector<unsigned char>& b) { PutBE16(0xFFFF, b.data() + 18); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so the damage doesn't add up.
        auto bytes = good;
        c.damage(bytes);
        const std::string bad = dir.File("BAD.001");
        WriteAllBytes(bad, bytes);
        CJeppNavaidDB in;
        in.SetSystemType(2);
        // A record from before the load: the zero count below then proves that a failed load drops
        // the old contents too.
        AddPoints<CJeppVHFNavaidRec>(in, {{"OLD", 0, 0}});
        EXPECT_EQ(in.LoadFile(bad, nullptr, nullptr, nullptr, nullptr), CBaseDatabase::loadFailed) << c.what;
        EXPECT_EQ(in.GetRecordCount(), 0) << c.what;
    }

    // A flipped record byte reads but fails the data check.
    auto flipped = good;
    // Byte 40 lies in the first record, which covers bytes 32 to 46. Count and lengths stay right,
    // so reading succeeds and just the check over the data can notice.
    flipped[40] ^= 0x10;
    WriteAllBytes(dir.File("BAD.002"), flipped);
    CJeppNavaidDB in;
    in.SetSystemType(2);
    // A status of its own, so a caller can tell damaged contents from a file that couldn't be
    // read.
    EXPECT_EQ(in.LoadFile(dir.File("BAD.002"), nullptr, nullptr, nullptr, nullptr),
              CBaseDatabase::loadDataCheck);
    EXPECT_EQ(in.GetRecordCount(), 0);
}

// Calls the reading method with an archive opened for writing. The VHF navaid database logs a
// message, the other kinds return without one, and none of them writes anything.
TEST(PointDatabase, ReadArchiveOnAStoringArchive)
{
    CTempDir dir;
    for (const Kind& kind : Kinds()) {
        auto db = Create(kind.dbClass);
        CFile file(dir.File("X"), CFile::modeCreate | CFile::modeReadWrite);
        CArchive ar(&file, CArchive::store);
        // Has to exist before the call, since it collects what is logged while it lives.
        CCapturedErrLog log(1);
        db->ReadArchive(ar, nullptr, nullptr, nullptr, nullptr);
        // Closing flushes the archive's buffer to the file, so the length below would show any
        // byte that had been written.
        ar.Close();
        EXPECT_EQ(log.Count("IsStoring failed! "), std::string(kind.dbClass) == "CJeppNavaidDB" ? 1 : 0)
            << kind.dbClass;
        EXPECT_EQ(file.GetLength(), 0u);
    }
}

TEST(PointDatabase, NamesAndCreation)
{
    struct Case {
        const char* cls;
        const char* name;
        const char* base;
    };
    // The type names also begin the texts of the search results, and the base class shows that a
    // terminal database is an enroute one as well.
    const Case cases[] = {{"CJeppNavaidDB", "VHF Navaid", "CBaseDatabase"},
                          {"CJeppNdbDB", "NDB", "CBaseDatabase"},
                          {"CJeppIlsDB", "ILS Localizer", "CBaseDatabase"},
                          {"CJeppEnrouteDB", "Enroute Waypoint", "CBaseDatabase"},
                          {"CJeppTerminalDB", "Terminal Waypoint", "CJeppEnrouteDB"}};
    for (const Case& c : cases) {
        auto db = CreateObjectAs<CBaseDatabase>(c.cls);
        ASSERT_TRUE(db) << c.cls;
        EXPECT_EQ(db->GetTypeName(), c.name);
        EXPECT_STREQ(db->GetRuntimeClass()->m_pBaseClass->m_lpszClassName, c.base);
    }
    for (const char* rec :
         {"CJeppVHFNavaidRec", "CJeppNdbRec", "CJeppIlsRec", "CJeppEnrouteRec", "CJeppTerminalRec"})
        EXPECT_TRUE(CreateObjectAs<CBaseDBRec>(rec)) << rec;
    // The derived classes matter to code that asks by kind: an ILS record also answers as a base
    // navaid record, and a terminal waypoint record as an enroute one.
    EXPECT_TRUE(CreateObjectAs<CBaseDBRec>("CJeppIlsRec")->IsKindOf(RUNTIME_CLASS(CJeppBaseNavaidRec)));
    EXPECT_TRUE(CreateObjectAs<CBaseDBRec>("CJeppTerminalRec")->IsKindOf(RUNTIME_CLASS(CJeppEnrouteRec)));
}

// Searches.

TEST(PointSearch, BinarySearchFindsTheFirstOfARun)
{
    // The expected value is the index of the first equal identifier, or -1 if there is none.
    struct Case {
        std::vector<const char*> ids;
        const char* id;
        int expected;
    };
    // Besides runs at the start and in the middle, the cases cover both ends, a gap, identifiers
    // that begin alike (AB, ABC, ABCD) and a digit, which sorts before a letter.
    const Case cases[] = {
        {{}, "A", -1},
        {{"A"}, "A", 0},
        {{"A"}, "B", -1},
        {{"A", "B", "B", "B", "B", "B", "B", "C", "D"}, "B", 1},  // the middle lands inside the run
        {{"B", "B", "B", "B", "B"}, "B", 0},
        {{"A", "B", "C", "D", "E", "F", "G"}, "G", 6},
        {{"A", "B", "C", "D", "E", "F", "G"}, "A", 0},
        {{"A", "B", "D"}, "C", -1},
        {{"AB", "ABC", "ABCD"}, "ABC", 1},
        {{"Z9", "ZA"}, "ZA", 1},
    };
    for (const Case& c : cases) {
        CJeppEnrouteDB db;
        std::vector<Pt> points;
        for (const char* id : c.ids)
            points.push_back({id, 1, 1});
        AddPoints<CJeppEnrouteRec>(db, points);
        // For the empty database the range is 0 to -1, which must give -1 without reading a
        // record.
        EXPECT_EQ(db.BinarySearchByIdent(c.id, 0, db.GetRecordCount() - 1), c.expected) << c.id;
    }
}

TEST(PointSearch, ByIdentifierAndExactPosition)
{
    CJeppNavaidDB db;
    // ABC fills records 1 to 5. ABD at record 6 shares its position with the first ABC, so
    // position alone can't decide a match.
    AddPoints<CJeppVHFNavaidRec>(db, {{"AAA", 1, 1},
                                      {"ABC", 10, 20},
                                      {"ABC", 11, 21},
                                      {"ABC", 12, 22},
                                      {"ABC", 13, 23},
                                      {"ABC", 14, 24},
                                      {"ABD", 10, 20},
                                      {"XYZ", 5, 5}});
    // Search results are built from this key: the record index goes into the second part. The 7 in
    // the third part shows which searches keep the rest and which clear it.
    const CVkrDatabaseKey tmpl(3, -1, 7, -1, -1, 3);

    CStringArray texts;
    CKeyList keys;
    db.ListMatchingKeys("ABC", tmpl, texts, keys);
    // One key for each record of the run, in record order, with the 7 kept.
    ASSERT_EQ(keys.GetSize(), 5);
    for (int i = 0; i < 5; ++i) {
        // The text is filled with blanks to 20 characters.
        EXPECT_EQ(texts[static_cast<std::size_t>(i)], "VHF Navaid ABC      ");
        EXPECT_EQ(*keys.GetAt(i), CVkrDatabaseKey(3, i + 1, 7, -1, -1, 3));
    }
    // AB only begins some identifiers and equals none, so nothing matches. The size stays 5
    // because the search adds to the lists and doesn't clear them.
    db.ListMatchingKeys("AB", tmpl, texts, keys);
    EXPECT_EQ(keys.GetSize(), 5);

    struct Case {
        const char* id;
        double lat, lon;
        int expected;
    };
    // ABC at 13, 20 takes its latitude from one record and its longitude from another, so both
    // must agree within a single record. ABC at 10, 20 must give 1 and not ABD's 6.
    const Case cases[] = {
        {"ABC", 13, 23, 4}, {"ABC", 10, 20, 1}, {"ABC", 13, 20, -1}, {"ABD", 10, 20, 6},
        {"XYZ", 5, 5, 7},   {"XY", 5, 5, -1},   {"AAA", 1, 2, -1},
    };
    for (const Case& c : cases) {
        const CVkrDatabaseKey key = db.FindKey(c.id, CDbLatLon(c.lat * kDeg), CDbLatLon(c.lon * kDeg), tmpl);
        if (c.expected < 0) {
            // Not found: every part is -1 but the last, which comes from the template.
            EXPECT_EQ(key, CVkrDatabaseKey(-1, -1, -1, -1, -1, 3)) << c.id;
        } else {
            // Unlike ListMatchingKeys, this search clears the third part, where the template had
            // 7.
            EXPECT_EQ(key, CVkrDatabaseKey(3, c.expected, -1, -1, -1, 3)) << c.id;
        }
    }
}

TEST(PointSearch, TextsOfEachKind)
{
    struct Case {
        std::function<std::unique_ptr<CBaseDatabase>()> make;
        const char* id;
        std::string matchText;
        std::string nearbyText;
    };
    const CNavPoint at = MakePoint({"X", 45, 7});
    const std::string where = " Lat:" + at.GetLat().GetString() + " Lon:" + at.GetLon().GetString();
    // Names are filled to 20 characters but not cut: the enroute text with ABCDE has 22. The
    // localizer text isn't filled, and adds the position when found by distance.
    const Case cases[] = {
        {[] { return std::make_unique<CJeppNavaidDB>(); }, "ABC", "VHF Navaid ABC      ",
         "VHF Navaid ABC      "},
        {[] { return std::make_unique<CJeppNdbDB>(); }, "AB", "NDB AB              ", "NDB AB              "},
        {[] { return std::make_unique<CJeppEnrouteDB>(); }, "AB", "Enroute Waypoint AB ",
         "Enroute Waypoint AB "},
        {[] { return std::make_unique<CJeppEnrouteDB>(); }, "ABCDE", "Enroute Waypoint ABCDE",
         "Enroute Waypoint ABCDE"},
        {[] { return std::make_unique<CJeppTerminalDB>(); }, "ABCDE", "Terminal Waypoint ABCDE",
         "Terminal Waypoint ABCDE"},
        {[] { return std::make_unique<CJeppIlsDB>(); }, "ABC", "ILS Localizer ABC",
         "ILS Localizer ABC" + where},
    };
    for (const Case& c : cases) {
        auto db = c.make();
        CNavPoint p = at;
        p.SetID(c.id);
        // The record class must suit the database, so the casts choose it. The last branch takes
        // enroute and terminal databases, and the terminal record serves both because it derives
        // from the enroute one.
        if (auto* ils = dynamic_cast<CJeppIlsDB*>(db.get())) {
            CJeppIlsRec r;
            r.m_point = p;
            ils->AddRecord(r);
        } else if (auto* nav = dynamic_cast<CJeppNavaidDB*>(db.get())) {
            CJeppVHFNavaidRec r;
            r.m_point = p;
            nav->AddRecord(r);
        } else if (auto* ndb = dynamic_cast<CJeppNdbDB*>(db.get())) {
            CJeppNdbRec r;
            r.m_point = p;
            ndb->AddRecord(r);
        } else {
            CJeppTerminalRec r;
            r.m_point = p;
            db->AddRecord(r);
        }
        CStringArray texts;
        CKeyList keys;
        // Both searches add to the same lists, so the first text comes from the identifier search
        // and the second from the distance search.
        db->ListMatchingKeys(c.id, CVkrDatabaseKey(0, -1, -1, -1, -1, 3), texts, keys);
        db->ListWithinDistance(at.GetLat(), at.GetLon(), CVkrDatabaseKey(0, -1, -1, -1, -1, 3), 1.0, texts,
                               keys);
        ASSERT_EQ(texts.size(), 2u) << c.id;
        EXPECT_EQ(texts[0], c.matchText);
        EXPECT_EQ(texts[1], c.nearbyText);
    }
}

TEST(PointSearch, WithinDistanceAndNearest)
{
    // A DME without VOR or TACAN, two navaids at one place, a TACAN.
    CJeppNavaidDB db;
    AddPoints<CJeppVHFNavaidRec>(db,
                                 {{"AAA", 40.0, -105.0},
                                  {"BBB", 40.5, -105.0},
                                  {"CCC", 40.5, -105.0},
                                  {"DDD", 41.0, -105.0},
                                  {"EEE", 45.0, -105.0}},
                                 [](CJeppVHFNavaidRec& r, int i) {
                                     // Record 0 gets 0x08 alone, record 3 gets 0x10, and the rest
                                     // 0x0C, which is 0x08 with 0x04 added.
                                     r.m_nTypeFlags = i == 0 ? 0x08 : i == 3 ? 0x10 : 0x0C;
                                 });
    // Taken from the stored record and not from the degrees above, so that the distance to record
    // 0 is exactly zero and a limit of 0 finds it.
    const CLat lat = db.GetRecordPtr(0)->GetLat();
    const CLon lon = db.GetRecordPtr(0)->GetLon();
    // Calculates with the same function and arguments order as the expected results need, which
    // lets the limits below sit exactly on a record's distance.
    const auto distanceTo = [&](int i) {
        double course = 0, d = 0;
        const CBaseDBRec* r = db.GetRecordPtr(i);
        GetCourseDistanceLatLon(lat, lon, r->GetLat(), r->GetLon(), course, d);
        return d;
    };
    const CVkrDatabaseKey tmpl(2, -1, -1, -1, -1, 3);

    struct Within {
        double max;
        std::vector<int> expected;
    };
    // Results come in record order, not by distance. Record 0 is listed here although the nearest
    // search leaves it out.
    const Within within[] = {
        {0, {0}},
        {distanceTo(1), {0, 1, 2}},  // equality counts
        {distanceTo(1) - 0.001, {0}},
        {distanceTo(3), {0, 1, 2, 3}},
        {DBL_MAX, {0, 1, 2, 3, 4}},
    };
    for (const Within& w : within) {
        CStringArray texts;
        CKeyList keys;
        db.ListWithinDistance(lat, lon, tmpl, w.max, texts, keys);
        std::vector<int> got;
        for (int i = 0; i < keys.GetSize(); ++i)
            got.push_back(keys.GetAt(i)->m_nPart[1]);
        EXPECT_EQ(got, w.expected) << w.max;
        EXPECT_EQ(texts.size(), w.expected.size());
    }

    struct Nearest {
        int slots;
        std::vector<int> expected;  // -1: a slot left as it was
    };
    // The caller fixes the number of slots. BBB and CCC are equally far, so 2 stands before 1, and
    // with a single slot the later record takes it from the earlier.
    const Nearest nearest[] = {
        {0, {}},
        {1, {2}},  // the DME is left out; at equal distance the later record goes first
        {3, {2, 1, 3}},
        {6, {2, 1, 3, 4, -1, -1}},
    };
    for (const Nearest& n : nearest) {
        CDoubleArray distances;
        CKeyList keys;
        CVkrDatabaseKey none;
        for (int i = 0; i < n.slots; ++i) {
            // DBL_MAX marks a free slot, since any real distance is smaller; the null key goes
            // with it at the same index.
            distances.Add(DBL_MAX);
            keys.Add(none);
        }
        db.ListNearest(lat, lon, tmpl, distances, keys);
        ASSERT_EQ(keys.GetSize(), n.slots);
        ASSERT_EQ(distances.GetSize(), n.slots);
        for (int i = 0; i < n.slots; ++i) {
            const int want = n.expected[static_cast<std::size_t>(i)];
            EXPECT_EQ(keys.GetAt(i)->m_nPart[1], want) << n.slots << " slot " << i;
            // Slots without a find must still hold DBL_MAX and a null key, while used ones have
            // the template's 2 in the first part.
            EXPECT_EQ(distances.GetAt(i), want < 0 ? DBL_MAX : distanceTo(want));
            EXPECT_EQ(keys.GetAt(i)->m_nPart[0], want < 0 ? -1 : 2);
        }
    }

    // An empty database finds nothing.
    CJeppNavaidDB empty;
    CStringArray texts;
    CKeyList keys;
    empty.ListMatchingKeys("AAA", tmpl, texts, keys);
    empty.ListWithinDistance(lat, lon, tmpl, DBL_MAX, texts, keys);
    CDoubleArray distances;
    distances.Add(DBL_MAX);
    keys.Add(CVkrDatabaseKey());
    empty.ListNearest(lat, lon, tmpl, distances, keys);
    EXPECT_TRUE(texts.empty());
    // The one key is the slot added just above; the identifier and distance searches added none.
    EXPECT_EQ(keys.GetSize(), 1);
    EXPECT_TRUE(keys.GetAt(0)->IsNull(0));
    EXPECT_TRUE(empty.FindKey("AAA", CDbLatLon(0.0), CDbLatLon(0.0), tmpl).IsNull(0));
}

TEST(PointSearch, NearestListsMatchAFullScanAcrossDatabases)
{
    // Two databases of scattered waypoints; the lists they fill together
    // must be the nearest over both, as a full scan orders them.
    std::mt19937 rng(7);
    // The expected order is worked out from whatever points are drawn, so the test doesn't depend
    // on how a standard library turns random bits into these ranges.
    std::uniform_real_distribution<double> latD(-89.0, 89.0), lonD(-180.0, 180.0), nearD(-3.0, 3.0);
    // P0000 to P2999: for i = 7, 10007 loses its first digit and leaves 0007. The fixed width
    // keeps the names sorted as they are made.
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i)
        names.push_back("P" + std::to_string(10000 + i).substr(1));
    std::vector<Pt> a, b;
    for (int i = 0; i < 3000; ++i) {
        // A third around 47 N 8 E, a third on the meridian 8 E near the
        // equator (where the distance is all latitude), a third anywhere.
        const int group = i % 3;
        // Odd i goes to the first database and even i to the second. As the group follows i % 3,
        // each database gets points of all three groups, and its names stay sorted.
        const Pt p{names[static_cast<std::size_t>(i)].c_str(),
                   group == 0   ? 47 + nearD(rng)
                   : group == 1 ? nearD(rng)
                                : latD(rng),
                   group == 0   ? 8 + nearD(rng)
                   : group == 1 ? 8.0
                                : lonD(rng)};
        (i % 2 ? a : b).push_back(p);
    }
    CJeppEnrouteDB dbA;
    CJeppTerminalDB dbB;
    AddPoints<CJeppEnrouteRec>(dbA, a);
    AddPoints<CJeppTerminalRec>(dbB, b);

    // A centre inside the dense group, one on the shared meridian, one near 180 degrees where
    // longitudes change sign, and one close to the pole.
    for (const Pt& centre : {Pt{"", 47, 8}, Pt{"", 0, 8}, Pt{"", -60, 170}, Pt{"", 89.9, 0}}) {
        const CLat lat(centre.lat * kDeg);
        const CLon lon(centre.lon * kDeg);
        struct Hit {
            double d;
            int db, index;
        };
        // Filled database by database in record order, the order in which the two searches below
        // meet the records; the handling of equal distances depends on it.
        std::vector<Hit> all;
        for (int which = 0; which < 2; ++which) {
            const CBaseDatabase& db = which == 0 ? static_cast<const CBaseDatabase&>(dbA) : dbB;
            for (int i = 0; i < db.GetRecordCount(); ++i) {
                double course = 0, d = 0;
                GetCourseDistanceLatLon(lat, lon, db.GetRecordPtr(i)->GetLat(), db.GetRecordPtr(i)->GetLon(),
                                        course, d);
                all.push_back({d, which, i});
            }
        }
        // Later hits go before earlier ones at the same distance.
        std::stable_sort(all.begin(), all.end(), [](const Hit& x, const Hit& y) { return x.d < y.d; });
        std::vector<Hit> expected;
        // The stable sort left equal distances in the order met, so each run of them is turned
        // round here. Distances 5, 5, 7 met as x, y, z come out as y, x, z.
        for (std::size_t i = 0; i < all.size();) {
            std::size_t j = i;
            while (j < all.size() && all[j].d == all[i].d)
                ++j;
            for (std::size_t k = j; k > i; --k)
                expected.push_back(all[k - 1]);
            i = j;
        }

        CDoubleArray distances;
        CKeyList keys;
        for (int i = 0; i < 99; ++i) {
            distances.Add(DBL_MAX);
            keys.Add(CVkrDatabaseKey());
        }
        // The second search continues the list the first one left, replacing entries where it has
        // nearer points. The first key part, 0 or 1, tells the databases apart afterwards.
        dbA.ListNearest(lat, lon, CVkrDatabaseKey(0, -1, -1, -1, -1, 3), distances, keys);
        dbB.ListNearest(lat, lon, CVkrDatabaseKey(1, -1, -1, -1, -1, 3), distances, keys);
        for (int i = 0; i < 99; ++i) {
            // Compared exactly: a shortcut in the search may skip far records, but a listed
            // distance must equal the fully calculated one.
            ASSERT_EQ(distances.GetAt(i), expected[static_cast<std::size_t>(i)].d) << i;
            EXPECT_EQ(keys.GetAt(i)->m_nPart[0], expected[static_cast<std::size_t>(i)].db);
            EXPECT_EQ(keys.GetAt(i)->m_nPart[1], expected[static_cast<std::size_t>(i)].index);
        }
    }
}

TEST(PointSearch, PointsJustInsideTheListAreNotPassedOver)
{
    // On a meridian at the equator the distance is nearly all latitude: a
    // full list of points about 100 km north, then points a little nearer.
    const double metre = 1.0 / 6335439.327 / kDeg;  // degrees of latitude
    std::vector<std::string> ids;
    std::vector<Pt> points;
    for (int i = 0; i < 10; ++i)
        ids.push_back("A" + std::to_string(i));
    for (int i = 0; i < 3; ++i)
        ids.push_back("B" + std::to_string(i));
    // Records 0 to 9 at 100000, 100010 and so on to 100090 metres. Their names sort first, so they
    // fill all ten slots before a B point is met.
    for (int i = 0; i < 10; ++i)
        points.push_back({ids[static_cast<std::size_t>(i)].c_str(), (100000 + 10 * i) * metre, 8});
    // These become records 10, 11 and 12, each nearer than the last one in the full list, one of
    // them by its place between records 0 and 1.
    const double nearer[] = {99990, 99000, 100005};
    for (int i = 0; i < 3; ++i)
        points.push_back({ids[static_cast<std::size_t>(10 + i)].c_str(), nearer[i] * metre, 8});
    CJeppEnrouteDB db;
    AddPoints<CJeppEnrouteRec>(db, points);

    CDoubleArray distances;
    CKeyList keys;
    for (int i = 0; i < 10; ++i) {
        distances.Add(DBL_MAX);
        keys.Add(CVkrDatabaseKey());
    }
    db.ListNearest(CLat(0.0), CLon(8 * kDeg), CVkrDatabaseKey(0, -1, -1, -1, -1, 3), distances, keys);
    std::vector<int> got;
    for (int i = 0; i < 10; ++i)
        got.push_back(keys.GetAt(i)->m_nPart[1]);
    // 99000, 99990, 100000, 100005 and then 100010 to 100060: the three late points push out
    // records 7, 8 and 9.
    EXPECT_EQ(got, (std::vector<int>{11, 10, 0, 12, 1, 2, 3, 4, 5, 6}));
}

// FIX is at the same place in both databases, so the type arguments alone decide which one
// answers.
TEST(PointSearch, EachDatabaseOfASetFindsOnlyItsOwn)
{
    CDatabaseSet set;
    auto enroute = std::make_unique<CJeppEnrouteDB>();
    auto terminal = std::make_unique<CJeppTerminalDB>();
    enroute->SetDBType(0x44);
    terminal->SetDBType(0x45);
    AddPoints<CJeppEnrouteRec>(*enroute, {{"FIX", 48, 11}});
    // AAA comes first so that FIX is record 1 here but record 0 in the enroute database, and a
    // mixed-up index shows.
    AddPoints<CJeppTerminalRec>(*terminal, {{"AAA", 0, 0}, {"FIX", 48, 11}});
    // The set takes ownership and the local pointer is null afterwards, so type and records are
    // set before this.
    set.AddDatabase(std::move(enroute));
    set.AddDatabase(std::move(terminal));
    const CDbLatLon lat(48 * kDeg), lon(11 * kDeg);
    // The first key part is the database's place in the set, in the order of adding.
    EXPECT_EQ(set.FindKey("FIX", lat, lon, 0, 0x44), CVkrDatabaseKey(0, 0, -1, -1, -1, 3));
    EXPECT_EQ(set.FindKey("FIX", lat, lon, 0, 0x45), CVkrDatabaseKey(1, 1, -1, -1, -1, 3));
    EXPECT_EQ(set.FindKey("FIX", lat, lon, 0x10, 0), CVkrDatabaseKey(1, 1, -1, -1, -1, 3));
}

TEST(NavAirportDatabase, MemberFileRoundTripProgressAndCancel)
{
    CTempDir dir;
    // Identifiers K000, K001 and so on, sorted and with the index as their number. The padding is
    // 3 minus the digit count, so n must not exceed 1000.
    const auto makeAirports = [](CJeppAirportDB& db, int n) {
        for (int i = 0; i < n; ++i) {
            CAirportRec rec;
            rec.SetIdent("K" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i));
            rec.SetPosition(CDbLatLon((i % 170 - 85) * kDeg), CDbLatLon((i % 350 - 175) * kDeg));
            // From -1000 for the first to 6363 for the 200th, so negative elevations are saved as
            // well.
            rec.SetElevation(i * 37 - 1000);
            ASSERT_GE(db.AddRecord(rec), 0);
        }
    };
    for (int systemType : {0, 2, 3}) {
        SCOPED_TRACE(systemType);
        CJeppAirportDB out;
        EXPECT_EQ(out.GetTypeName(), "Airport");
        EXPECT_EQ(out.GetDBType(), 2);
        EXPECT_EQ(out.GetKind(), CAirportDB::kindNavigation);
        out.SetFileName("AIR.DAT");
        out.SetSystemType(systemType);
        out.SetMaxRecords(1000);
        // Differs from the 2 a new airport database starts with, so the value checked after
        // loading must come from the file.
        out.SetDBType(0x12);
        makeAirports(out, 200);
        ASSERT_EQ(out.SaveFile(dir.Path(), 1), 0);

        auto in = CreateObjectAs<CBaseDatabase>("CJeppAirportDB");
        ASSERT_TRUE(in);
        in->SetSystemType(systemType);
        s_progress.clear();
        ASSERT_EQ(in->LoadFile(MemberPath(dir, out, 1), &RecordProgress, nullptr, nullptr, nullptr), 0);
        // A report every 80 records: 80 of 200 is 40 percent, 160 is 80, then the closing 100.
        EXPECT_EQ(s_progress, (std::vector<int>{0, 40, 80, 100}));
        EXPECT_EQ(in->GetDBType(), 0x12);
        ASSERT_EQ(in->GetRecordCount(), 200);
        for (int i = 0; i < 200; ++i) {
            const CBaseDBRec* a = out.GetRecordPtr(i);
            const CBaseDBRec* b = in->GetRecordPtr(i);
            EXPECT_EQ(b->GetID(), a->GetID());
            CDbLatLon la, lb;
            a->GetDbLat(la);
            b->GetDbLat(lb);
            EXPECT_EQ(la, lb);
            a->GetDbLon(la);
            b->GetDbLon(lb);
            EXPECT_EQ(la, lb);
            // Different starting values, so a getter that leaves its output untouched can't pass
            // as equal.
            std::int32_t ea = 0, eb = 1;
            a->GetElevation(ea);
            b->GetElevation(eb);
            EXPECT_EQ(ea, eb);
        }

        // The shared searches answer for airports too.
        CStringArray texts;
        CKeyList keys;
        in->ListMatchingKeys("K123", CVkrDatabaseKey(5, -1, -1, -1, -1, 3), texts, keys);
        ASSERT_EQ(keys.GetSize(), 1);
        EXPECT_EQ(texts[0], "Airport K123        ");
        // K123 is record 123, and the 5 comes from the template key.
        EXPECT_EQ(*keys.GetAt(0), CVkrDatabaseKey(5, 123, -1, -1, -1, 3));

        s_progress.clear();
        s_cancel = 0;
        // Loads into the database that already holds 200 airports; after the cancel it is empty,
        // so the earlier records aren't kept either.
        EXPECT_EQ(in->LoadFile(MemberPath(dir, out, 1), &CancelAfterStart, nullptr, nullptr, &s_cancel), 0);
        EXPECT_EQ(s_progress, (std::vector<int>{0, 40, 100}));
        EXPECT_EQ(in->GetRecordCount(), 0);
    }

    CJeppAirportDB none;
    none.SetFileName("AIR.DAT");
    none.SetSystemType(2);
    ASSERT_EQ(none.SaveFile(dir.Path(), 2), 0);
    CJeppAirportDB in;
    in.SetSystemType(2);
    s_progress.clear();
    ASSERT_EQ(in.LoadFile(MemberPath(dir, none, 2), &RecordProgress, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s_progress, (std::vector<int>{100}));
}
