#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CompanySetBuilder.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppEnrouteRec.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteWaypointBody.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/CompanyOpen.h"
#include "NavDbBuilder.h"
#include "UserSetFixture.h"
#include "foundation/DbLatLon.h"
#include "foundation/DoubleArray.h"
#include "foundation/LatOrLon.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/File.h"
#include "platform/core/FileOps.h"
#include "platform/core/FileReadFault.h"
#include "platform/core/FolderListing.h"
#include "platform/core/FolderLock.h"
#include "platform/core/Progress.h"
#include "support/FolderKill.h"
#include "support/SshfsMount.h"

// The company set: members, creation, load, save, and the safe save.
namespace {

using Bytes = std::vector<unsigned char>;
constexpr double kDeg = 0.017453292519943295;

// The open's refusal of a folder it cannot read: the path tried and what to do.
std::string NotValid(const std::string& path)
{
    return "The selected path is not valid\n\nNo folder can be read at " + path +
           ".\n\nChoose the set's own folder, or one of its files. A name typed in the chooser is looked for "
           "inside the folder the chooser shows.";
}

// The open's refusal of a folder without a company set: the folder looked in
// and what to do.
std::string NoSet(const std::string& folder)
{
    return "MDN was unable to find a Company Database\n\nNo company database is in " + folder +
           ". Choose the set's own folder, or one of its files.";
}

const char* const kAirports = R"(
title ACME AIR
airport KAAA 40.5 -73.25
airport KBBB 41.25 -72.5
airport KCCC 39.75 -74.0
)";

class CompanySet : public UserSetTest {
protected:
    // A new company set in the company mode of a system type, filled from a description.
    std::unique_ptr<CCompanyDBSet> MakeSet(int systemType, const std::string& description = "")
    {
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetSystemType(std::min(systemType, 3));
        EXPECT_EQ(set->eCreateNew(m_dir.File("unused")), 0);
        std::string error;
        EXPECT_TRUE(BuildCompanySet(description, *set, error)) << error;
        return set;
    }
    // System type 2, and a set of the airports saved in folder (made).
    void SaveAirportsIn(const std::string& folder)
    {
        UseSystemType(2);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(MakeSet(2, kAirports)->SaveSetToFolder(folder).Saved());
    }
    // Opens a folder as the open command does: the set's mode from its header.
    std::unique_ptr<CCompanyDBSet> Open(const std::string& folder, int* status = nullptr)
    {
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetSystemType(CCompanyDBSet::GetUserDBFileType(folder + "/HDRUSRDB.000"));
        const int result = set->eLoadFromPath(folder);
        if (status)
            *status = result;
        else
            EXPECT_EQ(result, 0) << folder;
        return set;
    }
    std::vector<std::string> MemberNames(const CCompanyDBSet& set)
    {
        std::vector<std::string> names;
        for (int i = 0; i < set.GetDatabaseCount(); ++i)
            names.push_back(set.GetDatabaseAt(i)->GetFileName());
        return names;
    }
    std::vector<std::uint16_t> MemberTypes(const CCompanyDBSet& set)
    {
        std::vector<std::uint16_t> types;
        for (int i = 0; i < set.GetDatabaseCount(); ++i)
            types.push_back(set.GetDatabaseAt(i)->GetDBType());
        return types;
    }
};

const char* const kPoints = R"(
title ACME AIR
airport KAAA 40.5 -73.25
airport KBBB 41.25 -72.5
waypoint ALPHA 40.0 -72.0
waypoint BRAVO 40.125 -72.375
waypoint CHRLY 39.5 -71.75
)";

// Counts of routes, airports and waypoints of a set.
std::vector<int> RecordCounts(const CCompanyDBSet& set)
{
    std::vector<int> counts;
    for (const std::uint16_t type :
         {CCompanyDBSet::typeRoute, CCompanyDBSet::typeAirport, CCompanyDBSet::typeWaypoint}) {
        CBaseDatabase* db = nullptr;
        counts.push_back(set.FindDatabase(type, db) ? db->GetRecordCount() : -1);
    }
    return counts;
}

const char* const kSixRoutes = R"(
route R1: KNAV NAVPT KBTH
route R2: KNAV ENRTE KBTH
route R3: KBTH NAVPT KNAV
route R4: KBTH ENRTE KNAV
route R5: KNAV NAVPT ENRTE KBTH
route R6: KBTH ENRTE NAVPT KNAV
)";

std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& f : FolderFiles(folder))
        names.push_back(f.first);
    return names;
}

}  // namespace

