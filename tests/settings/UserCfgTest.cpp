#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/Paths.h"
#include "settings/SettingsFixture.h"
#include "settings/UserCfg.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {
using UserCfg = SettingsFixture;

std::vector<int> Mru(const CUserCfg& cfg)
{
    return std::vector<int>(std::begin(cfg.m_anMru), std::end(cfg.m_anMru));
}
}  // namespace

TEST_F(UserCfg, EveryDefaultIsStoredUnderItsName)
{
    struct Row {
        const char* section;
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {"", "Last Nav DB", "FMS1"},
        {"", "Mdn Root", ""},
        {"", "AutoExpand", "0"},
        {"", "DontShowDiskNotEmpty", "0"},
        {"FMS1\\Almanac", "Almanac Filename", ""},
        {"FMS1\\Database", "FMS Nav Database", ""},
        {"FMS1\\Database", "Company Database", ""},
        {"FMS1\\Database", "Pilot Data", ""},
        {"FMS1\\Database", "GPS Prediction", ""},
        {"FMS1\\Database", "Import Export Path", ""},
        {"FMS1\\Database", "Last FileType", "1"},
        {"FMS1\\Database", "Disable Data", "0"},
        {"FMS1\\Route Defaults", "Route Spacing", "60.0"},
        {"FMS1\\Preferences", "First Execution", "0"},
        {"FMS1\\Preferences", "List Sort Mode", "1"},
        {"FMS1\\Preferences", "Route Sort", "1"},
        {"FMS1\\Preferences", "Load Almanac", "0"},
        {"FMS1\\Preferences", "Load Nav", "0"},
        {"FMS1\\Preferences", "Load Company", "0"},
        {"FMS1\\Preferences", "Load Pilot", "0"},
        {"FMS1\\Preferences", "GPS Type", "5"},
        {"FMS1\\Preferences", "Program Mode", "3"},
        {"FMS1\\Preferences", "Magnetic", "1"},
        {"FMS1\\Preferences", "Selective Availability Flag", "1"},
        {"FMS1\\Preferences", "Fuel In Lbs", "1"},
        {"FMS1\\Preferences", "Distance Units", "1"},
        {"FMS1\\Preferences", "Flight Speed", "400"},
        {"FMS1\\Preferences", "Fuel Rate", "100"},
        {"FMS1\\Preferences", "Fuel Reserves", "1"},
        {"FMS1\\Preferences", "List Number", "99"},
        {"FMS1\\Preferences", "Precision", "2"},
        {"FMS1\\Preferences", "Show hX legs", "1"},
        {"FMS1\\Preferences", "Temp Path", ""},
        {"FMS1\\Preferences", "Update Source", ""},
        {"FMS1\\Preferences", "Type Mask", "0"},
        {"FMS1\\Preferences", "Area Mask", "0"},
        {"FMS1\\Window", "Norm Left", "100"},
        {"FMS1\\Window", "Norm Top", "50"},
        {"FMS1\\Window", "Norm Right", "840"},
        {"FMS1\\Window", "Norm Bot", "530"},
        {"FMS1\\Excluded Satellites", "GPS Exclude", "0"},
        {"FMS1\\Reports", "Extra Info", "0"},
    };
    CUserCfg cfg;
    EXPECT_EQ(cfg.m_wInit, 1);
    EXPECT_EQ(Mru(cfg), std::vector<int>(5, -1));
    EXPECT_DOUBLE_EQ(cfg.m_dRouteSpacing, 60.0);
    EXPECT_FALSE(cfg.GetGpsSite().empty());
    EXPECT_FALSE(cfg.m_strGlonassSite.empty());
    ASSERT_TRUE(cfg.LoadSave(1));
    const auto file = Reread();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.section) + " / " + r.name);
        EXPECT_TRUE(file->HasValue(r.section, r.name));
        EXPECT_EQ(file->GetProfileString(r.section, r.name, "<missing>"), r.text);
    }
    // Numbers are stored as numbers, "Route Spacing" and "GPS Exclude" as texts.
    const std::string text = ReadAllText(storePath);
    EXPECT_NE(text.find("Flight Speed=400\n"), std::string::npos);
    EXPECT_NE(text.find("Route Spacing=\"60.0\"\n"), std::string::npos);
    EXPECT_NE(text.find("GPS Exclude=\"0\"\n"), std::string::npos);
    // Slot paths are written only by the slot operations.
    EXPECT_FALSE(file->HasValue("FMS1", "Path"));
}

