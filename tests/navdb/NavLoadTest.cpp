#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavFolder.h"
#include "platform/core/Clock.h"
#include "platform/core/FolderListing.h"
#include "support/PipeRescuer.h"
#include "support/TestEnv.h"

namespace {
using Bytes = std::vector<unsigned char>;

std::string Header(int group)
{
    const int cycle = group == 0 ? 300 : group == 2 ? 800 : 1700;
    return "header group=" + std::to_string(group) + " cycle=" + std::to_string(cycle) +
           " expires=2030-01-28\n";
}

// Files of kinds that are never loaded: the folder passes every check.
std::string Fillers(int n)
{
    std::string text = "region USA\n";
    for (int i = 0; i < n; ++i)
        text += "raw kind=" + std::to_string(16 + i % 7) + " count=" + std::to_string(i + 1) + "\n";
    return text;
}
}  // namespace

TEST(NavLoad, FolderStatuses)
{
    CJeppesenDBSet set;
    CLoadLog log;
    EXPECT_EQ(log.Load(set, ""), 1);
    EXPECT_EQ(log.Load(set, "/"), 1);
    EXPECT_EQ(log.Load(set, "/nonexistent/nav"), 3);
    CTempDir empty;
    EXPECT_EQ(log.Load(set, empty.Path()), 4);
    {
        CNavFolder noHeader(Header(2) + Fillers(5));
        std::filesystem::remove(noHeader.FilePath(0));
        EXPECT_EQ(log.Load(set, noHeader.Path()), 5);
    }
    // A valid header and three data files: too few files, after the expiry text.
    CNavFolder few(Header(2) + Fillers(3));
    EXPECT_EQ(log.Load(set, few.Path()), 4);
    EXPECT_EQ(log.status1.size(), 1u);
    EXPECT_EQ(set.GetSystemType(), 2);
    EXPECT_EQ(set.GetDatabaseCount(), 0);
}

// A folder whose reading fails part way is status 6 and an empty set,
// never an exception out of the load. The load lists the folder once.
TEST(NavLoad, ListingErrorIsAFailedLoad)
{
    CNavFolder folder(Header(2) + Fillers(5));
    for (const bool failing : {true, false}) {
        int calls = 0;
        SetFolderListingFault([&](const std::string&) {
            ++calls;
            return failing;
        });
        CJeppesenDBSet set;
        int status = -1;
        EXPECT_NO_THROW(status = CLoadLog().Load(set, folder.Path())) << failing;
        SetFolderListingFault({});
        EXPECT_EQ(status, failing ? 6 : 0);
        if (failing) {
            EXPECT_EQ(set.GetDatabaseCount(), 0);
        }
        EXPECT_EQ(calls, 1);
    }
}