TEST_F(CompanySet, MemoryBudgetBySystemType)
{
    const struct {
        int systemType, bytes;
    } cases[] = {{0, 3662848}, {1, 3662848}, {2, 13604864}, {3, 13604864}, {4, 27209728}, {5, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CCompanyDBSet::GetMaxAvailBytes(c.systemType), c.bytes) << c.systemType;

    // A new type-4 set with a navigation folder of 5,000,000 bytes.
    UseSystemType(4);
    m_nav.m_nFolderBytes = 5000000;
    CCompanyDBSet set;
    EXPECT_EQ(set.GetRouteBudgetBytes(), 22209728);
    // A navigation folder larger than the memory leaves nothing, never less.
    m_nav.m_nFolderBytes = 30000000;
    EXPECT_EQ(set.GetRouteBudgetBytes(), 0);
}

TEST_F(CompanySet, ConstructionTakesTheNavigationCycleAndRegions)
{
    UseSystemType(2, 650);
    CCompanyDBSet set;
    EXPECT_EQ(set.GetCycle(), 650);
    EXPECT_EQ(set.GetRegionName1(), "N AMERICA   ");
    EXPECT_EQ(set.GetHeaderSize(), 104);
    EXPECT_EQ(set.GetFormatByte(), 9);
    EXPECT_EQ(set.GetCompanyMode(), 4);
    EXPECT_EQ(set.GetTitle(), "");
    set.SetSystemType(0);
    EXPECT_EQ(set.GetFormatByte(), 7);
    EXPECT_EQ(set.GetCompanyMode(), 0);
    EXPECT_TRUE(set.IsSameNavCycle());
    EXPECT_TRUE(set.IsSameNavRegion());
    EXPECT_EQ(set.CompareNavDBDate(), 0);
    set.SetExpirationDate(set.GetExpirationDate() + 1);
    EXPECT_EQ(set.CompareNavDBDate(), 1);
    set.SetExpirationDate(set.GetExpirationDate() - 2);
    EXPECT_EQ(set.CompareNavDBDate(), -1);

    // Without a navigation database.
    m_state.m_pNav = nullptr;
    CCompanyDBSet alone;
    EXPECT_EQ(alone.GetCycle(), 0);
    EXPECT_FALSE(alone.IsSameNavCycle());
    EXPECT_EQ(alone.CompareNavDBDate(), 0);
    EXPECT_TRUE(alone.GetRecord(CVkrDatabaseKey(0, 0, -1, -1, -1, CVkrDatabaseKey::kindNavigation)) ==
                nullptr);
}

TEST_F(CompanySet, CreationRefusesAFolderOfAnotherSet)
{
    UseSystemType(2);
    const struct {
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {{}, 0},
        {{"CROUTE.001", "HDRUSRDB.000"}, 0},
        {{"OLDWPT.DAT"}, 8},
        {{"MYHDRUSRDB.000"}, 8},
        {{"NOTES.TXT"}, 0},
        {{"._CROUTE.001", "._HDRUSRDB.000"}, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = m_dir.File("c" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        for (const auto& f : c.files)
            WriteAllBytes(folder + "/" + f, Bytes(4, 0));
        CCompanyDBSet set;
        set.SetSystemType(2);
        EXPECT_EQ(set.eCreateNew(folder), c.status) << n;
        EXPECT_EQ(set.GetPath(), "");
    }
}

TEST_F(CompanySet, NewSetHasThePointMembersOutsideSystemTypeZero)
{
    for (int systemType = 0; systemType <= 4; ++systemType) {
        UseSystemType(systemType);
        auto set = MakeSet(systemType);
        EXPECT_EQ(set->GetHeaderFileName(), "HDRUSRDB.000");
        const int airport = set->IndexOfType(CCompanyDBSet::typeAirport);
        const int waypoint = set->IndexOfType(CCompanyDBSet::typeWaypoint);
        if (systemType == 0) {
            EXPECT_EQ(airport, -1);
            EXPECT_EQ(waypoint, -1);
            continue;
        }
        // Type 4 too: its company window shows those pages.
        ASSERT_GE(airport, 0) << systemType;
        ASSERT_EQ(waypoint, airport + 1) << systemType;
        EXPECT_EQ(set->GetDatabaseAt(airport)->GetFileName(), "AIRPORT.006");
        EXPECT_EQ(set->GetDatabaseAt(waypoint)->GetFileName(), "WPT.007");
        EXPECT_EQ(set->GetDatabaseAt(airport)->GetSystemType(), std::min(systemType, 3));
        EXPECT_EQ(set->GetDatabaseAt(waypoint)->GetDatabaseSet(), set.get());
    }
}

TEST_F(CompanySet, MemberFilesAreMatchedByExactName)
{
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"CROUTE.001", 0}, {"CRTEREF1.002", 1},  {"CRTEREF4.114", 4}, {"AIRPORT.006", 5},
        {"WPT.007", 6},    {"WPT.116", 6},       {"OLDWPT.DAT", -1},  {"WPT.DAT", -1},
        {"WPT.0011", -1},  {"XWPT.001", -1},     {"AIRPORT.01", -1},  {"HDRUSRDB.000", -1},
        {"CROUTE", -1},    {"CRTEREF5.001", -1}, {"._WPT.001", -1},   {"WPT.OLD.001", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCompanyDBSet::GetMemberIndexOfFileName(c.name), c.index) << c.name;
}

TEST_F(CompanySet, PointsSaveReloadAndSaveAgainByteIdenticalInEverySystemType)
{
    for (int systemType = 1; systemType <= 4; ++systemType) {
        UseSystemType(systemType);
        auto set = MakeSet(systemType, kPoints);
        const std::string first = m_dir.File("first" + std::to_string(systemType));
        ASSERT_TRUE(set->SaveSetToFolder(first).Saved()) << systemType;
        // Header and the one member that holds data, numbered from 1.
        std::vector<std::string> names;
        for (const auto& f : FolderFiles(first))
            names.push_back(f.first);
        EXPECT_EQ(names, (std::vector<std::string>{"AIRPORT.001", "HDRUSRDB.000", "WPT.002"})) << systemType;
        const Bytes header = ReadAllBytes(first + "/HDRUSRDB.000");
        EXPECT_EQ(GetBE32(header.data() + 88), 0xC0u);

        auto reread = Open(first);
        CBaseDatabase* airports = nullptr;
        ASSERT_TRUE(reread->FindDatabase(CCompanyDBSet::typeAirport, airports));
        EXPECT_EQ(airports->GetRecordCount(), 2);
        CBaseDatabase* waypoints = nullptr;
        ASSERT_TRUE(reread->FindDatabase(CCompanyDBSet::typeWaypoint, waypoints));
        EXPECT_EQ(waypoints->GetRecordCount(), 3);
        EXPECT_EQ(reread->GetTitle(), "ACME AIR" + std::string(16, ' '));
        const std::string second = m_dir.File("second" + std::to_string(systemType));
        ASSERT_TRUE(reread->SaveSetToFolder(second).Saved());
        EXPECT_EQ(FolderFiles(second), FolderFiles(first)) << systemType;
    }
}

TEST_F(CompanySet, EmptySetSavesItsHeaderAlone)
{
    for (int systemType = 0; systemType <= 4; ++systemType) {
        UseSystemType(systemType);
        auto set = MakeSet(systemType);
        const std::string folder = m_dir.File("empty" + std::to_string(systemType));
        ASSERT_TRUE(set->SaveSetToFolder(folder).Saved()) << systemType;
        const auto files = FolderFiles(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].first, "HDRUSRDB.000");
        EXPECT_EQ(GetBE32(files[0].second.data() + 88), 0u);
        // Reloaded, the set has its empty members back (airports in types 1 to 4).
        CBaseDatabase* airports = nullptr;
        EXPECT_EQ(set->FindDatabase(CCompanyDBSet::typeAirport, airports), systemType != 0) << systemType;
    }
}

TEST_F(CompanySet, LoadRefusesModesTheSystemTypeCannotTake)
{
    UseSystemType(3);
    auto set = MakeSet(3, kAirports);
    const std::string folder = m_dir.File("mode3");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    UseSystemType(2);
    int status = -1;
    auto reread = Open(folder, &status);
    EXPECT_EQ(status, 10);
    EXPECT_EQ(reread->GetLoadStatusText(status), "Unable to load - Database Failed");
    EXPECT_EQ(reread->GetDatabaseCount(), 0);
}

TEST_F(CompanySet, ModeZeroFolderSkipsItsPointFilesAndSavesWithoutThem)
{
    // A mode-0 header beside airport and waypoint files.
    UseSystemType(2);
    auto set = MakeSet(2, std::string("route R1: KNAV NAVPT KBTH\n") + kPoints);
    const std::string folder = m_dir.File("mode0");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    ASSERT_EQ(FileNames(folder).size(), 8u);
    UseSystemType(0);
    auto zero = MakeSet(0);
    const std::string header = m_dir.File("hdr0");
    ASSERT_TRUE(zero->SaveSetToFolder(header).Saved());
    std::filesystem::copy_file(header + "/HDRUSRDB.000", folder + "/HDRUSRDB.000",
                               std::filesystem::copy_options::overwrite_existing);

    for (const int systemType : {0, 2}) {
        UseSystemType(systemType);
        const std::string copy = m_dir.File("copy" + std::to_string(systemType));
        std::filesystem::copy(folder, copy);
        auto opened = Open(copy);
        EXPECT_EQ(opened->GetSystemType(), 0);
        // Empty point members in system type 2, none in 0.
        EXPECT_EQ(RecordCounts(*opened),
                  (std::vector<int>{1, systemType == 0 ? -1 : 0, systemType == 0 ? -1 : 0}))
            << systemType;
        ASSERT_TRUE(opened->SaveSetToFolder(copy).Saved());
        EXPECT_EQ(FileNames(copy), (std::vector<std::string>{"CROUTE.001", "CRTEREF1.002", "CRTEREF2.003",
                                                             "CRTEREF3.004", "CRTEREF4.005", "HDRUSRDB.000"}))
            << systemType;
        EXPECT_EQ(opened->GetContentMask(), 0x3Eu);
        EXPECT_EQ(RecordCounts(*Open(copy)), RecordCounts(*opened));
    }
}

TEST_F(CompanySet, BadMemberFilesGiveTheirStatusesAndLeaveNoMembers)
{
    UseSystemType(2);
    auto set = MakeSet(2, kAirports);
    const std::string good = m_dir.File("good");
    ASSERT_TRUE(set->SaveSetToFolder(good).Saved());
    const Bytes airport = ReadAllBytes(good + "/AIRPORT.001");

    Bytes flipped = airport;
    flipped.back() ^= 1;
    const struct {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> extra;
        int status;
        const char* failed = "";  // the file(s) named, as on disk
        bool lower = false;       // the set's files in lower case (as copied from some disks)
    } cases[] = {
        {"a file that is no member", {{"OLDWPT.DAT", Bytes(3, 1)}}, 0},
        {"stray files named like members",
         {{"WPT.TXT", Bytes(3, 1)},
          {"CROUTE.TXT", Bytes(3, 1)},
          {"airport.bak", airport},
          {"CRTEREF1.1", Bytes(2, 0)},
          {"._AIRPORT.001", Bytes(4096, 0)}},
         0},
        {"two airport files", {{"AIRPORT.002", airport}}, 8, "AIRPORT.001 and AIRPORT.002"},
        {"checksum", {{"AIRPORT.001", flipped}}, 10, "AIRPORT.001"},
        {"truncated", {{"AIRPORT.001", Bytes(airport.begin(), airport.begin() + 20)}}, 6, "AIRPORT.001"},
        {"empty", {{"AIRPORT.001", Bytes()}}, 6, "AIRPORT.001"},
        {"a set in lower case", {}, 0, "", true},
        {"two airport files in lower case",
         {{"airport.323", airport}},
         8,
         "airport.001 and airport.323",
         true},
        {"one of them in upper case", {{"AIRPORT.323", airport}}, 8, "airport.001 and AIRPORT.323", true},
        {"names differing only in case", {{"AIRPORT.001", airport}}, 8, "AIRPORT.001 and airport.001", true},
        {"checksum in lower case", {{"airport.001", flipped}}, 10, "airport.001", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = m_dir.File("bad" + std::to_string(n++));
        std::filesystem::copy(good, folder);
        if (c.lower)
            for (const auto& entry : std::filesystem::directory_iterator(good)) {
                std::string name = entry.path().filename().string();
                for (char& ch : name)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                std::filesystem::rename(folder + "/" + entry.path().filename().string(), folder + "/" + name);
            }
        for (const auto& [name, bytes] : c.extra)
            WriteAllBytes(folder + "/" + name, bytes);
        int status = -1;
        auto reread = Open(folder, &status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(reread->GetFailedFile(), c.failed) << c.what;
        // As the open says it: two files of one member say what to do.
        if (status == 8) {
            EXPECT_EQ(reread->GetLoadFailureText(status),
                      "Unable to load - File Conflict: " + std::string(c.failed) +
                          "\n\nOne of the two files must be removed or renamed before the set can be opened.")
                << c.what;
        } else if (status == 10) {
            EXPECT_EQ(reread->GetLoadFailureText(status),
                      "Unable to load - Database Failed: " + std::string(c.failed))
                << c.what;
        }
        if (status != 0) {
            EXPECT_EQ(reread->GetDatabaseCount(), 0) << c.what;
        } else {
            EXPECT_EQ(RecordCounts(*reread), RecordCounts(*set)) << c.what;
        }
    }
    CCompanyDBSet texts;
    EXPECT_EQ(texts.GetLoadStatusText(8), "Unable to load - File Conflict");
}

// A colleague who swaps the save's temporary folder for a link to another
// set of the saver's as any of the files is written, by exchange and file
// by file: the other set stays as it was, the set folder keeps its set,
// and the save says that its temporary folder was changed, naming no path
// that only this process could use.
TEST_F(CompanySet, SwappedStageNeverTakesTheSaveElsewhere)
{
    UseSystemType(2);
    for (const bool fileByFile : {false, true}) {
        SCOPED_TRACE(fileByFile ? "file by file" : "by exchange");
        for (int swapAt = 1;; ++swapAt) {
            SCOPED_TRACE(swapAt);
            CTempDir dir;
            auto set = MakeSet(2, kAirports);
            const std::string folder = dir.File("company");
            const std::string other = dir.File("private");
            ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
            ASSERT_TRUE(set->SaveSetToFolder(other).Saved());
            if (fileByFile)
                std::filesystem::create_directories(folder + "/sub");
            const auto before = FolderFiles(folder);
            const auto otherBefore = FolderFiles(other);
            std::string error;
            ASSERT_TRUE(BuildCompanySet("airport KDDD 38.5 -75.0", *set, error)) << error;
            // The stage beside the set folder, swapped as its swapAt-th write goes.
            int writes = 0;
            bool swapped = false;
            const FileWriteFaultHook previous = SetFileWriteFault([&](const std::string&) {
                if (++writes != swapAt)
                    return false;
                for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
                    const std::string stage = entry.path().string();
                    if (!swapped && entry.path().filename().string().starts_with(".~company-"))
                        swapped = ::rename(stage.c_str(), (stage + ".aside").c_str()) == 0 &&
                                  ::symlink(other.c_str(), stage.c_str()) == 0;
                }
                return false;
            });
            const CSaveResult result = set->SaveSetToFolder(folder);
            SetFileWriteFault(previous);
            if (!swapped) {
                // Every file the save writes was a step.
                EXPECT_GT(swapAt, 2);
                break;
            }
            EXPECT_FALSE(result.Saved());
            EXPECT_NE(result.refusal.find("is no longer the folder the save made"), std::string::npos)
                << result.refusal;
            EXPECT_EQ(result.refusal.find("/proc/"), std::string::npos) << result.refusal;
            EXPECT_EQ(FolderFiles(other), otherBefore);
            EXPECT_EQ(FolderFiles(folder), before);
        }
    }
}

TEST_F(CompanySet, FailedSaveLeavesThePreviousSetIntact)
{
    UseSystemType(2);
    auto set = MakeSet(2, kAirports);
    const std::string folder = m_dir.File("company");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    WriteAllBytes(folder + "/NOTES.TXT", Bytes{'h', 'i'});
    const auto before = FolderFiles(folder);
    const auto parentBefore = FolderEntries(m_dir.Path());

    // One more airport to save, and every write of the save failing in turn.
    std::string error;
    ASSERT_TRUE(BuildCompanySet("airport KDDD 38.5 -75.0", *set, error)) << error;
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        int writes = 0;
        const FileWriteFaultHook previous =
            SetFileWriteFault([&](const std::string&) { return ++writes == failAt; });
        const CSaveResult result = set->SaveSetToFolder(folder);
        SetFileWriteFault(previous);
        if (writes < failAt) {
            // This save had fewer writes: it succeeded.
            EXPECT_TRUE(result.Saved());
            break;
        }
        ++failures;
        EXPECT_EQ(result.commit.result, ECommit::unchanged) << failAt;
        EXPECT_EQ(FolderFiles(folder), before) << failAt;
        EXPECT_EQ(FolderEntries(m_dir.Path()), parentBefore) << failAt;
        // The set in memory still holds the new airport.
        CBaseDatabase* airports = nullptr;
        ASSERT_TRUE(set->FindDatabase(CCompanyDBSet::typeAirport, airports));
        EXPECT_EQ(airports->GetRecordCount(), 4);
    }
    EXPECT_GE(failures, 2);
    // The successful save replaced the set and kept the other file.
    const auto after = FolderFiles(folder);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].first, "NOTES.TXT");
    auto reread = Open(folder);
    CBaseDatabase* airports = nullptr;
    ASSERT_TRUE(reread->FindDatabase(CCompanyDBSet::typeAirport, airports));
    EXPECT_EQ(airports->GetRecordCount(), 4);
    EXPECT_EQ(FolderEntries(m_dir.Path()), parentBefore);
}

TEST_F(CompanySet, KeysListsAndIdentifiers)
{
    UseSystemType(2);
    auto set = MakeSet(2, "airport KOWN 42.0 -71.0");
    // KNAV came into the navigation data after the company airport was made.
    set->SetNavSet(nullptr);
    std::string error;
    ASSERT_TRUE(BuildCompanySet("airport KNAV 40.6 -73.8", *set, error)) << error;
    set->SetNavSet(&m_nav);
    const int airportIndex = set->IndexOfType(CCompanyDBSet::typeAirport);
    ASSERT_GE(airportIndex, 0);
    const CVkrDatabaseKey key = set->MakeKey(CCompanyDBSet::typeAirport, 1, -1);
    EXPECT_EQ(key.m_nKind, CVkrDatabaseKey::kindCompany);
    EXPECT_EQ(key.m_nPart[0], airportIndex);
    ASSERT_NE(set->GetRecord(key), nullptr);
    EXPECT_EQ(set->GetRecord(key)->GetID(), "KOWN");
    EXPECT_EQ(set->GetKeyType(key), CCompanyDBSet::typeAirport);
    EXPECT_EQ(set->GetKeyType(
                  CVkrDatabaseKey(set->GetDatabaseCount(), 0, -1, -1, -1, CVkrDatabaseKey::kindCompany)),
              0);

    // KNAV is a company airport and a navigation airport: the company one first.
    CStringArray texts;
    CKeyList keys;
    set->ListMatchingKeys("KNAV", 0x2 | CDatabaseSet::maskCompanyAirports, texts, keys);
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(keys[0]->m_nKind, CVkrDatabaseKey::kindCompany);
    EXPECT_EQ(keys[1]->m_nKind, CVkrDatabaseKey::kindNavigation);
    EXPECT_EQ(set->GetRecord(*keys[1])->GetID(), "KNAV");

    EXPECT_FALSE(set->IsIdentifierFree("KOWN"));   // a company airport
    EXPECT_FALSE(set->IsIdentifierFree("NAVPT"));  // a navigation point
    EXPECT_TRUE(set->IsIdentifierFree("KFREE"));

    // Region texts: pilot codes locally, the others from the navigation set.
    EXPECT_EQ(set->GetRegionString(0xE5), "Pilot Region");
    EXPECT_EQ(set->GetRegionString(0xF2), "Pilot Region");
    EXPECT_EQ(set->GetRegionString(0xA2), m_nav.GetRegionString(0xA2));
}

TEST_F(CompanySet, WaypointsWithoutAirportsAreNumberedFromOne)
{
    UseSystemType(3);
    auto set = MakeSet(3, "waypoint ALPHA 40.0 -72.0");
    const std::string folder = m_dir.File("wpt");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    std::vector<std::string> names;
    for (const auto& f : FolderFiles(folder))
        names.push_back(f.first);
    EXPECT_EQ(names, (std::vector<std::string>{"HDRUSRDB.000", "WPT.001"}));
    EXPECT_EQ(GetBE32(ReadAllBytes(folder + "/HDRUSRDB.000").data() + 88), 0x80u);
}