TEST_F(UserCfg, AnEmptyStoreGivesFoldersUnderTheRoot)
{
    CUserCfg cfg;
    cfg.m_nFirstExecution = 9;
    ASSERT_TRUE(cfg.LoadSave(0));
    const std::string root = DefaultRootFolder() + "/";
    EXPECT_EQ(cfg.m_strLastNavDB, "FMS1");
    EXPECT_EQ(cfg.GetRootPath(), root);
    EXPECT_EQ(cfg.GetCompanyDBPath(), root + "Company");
    EXPECT_EQ(cfg.GetPilotDBPath(), root + "Pilot");
    EXPECT_EQ(cfg.GetGpsFilePath(), root + "Gps/");
    EXPECT_EQ(cfg.GetAlmanacFileName(), root + "Gps/");
    EXPECT_EQ(cfg.GetNavDataPath(), root + "NavData/");
    EXPECT_EQ(cfg.GetExportPath(), root);
    EXPECT_EQ(cfg.m_strTempPath, root);
    EXPECT_EQ(cfg.GetUpdateSource(), root);
    EXPECT_TRUE(cfg.GetNavFolders().empty());
    EXPECT_EQ(cfg.m_nFirstExecution, 0);
    EXPECT_EQ(cfg.m_nFlightSpeed, 400);
}

TEST_F(UserCfg, LoadAppliesTheLimits)
{
    struct Row {
        const char* name;
        int stored;
        int CUserCfg::*member;
        int expected;
    };
    const Row rows[] = {
        {"Flight Speed", 5, &CUserCfg::m_nFlightSpeed, 400},
        {"Flight Speed", 9, &CUserCfg::m_nFlightSpeed, 400},
        {"Flight Speed", 10, &CUserCfg::m_nFlightSpeed, 10},
        {"Flight Speed", 999, &CUserCfg::m_nFlightSpeed, 999},
        {"Flight Speed", 1000, &CUserCfg::m_nFlightSpeed, 400},
        {"Flight Speed", -20, &CUserCfg::m_nFlightSpeed, 400},  // compared unsigned
        {"Precision", 7, &CUserCfg::m_nPrecision, 4},
        {"Precision", 0, &CUserCfg::m_nPrecision, 2},
        {"Precision", -3, &CUserCfg::m_nPrecision, 2},
        {"Precision", 3, &CUserCfg::m_nPrecision, 3},
        {"GPS Type", 11, &CUserCfg::m_nGpsType, 11},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.stored));
        store.WriteProfileInt("FMS1\\Preferences", r.name, r.stored);
        CUserCfg cfg;
        cfg.LoadSave(0);
        EXPECT_EQ(cfg.*r.member, r.expected);
    }
}

TEST_F(UserCfg, RouteSpacingIsADecimalText)
{
    struct Row {
        const char* stored;
        double expected;
    };
    const Row rows[] = {
        {"12.5", 12.5}, {"0", 60.0},   {"abc", 60.0}, {"", 60.0},      {" 7.25nm", 7.25},
        {"+4", 4.0},    {"inf", 60.0}, {"nan", 60.0}, {"1e400", 60.0}, {"2e1", 20.0},
    };
    store.WriteProfileString("FMS1\\Database", "Import Export Path", "/media/stick");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        store.WriteProfileString("FMS1\\Route Defaults", "Route Spacing", r.stored);
        CUserCfg cfg;
        cfg.LoadSave(0);
        EXPECT_DOUBLE_EQ(cfg.m_dRouteSpacing, r.expected);
        EXPECT_EQ(cfg.GetExportPath(), "/media/stick");
    }
    // Written with one decimal, whatever the C library's locale says.
    CUserCfg cfg;
    cfg.m_dRouteSpacing = 12.34;
    cfg.SaveSettings("FMS1");
    EXPECT_EQ(store.GetProfileString("FMS1\\Route Defaults", "Route Spacing"), "12.3");
}

