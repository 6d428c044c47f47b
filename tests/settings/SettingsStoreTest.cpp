#include <climits>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

#include "platform/core/AtomicFileWriter.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsStore.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
class SettingsStoreFile : public ::testing::Test {
protected:
    CTempDir dir;
    std::string path = dir.File("KRVC/Meridane 25.ini");

    void WriteText(const std::string& text)
    {
        fs::create_directories(dir.File("KRVC"));
        WriteAllBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    }
};
}  // namespace

TEST(SettingsStore, FileLivesUnderTheUsersConfigFolder)
{
    EXPECT_EQ(CSettingsStore::FilePathFor("KRVC", "Meridane 25"),
              JoinPath(JoinPath(UserConfigFolder(), "KRVC"), "Meridane 25.ini"));
}

TEST_F(SettingsStoreFile, EveryKindOfValueSurvivesTheFile)
{
    const std::string oddText = std::string("C:\\Data\\ \"quoted\" ;not a comment\n\ttab \xB0 end\x01", 36) +
                                std::string(1, '\0') + "=x";
    const std::vector<unsigned char> blob = {0, 1, 0x7F, 0x80, 0xFF};
    {
        CSettingsStore store;
        ASSERT_TRUE(store.Open(path));  // no file yet: an empty store
        EXPECT_TRUE(store.WriteProfileString("", "Last Nav DB", "FMS3"));
        EXPECT_TRUE(store.WriteProfileInt("FMS1", "MRU Order", -1));
        EXPECT_TRUE(store.WriteProfileInt("FMS1\\Preferences", "Flight Speed", 400));
        EXPECT_TRUE(store.WriteProfileInt("FMS1\\Preferences", "Min", INT_MIN));
        EXPECT_TRUE(store.WriteProfileString("FMS1\\Database", "Odd", oddText));
        EXPECT_TRUE(store.WriteProfileString("FMS1\\Database", "Empty", ""));
        EXPECT_TRUE(store.WriteProfileString("FMS1\\Database", "Number text", "42"));
        EXPECT_TRUE(store.WriteProfileBinary("Bin", "Blob", blob.data(), blob.size()));
        EXPECT_TRUE(store.WriteProfileBinary("Bin", "None", nullptr, 0));
        EXPECT_TRUE(store.WriteProfileString("we]ird\"section", "na=me \"x\"", "v"));
        EXPECT_TRUE(store.WriteProfileString("Sect", "  spaced  ", "s"));
        EXPECT_TRUE(store.WriteProfileString("Sect", ";semi", "c"));
    }
    CSettingsStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.GetSkippedLines(), 0);
    EXPECT_EQ(store.GetProfileString("", "Last Nav DB"), "FMS3");
    EXPECT_EQ(store.GetProfileInt("FMS1", "MRU Order", 7), -1);
    EXPECT_EQ(store.GetProfileInt("FMS1\\Preferences", "Flight Speed", 0), 400);
    EXPECT_EQ(store.GetProfileInt("FMS1\\Preferences", "Min", 0), INT_MIN);
    EXPECT_EQ(store.GetProfileString("FMS1\\Database", "Odd"), oddText);
    EXPECT_TRUE(store.HasValue("FMS1\\Database", "Empty"));
    EXPECT_EQ(store.GetProfileString("FMS1\\Database", "Empty", "default"), "");
    std::vector<unsigned char> data;
    ASSERT_TRUE(store.GetProfileBinary("Bin", "Blob", data));
    EXPECT_EQ(data, blob);
    ASSERT_TRUE(store.GetProfileBinary("Bin", "None", data));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(store.GetProfileString("we]ird\"section", "na=me \"x\""), "v");
    EXPECT_EQ(store.GetProfileString("Sect", "  spaced  "), "s");
    EXPECT_EQ(store.GetProfileString("Sect", ";semi"), "c");
    // The file is plain text a person can read.
    const std::string text = ReadAllText(path);
    EXPECT_NE(text.find("[FMS1\\Preferences]\nFlight Speed=400\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Last Nav DB=\"FMS3\""), std::string::npos) << text;
    EXPECT_LT(text.find("Last Nav DB"), text.find("\n["));  // application values come first
}

TEST(SettingsStore, NamesIgnoreCaseAndStrayBackslashes)
{
    CSettingsStore store;
    store.WriteProfileString("FMS2", "Path", "/data/Nav");
    store.WriteProfileInt("FMS1\\Preferences", "Flight Speed", 250);
    EXPECT_EQ(store.GetProfileString("fms2", "PATH"), "/data/Nav");
    EXPECT_EQ(store.GetProfileInt("\\fms1\\\\PREFERENCES\\", "flight speed", 0), 250);
    store.WriteProfileString("FMS2", "PATH", "/other");  // the same value, not a second one
    EXPECT_EQ(store.GetProfileString("FMS2", "Path"), "/other");
}