TEST_F(CompanySet, MissingMembersComeBackInFileOrder)
{
    UseSystemType(2);
    auto set = MakeSet(2, "waypoint ALPHA 40.0 -72.0");
    // Writing the header drops the empty members.
    set->SetDbTypes(-1, -1);
    EXPECT_EQ(MemberTypes(*set), std::vector<std::uint16_t>{CCompanyDBSet::typeWaypoint});
    EXPECT_EQ(set->GetContentMask(), 0x80u);

    EXPECT_EQ(set->AddMissingDatabase(CCompanyDBSet::typeAirport), 1);
    EXPECT_EQ(MemberTypes(*set),
              (std::vector<std::uint16_t>{CCompanyDBSet::typeAirport, CCompanyDBSet::typeWaypoint}));
    EXPECT_EQ(MemberNames(*set)[0], "AIRPORT.115");
    EXPECT_EQ(set->AddMissingDatabase(CCompanyDBSet::typeAirport), 0);
    EXPECT_EQ(set->AddMissingDatabase(CCompanyDBSet::typeWaypoint), 0);
    EXPECT_EQ(set->AddMissingDatabase(241), 1);
    EXPECT_EQ(set->GetDatabaseCount(), 2);

    // A waypoint created when its database was dropped brings it back.
    auto other = MakeSet(2, "airport KAAA 40.5 -73.25");
    other->SetDbTypes(-1, -1);
    EXPECT_EQ(MemberTypes(*other), std::vector<std::uint16_t>{CCompanyDBSet::typeAirport});
    std::string error;
    ASSERT_TRUE(BuildCompanySet("waypoint DELTA 41.0 -70.0", *other, error)) << error;
    EXPECT_EQ(MemberTypes(*other),
              (std::vector<std::uint16_t>{CCompanyDBSet::typeAirport, CCompanyDBSet::typeWaypoint}));
    EXPECT_EQ(MemberNames(*other)[1], "WPT.116");

    // The set's file numbers are given again at the next save.
    const std::string folder = m_dir.File("renumbered");
    ASSERT_TRUE(other->SaveSetToFolder(folder).Saved());
    EXPECT_EQ(FolderFiles(folder).size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/WPT.002"));
}

TEST_F(CompanySet, UpdateListOfAWaypointTheNavigationDataNowUses)
{
    UseSystemType(2);
    auto set = MakeSet(2, "waypoint ALPHA 40.0 -72.0");
    // ENRTE was made before the navigation data used that identifier.
    set->SetNavSet(nullptr);
    std::string error;
    ASSERT_TRUE(BuildCompanySet("waypoint ENRTE 40.3 -73.3", *set, error)) << error;
    set->SetNavSet(&m_nav);
    const std::string folder = m_dir.File("conflict");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());

    CJepUpdateList list;
    set->GetJepUpdateList(list);
    ASSERT_EQ(list.GetCount(), 1);
    const CJepUpdateListRec* item = list.GetAt(0);
    EXPECT_EQ(item->text, " \tUser Waypoint \tENRTE\tIdentifier used in Nav Database");
    EXPECT_EQ(item->dbType, CCompanyDBSet::typeWaypoint);
    EXPECT_EQ(item->recIndex, 1);
    EXPECT_EQ(item->subIndex, 0);
    EXPECT_EQ(item->status, 4);
}

// The lines of a set's update list: text, member, record, element and status.
std::vector<std::string> UpdateLines(CCompanyDBSet& set)
{
    CJepUpdateList list;
    set.GetJepUpdateList(list);
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CJepUpdateListRec* item = list.GetAt(i);
        lines.push_back(item->text + "|" + std::to_string(item->dbType) + "|" +
                        std::to_string(item->recIndex) + "|" + std::to_string(item->subIndex) + "|" +
                        std::to_string(item->status));
    }
    return lines;
}

// A save reads its files back into the set; the route and point checks
// against the navigation data end as those of a fresh open of the saved
// folder, whatever came between the open and the save.
TEST_F(CompanySet, SaveEndsWithTheChecksOfAFreshOpen)
{
    const std::string description =
        "waypoint ZULU1 40.1 -72.9\nroute R1: KNAV ZULU2 KBTH\n"
        "route R2: KNAV NAVPT ENRTE KBTH\nroute R3: KBTH ZULU3 KNAV\n";
    const auto reloadNav = [this](const std::string& extra) {
        m_extraNav = extra;
        UseSystemType(2);
    };
    // Update statuses the checks would not give: every waypoint's cleared
    // in place, or the routes replaced by copies whose elements have none.
    const auto clearWaypointStatus = [](CCompanyDBSet& set) {
        CBaseDatabase* waypoints = nullptr;
        ASSERT_TRUE(set.FindDatabase(CCompanyDBSet::typeWaypoint, waypoints));
        for (int i = 0; i < waypoints->GetRecordCount(); ++i) {
            auto* rec = dynamic_cast<CUserPointRec*>(waypoints->GetRecordPtr(i));
            ASSERT_NE(rec, nullptr);
            rec->SetUpdateStatus(0);
        }
    };
    const auto replaceRoutes = [](CCompanyDBSet& set) {
        CBaseDatabase* db = nullptr;
        ASSERT_TRUE(set.FindDatabase(CCompanyDBSet::typeRoute, db));
        auto* routes = dynamic_cast<CCompRouteDB*>(db);
        ASSERT_NE(routes, nullptr);
        for (int i = 0; i < routes->GetRecordCount(); ++i) {
            CCompRouteDBRec copy(*routes->GetRoute(i));
            for (int e = 0; e < copy.GetElementCount(); ++e)
                copy.GetElementAt(e)->SetUpdateStatus(0);
            ASSERT_TRUE(routes->ReplaceRecord(i, copy));
        }
    };
    const struct {
        const char* between;
        std::function<void(CCompanyDBSet&)> change;
    } cases[] = {
        {"nothing", [](CCompanyDBSet&) {}},
        {"navigation loaded again, other points",
         [&](CCompanyDBSet&) { reloadNav("enroute ZULU1 40.2 -72.8\n"); }},
        {"statuses cleared in place, the edit told",
         [&](CCompanyDBSet& set) {
             clearWaypointStatus(set);
             set.TouchModificationTime();
         }},
        {"routes replaced", replaceRoutes},
    };
    int n = 0;
    for (const auto& c : cases) {
        reloadNav("enroute ZULU2 40.6 -73.1\nenroute ZULU3 40.7 -73.2\n");
        const std::string folder = m_dir.File("checked" + std::to_string(n++));
        auto made = MakeSet(2, description);
        // ENRTE was made before the navigation data used that identifier.
        made->SetNavSet(nullptr);
        std::string error;
        ASSERT_TRUE(BuildCompanySet("waypoint ENRTE 40.3 -73.3", *made, error)) << error;
        made->SetNavSet(&m_nav);
        ASSERT_TRUE(made->SaveSetToFolder(folder).Saved()) << c.between;
        // ZULU3 leaves the navigation data before the open.
        reloadNav("enroute ZULU2 40.6 -73.1\n");
        auto set = Open(folder);
        EXPECT_EQ(UpdateLines(*set).size(), 2u) << c.between;
        c.change(*set);
        ASSERT_TRUE(set->SaveSetToFolder(folder).Saved()) << c.between;
        const auto files = FolderFiles(folder);
        EXPECT_EQ(UpdateLines(*set), UpdateLines(*Open(folder))) << c.between;
        // Saved again as it stands: the same files, the same checks.
        ASSERT_TRUE(set->SaveSetToFolder(folder).Saved()) << c.between;
        EXPECT_EQ(FolderFiles(folder), files) << c.between;
        EXPECT_EQ(UpdateLines(*set), UpdateLines(*Open(folder))) << c.between;
    }
}

// The route check results of a set, an element a line: identifier,
// update status, moved distance and the key its point was found by.
std::vector<std::string> RouteResults(const CCompanyDBSet& set)
{
    std::vector<std::string> lines;
    CBaseDatabase* db = nullptr;
    const auto* routes =
        set.FindDatabase(CCompanyDBSet::typeRoute, db) ? dynamic_cast<CCompRouteDB*>(db) : nullptr;
    for (int r = 0; routes && r < routes->GetRecordCount(); ++r) {
        const CCompRouteDBRec* route = routes->GetRoute(r);
        for (int e = 0; e < route->GetElementCount(); ++e) {
            const CRouteRefDBRec* element = route->GetElementAt(e);
            char line[160];
            std::snprintf(line, sizeof line, "%s.%d %s status %d moved %.3f", route->GetStoredName().c_str(),
                          e, element->GetID().c_str(), element->GetUpdateStatus(),
                          element->GetMovedDistance());
            std::string text = line;
            if (const auto* point = dynamic_cast<const CRouteWaypointBody*>(element->GetBody())) {
                const CVkrDatabaseKey key = point->GetCachedKey();
                text += " key " + std::to_string(key.m_nPart[0]) + "/" + std::to_string(key.m_nPart[1]) +
                        "/" + std::to_string(key.m_nKind);
            }
            lines.push_back(text);
        }
    }
    return lines;
}

// Adds a route of points named by identifier: the set's own points first,
// then the navigation points.
void AddRouteOf(CCompanyDBSet& set, const std::string& name, const std::vector<std::string>& idents)
{
    std::unique_ptr<CBaseDBRec> made;
    set.CreateRouteRecord(made);
    auto* route = dynamic_cast<CCompRouteDBRec*>(made.get());
    ASSERT_NE(route, nullptr);
    route->SetName(name);
    for (const std::string& id : idents) {
        CStringArray texts;
        CKeyList keys;
        set.ListMatchingKeys(id, 0x6000000 | 0x81F, texts, keys);
        ASSERT_GT(keys.GetSize(), 0) << id;
        ASSERT_GE(route->InsertElement(*keys[0], route->GetElementCount()), 0) << name << " " << id;
    }
    ASSERT_GE(set.AddRecord(CCompanyDBSet::typeRoute, *route), 0) << name;
}

// The index of a company waypoint by identifier, -1 when none.
int WaypointIndex(CCompanyDBSet& set, const std::string& id)
{
    CBaseDatabase* db = nullptr;
    if (!set.FindDatabase(CCompanyDBSet::typeWaypoint, db))
        return -1;
    for (int i = 0; i < db->GetRecordCount(); ++i)
        if (db->GetRecordPtr(i)->GetID() == id)
            return i;
    return -1;
}

// A copy of a company waypoint, moved by degrees north and renamed when
// newId is given, put in its place as the document edits a point.
void EditWaypoint(CCompanyDBSet& set, const std::string& id, double north, const std::string& newId = "")
{
    const int index = WaypointIndex(set, id);
    ASSERT_GE(index, 0) << id;
    CBaseDatabase* db = nullptr;
    ASSERT_TRUE(set.FindDatabase(CCompanyDBSet::typeWaypoint, db));
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(db->GetRecordCopy(index, copy));
    auto* point = dynamic_cast<CUserPointRec*>(copy.get());
    ASSERT_NE(point, nullptr);
    CDbLatLon lat, lon;
    point->GetDbLat(lat);
    point->GetDbLon(lon);
    point->SetPosition(CDbLatLon(lat.GetRadians() + north * kDeg), lon);
    if (!newId.empty())
        point->SetIdent(newId);
    ASSERT_TRUE(set.ReplaceRecord(CCompanyDBSet::typeWaypoint, index, *point)) << id;
    set.TouchModificationTime();
}