TEST_F(UserCfg, StoredFoldersAreKeptOnlyWhenTheyExist)
{
    const std::string company = dir.File("Data/Company DB");  // mixed case kept as it is
    fs::create_directories(company);
    fs::create_directories(dir.File("Data/Pilot"));
    store.WriteProfileString("FMS1\\Database", "Company Database", company);
    store.WriteProfileString("FMS1\\Database", "Pilot Data", dir.File("Data/Missing"));
    store.WriteProfileString("FMS1\\Database", "GPS Prediction", "Data/Pilot");  // relative
    store.WriteProfileString("FMS1\\Almanac", "Almanac Filename", "");
    store.WriteProfileString("FMS1\\Preferences", "Temp Path", "");
    store.WriteProfileString("FMS1\\Preferences", "Update Source", "/src/Nav");
    store.WriteProfileString("FMS1\\Database", "FMS Nav Database", "/ignored/");
    CUserCfg cfg;
    cfg.LoadSave(0);
    const std::string root = cfg.GetRootPath();
    EXPECT_EQ(cfg.GetCompanyDBPath(), company);
    EXPECT_EQ(cfg.GetPilotDBPath(), root + "Pilot");
    EXPECT_EQ(cfg.GetGpsFilePath(), root + "Gps/");
    EXPECT_EQ(cfg.GetAlmanacFileName(), root + "Gps/");
    EXPECT_EQ(cfg.m_strTempPath, root);
    EXPECT_EQ(cfg.GetUpdateSource(), "/src/Nav");
    EXPECT_EQ(cfg.GetNavDataPath(), root + "NavData/");
}

TEST_F(UserCfg, RootFolderMustBeAbsoluteAndEndsWithASlash)
{
    store.WriteProfileString("", "Mdn Root", "/opt/Mdn");
    CUserCfg cfg;
    cfg.LoadSave(0);
    EXPECT_EQ(cfg.GetRootPath(), "/opt/Mdn/");
    EXPECT_EQ(cfg.GetCompanyDBPath(), "/opt/Mdn/Company");

    store.WriteProfileString("", "Mdn Root", "relative/root/");
    cfg.LoadSave(0);
    EXPECT_EQ(cfg.GetRootPath(), DefaultRootFolder() + "/");
}

TEST_F(UserCfg, SlotsLoadInRecentUseOrderWithTheirCase)
{
    store.WriteProfileString("FMS2", "Path", "/Data/NavB");
    store.WriteProfileInt("FMS2", "MRU Order", 0);
    store.WriteProfileString("FMS4", "Path", "/Data/NavD/");
    store.WriteProfileInt("FMS4", "MRU Order", 1);
    store.WriteProfileString("FMS5", "Path", "/Data/NavE");
    store.WriteProfileInt("FMS5", "MRU Order", 7);  // ignored
    store.WriteProfileInt("FMS3", "MRU Order", 2);  // no path: ignored
    CUserCfg cfg;
    cfg.LoadSave(0);
    EXPECT_EQ(Mru(cfg), (std::vector<int>{1, 3, -1, -1, -1}));
    EXPECT_EQ(cfg.GetNavDataPath(), "/Data/NavB/");
    EXPECT_EQ(cfg.GetNavFolders(), (std::vector<std::string>{"/Data/NavB/", "/Data/NavD/"}));
}

TEST_F(UserCfg, AddNavDatabaseTakesTheFirstFreeSlot)
{
    CUserCfg cfg;
    cfg.m_anMru[0] = 1;
    cfg.m_anMru[1] = 3;
    cfg.AddNavDatabase("/nav/New");
    EXPECT_EQ(Mru(cfg), (std::vector<int>{0, 1, 3, -1, -1}));
    EXPECT_EQ(cfg.m_strLastNavDB, "FMS1");
    EXPECT_EQ(cfg.GetNavDataPath(), "/nav/New");
    // Written at once.
    const auto file = Reread();
    EXPECT_EQ(file->GetProfileString("", "Last Nav DB"), "FMS1");
    EXPECT_EQ(file->GetProfileString("FMS1", "Path"), "/nav/New");
    EXPECT_EQ(file->GetProfileInt("FMS1", "MRU Order", -9), 0);
    EXPECT_EQ(file->GetProfileInt("FMS2", "MRU Order", -9), 1);
    EXPECT_EQ(file->GetProfileInt("FMS4", "MRU Order", -9), 2);
}