// A pipe or a device in a member's place fails the checks (status 7)
// without blocking or reading without end.
TEST(NavLoad, MemberThatIsNoRegularFile)
{
    for (const char* what : {"pipe", "device"}) {
        CNavFolder folder(Header(2) + Fillers(5));
        const std::string member = folder.FilePath(3);
        std::filesystem::remove(member);
        if (std::string(what) == "pipe")
            ASSERT_EQ(::mkfifo(member.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", member);
        CPipeRescuer rescuer(member);
        CJeppesenDBSet set;
        CCapturedErrLog quiet(0);
        EXPECT_EQ(CLoadLog().Load(set, folder.Path()), 7) << what;
        EXPECT_FALSE(rescuer.ReaderSeen());
        EXPECT_EQ(set.GetDatabaseCount(), 0);
    }
}

// A folder in a member's place is a member that fails to load (status 10):
// the set is never loaded, nor passed as checked, without it.
TEST(NavLoad, MemberThatIsAFolder)
{
    CNavFolder folder(Header(2) + Fillers(6));
    const std::string member = folder.FilePath(3);
    std::filesystem::remove(member);
    std::filesystem::create_directories(member + "/inside");
    CJeppesenDBSet set;
    CCapturedErrLog quiet(0);
    EXPECT_EQ(CLoadLog().Load(set, folder.Path()), 10);
    EXPECT_EQ(set.GetDatabaseCount(), 0);
    CJeppesenDBSet checked;
    EXPECT_EQ(checked.VerifyFolder(folder.Path()), 10);
    // A folder of another name is no member.
    std::filesystem::rename(member, folder.Path() + "/NOTES");
    EXPECT_EQ(CLoadLog().Load(set, folder.Path()), 0);
}

TEST(NavLoad, LoadsEveryGroupWithChecksAndProgress)
{
    for (int group : {0, 2, 3}) {
        CNavFolder folder(Header(group) + Fillers(5));
        CJeppesenDBSet set;
        CLoadLog log;
        ASSERT_EQ(log.Load(set, folder.Path()), 0) << group;
        EXPECT_EQ(set.GetSystemType(), group);
        EXPECT_EQ(log.totalProgress, (std::vector<int>{16, 33, 50, 66, 83, 100, 16, 33, 50, 66, 83, 100}));
        ASSERT_EQ(log.status0.size(), 12u);
        EXPECT_EQ(log.status0[0], "Checking CRCs: " + folder.Files()[0]);
        EXPECT_EQ(log.status0[6], "Loading Database File: " + folder.Files()[0]);
    }
}

TEST(NavLoad, ExpiryText)
{
    CNavFolder folder(Header(2) + Fillers(5));
    struct Case {
        CTime now;
        const char* text;
    };
    const Case cases[] = {
        {CTime(2030, 1, 27, 23, 59, 59), "Nav Database Expires: January 28 2030"},
        {CTime(2030, 1, 28, 0, 0, 0), "Nav Database Expires: January 28 2030"},
        {CTime(2030, 1, 28, 0, 0, 1), "Nav Database EXPIRED: January 28 2030"},
    };
    for (const Case& c : cases) {
        CFixedClock clock(c.now.GetTime());
        CScopedClock scoped(clock);
        CJeppesenDBSet set;
        CLoadLog log;
        EXPECT_EQ(log.Load(set, folder.Path()), 0);  // an expired database still loads
        EXPECT_EQ(log.status1, std::vector<std::string>{c.text});
    }
}

TEST(NavLoad, AFlippedByteInAnyMemberFailsTheChecks)
{
    for (int group : {0, 2, 3}) {
        CNavFolder folder(Header(group) + Fillers(4) + "raw kind=13 count=3 reclen=6\n");
        const std::string member = folder.FilePath(5);
        const Bytes original = ReadAllBytes(member);
        const std::size_t h = group == 3 ? 16 : 8;
        for (std::size_t i = 0; i < original.size(); ++i) {
            // Groups 0-2 check the low 16 bits of the data checksum only.
            if (group != 3 && (i == h + 12 || i == h + 13))
                continue;
            FlipByte(member, i);
            CJeppesenDBSet set;
            CLoadLog log;
            EXPECT_EQ(log.Load(set, folder.Path()), 7) << "group " << group << " byte " << i;
            EXPECT_EQ(set.GetSystemType(), 4);
            WriteAllBytes(member, original);
        }
        CJeppesenDBSet set;
        EXPECT_EQ(CLoadLog().Load(set, folder.Path()), 0);
    }
}

TEST(NavLoad, WrongLengthAndMissingFile)
{
    // A zero byte appended keeps every sum but not the stored length.
    CNavFolder folder(Header(2) + Fillers(5));
    Bytes b = ReadAllBytes(folder.FilePath(3));
    b.push_back(0);
    WriteAllBytes(folder.FilePath(3), b);
    CJeppesenDBSet set;
    CLoadLog log;
    EXPECT_EQ(log.Load(set, folder.Path()), 14);
    EXPECT_EQ(set.GetSystemType(), 4);
    EXPECT_EQ(log.status0.size(), 3u);  // stopped at the fourth file
}

TEST(NavLoad, CancelDuringTheChecks)
{
    CNavFolder folder(Header(2) + Fillers(5));
    CJeppesenDBSet set;
    CLoadLog log;
    log.cancelOnStatus = "Checking CRCs: " + folder.Files()[2];
    EXPECT_EQ(log.Load(set, folder.Path()), 11);
    EXPECT_EQ(log.status0.size(), 3u);
    EXPECT_EQ(set.GetDatabaseCount(), 0);
    EXPECT_EQ(set.GetSystemType(), 4);
}

TEST(NavLoad, ProcedureFilesComeFirstUnlessSkipped)
{
    // Listing: HDR, ENC, SID, APPR, SID, STAR, STAR.
    CNavFolder folder(Header(2) +
                      "region EUR\n"
                      "raw kind=13 count=1\n"
                      "sid 0x42:0 newfile\nproc A\nseg 0x50\nleg IF fix=0x42:0\n"
                      "approach 0x42:0 newfile\nappr type=1\nseg 0x70 rwy=24\nleg IF fix=0x42:0\n"
                      "sid 0x42:1 newfile\nproc B\nseg 0x50\nleg IF fix=0x42:1\n"
                      "star 0x42:0 newfile\nproc C\nseg 0x50\nleg IF fix=0x42:0\n"
                      "star 0x42:1 newfile\nproc D\nseg 0x50\nleg IF fix=0x42:1\n");
    const auto& f = folder.Files();
    struct Case {
        std::uint32_t mask;
        std::vector<int> order;  // file indexes in load order
    };
    const Case cases[] = {
        {0, {3, 2, 4, 5, 6, 0, 1}},
        {CJeppesenDBSet::skipIlsApproaches, {2, 4, 5, 6, 0, 1, 3}},
        {CJeppesenDBSet::skipSids | CJeppesenDBSet::skipStars, {3, 0, 1, 2, 4, 5, 6}},
        {7, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        CJeppesenDBSet set;
        set.SetTypeMask(c.mask);
        CLoadLog log;
        ASSERT_EQ(log.Load(set, folder.Path()), 0);
        std::vector<std::string> expected;
        for (int i : c.order)
            expected.push_back("Loading Database File: " + f[static_cast<std::size_t>(i)]);
        EXPECT_EQ(std::vector<std::string>(log.status0.begin() + 7, log.status0.end()), expected) << c.mask;
        // One running count over all passes, in sevenths of the folder.
        EXPECT_EQ(std::vector<int>(log.totalProgress.begin() + 7, log.totalProgress.end()),
                  (std::vector<int>{14, 28, 42, 57, 71, 85, 100}))
            << c.mask;
    }
}

TEST(NavLoad, SkipFlags)
{
    struct Case {
        std::uint32_t mask;
        std::vector<int> skipped;
    };
    const Case cases[] = {
        {0, {0, 13, 16, 22, 24}},
        {CJeppesenDBSet::skipSids | CJeppesenDBSet::skipStars, {0, 10, 11, 13, 16, 22, 24}},
        {CJeppesenDBSet::skipIlsApproaches, {0, 12, 13, 14, 16, 22, 23, 24}},
        {7, {0, 10, 11, 12, 13, 14, 15, 16, 22, 23, 24}},
        {8, {0, 6, 7, 8, 13, 16, 22, 24}},
    };
    for (const Case& c : cases) {
        CJeppesenDBSet set;
        set.SetTypeMask(c.mask);
        for (int kind = 0; kind <= 24; ++kind) {
            const bool skipped = std::find(c.skipped.begin(), c.skipped.end(), kind) != c.skipped.end() ||
                                 (kind >= 16 && kind <= 22);
            EXPECT_EQ(set.IsKindSkipped(kind), skipped) << c.mask << " kind " << kind;
        }
    }
}

TEST(NavLoad, FileNamesInAnyCase)
{
    CNavFolder folder(Header(3) + Fillers(5));
    for (const std::string& name : folder.Files()) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        std::filesystem::rename(folder.File(name), folder.File(lower));
    }
    CJeppesenDBSet set;
    CLoadLog log;
    EXPECT_EQ(log.Load(set, folder.Path()), 0);
    EXPECT_EQ(set.GetHeaderFileTitle(), "1700");
}

TEST(NavLoad, UnloadableKindsAreStillChecked)
{
    // An ENC file fails the load on a bad checksum; a file not named as a
    // member is no part of the set, whatever it holds.
    struct Case {
        const char* extra;
        int status;
    };
    for (const Case& c :
         {Case{"raw kind=13 count=2\n", 7}, Case{"raw kind=13 count=2 name=EXTRA.DAT\n", 0}}) {
        CNavFolder folder(Header(2) + Fillers(4) + c.extra);
        FlipByte(folder.FilePath(5), 30);
        CJeppesenDBSet set;
        CCapturedErrLog quiet(0);
        EXPECT_EQ(CLoadLog().Load(set, folder.Path()), c.status) << c.extra;
    }
}

// Other files beside an installed cycle (a note, temporaries of other
// programs) are left out of the load and kept by a rewrite; too few
// members is still too few.
TEST(NavLoad, OtherFilesOfTheFolderAreIgnored)
{
    CNavFolder folder(Header(3) + Fillers(5));
    const std::vector<std::string> others = {"README.TXT", "NAVDB.001~", "notes", "HDR.BAK", "X.0001"};
    for (const std::string& name : others)
        WriteAllBytes(folder.File(name), Bytes{'h', 'i'});
    CJeppesenDBSet set;
    ASSERT_EQ(CLoadLog().Load(set, folder.Path()), 0);
    EXPECT_EQ(set.GetDatabaseCount(), 0);  // fillers are never loaded
    CTempDir copy;
    WriteAllBytes(copy.File("README.TXT"), Bytes{'k'});
    ASSERT_EQ(set.SaveToPath(copy.Path()), 0);
    EXPECT_EQ(ReadAllBytes(copy.File("README.TXT")), Bytes{'k'});

    CNavFolder few(Header(3) + Fillers(3));
    for (const std::string& name : others)
        WriteAllBytes(few.File(name), Bytes{'h', 'i'});
    EXPECT_EQ(CLoadLog().Load(set, few.Path()), 4);
}

TEST(NavLoad, AMemberThatFailsToLoad)
{
    // Runway lists whose airport references are no airport's: the runway
    // database refuses them, unless the skip flags leave runways out.
    CNavFolder folder(Header(2) + Fillers(4) + "raw kind=15 count=3 reclen=10\n");
    struct Case {
        std::uint32_t mask;
        int status;
    };
    for (const Case& c : {Case{0, 10}, Case{3, 10}, Case{7, 0}}) {
        CJeppesenDBSet set;
        set.SetTypeMask(c.mask);
        CCapturedErrLog quiet(0);
        EXPECT_EQ(CLoadLog().Load(set, folder.Path()), c.status) << c.mask;
        EXPECT_EQ(set.GetDatabaseCount(), 0);
        EXPECT_EQ(set.GetSystemType(), c.status == 0 ? 2 : 4);
    }
    // A cancel seen after the same file wins over its failure.
    CJeppesenDBSet set;
    CLoadLog log;
    log.cancelOnStatus = "Loading Database File: " + folder.Files()[5];
    CCapturedErrLog quiet(0);
    EXPECT_EQ(log.Load(set, folder.Path()), 11);
}

TEST(NavLoad, AFileChangedAfterItsCheckLoadsAsItIsThen)
{
    // The member load reads the file as it is when its turn comes, and
    // checks it again: a valid replacement loads, a spoiled or removed file
    // fails the load.
    const std::string base = Header(2) + Fillers(4) + "region USA\n";
    CNavFolder other(base + "enroute BRAVO 48.5 -122.0\n");
    const Bytes replacement = ReadAllBytes(other.FilePath(5));
    struct Case {
        const char* change;
        int status;
    };
    for (const Case& c : {Case{"replace", 0}, Case{"flip", 10}, Case{"remove", 10}, Case{"none", 0}}) {
        CNavFolder folder(base + "enroute ALPHA 49.5 -124.0\n");
        const std::string member = folder.FilePath(5);
        const std::string change = c.change;
        CJeppesenDBSet set;
        CLoadLog log;
        bool done = false;
        log.onStatus = [&](const std::string& text) {
            if (done || text.rfind("Loading Database File: ", 0) != 0)
                return;
            done = true;  // every file has been checked
            if (change == "replace")
                WriteAllBytes(member, replacement);
            else if (change == "flip")
                FlipByte(member, ReadAllBytes(member).size() - 1);
            else if (change == "remove")
                std::filesystem::remove(member);
        };
        CCapturedErrLog quiet(0);
        ASSERT_EQ(log.Load(set, folder.Path()), c.status) << change;
        if (c.status != 0)
            continue;
        ASSERT_EQ(set.GetDatabaseCount(), 1) << change;
        EXPECT_EQ(set.GetDatabase(0)->GetRecordPtr(0)->GetID(), change == "replace" ? "BRAVO" : "ALPHA");
    }
}