// A save after an edit checks again only the routes whose checks may read
// what the edit changed: they end as a fresh open of the saved folder
// checks them, the others keep their results (the same as well).
TEST_F(CompanySet, SaveAfterAnEditChecksTheRoutesOfTheChangedPoints)
{
    UseSystemType(2);
    auto made = MakeSet(2,
                        "airport KCOM 40.4 -73.5\n"
                        "waypoint CWA 40.1 -72.9\nwaypoint CWB 40.2 -72.8\n"
                        "waypoint CWC 40.3 -72.7\nwaypoint CWD 40.5 -72.6\n");
    AddRouteOf(*made, "R1", {"KNAV", "CWA", "KBTH"});
    AddRouteOf(*made, "R2", {"KBTH", "CWB", "KNAV"});
    AddRouteOf(*made, "R3", {"KNAV", "NAVPT", "KBTH"});
    AddRouteOf(*made, "R4", {"KNAV", "CWD", "KBTH"});
    AddRouteOf(*made, "R5", {"KCOM", "CWA", "CWB", "KBTH"});
    AddRouteOf(*made, "R6", {"KNAV", "ENRTE", "CWC", "KBTH"});
    // R4 names a waypoint that is gone.
    ASSERT_TRUE(made->DeleteRecord(CCompanyDBSet::typeWaypoint, WaypointIndex(*made, "CWD")));
    const std::string base = m_dir.File("base");
    ASSERT_TRUE(made->SaveSetToFolder(base).Saved());
    made.reset();

    const auto addWaypoint = [](const std::string& line) {
        return [line](CCompanyDBSet& set) {
            std::string error;
            ASSERT_TRUE(BuildCompanySet(line, set, error)) << error;
            set.TouchModificationTime();
        };
    };
    const struct {
        const char* edit;
        std::function<void(CCompanyDBSet&)> change;
        // Routes checked again, counted by hand.
        int checked;
    } cases[] = {
        {"nothing, an edit told", [](CCompanyDBSet& set) { set.TouchModificationTime(); }, 0},
        {"CWA moved", [](CCompanyDBSet& set) { EditWaypoint(set, "CWA", 0.05); }, 2},
        {"CWA moved, its routes relinked",
         [](CCompanyDBSet& set) {
             EditWaypoint(set, "CWA", 0.05);
             CBaseDatabase* db = nullptr;
             ASSERT_TRUE(set.FindDatabase(CCompanyDBSet::typeRoute, db));
             EXPECT_EQ(
                 dynamic_cast<CCompRouteDB&>(*db).RefreshWaypointElements("CWA", WaypointIndex(set, "CWA")),
                 2);
         },
         2},
        // R5's CWB element also changed in place (no relink tells that).
        {"CWA moved, its routes relinked, an element of R5 changed in place",
         [](CCompanyDBSet& set) {
             EditWaypoint(set, "CWA", 0.05);
             CBaseDatabase* db = nullptr;
             ASSERT_TRUE(set.FindDatabase(CCompanyDBSet::typeRoute, db));
             auto& routes = dynamic_cast<CCompRouteDB&>(*db);
             EXPECT_EQ(routes.RefreshWaypointElements("CWA", WaypointIndex(set, "CWA")), 2);
             CRouteRefDBRec& cwb = *routes.GetRoute(4)->GetElementAt(2);
             ASSERT_EQ(cwb.GetID(), "CWB");
             cwb.SetUpdateStatus(3);
         },
         2},
        // CWBX sorts where CWB was; CWZ after CWC, which moves every index.
        {"CWB renamed in its place", [](CCompanyDBSet& set) { EditWaypoint(set, "CWB", 0, "CWBX"); }, 2},
        {"CWA renamed past the others", [](CCompanyDBSet& set) { EditWaypoint(set, "CWA", 0, "CWZ"); }, 4},
        {"CWB deleted",
         [](CCompanyDBSet& set) {
             ASSERT_TRUE(set.DeleteRecord(CCompanyDBSet::typeWaypoint, WaypointIndex(set, "CWB")));
             set.TouchModificationTime();
         },
         3},
        {"CWD added elsewhere than R4 has it", addWaypoint("waypoint CWD 40.6 -72.6"), 1},
        // Made as if before the navigation data used the identifier.
        {"a waypoint added with the identifier of R6's navigation point",
         [this, addWaypoint](CCompanyDBSet& set) {
             set.SetNavSet(nullptr);
             addWaypoint("waypoint ENRTE 40.35 -73.35")(set);
             set.SetNavSet(&m_nav);
         },
         1},
        {"R3 deleted",
         [](CCompanyDBSet& set) {
             ASSERT_TRUE(set.DeleteRecord(CCompanyDBSet::typeRoute, 2));
             set.TouchModificationTime();
         },
         0},
        {"a route added",
         [](CCompanyDBSet& set) {
             AddRouteOf(set, "R7", {"KBTH", "CWC", "CWA", "KNAV"});
         },
         1},
        {"R3 replaced by a copy without its results",
         [](CCompanyDBSet& set) {
             CBaseDatabase* db = nullptr;
             ASSERT_TRUE(set.FindDatabase(CCompanyDBSet::typeRoute, db));
             auto& routes = dynamic_cast<CCompRouteDB&>(*db);
             CCompRouteDBRec copy(*routes.GetRoute(2));
             for (int e = 0; e < copy.GetElementCount(); ++e)
                 copy.GetElementAt(e)->SetUpdateStatus(0);
             ASSERT_TRUE(routes.ReplaceRecord(2, copy));
         },
         1},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = m_dir.File("edited" + std::to_string(n++));
        std::filesystem::copy(base, folder);
        auto set = Open(folder);
        ASSERT_EQ(RouteResults(*set).size(), 20u);
        c.change(*set);
        ASSERT_TRUE(set->SaveSetToFolder(folder).Saved()) << c.edit;
        EXPECT_EQ(set->GetRoutesChecked(), c.checked) << c.edit;
        EXPECT_EQ(RouteResults(*set), RouteResults(*Open(folder))) << c.edit;
        EXPECT_EQ(UpdateLines(*set), UpdateLines(*Open(folder))) << c.edit;
        // A second edit on the results the first save kept or checked.
        EditWaypoint(*set, "CWC", -0.5);
        ASSERT_TRUE(set->SaveSetToFolder(folder).Saved()) << c.edit;
        EXPECT_EQ(RouteResults(*set), RouteResults(*Open(folder))) << c.edit;
    }
    // The moved waypoint's elements report the move (CWA of R1 and R5).
    const std::string folder = m_dir.File("moved");
    std::filesystem::copy(base, folder);
    auto set = Open(folder);
    EditWaypoint(*set, "CWA", 0.05);
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    const std::vector<std::string> results = RouteResults(*set);
    for (const std::string& line : results)
        if (line.find(" CWA ") != std::string::npos) {
            // 0.05 degrees of latitude: 5.55 km.
            EXPECT_NE(line.find("status 1 moved 55"), std::string::npos) << line;
        } else if (line.find(" CWD ") != std::string::npos) {
            EXPECT_NE(line.find("status 3"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find("status 0"), std::string::npos) << line;
        }
    // A commit refused (the new files do not reach the disk) while the
    // checks run beside it: the edited set is taken back whole and its
    // next save ends as a fresh open.
    const std::string refusedIn = m_dir.File("refused");
    std::filesystem::copy(base, refusedIn);
    auto refused = Open(refusedIn);
    const auto files = FolderFiles(refusedIn);
    EditWaypoint(*refused, "CWA", 0.05);
    const FileOpFaultHook before = SetFileOpFault(
        [](EFileOp op, const std::string&, const std::string&) { return op == EFileOp::sync ? EIO : 0; });
    const CSaveResult failed = refused->SaveSetToFolder(refusedIn);
    SetFileOpFault(before);
    EXPECT_EQ(failed.commit.result, ECommit::unchanged);
    EXPECT_EQ(FolderFiles(refusedIn), files);
    ASSERT_TRUE(refused->SaveSetToFolder(refusedIn).Saved());
    EXPECT_EQ(RouteResults(*refused), results);
    EXPECT_EQ(RouteResults(*refused), RouteResults(*Open(refusedIn)));
}

// Saves after random edits (company waypoints moved, renamed, deleted and
// added, some with navigation identifiers; routes added, deleted or
// replaced by copies without results) end as a fresh open of the saved
// folder checks them, element by element, whichever routes they checked.
// Half the moves and renames relink the routes' elements to the waypoint,
// as the document and the repairs do (elements replaced in place).
TEST_F(CompanySet, SavesAfterRandomEditsEndAsAFreshOpen)
{
    UseSystemType(2);
    auto made = MakeSet(2,
                        "airport KCOM 40.4 -73.5\n"
                        "waypoint CWA 40.1 -72.9\nwaypoint CWB 40.2 -72.8\nwaypoint CWC 40.3 -72.7\n");
    AddRouteOf(*made, "R1", {"KNAV", "CWA", "KBTH"});
    AddRouteOf(*made, "R2", {"KBTH", "CWB", "NAVPT", "KNAV"});
    AddRouteOf(*made, "R3", {"KCOM", "CWA", "CWC", "ENRTE", "KBTH"});
    const std::string folder = m_dir.File("random");
    ASSERT_TRUE(made->SaveSetToFolder(folder).Saved());
    made.reset();
    auto set = Open(folder);
    std::mt19937 random(82);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // Apart, so that the edits stay those of the seed.
    std::mt19937 relinking(83);
    int relinked = 0;
    const auto relink = [&](const std::string& id, const std::string& to) {
        if (relinking() % 2 == 0)
            return;
        CBaseDatabase* db = nullptr;
        ASSERT_TRUE(set->FindDatabase(CCompanyDBSet::typeRoute, db));
        relinked += dynamic_cast<CCompRouteDB&>(*db).RefreshWaypointElements(id, WaypointIndex(*set, to));
    };
    const std::vector<std::string> names = {"CWA", "CWB", "CWC", "CWD", "CWE", "ENRTE", "NDBX"};
    int checkedSome = 0, keptSome = 0;
    for (int step = 0; step < 40; ++step) {
        CBaseDatabase* waypoints = nullptr;
        CBaseDatabase* db = nullptr;
        ASSERT_TRUE(set->FindDatabase(CCompanyDBSet::typeWaypoint, waypoints));
        ASSERT_TRUE(set->FindDatabase(CCompanyDBSet::typeRoute, db));
        auto& routes = dynamic_cast<CCompRouteDB&>(*db);
        std::vector<std::string> present, absent;
        for (const std::string& name : names)
            (WaypointIndex(*set, name) >= 0 ? present : absent).push_back(name);
        const std::string some = present.empty() ? "" : present[pick(present.size())];
        const std::string other = absent.empty() ? "" : absent[pick(absent.size())];
        std::string edit;
        switch (pick(6)) {
            case 0:
                if (some.empty())
                    break;
                edit = some + " moved";
                // A waypoint with a navigation identifier moves as one made before it.
                set->SetNavSet(nullptr);
                EditWaypoint(*set, some, (static_cast<double>(pick(5)) - 2.0) * 0.05);
                set->SetNavSet(&m_nav);
                relink(some, some);
                break;
            case 1:
                if (some.empty() || other.empty())
                    break;
                edit = some + " renamed " + other;
                // Made as if before the navigation data used the identifier.
                set->SetNavSet(nullptr);
                EditWaypoint(*set, some, 0, other);
                set->SetNavSet(&m_nav);
                relink(some, other);
                break;
            case 2:
                if (some.empty())
                    break;
                edit = some + " deleted";
                ASSERT_TRUE(set->DeleteRecord(CCompanyDBSet::typeWaypoint, WaypointIndex(*set, some)));
                set->TouchModificationTime();
                break;
            case 3: {
                if (other.empty())
                    break;
                edit = other + " added";
                std::string error;
                set->SetNavSet(nullptr);
                ASSERT_TRUE(BuildCompanySet("waypoint " + other + " 40." + std::to_string(pick(9) + 1) +
                                                " -72." + std::to_string(pick(9) + 1),
                                            *set, error))
                    << error;
                set->SetNavSet(&m_nav);
                set->TouchModificationTime();
                break;
            }
            case 4: {
                edit = "a route added";
                std::vector<std::string> idents = {"KNAV"};
                for (std::size_t n = pick(3) + 1; n > 0; --n)
                    idents.push_back(present.empty() ? "NAVPT" : present[pick(present.size())]);
                idents.push_back("KBTH");
                AddRouteOf(*set, "N" + std::to_string(step), idents);
                break;
            }
            default: {
                const int r = static_cast<int>(pick(static_cast<std::size_t>(routes.GetRecordCount())));
                if (routes.GetRecordCount() > 1 && pick(2) == 0) {
                    edit = "a route deleted";
                    ASSERT_TRUE(set->DeleteRecord(CCompanyDBSet::typeRoute, r));
                    set->TouchModificationTime();
                } else {
                    edit = "a route replaced by a copy without results";
                    CCompRouteDBRec copy(*routes.GetRoute(r));
                    for (int e = 0; e < copy.GetElementCount(); ++e)
                        copy.GetElementAt(e)->SetUpdateStatus(0);
                    ASSERT_TRUE(routes.ReplaceRecord(r, copy));
                    set->TouchModificationTime();
                }
            }
        }
        const int count = routes.GetRecordCount();
        ASSERT_TRUE(set->SaveSetToFolder(folder).Saved()) << step << " " << edit;
        checkedSome += set->GetRoutesChecked() > 0 ? 1 : 0;
        keptSome += set->GetRoutesChecked() < count ? 1 : 0;
        EXPECT_EQ(RouteResults(*set), RouteResults(*Open(folder))) << step << " " << edit;
        EXPECT_EQ(UpdateLines(*set), UpdateLines(*Open(folder))) << step << " " << edit;
    }
    // Both ways were taken, and elements were relinked.
    EXPECT_GT(checkedSome, 0);
    EXPECT_GT(keptSome, 0);
    EXPECT_GT(relinked, 0);
}

TEST(UserDBSetBase, NavigationHeaderNames)
{
    CUserDBSet set;
    const struct {
        std::vector<std::string> names;
        bool nav;
    } cases[] = {
        {{"CROUTE.001", "HDRUSRDB.000"}, false}, {{"HDR_EU.000"}, true},  {{"HDR.000"}, false},
        {{"HDRUSRDB.000", "HDR_EU.000"}, false}, {{"CROUTE.001"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.HasNavHeaderFile(c.names), c.nav);
}

TEST(UserDBSetBase, DestroyingASetDeletesEveryMember)
{
    static int deaths = 0;
    struct CCountedDB : CBaseDatabase {
        ~CCountedDB() override { ++deaths; }
    };
    {
        CUserDBSet set;
        for (int i = 0; i < 3; ++i)
            set.AddDatabase(std::make_unique<CCountedDB>());
    }
    EXPECT_EQ(deaths, 3);
}

// A save reads each member file it wrote twice: once where it was written,
// the bytes the set is parsed from (its checks included), and once from
// its place after the commit, compared with those.
TEST_F(CompanySet, SaveReadsEachMemberFileBackTwice)
{
    UseSystemType(3);
    auto set = MakeSet(3, std::string(kSixRoutes) + kPoints);
    const std::string folder = m_dir.File("company");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    std::map<std::string, int> reads;
    const FileReadFaultHook previous = SetFileReadFault([&](const std::string& path) {
        ++reads[path.substr(path.find_last_of('/') + 1)];
        return false;
    });
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileReadFault(previous);
    ASSERT_TRUE(result.Saved());
    const auto files = FolderFiles(folder);
    ASSERT_EQ(files.size(), 8u);
    for (const auto& [name, bytes] : files) {
        if (name.find("HDR") != std::string::npos)
            continue;
        EXPECT_EQ(reads[name], 2) << name;
    }
    EXPECT_EQ(RecordCounts(*Open(folder)), RecordCounts(*set));
}

// A save reads its files back under the hold it saved them with: no save
// from elsewhere comes between and turns a good save into one "not read
// back".
TEST_F(CompanySet, SaveReadsBackUnderItsOwnHold)
{
    UseSystemType(2);
    auto set = MakeSet(2, std::string(kSixRoutes) + kPoints);
    const std::string folder = m_dir.File("company");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    int probes = 0, refused = 0;
    const FileReadFaultHook previous = SetFileReadFault([&](const std::string& path) {
        if (IsFileIn(folder, path)) {
            CFolderLock other;
            ++probes;
            if (!other.Acquire(folder, ELockKind::exclusive, std::chrono::milliseconds(0)))
                ++refused;
        }
        return false;
    });
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileReadFault(previous);
    EXPECT_TRUE(result.readBack);
    EXPECT_GT(probes, 0);
    EXPECT_EQ(refused, probes);
    CFolderLock after;
    EXPECT_TRUE(after.Acquire(folder, ELockKind::exclusive, std::chrono::milliseconds(0)));
}

TEST_F(CompanySet, SaveWhoseReadBackFailsKeepsTheEditedSet)
{
    UseSystemType(2);
    auto set = MakeSet(2, std::string(kSixRoutes) + kPoints);
    const std::string folder = m_dir.File("company");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    std::string error;
    ASSERT_TRUE(BuildCompanySet("airport KDDD 38.5 -75.0", *set, error)) << error;
    const std::vector<int> edited{6, 3, 3};
    ASSERT_EQ(RecordCounts(*set), edited);

    // The new files are in place; reading them back from the folder fails.
    const FileReadFaultHook previous =
        SetFileReadFault([&](const std::string& path) { return IsFileIn(folder, path); });
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileReadFault(previous);
    EXPECT_TRUE(result.commit.InPlace());
    EXPECT_FALSE(result.readBack);
    EXPECT_EQ(RecordCounts(*set), edited);
    EXPECT_EQ(RecordCounts(*Open(folder)), edited);
    // The next save writes the whole set again.
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    EXPECT_EQ(RecordCounts(*set), edited);
    EXPECT_EQ(RecordCounts(*Open(folder)), edited);
}

// A company set whose waypoint file is written one record short.
class CShortWaypointFileSet : public CCompanyDBSet {
protected:
    int SaveMemberFile(CBaseDatabase& db, const std::string& folder, int number) override
    {
        const int last = db.GetRecordCount() - 1;
        std::unique_ptr<CBaseDBRec> kept;
        if (db.GetDBType() != typeWaypoint || last < 0 || !db.GetRecordCopy(last, kept) ||
            !db.DeleteRecord(last))
            return CCompanyDBSet::SaveMemberFile(db, folder, number);
        const int written = CCompanyDBSet::SaveMemberFile(db, folder, number);
        EXPECT_EQ(db.AddRecord(*kept), last);
        return written;
    }
};

TEST_F(CompanySet, SaveThatDoesNotReadBackReplacesNothing)
{
    // Files that read back with fewer records, then files that do not read
    // at all: neither save puts its files in place, and the set keeps what
    // was edited, header fields included.
    UseSystemType(2);
    CShortWaypointFileSet set;
    set.SetSystemType(2);
    ASSERT_EQ(set.eCreateNew(m_dir.File("unused")), 0);
    std::string error;
    ASSERT_TRUE(BuildCompanySet(std::string(kSixRoutes) + kPoints, set, error)) << error;
    const std::string folder = m_dir.File("company");
    ASSERT_FALSE(set.SaveSetToFolder(folder).commit.InPlace());
    EXPECT_TRUE(FolderFiles(folder).empty());

    auto good = MakeSet(2, std::string(kSixRoutes) + kPoints);
    ASSERT_TRUE(good->SaveSetToFolder(folder).Saved());
    const auto before = FolderFiles(folder);
    for (CCompanyDBSet* s : {static_cast<CCompanyDBSet*>(&set), good.get()}) {
        ASSERT_TRUE(BuildCompanySet("airport KDDD 38.5 -75.0", *s, error)) << error;
        s->SetTitle("EDITED AIR");  // a load gives it padded
    }
    const std::vector<int> edited{6, 3, 3};
    for (CCompanyDBSet* s : {static_cast<CCompanyDBSet*>(&set), good.get()}) {
        ASSERT_EQ(RecordCounts(*s), edited);
        const std::string title = s->GetTitle();
        const std::uint32_t mask = s->GetContentMask();
        const int systemType = s->GetSystemType();
        const FileReadFaultHook previous = SetFileReadFault(
            [&](const std::string& path) { return s == &set ? false : !path.starts_with(folder + "/"); });
        EXPECT_FALSE(s->SaveSetToFolder(folder).commit.InPlace());
        SetFileReadFault(previous);
        EXPECT_EQ(FolderFiles(folder), before);
        EXPECT_EQ(RecordCounts(*s), edited);
        EXPECT_EQ(s->GetTitle(), title);
        EXPECT_EQ(s->GetContentMask(), mask);
        EXPECT_EQ(s->GetSystemType(), systemType);
    }
    // The edited set saves whole once its files read back.
    ASSERT_TRUE(good->SaveSetToFolder(folder).Saved());
    EXPECT_EQ(RecordCounts(*Open(folder)), edited);
    EXPECT_EQ(Open(folder)->GetTitle(), "EDITED AIR              ");  // padded to 24
    EXPECT_EQ(good->GetTitle(), "EDITED AIR              ");
}

TEST_F(CompanySet, NearestWaypointsMatchTheScanAsTheSetChanges)
{
    // 700 waypoints on a 0.05-degree lattice, a few doubled on the same
    // spot (ties), then one more added where the lists are made.
    UseSystemType(2);
    std::string text;
    char line[64];
    for (int i = 0; i < 700; ++i) {
        const int at = i % 97 == 5 ? i - 1 : i;
        std::snprintf(line, sizeof line, "waypoint W%04d %.2f %.2f\n", i, 40 + (at % 30) * 0.05,
                      -74 + (at / 30) * 0.05);
        text += line;
    }
    auto set = MakeSet(2, text);
    CBaseDatabase* waypoints = nullptr;
    ASSERT_TRUE(set->FindDatabase(CCompanyDBSet::typeWaypoint, waypoints));
    ASSERT_EQ(waypoints->GetRecordCount(), 700);

    const auto compare = [&](const char* when) {
        const double centres[][2] = {{40.5, -73.5}, {40.52, -73.47}, {45.0, -60.0}, {40.0, -74.0}};
        for (const auto& c : centres) {
            const CLat lat(c[0] * kDeg);
            const CLon lon(c[1] * kDeg);
            for (const int n : {1, 25, 99}) {
                CDoubleArray gridD, scanD;
                CKeyList gridK, scanK;
                for (int i = 0; i < n; ++i) {
                    gridD.Add(DBL_MAX);
                    scanD.Add(DBL_MAX);
                    gridK.Add(CVkrDatabaseKey());
                    scanK.Add(CVkrDatabaseKey());
                }
                const CVkrDatabaseKey tmpl(1, -1, -1, -1, -1, CVkrDatabaseKey::kindCompany);
                waypoints->ListNearest(lat, lon, tmpl, gridD, gridK);
                ListNearestPoints(*waypoints, lat, lon, tmpl, scanD, scanK, nullptr, nullptr);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(gridD.GetAt(i), scanD.GetAt(i)) << when << " " << c[0] << " " << n << " " << i;
                    ASSERT_EQ(gridK.GetAt(i)->m_nPart[1], scanK.GetAt(i)->m_nPart[1]) << when << " " << i;
                }
            }
        }
    };
    compare("loaded");
    std::string error;
    ASSERT_TRUE(BuildCompanySet("waypoint A0000 40.5 -73.5", *set, error)) << error;
    ASSERT_EQ(waypoints->GetRecordCount(), 701);
    compare("added");
}

TEST_F(CompanySet, SaveThroughALinkLandsWhereItPoints)
{
    UseSystemType(2);
    auto set = MakeSet(2, kAirports);
    const std::string sets = m_dir.File("sets");
    const std::string real = sets + "/real";
    std::filesystem::create_directories(real);
    ASSERT_TRUE(set->SaveSetToFolder(real).Saved());
    const std::string link = sets + "/link";
    std::filesystem::create_directory_symlink(real, link);
    std::string error;
    ASSERT_TRUE(BuildCompanySet("airport KDDD 38.5 -75.0", *set, error)) << error;
    ASSERT_TRUE(set->SaveSetToFolder(link + "/").Saved());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(set->GetPath(), link);
    EXPECT_EQ(RecordCounts(*Open(real)), (std::vector<int>{0, 4, 0}));
    EXPECT_EQ(FolderEntries(sets), (std::vector<std::string>{"link", "real"}));
}

// A save of a folder another save is writing is refused with a message
// naming the folder; the folder stays as it was, and once the other save
// is done the save goes through.
TEST_F(CompanySet, SaveOfAFolderBeingWrittenIsRefused)
{
    const std::string folder = m_dir.File("sets/company");
    ASSERT_NO_FATAL_FAILURE(SaveAirportsIn(folder));
    const auto previous = FolderFiles(folder);
    auto set = MakeSet(2, kPoints);
    CAtomicFolderWriter other(folder, [](const std::string&) { return false; });
    ASSERT_TRUE(other.Begin());
    const CSaveResult refused = set->SaveSetToFolder(folder);
    EXPECT_EQ(refused.commit.result, ECommit::unchanged);
    EXPECT_EQ(refused.refusal, "The folder " + folder +
                                   " is being written by another save or install. Try again when it has "
                                   "finished.");
    EXPECT_EQ(FolderFiles(folder), previous);
    other.Abandon();
    const CSaveResult saved = set->SaveSetToFolder(folder);
    EXPECT_TRUE(saved.Saved());
    EXPECT_EQ(saved.refusal, "");
    EXPECT_NE(FolderFiles(folder), previous);
}

// An open of a folder that another save is writing file by file waits for
// it, told so, and opens the saved set; it never reads the folder part way
// (no header in, nor a save said to have failed).
TEST_F(CompanySet, OpenDuringAFileByFileSaveWaitsAndOpensTheSavedSet)
{
    const std::string folder = m_dir.File("sets/company");
    ASSERT_NO_FATAL_FAILURE(SaveAirportsIn(folder));
    auto saved = MakeSet(2, kPoints);
    // The save stops as its first new file goes in, the old header out.
    int reached[2], release[2];
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(release), 0);
    bool stopped = false;
    const FileOpFaultHook before =
        SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
            if (op == EFileOp::exchange)
                return EINVAL;
            if (op == EFileOp::rename && !stopped && to.rfind(folder + "/", 0) == 0 &&
                from.rfind(folder + "/", 0) != 0) {
                stopped = true;
                char c = 'x';
                EXPECT_EQ(::write(reached[1], &c, 1), 1);
                EXPECT_EQ(::read(release[0], &c, 1), 1);
            }
            return 0;
        });
    bool savedResult = false;
    std::thread save([&] { savedResult = saved->SaveSetToFolder(folder).Saved(); });
    char c = 0;
    ASSERT_EQ(::read(reached[0], &c, 1), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/HDRUSRDB.000"));
    struct Waits : ILockWaitNotice {
        std::vector<std::string> texts;
        std::function<void()> first;
        void Waiting(const std::string& text) override
        {
            if (texts.empty())
                first();
            texts.push_back(text);
        }
        void WaitOver() override {}
    } waits;
    waits.first = [&] {
        char x = 'x';
        EXPECT_EQ(::write(release[1], &x, 1), 1);
        save.join();
    };
    ILockWaitNotice* noticeBefore = SetLockWaitNotice(&waits);
    CCompanyDBSet opened;
    const CCompanyOpenResult open = OpenCompanyFolder(opened, folder, 2);
    SetLockWaitNotice(noticeBefore);
    if (save.joinable()) {
        EXPECT_EQ(::write(release[1], &c, 1), 1);
        save.join();
    }
    SetFileOpFault(before);
    for (const int fd : {reached[0], reached[1], release[0], release[1]})
        ::close(fd);
    EXPECT_TRUE(savedResult);
    EXPECT_TRUE(open.opened) << open.error;
    EXPECT_EQ(open.error, "");
    EXPECT_EQ(RecordCounts(opened), (std::vector<int>{0, 2, 3}));
    ASSERT_FALSE(waits.texts.empty());
    EXPECT_EQ(waits.texts.front(), "Waiting to open\n" + folder + "\nwhile it is being written elsewhere...");
}