TEST(SettingsStore, ValuesReadAcrossKindsOrGiveTheDefault)
{
    CSettingsStore store;
    store.WriteProfileString("S", "Text 42", " 42 ");
    store.WriteProfileString("S", "Big", "4294967295");
    store.WriteProfileString("S", "Too big", "4294967296");
    store.WriteProfileString("S", "Words", "abc");
    store.WriteProfileInt("S", "Int", -5);
    const unsigned char b[] = {1, 2};
    store.WriteProfileBinary("S", "Bin", b, 2);

    EXPECT_EQ(store.GetProfileInt("S", "Text 42", 0), 42);
    EXPECT_EQ(store.GetProfileInt("S", "Big", 0), -1);
    EXPECT_EQ(store.GetProfileInt("S", "Too big", 7), 7);
    EXPECT_EQ(store.GetProfileInt("S", "Words", 7), 7);
    EXPECT_EQ(store.GetProfileInt("S", "Bin", 7), 7);
    EXPECT_EQ(store.GetProfileInt("S", "Missing", 7), 7);
    EXPECT_EQ(store.GetProfileInt("Missing", "Int", 7), 7);
    EXPECT_EQ(store.GetProfileString("S", "Int", "d"), "-5");
    EXPECT_EQ(store.GetProfileString("S", "Bin", "d"), "d");
    std::vector<unsigned char> data = {9};
    EXPECT_FALSE(store.GetProfileBinary("S", "Int", data));
    EXPECT_EQ(data, std::vector<unsigned char>{9});
}

TEST_F(SettingsStoreFile, HandEditedAndDamagedLinesGiveDefaultsForWhatCannotBeRead)
{
    WriteText(
        "Last Nav DB = FMS2\r\n"  // bare text, CRLF
        "# a comment\n"
        "garbage without equals sign\n"
        "=no name\n"
        "\"unterminated=1\n"
        "[FMS2\\Preferences]\n"
        "Flight Speed = 250\n"  // bare number
        "Precision=\"3\"\n"     // a number written as text
        "Route Spacing=12.5\n"
        "Fuel Rate=\"open\n"                    // unterminated text: skipped
        "Temp Path=\"/tmp/a\" trailing\n"       // junk after the text: skipped
        "Update Source=\"C:\\data\\x\\xZZ\"\n"  // lone backslashes are kept
        "Blob=hex:01,zz\n"                      // bad binary: skipped
        "[Broken\n"                             // unreadable header: its values are skipped
        "Lost=1\n"
        "[FMS2\\Window]\n"
        "Norm Left=-2147483648\n"
        "Norm Top=99999999999\n"
        "\x01\x02\xff binary junk\n");
    CSettingsStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_EQ(store.GetSkippedLines(), 9);
    EXPECT_EQ(store.GetProfileString("", "Last Nav DB"), "FMS2");
    EXPECT_EQ(store.GetProfileInt("FMS2\\Preferences", "Flight Speed", 0), 250);
    EXPECT_EQ(store.GetProfileInt("FMS2\\Preferences", "Precision", 0), 3);
    EXPECT_EQ(store.GetProfileString("FMS2\\Preferences", "Route Spacing"), "12.5");
    EXPECT_EQ(store.GetProfileInt("FMS2\\Preferences", "Fuel Rate", 100), 100);
    EXPECT_EQ(store.GetProfileString("FMS2\\Preferences", "Temp Path", "def"), "def");
    EXPECT_EQ(store.GetProfileString("FMS2\\Preferences", "Update Source"), "C:\\data\\x\\xZZ");
    EXPECT_FALSE(store.HasValue("FMS2\\Preferences", "Blob"));
    EXPECT_FALSE(store.HasValue("Broken", "Lost"));
    EXPECT_FALSE(store.HasValue("FMS2\\Preferences", "Lost"));
    EXPECT_EQ(store.GetProfileInt("FMS2\\Window", "Norm Left", 0), INT_MIN);
    EXPECT_EQ(store.GetProfileInt("FMS2\\Window", "Norm Top", 50), 50);
}