TEST_F(UserCfg, AddNavDatabaseWithEverySlotUsedStartsAgain)
{
    CUserCfg cfg;
    for (int i = 0; i < 5; ++i)
        cfg.AddNavDatabase("/nav/" + std::to_string(i));
    EXPECT_EQ(Mru(cfg), (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(cfg.m_strLastNavDB, "FMS5");
    cfg.m_nFirstExecution = 9;

    cfg.AddNavDatabase("/nav/again");
    EXPECT_EQ(Mru(cfg), (std::vector<int>{0, -1, -1, -1, -1}));
    EXPECT_EQ(cfg.m_strLastNavDB, "FMS1");
    EXPECT_EQ(cfg.m_nFirstExecution, 0);
    const auto file = Reread();
    EXPECT_EQ(file->GetProfileString("FMS1", "Path"), "/nav/again");
    for (int n = 2; n <= 5; ++n) {
        const std::string key = "FMS" + std::to_string(n);
        EXPECT_EQ(file->GetProfileString(key, "Path", "x"), "") << key;
        EXPECT_EQ(file->GetProfileInt(key, "MRU Order", 0), -1) << key;
    }
    // The next run finds the one database.
    Reopen();
    CUserCfg next;
    next.LoadSave(0);
    EXPECT_EQ(next.GetNavFolders(), std::vector<std::string>{"/nav/again/"});
}

TEST_F(UserCfg, SelectAndRemoveRewriteTheOrder)
{
    CUserCfg cfg;
    cfg.AddNavDatabase("/nav/a");  // slot 0
    cfg.AddNavDatabase("/nav/b");  // slot 1
    cfg.AddNavDatabase("/nav/c");  // slot 2
    EXPECT_EQ(Mru(cfg), (std::vector<int>{2, 1, 0, -1, -1}));

    cfg.SelectMruNavDatabase(2);
    EXPECT_EQ(Mru(cfg), (std::vector<int>{0, 2, 1, -1, -1}));
    EXPECT_EQ(cfg.m_strLastNavDB, "FMS1");
    auto file = Reread();
    EXPECT_EQ(file->GetProfileString("", "Last Nav DB"), "FMS1");
    EXPECT_EQ(file->GetProfileInt("FMS1", "MRU Order", -9), 0);
    EXPECT_EQ(file->GetProfileInt("FMS3", "MRU Order", -9), 1);
    EXPECT_EQ(file->GetProfileInt("FMS2", "MRU Order", -9), 2);

    // Positions outside the list, or empty ones, change nothing.
    for (const int position : {-1, 3, 5}) {
        cfg.SelectMruNavDatabase(position);
        EXPECT_EQ(Mru(cfg), (std::vector<int>{0, 2, 1, -1, -1}));
        EXPECT_EQ(cfg.m_strLastNavDB, "FMS1");
    }
    EXPECT_EQ(cfg.RemoveNavDatabase(5), 0);
    EXPECT_EQ(cfg.RemoveNavDatabase(-1), 0);

    EXPECT_EQ(cfg.RemoveNavDatabase(1), 1);  // slot 2 goes
    EXPECT_EQ(Mru(cfg), (std::vector<int>{0, 1, -1, -1, -1}));
    file = Reread();
    EXPECT_EQ(file->GetProfileString("FMS3", "Path", "x"), "");
    EXPECT_EQ(file->GetProfileInt("FMS3", "MRU Order", 0), -1);
    EXPECT_EQ(file->GetProfileInt("FMS2", "MRU Order", -9), 1);
    EXPECT_EQ(cfg.RemoveNavDatabase(4), 1);  // an empty position: nothing to clear
    EXPECT_FALSE(file->HasValue("FMS0", "Path"));
}

TEST_F(UserCfg, WindowRectangle)
{
    CUserCfg cfg;
    const CUserCfg::WindowRect def{100, 50, 840, 530};
    struct Row {
        CUserCfg::WindowRect set;
        CUserCfg::WindowRect stored;
    };
    const Row rows[] = {
        {{10, 20, 300, 400}, {10, 20, 300, 400}},
        {{-32000, -32000, -31840, -31972}, def},  // a minimised window
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{300, 20, 10, 400}, def},
        {{10, 400, 300, 20}, def},
    };
    for (const Row& r : rows) {
        cfg.SetWindowRect(r.set);
        EXPECT_EQ(cfg.m_rectWindow, r.stored);
    }
    CUserCfg::WindowRect out{1, 2, 3, 4};
    cfg.m_rectWindow = {5, 5, 5, 90};
    EXPECT_EQ(cfg.GetWindowRect(out), 0);
    EXPECT_EQ(out, (CUserCfg::WindowRect{1, 2, 3, 4}));
    cfg.SetDefaultWindowRect();
    EXPECT_EQ(cfg.GetWindowRect(out), 1);
    EXPECT_EQ(out, def);
}

TEST_F(UserCfg, GpsTypeAbove11IsAnAssertion)
{
    CCapturedErrLog log;
    CUserCfg cfg;
    cfg.SetGpsType(11);
    EXPECT_EQ(log.Assertions(), 0);
    cfg.SetGpsType(12);
    EXPECT_EQ(log.Assertions(), 1);
    EXPECT_EQ(cfg.GetGpsType(), 12);
}

TEST_F(UserCfg, EveryValueSurvivesSaveAndLoad)
{
    const std::string root = dir.File("Root") + "/";
    for (const char* sub : {"Almanacs", "Comp", "Pilots", "Predictions"})
        fs::create_directories(root + sub);
    WriteAllBytes(root + "Almanacs/current.alm", {'x'});

    CUserCfg a;
    a.m_strRootPath = root;
    a.AddNavDatabase(root + "NavA/");
    a.AddNavDatabase(root + "NavB/");  // slot 1 is now the active one
    a.m_strAlmanacFileName = root + "Almanacs/current.alm";
    a.m_SatBlackball.SetFlag(2, 1);
    a.m_SatBlackball.SetFlag(16, 1);
    a.m_FlightPlanInfo.m_strRemarks = "RMK";
    a.m_FlightPlanInfo.m_ExtraInfo.m_anFlags[4] = 1;
    a.m_dRouteSpacing = 12.5;
    a.m_nGpsType = 7;
    a.m_nListSortMode = 2;
    a.m_nRouteSort = 0;
    a.m_bLoadAlmanac = 1;
    a.m_bLoadNav = 1;
    a.m_bLoadCompany = 1;
    a.m_bLoadPilot = 1;
    a.m_nProgramMode = 4;
    a.m_bFuelInLbs = 0;
    a.m_nPrecision = 3;
    a.m_strCompanyDBPath = root + "Comp";
    a.m_strPilotDBPath = root + "Pilots";
    a.m_strGpsFilePath = root + "Predictions";
    a.m_nLastFileType = 2;
    a.m_bMagnetic = 0;
    a.m_nDistanceUnits = 0;
    a.m_bSelectiveAvailability = 0;
    a.m_bShowHoldLegs = 0;
    a.m_nDisableData = 3;
    a.m_nFlightSpeed = 180;
    a.m_nFuelRate = 55;
    a.m_nFuelReserves = 45;
    a.m_nListNumber = 12;
    a.m_nFirstExecution = 9;
    a.m_rectWindow = {11, 22, 333, 444};
    a.m_strGpsSite = "https://example.org/gps";
    a.m_strGlonassSite = "https://example.org/glonass";
    a.m_strExportPath = "/media/Stick";
    a.m_strTempPath = "/tmp/Mdn";
    a.m_strUpdateSource = "/media/Cdrom";
    a.m_nTypeMask = 0x81F;
    a.m_nAreaMask = -1;
    a.m_bDontShowDiskNotEmpty = 1;
    a.m_bAutoExpand = 1;
    ASSERT_TRUE(a.LoadSave(1));
    EXPECT_TRUE(Reread()->HasValue("FMS2\\Preferences", "Flight Speed"));

    Reopen();
    CUserCfg b;
    ASSERT_TRUE(b.LoadSave(0));
    EXPECT_EQ(b.m_strLastNavDB, "FMS2");
    EXPECT_EQ(Mru(b), (std::vector<int>{1, 0, -1, -1, -1}));
    EXPECT_EQ(b.GetNavFolders(), (std::vector<std::string>{root + "NavB/", root + "NavA/"}));
    EXPECT_EQ(b.GetNavDataPath(), root + "NavB/");
    EXPECT_EQ(b.m_SatBlackball.GetMask(), a.m_SatBlackball.GetMask());
    EXPECT_EQ(b.m_FlightPlanInfo.m_strRemarks, "RMK");
    EXPECT_EQ(b.m_FlightPlanInfo.m_ExtraInfo.m_anFlags[4], 1);
    EXPECT_EQ(b.m_nFirstExecution, 9);
    EXPECT_EQ(b.m_nAreaMask, -1);
    EXPECT_EQ(b.m_rectWindow, a.m_rectWindow);
    EXPECT_DOUBLE_EQ(b.m_dRouteSpacing, 12.5);

    // Saving what was loaded writes the same file: every value came back
    // into the member it was written from.
    CSettingsStore first;
    CSettingsStore second;
    SetProfileStore(&first);
    a.LoadSave(1);
    SetProfileStore(&second);
    b.LoadSave(1);
    SetProfileStore(&store);
    EXPECT_EQ(second.Format(), first.Format());
}

TEST_F(UserCfg, SettingsFollowTheActiveSlot)
{
    store.WriteProfileString("", "Last Nav DB", "FMS3");
    store.WriteProfileInt("FMS1\\Preferences", "Flight Speed", 111);
    store.WriteProfileInt("FMS3\\Preferences", "Flight Speed", 333);
    store.WriteProfileString("FMS3\\Excluded Satellites", "GPS Exclude", "5");
    store.WriteProfileString("FMS3\\Reports", "Aircraft ID", "N123");
    CUserCfg cfg;
    cfg.LoadSave(0);
    EXPECT_EQ(cfg.m_nFlightSpeed, 333);
    EXPECT_EQ(cfg.m_SatBlackball.GetMask(), 5u);
    EXPECT_EQ(cfg.m_FlightPlanInfo.m_strAircraftId, "N123");
}

TEST_F(UserCfg, ADamagedStoreFileGivesDefaultsForWhatCannotBeRead)
{
    const std::string text =
        "Last Nav DB=\"FMS1\"\n"
        "\x7f\x45LF\x02\x01\x01 binary rubbish \xff\xfe\n"
        "[FMS1\\Preferences]\n"
        "Flight Speed=fast\n"
        "Precision=3\n"
        "Fuel Rate=\"12\n"
        "List Number=\"77\"\n"
        "[FMS1\\Window\n"
        "Norm Left=5\n"
        "[FMS1\\Excluded Satellites]\n"
        "GPS Exclude=\"junk\"\n";
    fs::create_directories(fs::path(storePath).parent_path());
    WriteAllBytes(storePath, std::vector<unsigned char>(text.begin(), text.end()));
    Reopen();
    CUserCfg cfg;
    cfg.m_SatBlackball.SetAll(1);
    ASSERT_TRUE(cfg.LoadSave(0));
    EXPECT_EQ(cfg.m_nFlightSpeed, 400);
    EXPECT_EQ(cfg.m_nPrecision, 3);
    EXPECT_EQ(cfg.m_nFuelRate, 100);
    EXPECT_EQ(cfg.m_nListNumber, 77);
    EXPECT_EQ(cfg.m_rectWindow.left, 100);
    EXPECT_EQ(cfg.m_SatBlackball.GetMask(), 0u);
    // Saving writes a clean file again.
    ASSERT_TRUE(cfg.LoadSave(1));
    EXPECT_EQ(Reread()->GetSkippedLines(), 0);
}

TEST(InitObject, ValueSerialisesAsTwoLittleEndianBytes)
{
    CTempDir dir;
    const std::string path = dir.File("init.bin");
    CInitObject a;
    EXPECT_EQ(a.m_wInit, 0);
    a.m_wInit = 0x1234;
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        a.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(ReadAllBytes(path), (std::vector<unsigned char>{0x34, 0x12}));
    CInitObject b;
    {
        CFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        b.Serialize(ar);
    }
    EXPECT_TRUE(b.IsEqual(a));

    // The settings object is one, by its run-time class; assigning the base copies the value only.
    CUserCfg cfg;
    EXPECT_EQ(cfg.GetRuntimeClass(), RUNTIME_CLASS(CInitObject));
    auto created = CreateObjectAs<CInitObject>("CInitObject");
    ASSERT_TRUE(created);
    cfg.m_nFlightSpeed = 123;
    static_cast<CInitObject&>(cfg) = *created;
    EXPECT_EQ(cfg.m_wInit, 0);
    EXPECT_EQ(cfg.m_nFlightSpeed, 123);
}