TEST_F(CompanySet, PreviousCopyLeftBehindIsLogged)
{
    UseSystemType(2);
    auto set = MakeSet(2, kAirports);
    const std::string sets = m_dir.File("sets");
    const std::string folder = sets + "/company";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    // The previous copy is the one an exchange leaves beside the set.
    if (!ExchangeKeepsAllOf(folder))
        GTEST_SKIP() << "saves here go file by file";
    CCapturedErrLog log;
    const FileOpFaultHook previous = SetFileOpFault(
        [](EFileOp op, const std::string&, const std::string&) { return op == EFileOp::remove ? EIO : 0; });
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileOpFault(previous);
    EXPECT_TRUE(result.Saved());
    const std::vector<std::string> entries = FolderEntries(sets);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(log.Count("The previous copy of the set could not be removed: " + sets + "/" + entries[0]), 1);
}

// A save whose files cannot all go in, and whose previous files cannot all
// go back, keeps the previous files whole and says where.
TEST_F(CompanySet, PreviousFilesThatCannotBePutBackAreKeptAndNamed)
{
    const std::string folder = m_dir.File("sets/company");
    ASSERT_NO_FATAL_FAILURE(SaveAirportsIn(folder));
    const auto previous = FolderFiles(folder);
    ASSERT_GE(previous.size(), 2u);

    auto set = MakeSet(2, kPoints);
    CCapturedErrLog log;
    int moves = 0;
    const FileOpFaultHook before = SetFileOpFault(FailedSaveWithoutRollback(folder, 2, moves));
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileOpFault(before);
    EXPECT_EQ(result.commit.result, ECommit::previousKeptNoSet);
    EXPECT_EQ(result.commit.kept, folder + "/previous files");
    EXPECT_EQ(FolderFiles(folder + "/previous files"), previous);
    EXPECT_EQ(log.Count("Saved files could not replace the set and the previous files could not be put back; "
                        "they are kept in " +
                        folder + "/previous files"),
              1);
    // The edited set is kept for another save, which finds no set in the
    // folder and names the previous files again.
    const CSaveResult again = set->SaveSetToFolder(folder);
    ASSERT_TRUE(again.Saved());
    EXPECT_EQ(again.commit.result, ECommit::committedPreviousKept);
    EXPECT_EQ(again.commit.kept, folder + "/previous files");
    EXPECT_EQ(FolderFiles(folder + "/previous files"), previous);
}

