/*
 * Builds navigation database folders from text descriptions, loads them into a CJeppesenDBSet and
 * checks that nothing was lost or altered on the way. Data goes from description to written folder
 * to loaded set, and in the rewrite tests through SaveToPath into a second folder that is loaded
 * again. Loaded records are compared with records made straight from the description, rewritten
 * folders with the original files byte for byte. The remaining tests cover loads that leave
 * members out, are cancelled, meet a damaged file or fail at a given step.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "NavDbBuilder.h"
#include "NavDbRecords.h"
#include "NavDbSamples.h"
#include "NavFolder.h"
#include "platform/core/FolderLock.h"
#include "support/TestEnv.h"

namespace {
// Looks the class up by name at run time, so airport and runway lines and checks can drop out
// where the class is not registered instead of failing the tests.
bool HasClass(const char* name)
{
    return CRuntimeClass::FromName(name) != nullptr;
}

std::string Points()
{
    // The two ABC entries share an identifier but differ in position, frequency, elevation and
    // type, so a load that merges or swaps duplicates shows up. Negative declination and elevation
    // check that signs survive packing.
    std::string text =
        "region CAN\n"
        "vor YVR 49.07 -123.15 freq=115.90 decl=19.5 elev=10 type=0x0C class=3\n"
        "vor ABC 50.00 -120.00 freq=108.00 decl=-20 elev=-1500 type=0x04 class=1\n"
        "vor ABC 51.00 -121.00 freq=120.75 elev=14883 type=0x40 class=0\n"
        "ndb XX 49.20 -123.00 freq=350.5\n"
        "enroute ALPHA 49.50 -124.00\n"
        "enroute BRAVO 48.50 -122.00\n"
        "terminal RW08 49.19 -123.19\n"
        "ils IVR 49.19 -123.18 freq=109.50 course=180 gs=3 decl=19\n"
        "region USA\n"
        "vor SEA 47.43 -122.31 freq=116.80 elev=350\n"
        "ndb BF 47.55 -122.31 freq=362\n"
        "enroute ZULU 47.00 -121.00\n";
    // Runway lines name their airports, so both are added together or not at all. KSEA gets two
    // runways and KBFI one, which gives runway lists of different lengths to compare.
    if (HasClass("CJeppAirportDB"))
        text +=
            "airport KSEA 47.45 -122.31 elev=433 var=15.5\n"
            "airport KBFI 47.53 -122.30 elev=21\n"
            "runway KSEA 16L 47.46 -122.31 elev=430 heading=163 length=11900\n"
            "runway KSEA 34R 47.43 -122.31 elev=360 heading=343 length=11900\n"
            "runway KBFI 14R 47.54 -122.31 length=10000\n";
    return text;
}

// The buffer starts as zeros, so bytes that PackRecord leaves alone compare equal on both sides.
// The length must cover everything PackRecord writes for that record, since the call is given no
// limit.
std::vector<unsigned char> Packed(const CBaseDBRec& rec, int length)
{
    std::vector<unsigned char> b(static_cast<std::size_t>(length), 0);
    rec.PackRecord(b.data());
    return b;
}

// Records are matched by index, so their order counts as well as their content. The count is
// asserted first because the loop indexes the expected records by the database's own count. A
// failed assertion leaves only this helper, and the calling test goes on to its next file.
void ExpectSameRecords(const CBaseDatabase& db, const std::vector<std::unique_ptr<CBaseDBRec>>& expected,
                       int kind)
{
    ASSERT_EQ(db.GetRecordCount(), static_cast<int>(expected.size())) << kind;
    for (int i = 0; i < db.GetRecordCount(); ++i) {
        const CBaseDBRec* got = db.GetRecordPtr(i);
        const CBaseDBRec& want = *expected[static_cast<std::size_t>(i)];
        // A runway record is a list of runways, so it is compared runway by runway. The casts are
        // unchecked: kind must really match the records on both sides.
        if (kind == CJeppesenDBSet::kindRunway) {
            const auto& a = static_cast<const CRunwayPDR&>(*got);
            const auto& b = static_cast<const CRunwayPDR&>(want);
            EXPECT_EQ(a.GetAirportType(), b.GetAirportType());
            EXPECT_EQ(a.GetAirportIndex(), b.GetAirportIndex());
            ASSERT_EQ(a.GetRunwayCount(), b.GetRunwayCount());
            for (int r = 0; r < a.GetRunwayCount(); ++r) {
                CRunwayDescriptor x, y;
                a.CopyRunwayTo(r, x);
                b.CopyRunwayTo(r, y);
                EXPECT_EQ(Packed(x, 10), Packed(y, 10));
                // The unpacked values are compared besides the packed bytes, so a descriptor that
                // packs alike but reads differently still fails.
                EXPECT_EQ(x.GetDesignatorCode(), y.GetDesignatorCode());
                EXPECT_EQ(x.GetElevationWord(), y.GetElevationWord());
                EXPECT_EQ(x.GetHeadingWord(), y.GetHeadingWord());
                EXPECT_EQ(x.GetLengthWord(), y.GetLengthWord());
            }
        } else {
            EXPECT_EQ(Packed(*got, db.GetRecordLength()), Packed(want, db.GetRecordLength()))
                << "kind " << kind << " record " << i;
            EXPECT_EQ(got->GetID(), want.GetID());
        }
    }
}
}  // namespace

TEST(NavRoundTrip, EveryGroupLoadsWhatTheBuilderWrote)
{
    for (int group : {0, 2, 3}) {
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription("header group=" + std::to_string(group) + " cycle=" +
                                              std::to_string(group == 0   ? 300
                                                             : group == 2 ? 800
                                                                          : 1700) +
                                              "\n" + Points(),
                                          desc, error))
            << error;
        CTempDir dir;
        ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;

        CJeppesenDBSet set;
        CLoadLog log;
        ASSERT_EQ(log.Load(set, dir.Path()), 0) << group;
        EXPECT_EQ(set.GetSystemType(), group);
        // Each described file must load as one database, in the order of the description, because
        // the loop below pairs files and databases by index.
        ASSERT_EQ(set.GetDatabaseCount(), static_cast<int>(desc.files.size()));
        for (std::size_t i = 0; i < desc.files.size(); ++i) {
            const CNavDbFileDesc& f = *desc.files[i];
            const CBaseDatabase* db = set.GetDatabase(static_cast<int>(i));
            EXPECT_EQ(db->GetDBType(), f.TypeCode());
            EXPECT_EQ(db->GetSystemType(), group);
            EXPECT_EQ(db->GetDatabaseSet(), &set);
            // The expected records come from the description without passing through a file, so a
            // fault in writing or reading cannot cancel itself out.
            std::vector<std::unique_ptr<CBaseDBRec>> expected;
            ASSERT_TRUE(MakeFileRecords(desc, f, expected, error)) << error;
            ExpectSameRecords(*db, expected, f.kind);
        }
        // Member files carry the header's expiration date.
        EXPECT_EQ(set.GetDatabase(0)->GetFileDate(), set.GetExpirationDate());

        // Rewritten and loaded again: the same members.
        CTempDir out;
        ASSERT_EQ(set.SaveToPath(out.Path()), 0);
        CJeppesenDBSet again;
        ASSERT_EQ(CLoadLog().Load(again, out.Path()), 0) << group;
        ASSERT_EQ(again.GetDatabaseCount(), set.GetDatabaseCount());
        // Only the types and their order are compared here; RewriteKeepsEveryByte compares the
        // contents.
        for (int i = 0; i < set.GetDatabaseCount(); ++i)
            EXPECT_EQ(again.GetDatabase(i)->GetDBType(), set.GetDatabase(i)->GetDBType());
    }
}

TEST(NavRoundTrip, SkipFlagsLeaveMembersOut)
{
    CNavFolder folder("header group=2 cycle=800\n" + Points());
    struct Case {
        std::uint32_t mask;
        bool ils, runways;
    };
    // Bit 4 alone drops the ILS file, but runways go only when all three low bits are set: masks 3
    // and 4 each keep them, 7 does not.
    for (const Case& c :
         {Case{0, true, true}, Case{3, true, true}, Case{4, false, true}, Case{7, false, false}}) {
        CJeppesenDBSet set;
        set.SetTypeMask(c.mask);
        ASSERT_EQ(CLoadLog().Load(set, folder.Path()), 0);
        bool ils = false, runways = false;
        for (int i = 0; i < set.GetDatabaseCount(); ++i) {
            const int kind = CJeppesenDBSet::KindOfType(set.GetDatabaseType(i));
            ils |= kind == CJeppesenDBSet::kindIls;
            runways |= kind == CJeppesenDBSet::kindRunway;
        }
        EXPECT_EQ(ils, c.ils) << c.mask;
        // Without the airport class Points() has no runway lines, so no mask could yield a runway
        // database and masks 0, 3 and 4 would fail.
        if (HasClass("CJeppAirportDB")) {
            EXPECT_EQ(runways, c.runways) << c.mask;
        }
    }
}

TEST(NavRoundTrip, CancelInsideANavaidFile)
{
    // 1,000 navaids: a cancel asked for while records 1 to 79 are read stops
    // the file at record 80, after the progress values 0 and 8, then 100.
    std::string text = "header group=2 cycle=800\nregion EUR\n";
    // Identifiers run from N1000 to N1999 without repeats, while the longitude wraps to stay
    // within 0 to 169: record 170 is back at 0.
    for (int i = 0; i < 1000; ++i)
        text += "vor N" + std::to_string(1000 + i) + " 50 " + std::to_string(i % 170) + "\n";
    // These files are of kinds that are never loaded. They bring the folder up to five data files,
    // as a folder with too few fails with status 4 before any record is read.
    text += "raw kind=13 count=1\nraw kind=16 count=1\nraw kind=17 count=1\nraw kind=18 count=1\n";
    CNavFolder folder(text);
    CJeppesenDBSet set;
    CLoadLog log;
    log.cancelAtFileProgress = 2;
    EXPECT_EQ(log.Load(set, folder.Path()), 11);
    EXPECT_EQ(log.fileProgress, (std::vector<int>{0, 8, 100}));
    EXPECT_EQ(set.GetDatabaseCount(), 0);
    EXPECT_EQ(set.GetSystemType(), 4);

    // The same folder loads in full without the cancel, which shows that the cancel alone stopped
    // the first load. One database is expected, since only the navaid file is of a loaded kind.
    CJeppesenDBSet full;
    CLoadLog all;
    ASSERT_EQ(all.Load(full, folder.Path()), 0);
    ASSERT_EQ(full.GetDatabaseCount(), 1);
    EXPECT_EQ(full.GetDatabase(0)->GetRecordCount(), 1000);
    EXPECT_EQ(all.fileProgress.front(), 0);
    EXPECT_EQ(all.fileProgress.back(), 100);
}

TEST(NavRoundTrip, AFlippedRecordByteInAnyPointFile)
{
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(ParseNavDbDescription("header group=2 cycle=800\n" + Points(), desc, error));
    CTempDir dir;
    std::vector<std::string> names;
    ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error, &names));
    for (std::size_t i = 1; i < names.size(); ++i) {
        const auto original = ReadAllBytes(dir.File(names[i]));
        // The last byte belongs to the record data, so the damage has to be found by the checks
        // over the data.
        FlipByte(dir.File(names[i]), original.size() - 1);
        CJeppesenDBSet set;
        EXPECT_EQ(CLoadLog().Load(set, dir.Path()), 7) << names[i];
        // Restoring the file keeps one damaged file per pass; otherwise a later status 7 could
        // come from an earlier file.
        WriteAllBytes(dir.File(names[i]), original);
    }
}

namespace {
// The files of a folder by the type code of their database header; the
// header file (no type code read) under 0xFFFF.
std::map<std::uint16_t, std::vector<unsigned char>> FilesByType(const std::string& folder, int group)
{
    std::map<std::uint16_t, std::vector<unsigned char>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The lock file has no database header, so reading a type code from it would fail or give
        // a false key.
        if (name == kLockFileName)  // the writers' lock
            continue;
        std::vector<unsigned char> bytes = ReadAllBytes(entry.path().string());
        std::uint16_t type = 0xFFFF;
        if (name.find("HDR") == std::string::npos) {
            // The header's position is itself stored in the file, high byte first, at byte 4 in
            // group 3 and byte 2 otherwise. The type code is stored low byte first: with h = 8 it
            // is bytes 16 and 17, and 0x34 0x12 gives 0x1234.
            const std::size_t h = GetBE16(bytes.data() + (group == 3 ? 4 : 2));
            type = static_cast<std::uint16_t>(bytes.at(h + 8) | bytes.at(h + 9) << 8);
        }
        // Two files of one type would hide one of them from the comparison, so a duplicate key is
        // reported.
        EXPECT_TRUE(files.emplace(type, std::move(bytes)).second) << name;
    }
    return files;
}
}  // namespace

// A folder with a file of every kind, loaded and written again: every file
// the set holds comes back byte for byte, procedures and SBAS included, in
// each group; the ENC file, which the set does not load, is not written.
TEST(NavRoundTrip, RewriteKeepsEveryByte)
{
    for (int group : {0, 2, 3}) {
        SCOPED_TRACE(group);
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription(SampleNavDbDescription(group), desc, error)) << error;
        CTempDir dir;
        ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;
        CJeppesenDBSet set;
        ASSERT_EQ(CLoadLog().Load(set, dir.Path()), 0);
        CTempDir out;
        ASSERT_EQ(set.SaveToPath(out.Path()), 0);

        auto before = FilesByType(dir.Path(), group);
        const auto after = FilesByType(out.Path(), group);
        std::set<int> kinds;
        for (const auto& [type, bytes] : before)
            if (type != 0xFFFF)
                kinds.insert(CJeppesenDBSet::KindOfType(type));
        // Guards against a sample that has lost a kind, which the byte comparison would pass
        // unnoticed. It must come before the ENC entry is erased, as ENC is among the kinds
        // required.
        for (int kind : {CJeppesenDBSet::kindSid, CJeppesenDBSet::kindStar, CJeppesenDBSet::kindApproach,
                         CJeppesenDBSet::kindRunway, CJeppesenDBSet::kindSbas, CJeppesenDBSet::kindAirway,
                         CJeppesenDBSet::kindAirportName, CJeppesenDBSet::kindEnc})
            EXPECT_TRUE(kinds.count(kind)) << kind;
        for (auto it = before.begin(); it != before.end();)
            it = it->first != 0xFFFF && CJeppesenDBSet::KindOfType(it->first) == CJeppesenDBSet::kindEnc
                     ? before.erase(it)
                     : std::next(it);
        // Equal sizes, together with finding each original type below, rule out extra files in the
        // rewritten folder.
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [type, bytes] : before) {
            const auto it = after.find(type);
            ASSERT_NE(it, after.end()) << std::hex << type;
            EXPECT_EQ(it->second, bytes) << std::hex << type;
        }

        // What was written loads again and is written the same.
        CJeppesenDBSet again;
        ASSERT_EQ(CLoadLog().Load(again, out.Path()), 0);
        CTempDir third;
        ASSERT_EQ(again.SaveToPath(third.Path()), 0);
        EXPECT_EQ(FilesByType(third.Path(), group), after);
    }
}

// The test helper that writes a description as a folder and loads it says
// which step failed.
TEST(NavRoundTrip, DescribedFolderLoadsOrSaysWhy)
{
    CTempDir dir;
    // A regular file stands where the third case needs a parent folder, so creating "nav" beneath
    // it must fail.
    const std::string blocked = dir.File("file");
    std::ofstream(blocked) << "x";
    const struct {
        std::string text, folder, message;
    } cases[] = {
        {SampleNavDbDescription(2), dir.File("good"), ""},
        {"header group=2\nbogus 1 2\n", dir.File("bad"), "unknown keyword bogus"},
        {SampleNavDbDescription(2), blocked + "/nav", "cannot create"},
        {"header group=2\n", dir.File("empty"), "load: Unable to load - No Database Files Found"},
    };
    for (const auto& c : cases) {
        CJeppesenDBSet set;
        std::string error;
        EXPECT_EQ(LoadDescribedNavDb(c.text, c.folder, set, error), c.message.empty()) << c.text << error;
        // An empty message is found in any string, so for the good case the return value and the
        // database count carry the check.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << error;
        EXPECT_EQ(set.GetDatabaseCount() > 0, c.message.empty()) << c.text;
    }
}