TEST(SettingsStore, RandomBytesNeverCrashTheReader)
{
    std::mt19937 rng(12345);
    const char alphabet[] = "[]=\"\\xhe:,;#\n\r\t 0123456789-abcFMS";
    for (int round = 0; round < 300; ++round) {
        std::string text(rng() % 400, '\0');
        for (char& c : text)
            c = (rng() % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
        CSettingsStore store;
        store.Parse(text);
        // Whatever was read writes out and reads back the same.
        CSettingsStore again;
        EXPECT_EQ(again.Parse(store.Format()), 0);
        EXPECT_EQ(again.Format(), store.Format());
    }
}

TEST_F(SettingsStoreFile, UnreadableFilesGiveAnEmptyStore)
{
    WriteText(std::string(CSettingsStore::kMaxFileSize + 1, 'a'));
    CSettingsStore store;
    EXPECT_FALSE(store.Open(path));
    EXPECT_FALSE(store.HasValue("", std::string(10, 'a')));

    fs::remove(path);
    fs::create_directories(path);  // a folder where the file should be
    EXPECT_FALSE(store.Open(path));
}

TEST_F(SettingsStoreFile, AnInterruptedWriteLeavesThePreviousFile)
{
    CSettingsStore store;
    ASSERT_TRUE(store.Open(path));
    ASSERT_TRUE(store.WriteProfileString("", "Mdn Root", "/old/"));
    const std::string before = ReadAllText(path);

    // Half-way through a save the file is still the previous one; a crash
    // there leaves a stray temporary file that the next load ignores.
    {
        CAtomicFileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write("Mdn Root=\"/new", 14));
        EXPECT_EQ(ReadAllText(path), before);
        fs::copy_file(writer.GetTempPath(), path + ".tmp-crashed");
    }
    CSettingsStore reread;
    ASSERT_TRUE(reread.Open(path));
    EXPECT_EQ(reread.GetProfileString("", "Mdn Root"), "/old/");

    // A write that fails (the file size limit stands in for a full disk)
    // reports it and keeps the previous file.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* prevHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = store.WriteProfileString("", "Big", std::string(10000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prevHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAllText(path), before);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.File("KRVC")))
        ++files;
    EXPECT_EQ(files, 2);  // the settings and the stray copy: no temporary left behind
    // The value stays in memory and reaches the file with the next save.
    EXPECT_TRUE(store.Flush());
    CSettingsStore later;
    ASSERT_TRUE(later.Open(path));
    EXPECT_EQ(later.GetProfileString("", "Big").size(), 10000u);
}

TEST_F(SettingsStoreFile, BatchesSaveOnceAtTheEnd)
{
    CSettingsStore store;
    ASSERT_TRUE(store.Open(path));
    {
        CProfileBatch outer(store);
        store.WriteProfileInt("A", "x", 1);
        {
            CProfileBatch inner(store);
            store.WriteProfileInt("A\\B", "y", 2);
        }
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(outer.End());
        EXPECT_TRUE(fs::exists(path));
    }
    store.WriteProfileInt("AB", "z", 3);
    EXPECT_TRUE(store.DeleteSection("a"));  // with everything below it
    EXPECT_FALSE(store.HasValue("A", "x"));
    EXPECT_FALSE(store.HasValue("A\\B", "y"));
    EXPECT_TRUE(store.HasValue("AB", "z"));
    EXPECT_TRUE(store.DeleteValue("AB", "Z"));
    CSettingsStore reread;
    ASSERT_TRUE(reread.Open(path));
    EXPECT_FALSE(reread.HasValue("AB", "z"));
    EXPECT_FALSE(reread.HasValue("A\\B", "y"));
}

TEST(SettingsStore, ProfileStoreCanBeReplaced)
{
    CSettingsStore mine;
    CSettingsStore* prev = SetProfileStore(&mine);
    ProfileStore().WriteProfileInt("S", "v", 5);
    EXPECT_EQ(mine.GetProfileInt("S", "v", 0), 5);
    SetProfileStore(prev);
    EXPECT_NE(&ProfileStore(), &mine);
}

TEST(AtomicFileWriter, ReplacesOnlyOnCommitAndKeepsPermissions)
{
    CTempDir dir;
    const std::string path = dir.File("data.001");
    WriteAllBytes(path, {'o', 'l', 'd'});
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        CAtomicFileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        EXPECT_EQ(fs::path(writer.GetTempPath()).parent_path(), fs::path(dir.Path()));
        EXPECT_TRUE(writer.Write("new", 3));
        // Dropped without Commit: the temporary goes, the file stays.
    }
    EXPECT_EQ(ReadAllText(path), "old");
    EXPECT_TRUE(WriteFileAtomically(path, "newer", 5));
    EXPECT_EQ(ReadAllText(path), "newer");
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(WriteFileAtomically(dir.File("no/folder"), "x", 1));
}