// Whichever file moved in fails, when the previous files cannot be put
// back the folder holds no set that opens; the previous files are kept.
TEST_F(CompanySet, FolderOfAFailedRollbackDoesNotOpen)
{
    const std::string folder = m_dir.File("sets/company");
    ASSERT_NO_FATAL_FAILURE(SaveAirportsIn(folder));
    const auto previous = FolderFiles(folder);
    auto set = MakeSet(2, kPoints);
    const std::size_t incoming = previous.size() + 1;  // at least as many files as before
    for (int failing = 2; failing <= static_cast<int>(incoming); ++failing) {
        SCOPED_TRACE(failing);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : previous)
            WriteAllBytes(folder + "/" + name, bytes);
        int moves = 0;
        const FileOpFaultHook before = SetFileOpFault(FailedSaveWithoutRollback(folder, failing, moves));
        const CSaveResult result = set->SaveSetToFolder(folder);
        SetFileOpFault(before);
        if (moves < failing)
            break;  // every file was in before the fault
        ASSERT_EQ(result.commit.result, ECommit::previousKeptNoSet);
        EXPECT_EQ(FolderFiles(folder + "/previous files"), previous);
        CCompanyDBSet opened;
        const CCompanyOpenResult open = OpenCompanyFolder(opened, folder, 2);
        EXPECT_FALSE(open.opened);
        // The refusal says where the previous files are.
        EXPECT_EQ(open.error, NoSet(folder) + "\n\nThe previous files of a save that failed are kept in:\n" +
                                  folder + "/previous files");
    }
}

// A save over a larger set killed before any step of its commit or of the
// clean-up after it, or failing for good from any step on (a removal stops
// part way), however it commits: the folder opens as the previous set or
// the saved one (the saved one exactly when the save says so), or holds no
// header and its refusal names the kept previous files; every kept folder
// holds the previous set whole.
TEST_F(CompanySet, KilledSaveOpensAsOneSetOrNamesThePreviousFiles)
{
    UseSystemType(2);
    std::string larger = "title ACME AIR\n";
    for (int i = 0; i < 60; ++i)
        larger += "waypoint W" + std::to_string(100 + i) + " " + std::to_string(40 + i * 0.01) + " -72.0\n";
    larger += "airport KAAA 40.5 -73.25\n";
    auto previous = MakeSet(2, larger);
    auto saved = MakeSet(2, kPoints);
    const std::string folder = m_dir.File("sets/company");
    // The record counts of each set as it opens.
    const auto countsOf = [&](CCompanyDBSet& set, const std::string& name) {
        std::filesystem::create_directories(m_dir.File(name));
        EXPECT_TRUE(set.SaveSetToFolder(m_dir.File(name)).Saved());
        return RecordCounts(*Open(m_dir.File(name)));
    };
    const std::vector<int> previousCounts = countsOf(*previous, "previous");
    const std::vector<int> savedCounts = countsOf(*saved, "saved");
    ASSERT_NE(previousCounts, savedCounts);
    std::vector<std::pair<std::string, Bytes>> previousFiles;
    const auto prepare = [&] {
        std::filesystem::remove_all(m_dir.File("sets"));
        std::filesystem::create_directories(folder);
        // A folder made anew each time: chosen for the save (Save As).
        previous->ChooseFolder(folder);
        ASSERT_TRUE(previous->SaveSetToFolder(folder).Saved());
        previousFiles = FolderFiles(folder);
        WriteAllBytes(folder + "/NOTES.TXT", Bytes{'n'});
    };
    int headerless = 0;
    // What the folder opens as: "previous", "saved", or "none" (its refusal
    // then names the kept files).
    const auto opensAs = [&] {
        EXPECT_EQ(ReadAllBytes(folder + "/NOTES.TXT"), Bytes{'n'});
        const std::vector<std::string> kept = KeptOnDisk(folder);
        for (const auto& keptFolder : kept)
            EXPECT_EQ(FolderFiles(keptFolder), previousFiles) << keptFolder;
        CCompanyDBSet opened;
        const CCompanyOpenResult open = OpenCompanyFolder(opened, folder, 2);
        if (open.opened) {
            const std::vector<int> counts = RecordCounts(opened);
            EXPECT_TRUE(counts == previousCounts || counts == savedCounts)
                << ::testing::PrintToString(counts);
            return std::string(counts == savedCounts ? "saved" : "previous");
        }
        ++headerless;
        // Named by its visible name, which the open gave it.
        const std::vector<std::string> named = CAtomicFolderWriter::FindKeptPrevious(folder);
        EXPECT_FALSE(named.empty()) << open.error;
        if (!named.empty()) {
            EXPECT_EQ(open.error, NoSet(folder) +
                                      "\n\nThe previous files of a save that failed are kept in:\n" +
                                      named.front());
        }
        return std::string("none");
    };
    StopAtEveryFolderStep(
        prepare,
        [&] {
            saved->ChooseFolder(folder);
            return saved->SaveSetToFolder(folder).Saved();
        },
        [&] { opensAs(); }, [&] { EXPECT_NE(opensAs(), "saved"); }, [&] { EXPECT_EQ(opensAs(), "saved"); },
        4);
    EXPECT_GT(headerless, 0);
}

// Through sshfs (a share that lists a directory handle's first listing
// again), a set saved into an empty folder, and another over it, lands in
// the folder chosen and opens as saved.
TEST_F(CompanySet, SavesThroughSshfsLandAndOpen)
{
    SshfsMount mount;
    if (!mount.mounted)
        GTEST_SKIP() << "no sshfs from a local sshd here (needs root, sshfs, openssh-server)";
    UseSystemType(2);
    const std::string below = mount.below + "/company", target = mount.at + "/company";
    ASSERT_EQ(::mkdir(below.c_str(), 0777), 0);
    int n = 0;
    for (const char* description : {kAirports, kPoints}) {
        SCOPED_TRACE(n);
        auto set = MakeSet(2, description);
        const std::string local = m_dir.File("local" + std::to_string(n++));
        std::filesystem::create_directories(local);
        ASSERT_TRUE(set->SaveSetToFolder(local).Saved());
        const CSaveResult saved = set->SaveSetToFolder(target);
        EXPECT_TRUE(saved.Saved()) << saved.refusal;
        EXPECT_EQ(RecordCounts(*Open(target)), RecordCounts(*Open(local)));
        EXPECT_EQ(FolderFiles(below), FolderFiles(local));
    }
}

// A member file in whose place stands a folder cannot be read: the open
// is refused and names it, whichever member it is.
TEST_F(CompanySet, MemberThatIsAFolderRefusesTheOpen)
{
    UseSystemType(2);
    const std::string saved = m_dir.File("saved");
    ASSERT_TRUE(MakeSet(2, kPoints)->SaveSetToFolder(saved).Saved());
    std::vector<std::string> members;
    for (const auto& f : FolderFiles(saved))
        if (f.first != "HDRUSRDB.000")
            members.push_back(f.first);
    members.push_back("WPT.009");  // a member not saved: the folder alone
    ASSERT_GE(members.size(), 3u);
    int n = 0;
    for (const auto& name : members) {
        SCOPED_TRACE(name);
        const std::string folder = m_dir.File("case" + std::to_string(n++));
        std::filesystem::copy(saved, folder);
        std::filesystem::remove(folder + "/" + name);
        if (name == "WPT.009")
            for (const auto& f : FolderFiles(folder))
                if (f.first.rfind("WPT.", 0) == 0)
                    std::filesystem::remove(folder + "/" + f.first);
        std::filesystem::create_directories(folder + "/" + name + "/inside");
        CCompanyDBSet set;
        const CCompanyOpenResult result = OpenCompanyFolder(set, folder, 2);
        EXPECT_FALSE(result.opened);
        EXPECT_EQ(result.error, "Unable to read file: " + name);
        EXPECT_EQ(set.GetDatabaseCount(), 0);
    }
}

// A folder under a member's name beside that member's file is no file of
// the set: the set opens. A save that brings a file of the folder's name
// cannot go on and names the folder; the set stays as it was.
TEST_F(CompanySet, FolderNamedLikeAMemberBesideItsFileIsNoFile)
{
    UseSystemType(2);
    const std::string folder = m_dir.File("set");
    ASSERT_TRUE(MakeSet(2, kPoints)->SaveSetToFolder(folder).Saved());
    std::string waypoints;
    for (const auto& f : FolderFiles(folder))
        if (f.first.rfind("WPT.", 0) == 0)
            waypoints = f.first;
    ASSERT_FALSE(waypoints.empty());
    std::filesystem::create_directories(folder + "/WPT.099/inside");
    WriteAllBytes(folder + "/WPT.099/inside/a.txt", {7});
    CCompanyDBSet set;
    const CCompanyOpenResult opened = OpenCompanyFolder(set, folder, 2);
    EXPECT_TRUE(opened.opened) << opened.error;

    // The folder under the name of the set's own waypoint file.
    const auto before = FolderFiles(folder);
    std::filesystem::rename(folder + "/WPT.099", folder + "/" + waypoints + ".moved");
    std::filesystem::rename(folder + "/" + waypoints, m_dir.File("waypoints"));
    std::filesystem::rename(folder + "/" + waypoints + ".moved", folder + "/" + waypoints);
    const CSaveResult saved = MakeSet(2, kPoints)->SaveSetToFolder(folder);
    EXPECT_FALSE(saved.commit.InPlace());
    EXPECT_EQ(saved.refusal, "The folder " + folder + "/" + waypoints + " is in the way of the set's file " +
                                 waypoints + ". Move or rename that folder, then try again.");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + waypoints + "/inside"));
    auto after = FolderFiles(folder);
    after.push_back({waypoints, ReadAllBytes(m_dir.File("waypoints"))});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(CompanySet, OpeningAFolderChecksConvertsAndTells)
{
    // Sets of modes 0 to 3, each saved under its own navigation data.
    std::string folders[4];
    std::filesystem::create_directories(m_dir.File("My.Sets"));
    for (int mode = 0; mode <= 3; ++mode) {
        UseSystemType(mode);
        auto set = MakeSet(mode, mode == 0 ? "" : kPoints);
        folders[mode] = m_dir.File("My.Sets/mode" + std::to_string(mode));
        ASSERT_TRUE(set->SaveSetToFolder(folders[mode]).Saved()) << mode;
    }
    const struct {
        int systemType, mode;
        bool opened;
        const char* error;
        const char* conversion;
    } cases[] = {
        {2, 2, true, "", ""},
        {2, 0, true, "", "Database converted to 411/511 format."},
        {1, 0, true, "", "Database converted to 214/314 format."},
        {3, 2, true, "", "Database converted to 412/512-413/513 format."},
        {4, 1, true, "", "Database converted to 610/710, 611/711 format."},
        {4, 3, true, "", ""},
        {0, 2, false, "Company database is not compatible with this Nav database", ""},
        {2, 3, false, "Unable to load - Database Failed", ""},
    };
    for (const auto& c : cases) {
        UseSystemType(c.systemType);
        CCompanyDBSet set;
        const CCompanyOpenResult result = OpenCompanyFolder(set, folders[c.mode], c.systemType);
        EXPECT_EQ(result.opened, c.opened) << c.systemType << " " << c.mode;
        EXPECT_EQ(result.fileType, c.mode);
        EXPECT_EQ(result.error, c.error) << c.systemType << " " << c.mode;
        EXPECT_EQ(result.conversionNotice, c.conversion) << c.systemType << " " << c.mode;
        EXPECT_EQ(result.converted, *c.conversion != 0);
        if (c.opened) {
            EXPECT_EQ(set.GetSystemType(), CompanyModeOfSystemType(c.systemType));
            EXPECT_EQ(set.GetSetKind(), c.mode);
            EXPECT_EQ(set.GetPath(), folders[c.mode]);
        }
    }

    // A header file's path opens its folder; other folders are told apart.
    UseSystemType(2);
    CCompanyDBSet byFile;
    EXPECT_EQ(OpenCompanyFolder(byFile, folders[2] + "/HDRUSRDB.000", 2).folder, folders[2]);
    std::filesystem::create_directories(m_dir.File("nothing"));
    const struct {
        std::string folder;
        std::string error;
    } refusals[] = {
        {m_dir.File("absent"), NotValid(m_dir.File("absent"))},
        {m_dir.File("nothing"), NoSet(m_dir.File("nothing"))},
        {m_dir.File("nav2"), "Unable to load - Invalid Header File"},
    };
    for (const auto& r : refusals) {
        CCompanyDBSet set;
        EXPECT_EQ(OpenCompanyFolder(set, r.folder, 2).error, r.error) << r.folder;
    }
    WriteAllBytes(m_dir.File("nothing/NOTES.TXT"), Bytes{1});
    CCompanyDBSet noHeader;
    EXPECT_EQ(OpenCompanyFolder(noHeader, m_dir.File("nothing"), 2).error, NoSet(m_dir.File("nothing")));

    // Navigation data newer than the set's.
    m_nav.m_timeExpiration = m_nav.m_timeExpiration + 86400;
    CCompanyDBSet older;
    const CCompanyOpenResult result = OpenCompanyFolder(older, folders[2], 2);
    EXPECT_EQ(result.dateNotice, "The selected database was created with older Nav Database");
    EXPECT_EQ(result.dateNoticeHelpId, 4149u);
}

// A set opened by a relative path (from the current folder; "." and ".."
// steps, a closing slash, a file of it) keeps its whole path, cleaned, and
// saves there; so do a load and a save by a relative path, also one
// through a link to "..".
TEST_F(CompanySet, RelativeFolderIsMadeWholeAtTheOpen)
{
    const std::string folder = m_dir.File("rel/FLEET");
    SaveAirportsIn(folder);
    const std::string relative =
        std::filesystem::path(folder).lexically_relative(std::filesystem::current_path()).string();
    ASSERT_FALSE(relative.empty());
    ASSERT_NE(relative.front(), '/');
    for (const std::string& chosen :
         {relative, "./" + relative + "/../FLEET/", relative + "//.", relative + "/HDRUSRDB.000"}) {
        SCOPED_TRACE(chosen);
        CCompanyDBSet set;
        const CCompanyOpenResult result = OpenCompanyFolder(set, chosen, 2);
        ASSERT_TRUE(result.opened) << result.error;
        EXPECT_EQ(result.folder, folder);
        EXPECT_EQ(set.GetPath(), folder);
        const CSaveResult saved = set.SaveSetToFolder(set.GetPath());
        EXPECT_TRUE(saved.Saved()) << saved.refusal;
    }
    CCompanyDBSet loaded;
    loaded.SetSystemType(2);
    EXPECT_EQ(loaded.eLoadFromPath(relative), 0);
    EXPECT_EQ(loaded.GetPath(), folder);
    auto made = MakeSet(2, kAirports);
    const CSaveResult saved = made->SaveSetToFolder(relative + "/");
    EXPECT_TRUE(saved.Saved()) << saved.refusal;
    EXPECT_EQ(made->GetPath(), folder);

    // Through a link to "..", to a folder not there yet: the save lands
    // where the kernel reads the path, not where its text would lead.
    std::filesystem::create_directory_symlink("..", m_dir.File("rel/FLEET/up"));
    auto linked = MakeSet(2, kAirports);
    const CSaveResult through = linked->SaveSetToFolder(relative + "/up/../NEWSET");
    EXPECT_TRUE(through.Saved()) << through.refusal;
    const std::string landed = std::filesystem::canonical(m_dir.Path()).string() + "/NEWSET";
    EXPECT_EQ(linked->GetPath(), landed);
    EXPECT_TRUE(std::filesystem::exists(landed + "/HDRUSRDB.000"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("rel/FLEET/NEWSET")));
}

// A folder whose reading fails at any of the open's listings: the open
// fails with a message, nothing thrown; the next open succeeds.
TEST_F(CompanySet, ListingErrorFailsTheOpen)
{
    UseSystemType(2);
    const std::string folder = m_dir.File("set");
    ASSERT_TRUE(MakeSet(2, kPoints)->SaveSetToFolder(folder).Saved());
    struct Case {
        int failing;
        std::string error;
    };
    for (const Case& c : {Case{1, NotValid(folder)}, Case{2, "Unable to read file"},
                          Case{3, "Unable to read file"}, Case{4, "Unable to read file"}}) {
        int calls = 0;
        SetFolderListingFault([&](const std::string&) { return ++calls == c.failing; });
        CCompanyDBSet set;
        CCompanyOpenResult result;
        EXPECT_NO_THROW(result = OpenCompanyFolder(set, folder, 2)) << c.failing;
        SetFolderListingFault({});
        EXPECT_FALSE(result.opened) << c.failing;
        EXPECT_EQ(result.error, c.error) << c.failing;
    }
    CCompanyDBSet set;
    EXPECT_TRUE(OpenCompanyFolder(set, folder, 2).opened);
}

// A header this account may not read: the open says so, naming the file,
// rather than that the header is invalid; once it may, the set opens.
TEST_F(CompanySet, HeaderThisAccountMayNotReadIsNamedSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch accounts";
    UseSystemType(2);
    const std::string folder = m_dir.File("set");
    ASSERT_TRUE(MakeSet(2, kPoints)->SaveSetToFolder(folder).Saved());
    std::string header;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find("HDR") != std::string::npos)
            header = entry.path().string();
    ASSERT_FALSE(header.empty());
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const uid_t other = 65534;
    for (const mode_t mode : {0600, 0644}) {
        ASSERT_EQ(::chmod(header.c_str(), mode), 0);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(other) != 0 || ::setuid(other) != 0)
                ::_exit(100);
            CCompanyDBSet set;
            const CCompanyOpenResult result = OpenCompanyFolder(set, folder, 2);
            const std::string text = result.opened ? "opened" : result.error;
            ::_exit(::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 101);
        }
        ::close(fds[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(text, mode == 0644
                            ? "opened"
                            : "The header file " + header +
                                  " cannot be read by this account. Let every account that opens the "
                                  "set read its files, then try again.");
    }
}

// The lock file and the mark of a travelling folder's kept files are
// hidden temporaries in whatever case a medium gives their names back: the
// loader's listing skips them, and the set opens and saves beside them.
TEST_F(CompanySet, LockFileAndKeptMarkInAnyCaseAreNoFilesOfTheSet)
{
    UseSystemType(2);
    const std::string folder = m_dir.File("set");
    ASSERT_TRUE(MakeSet(2, kPoints)->SaveSetToFolder(folder).Saved());
    CStringArray before;
    ASSERT_EQ(CDatabaseSet::FindFiles(before, folder, "*.*"), CDatabaseSet::statusOK);
    const std::vector<std::string> hidden = {".~LOCK.TMP", ".~Lock.Tmp", ".~travelling.tmp",
                                             ".~TRAVELLING.TMP"};
    for (const std::string& name : hidden)
        std::ofstream(folder + "/" + name) << "x";
    CStringArray names;
    ASSERT_EQ(CDatabaseSet::FindFiles(names, folder, "*.*"), CDatabaseSet::statusOK);
    EXPECT_EQ(names, before);
    CCompanyDBSet set;
    const CCompanyOpenResult opened = OpenCompanyFolder(set, folder, 2);
    EXPECT_TRUE(opened.opened) << opened.error;
    EXPECT_TRUE(set.SaveSetToFolder(folder).Saved());
}

namespace {
std::string TenRoutes()
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "route R" + std::to_string(i) + ": KNAV NAVPT ENRTE KBTH\n";
    return text;
}

}  // namespace

TEST_F(CompanySet, RoutesSaveAsTheirFiveFiles)
{
    UseSystemType(2);
    const struct {
        std::string description;
        std::vector<std::string> files;
        std::uint32_t mask;
    } cases[] = {
        {TenRoutes(),
         {"CROUTE.001", "CRTEREF1.002", "CRTEREF2.003", "CRTEREF3.004", "CRTEREF4.005", "HDRUSRDB.000"},
         0x3E},
        {TenRoutes() + "waypoint ALPHA 40.0 -72.0",
         {"CROUTE.001", "CRTEREF1.002", "CRTEREF2.003", "CRTEREF3.004", "CRTEREF4.005", "HDRUSRDB.000",
          "WPT.006"},
         0xBE},
        {TenRoutes() + "airport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0",
         {"AIRPORT.006", "CROUTE.001", "CRTEREF1.002", "CRTEREF2.003", "CRTEREF3.004", "CRTEREF4.005",
          "HDRUSRDB.000", "WPT.007"},
         0xFE},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto set = MakeSet(2, c.description);
        const std::string folder = m_dir.File("routes" + std::to_string(n++));
        ASSERT_TRUE(set->SaveSetToFolder(folder).Saved()) << n;
        EXPECT_EQ(FileNames(folder), c.files) << n;
        EXPECT_EQ(GetBE32(ReadAllBytes(folder + "/HDRUSRDB.000").data() + 88), c.mask) << n;
        // Reloaded by the save: the ten routes with their elements.
        CBaseDatabase* routes = nullptr;
        ASSERT_TRUE(set->FindDatabase(CCompanyDBSet::typeRoute, routes));
        EXPECT_EQ(routes->GetRecordCount(), 10);
        EXPECT_EQ(set->GetFreeRouteElements(),
                  set->GetRouteMemorySize() > 0 ? set->GetFreeRouteElements() : 0);
    }
}

// At start-up the splash is the progress handler: an open reports its
// long steps (route elements checked, waypoints checked) to it, so that the
// windows repaint while it runs. Without a handler nothing is called.
TEST_F(CompanySet, OpenReportsItsStepsToTheProgressHandler)
{
    class CRecorder : public IProgressHandler {
    public:
        std::vector<int> file;
        int SetFileProgress(int done) override
        {
            file.push_back(done);
            return 0;
        }
        int SetTotalProgress(int) override { return 0; }
        void SetStatusStr(const std::string&, int) override {}
    };
    UseSystemType(2);
    const std::string folder = m_dir.File("progress");
    ASSERT_TRUE(MakeSet(2, TenRoutes() + "waypoint ALPHA 40.0 -72.0")->SaveSetToFolder(folder).Saved());
    CRecorder recorder;
    IProgressHandler* previous = SetProgressHandler(&recorder);
    CCompanyDBSet set;
    const bool opened = OpenCompanyFolder(set, folder, 2).opened;
    SetProgressHandler(previous);
    ASSERT_TRUE(opened);
    // The route elements from their first, the waypoints from their first.
    EXPECT_EQ(recorder.file, (std::vector<int>{0, 0}));
}

TEST_F(CompanySet, RoutesAndPointsSaveReloadAndSaveAgainByteIdenticalInEverySystemType)
{
    for (int systemType = 0; systemType <= 4; ++systemType) {
        UseSystemType(systemType);
        auto set = MakeSet(systemType, TenRoutes() + (systemType == 0 ? "" : kPoints));
        const std::string first = m_dir.File("rfirst" + std::to_string(systemType));
        ASSERT_TRUE(set->SaveSetToFolder(first).Saved()) << systemType;
        EXPECT_EQ(FolderFiles(first).size(), systemType == 0 ? 6u : 8u) << systemType;
        auto reread = Open(first);
        const std::string second = m_dir.File("rsecond" + std::to_string(systemType));
        ASSERT_TRUE(reread->SaveSetToFolder(second).Saved());
        EXPECT_EQ(FolderFiles(second), FolderFiles(first)) << systemType;
    }
}

TEST_F(CompanySet, NewSetMembersBySystemType)
{
    const std::vector<std::uint16_t> routeMembers{496, 497, 498, 499, 500};
    std::vector<std::uint16_t> all = routeMembers;
    all.push_back(178);
    all.push_back(215);
    for (int systemType = 0; systemType <= 4; ++systemType) {
        UseSystemType(systemType);
        auto set = MakeSet(systemType);
        EXPECT_EQ(MemberTypes(*set), systemType == 0 ? routeMembers : all) << systemType;
        EXPECT_EQ(MemberNames(*set)[0], "CROUTE.001");
        EXPECT_EQ(MemberNames(*set)[4], "CRTEREF4.005");
    }
}

TEST_F(CompanySet, RouteBudgetAtCreationAndAtLoadAlike)
{
    UseSystemType(4);
    m_nav.m_nFolderBytes = 5000000;
    auto set = MakeSet(4, TenRoutes());
    EXPECT_EQ(set->GetRouteMemorySize(), 22209728);
    const std::string folder = m_dir.File("budget");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    EXPECT_EQ(set->GetRouteMemorySize(), 22209728);
    EXPECT_EQ(Open(folder)->GetRouteMemorySize(), 22209728);
}

TEST_F(CompanySet, DroppedRouteMembersComeBackAtTheFront)
{
    UseSystemType(2);
    auto set = MakeSet(2, "airport KAAA 40.5 -73.25\nwaypoint ALPHA 40.0 -72.0");
    // An empty route database leaves with its four element databases.
    set->SetDbTypes(-1, -1);
    EXPECT_EQ(set->GetContentMask(), 0xC0u);
    EXPECT_EQ(MemberTypes(*set), (std::vector<std::uint16_t>{178, 215}));
    std::string error;
    ASSERT_TRUE(BuildCompanySet("route R1: KNAV NAVPT KBTH", *set, error)) << error;
    EXPECT_EQ(MemberTypes(*set), (std::vector<std::uint16_t>{496, 497, 498, 499, 500, 178, 215}));
    EXPECT_EQ(MemberNames(*set),
              (std::vector<std::string>{"CROUTE.110", "CRTEREF1.111", "CRTEREF2.112", "CRTEREF3.113",
                                        "CRTEREF4.114", "AIRPORT.006", "WPT.007"}));
}

TEST_F(CompanySet, RouteCheckAtOpenEndsAsEachRouteCheckedAlone)
{
    // The open looks the routes' waypoints up together, a walk through each
    // navigation member; every element must end as its route checked alone,
    // also where the member's records are out of order (there the search by
    // identifier finds AAA and DUP, not ZZZ and MMM).
    m_extraNav =
        "region CAN\nenroute ZZZ 45 -75\nenroute MMM 45.1 -75\nenroute AAA 45.2 -75\n"
        "enroute DUP 45.3 -75\nenroute DUP 45.4 -75\n";
    UseSystemType(2);
    const std::string folder = m_dir.File("check");
    ASSERT_TRUE(MakeSet(2,
                        "waypoint ALPHA 40.0 -72.0\nroute R1: KNAV ZZZ MMM AAA DUP ENRTE KBTH\n"
                        "route R2: KNAV NDBX NAVPT DUP KBTH\n")
                    ->SaveSetToFolder(folder)
                    .Saved());

    // The same points, the CAN waypoints written raw in the order above.
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(ParseNavDbDescription(UserSetNavHeader(2, -1, "2026-04-16") + kUserSetNavPoints + m_extraNav,
                                      desc, error))
        << error;
    CNavDbFileDesc* unsorted = nullptr;
    for (const auto& f : desc.files)
        if (f->kind == CJeppesenDBSet::kindEnroute && f->records.size() == 5)
            unsorted = f.get();
    ASSERT_NE(unsorted, nullptr);
    constexpr int kLength = CJeppEnrouteRec::kPackedLength;
    unsorted->recordLength = kLength;
    unsorted->rawRecords.resize(5 * kLength);
    for (std::size_t i = 0; i < 5; ++i)
        unsorted->records[i]->PackRecord(unsorted->rawRecords.data() + i * kLength);
    unsorted->records.clear();
    unsorted->raw = true;
    ASSERT_TRUE(WriteNavDbFolder(desc, m_dir.File("next"), error)) << error;
    CJeppesenDBSet next;
    int cancel = 0;
    ASSERT_EQ(next.LoadDirectory(m_dir.File("next"), nullptr, nullptr, nullptr, &cancel, false), 0);
    m_state.m_pNav = &next;

    CCompanyDBSet set;
    ASSERT_TRUE(OpenCompanyFolder(set, folder, 2).opened);
    CBaseDatabase* db = nullptr;
    ASSERT_TRUE(set.FindDatabase(CCompanyDBSet::typeRoute, db));
    const auto* routes = dynamic_cast<CCompRouteDB*>(db);
    ASSERT_NE(routes, nullptr);
    ASSERT_EQ(routes->GetRecordCount(), 2);
    const auto keyOf = [](const CRouteRefDBRec* element) {
        const auto* body = dynamic_cast<const CRouteWaypointBody*>(element->GetBody());
        return body ? body->GetCachedKey() : CVkrDatabaseKey();
    };
    int compared = 0;
    for (int r = 0; r < 2; ++r) {
        const CCompRouteDBRec* opened = routes->GetRoute(r);
        ASSERT_NE(opened, nullptr);
        CCompRouteDBRec alone(*opened);
        alone.CheckAgainstNavDB(&set);
        ASSERT_EQ(opened->GetElementCount(), alone.GetElementCount());
        for (int i = 0; i < alone.GetElementCount(); ++i, ++compared) {
            const CRouteRefDBRec* got = opened->GetElementAt(i);
            const CRouteRefDBRec* want = alone.GetElementAt(i);
            EXPECT_EQ(got->GetUpdateStatus(), want->GetUpdateStatus()) << r << " " << i;
            EXPECT_EQ(keyOf(got), keyOf(want)) << r << " " << i;
        }
    }
    EXPECT_EQ(compared, 7 + 5);
    // The out-of-order member is met: ZZZ and MMM are not found there.
    const CCompRouteDBRec* r1 = routes->GetRoute(0);
    EXPECT_NE(r1->GetElementAt(1)->GetUpdateStatus(), 0);
    EXPECT_NE(r1->GetElementAt(2)->GetUpdateStatus(), 0);
    EXPECT_EQ(r1->GetElementAt(3)->GetUpdateStatus(), 0);
}

// A link to a private folder put at the set folder's name after the set was
// opened, or after its last save: the save refuses, saying the folder was
// moved or replaced since, and nothing is written, locked or made in the
// private folder. Chosen again (Save As), the link is followed.
TEST_F(CompanySet, ALinkPutAtTheSetsNameSinceTheOpenOrTheLastSaveIsRefused)
{
    const std::string folder = m_dir.File("company"), aside = folder + ".aside";
    const std::string privateFolder = m_dir.File("private");
    SaveAirportsIn(folder);
    for (const bool sinceOpen : {true, false}) {
        SCOPED_TRACE(sinceOpen ? "since the open" : "since the last save");
        std::filesystem::create_directories(privateFolder);
        WriteAllBytes(privateFolder + "/NOTES.TXT", Bytes{'p'});
        auto set = Open(folder);
        if (!sinceOpen) {
            ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
        }
        ASSERT_EQ(::rename(folder.c_str(), aside.c_str()), 0);
        ASSERT_EQ(::symlink(privateFolder.c_str(), folder.c_str()), 0);
        const CSaveResult result = set->SaveSetToFolder(folder);
        EXPECT_EQ(result.commit.result, ECommit::unchanged);
        EXPECT_EQ(
            result.refusal,
            "The folder " + folder +
                " is no longer the one the set was opened from or last saved to: it was moved, removed or "
                "replaced "
                "since (by another program's save, a rename, a link or another folder put under its name, or "
                "its "
                "disk taken out and put back), so nothing was written or locked there and the set was not "
                "saved. "
                "Open the set again to see what is there now, or save this one elsewhere with Save As.");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(privateFolder),
                                std::filesystem::directory_iterator()),
                  1);
        EXPECT_EQ(RecordCounts(*Open(aside)), RecordCounts(*set));
        set->ChooseFolder(folder);
        EXPECT_TRUE(set->SaveSetToFolder(folder).Saved());
        EXPECT_EQ(RecordCounts(*Open(privateFolder)), RecordCounts(*set));
        EXPECT_EQ(ReadAllBytes(privateFolder + "/NOTES.TXT"), Bytes{'p'});
        ASSERT_EQ(::unlink(folder.c_str()), 0);
        ASSERT_EQ(::rename(aside.c_str(), folder.c_str()), 0);
        std::filesystem::remove_all(privateFolder);
    }
}

// A save whose exchange was found changed (the new set's folder moved away
// as it was checked) and whose undo failed, the new set standing at the
// folder's name all the same: saved, and the result says what the undo
// left where the user must look.
TEST_F(CompanySet, ASaveWhoseUndoFailedIsSavedAndSaysWhatItLeft)
{
    const std::string folder = m_dir.File("company");
    SaveAirportsIn(folder);
    auto set = Open(folder);
    bool exchanged = false;
    const FileOpFaultHook previous = SetFileOpFault(UndoFailsAt(folder, exchanged));
    const CSaveResult result = set->SaveSetToFolder(folder);
    SetFileOpFault(previous);
    if (!exchanged)
        GTEST_SKIP() << "saves here go file by file";
    EXPECT_TRUE(result.Saved());
    EXPECT_EQ(result.commit.result, ECommit::committed);
    EXPECT_EQ(result.refusal,
              "The folder " + folder +
                  " was moved or replaced while the save was in progress (another folder or a link was put "
                  "at its name), and undoing the save failed: the new set now stands at " +
                  folder +
                  ", and the folder that held the previous set is wherever that change put it. "
                  "Check both.");
    EXPECT_EQ(result.commit.refusal, result.refusal);
    // The set folder is the one the save left: the next save goes there.
    EXPECT_TRUE(set->SaveSetToFolder(folder).Saved());
}
