/*
 * Exercises the settings store from its text format down to the file replacement beneath it. Many
 * tests write through one CSettingsStore and open a second one on the same path, so the values
 * checked have passed through the file and not just through memory. Outside a batch, a store with
 * a file saves on each write, and the result tells whether that save worked. Other tests first put
 * a damaged or unreadable file in place, then check what is read, what is skipped and that the old
 * content is not lost. The last ones cover swapping the program's store and the atomic writer.
 */
#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/AtomicFileWriter.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsStore.h"
#include "support/PipeRescuer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
// Gives each test its own temporary folder and a settings path in it; the file itself does not
// exist until a test or a store writes it.
class SettingsStoreFile : public ::testing::Test {
protected:
    CTempDir dir;
    std::string path = dir.File("KRVC/Meridane 25.ini");

    void WriteText(const std::string& text)
    {
        // The writer does not create folders, so the parent has to exist before the bytes are
        // written.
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
    // Quotes, backslashes, a semicolon, a line break and a tab would all upset a line-based format
    // if written raw. The NUL is appended as a string of its own with an explicit length, and the
    // "=x" behind it shows that reading does not stop there.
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
        // A null pointer with size 0 is a valid empty value. It must read back as present but
        // empty, which differs from a missing one.
        EXPECT_TRUE(store.WriteProfileBinary("Bin", "None", nullptr, 0));
        // Names can hold the format's own marks: "]" would end a header early, "=" would end a
        // name, a leading ";" would look like a comment and outer spaces would be trimmed.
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
    // An empty text counts as stored, so the default passed on the next line must not replace it.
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
    // Numbers are written bare and texts in quotes, which keeps the two kinds apart in the file.
    EXPECT_NE(text.find("[FMS1\\Preferences]\nFlight Speed=400\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Last Nav DB=\"FMS3\""), std::string::npos) << text;
    // These values have no header of their own, so behind any section they would be read back as
    // part of it.
    EXPECT_LT(text.find("Last Nav DB"), text.find("\n["));  // application values come first
}

TEST(SettingsStore, NamesIgnoreCaseAndStrayBackslashes)
{
    // This store is never opened: values can be written and read in memory without a file.
    CSettingsStore store;
    store.WriteProfileString("FMS2", "Path", "/data/Nav");
    store.WriteProfileInt("FMS1\\Preferences", "Flight Speed", 250);
    EXPECT_EQ(store.GetProfileString("fms2", "PATH"), "/data/Nav");
    // Leading, doubled and trailing backslashes drop out and case is ignored, so this path comes
    // down to FMS1\Preferences.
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
    // Texts are accepted up to the unsigned 32-bit limit: 4294967295 has all 32 bits set and reads
    // as -1. The next number, 4294967296, needs a 33rd bit and gives the default instead of
    // wrapping to 0.
    EXPECT_EQ(store.GetProfileInt("S", "Big", 0), -1);
    EXPECT_EQ(store.GetProfileInt("S", "Too big", 7), 7);
    EXPECT_EQ(store.GetProfileInt("S", "Words", 7), 7);
    EXPECT_EQ(store.GetProfileInt("S", "Bin", 7), 7);
    EXPECT_EQ(store.GetProfileInt("S", "Missing", 7), 7);
    EXPECT_EQ(store.GetProfileInt("Missing", "Int", 7), 7);
    EXPECT_EQ(store.GetProfileString("S", "Int", "d"), "-5");
    EXPECT_EQ(store.GetProfileString("S", "Bin", "d"), "d");
    std::vector<unsigned char> data = {9};
    // A failed binary read leaves the caller's vector alone, so the 9 put there beforehand is
    // still in it.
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
    // The nine are the line without "=", the one without a name, the unterminated name, Fuel Rate,
    // Temp Path, Blob, the broken header, Lost below it, and the binary junk. Comments do not
    // count, and neither does Norm Top, whose line is readable although its number is too big.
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
    // After a broken header the reader must not fall back to the section before it, or Lost would
    // turn up among the FMS2 preferences.
    EXPECT_FALSE(store.HasValue("FMS2\\Preferences", "Lost"));
    EXPECT_EQ(store.GetProfileInt("FMS2\\Window", "Norm Left", 0), INT_MIN);
    // 99999999999 does not fit 32 bits, so the caller's default comes back rather than a clamped
    // number.
    EXPECT_EQ(store.GetProfileInt("FMS2\\Window", "Norm Top", 50), 50);
}

TEST(SettingsStore, RandomBytesNeverCrashTheReader)
{
    std::mt19937 rng(12345);
    const char alphabet[] = "[]=\"\\xhe:,;#\n\r\t 0123456789-abcFMS";
    // The fixed seed makes a failing round repeatable. One character in four is an arbitrary byte,
    // NUL included; the rest come from the format's own marks, so that many lines get past the
    // first checks of the parser.
    for (int round = 0; round < 300; ++round) {
        std::string text(rng() % 400, '\0');
        for (char& c : text)
            c = (rng() % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
        CSettingsStore store;
        store.Parse(text);
        // Whatever was read writes out and reads back the same.
        CSettingsStore again;
        // The random input may lose lines, but what the store writes itself must parse with none
        // skipped and format to the same text again.
        EXPECT_EQ(again.Parse(store.Format()), 0);
        EXPECT_EQ(again.Format(), store.Format());
    }
}

TEST_F(SettingsStoreFile, FilesThatCannotBeReadAreNeverWrittenOver)
{
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"too large", [&] { WriteText(std::string(CSettingsStore::kMaxFileSize + 1, 'a')); }},
        {"a folder", [&] { fs::create_directories(path + "/inside"); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"no permission",
         [&] {
             WriteText("Flight Speed=250\n");
             fs::permissions(path, fs::perms::none);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "no permission" && ::geteuid() == 0)
            continue;  // root reads it anyway
        // Each case leaves something different at the path, such as a folder or a pipe, so the
        // next one starts from an empty folder.
        fs::remove_all(dir.File("KRVC"));
        fs::create_directories(dir.File("KRVC"));
        c.make();
        struct stat before;
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        CSettingsStore store;
        bool opened = true;
        {
            // Opening a pipe for reading normally blocks until a writer appears. The rescuer lives
            // just around Open and reports whether a reader showed up.
            CPipeRescuer rescuer(path);
            opened = store.Open(path);
            EXPECT_FALSE(rescuer.ReaderSeen());  // a pipe is never opened
        }
        EXPECT_FALSE(opened);
        EXPECT_TRUE(store.ReadFailed());
        EXPECT_FALSE(store.HasValue("", std::string(10, 'a')));
        // Values go on in memory; the file is left as it was.
        EXPECT_FALSE(store.WriteProfileInt("FMS1\\Preferences", "Flight Speed", 400));
        // The write above returned false because nothing was saved, yet the new value is in force
        // for the rest of the run.
        EXPECT_EQ(store.GetProfileInt("FMS1\\Preferences", "Flight Speed", 0), 400);
        EXPECT_FALSE(store.Flush());
        struct stat after;
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        // An atomic save puts a new file in place of the old one, so an unchanged inode shows that
        // no replacement took place, even one with equal size and mode.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        int files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.File("KRVC")))
            ++files;
        // The one entry is the original: neither a temporary nor a backup was made.
        EXPECT_EQ(files, 1);
        fs::permissions(path, fs::perms::owner_all);
    }
    // Readable again: the store writes as usual.
    fs::remove_all(dir.File("KRVC"));
    CSettingsStore store;
    EXPECT_TRUE(store.Open(path));
    EXPECT_FALSE(store.ReadFailed());
    EXPECT_TRUE(store.WriteProfileInt("S", "v", 1));
}

TEST_F(SettingsStoreFile, AFileWithUnreadableLinesIsCopiedBeforeItIsWrittenBack)
{
    // A section header that lost its "]" in an edit.
    const std::string text =
        "Last Nav DB=\"FMS1\"\n"
        "[FMS1\\Preferences\n"
        "Flight Speed=250\n"
        "\n"
        "[FMS1\\Window]\n"
        "Norm Left=20\n";
    WriteText(text);
    CSettingsStore store;
    ASSERT_TRUE(store.Open(path));
    EXPECT_FALSE(store.ReadFailed());
    // The broken header and the value below it are skipped, while the blank line is not counted.
    // The next good header ends the skipping, so Norm Left is read. Line numbers start at 1.
    ASSERT_EQ(store.GetSkippedLines(), 2);
    ASSERT_EQ(store.GetSkippedLineTexts().size(), 2u);
    EXPECT_EQ(store.GetSkippedLineTexts()[0].number, 2);
    EXPECT_EQ(store.GetSkippedLineTexts()[0].text, "[FMS1\\Preferences");
    EXPECT_EQ(store.GetSkippedLineTexts()[1].number, 3);
    EXPECT_EQ(store.GetSkippedLineTexts()[1].text, "Flight Speed=250");
    EXPECT_EQ(store.GetBackupPath(), path + ".bak");
    EXPECT_FALSE(fs::exists(path + ".bak"));  // reading changes nothing

    // The first write keeps the file as it was; later writes leave that copy.
    EXPECT_TRUE(store.WriteProfileInt("FMS1\\Window", "Norm Top", 30));
    EXPECT_EQ(ReadAllText(path + ".bak"), text);
    // Skipped lines are not carried into the rewritten file, which makes the backup the one place
    // that still has them.
    EXPECT_EQ(ReadAllText(path).find("Flight Speed"), std::string::npos);
    // The marker stands in for the copy, so that a second backup by the next write would show by
    // overwriting it.
    WriteAllBytes(path + ".bak", {'x'});
    EXPECT_TRUE(store.WriteProfileInt("FMS1\\Window", "Norm Top", 31));
    EXPECT_EQ(ReadAllText(path + ".bak"), "x");

    // A file read without a slip gets no copy; neither does a file without lines.
    fs::remove(path + ".bak");
    CSettingsStore clean;
    ASSERT_TRUE(clean.Open(path));
    EXPECT_EQ(clean.GetSkippedLines(), 0);
    EXPECT_TRUE(clean.WriteProfileInt("S", "v", 1));
    EXPECT_FALSE(fs::exists(path + ".bak"));

    // Where no copy can be made the file is not written either.
    WriteText(text);
    // A folder with something in it occupies the backup's name, so the copy cannot be put there.
    fs::create_directories(path + ".bak/inside");
    CSettingsStore blocked;
    ASSERT_TRUE(blocked.Open(path));
    EXPECT_FALSE(blocked.WriteProfileInt("S", "v", 1));
    EXPECT_EQ(ReadAllText(path), text);
}

TEST(SettingsStore, SkippedLinesKeptAreBounded)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "[broken " + std::string(300, 'x') + "\n";
    CSettingsStore store;
    EXPECT_EQ(store.Parse(text), 150);
    ASSERT_EQ(store.GetSkippedLineTexts().size(), CSettingsStore::kMaxSkippedLinesKept);
    EXPECT_EQ(store.GetSkippedLineTexts().back().number, 100);
    EXPECT_EQ(store.GetSkippedLineTexts().back().text.size(), CSettingsStore::kMaxSkippedTextKept);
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
        // The copy has to be taken while the writer is alive, because leaving the block without
        // Commit removes the temporary file.
        fs::copy_file(writer.GetTempPath(), path + ".tmp-crashed");
    }
    CSettingsStore reread;
    ASSERT_TRUE(reread.Open(path));
    EXPECT_EQ(reread.GetProfileString("", "Mdn Root"), "/old/");

    // A write that fails (the file size limit stands in for a full disk)
    // reports it and keeps the previous file.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write over the limit fail with an
    // error that the store can report.
    auto* prevHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; with the hard limit unchanged, the old value can be restored
    // without special rights.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = store.WriteProfileString("", "Big", std::string(10000, 'x'));
    // Limit and handler apply to the whole process, and the Flush below has to write more than
    // 10000 bytes, so both go back first.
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
        // The inner batch has ended, but saving waits for the outermost one, so there is still no
        // file. End then saves and returns the result, which a destructor could not do.
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(outer.End());
        EXPECT_TRUE(fs::exists(path));
    }
    // AB starts with the same letter as A but is not below it. Deleting "a" must match whole path
    // parts, taking A and A\B and leaving AB.
    store.WriteProfileInt("AB", "z", 3);
    EXPECT_TRUE(store.DeleteSection("a"));  // with everything below it
    EXPECT_FALSE(store.HasValue("A", "x"));
    EXPECT_FALSE(store.HasValue("A\\B", "y"));
    EXPECT_TRUE(store.HasValue("AB", "z"));
    EXPECT_TRUE(store.DeleteValue("AB", "Z"));
    // A fresh store shows that the deletions reached the file and not just the memory of the first
    // store.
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
    // The program's store is held by pointer, so the previous one must be back before the local
    // store goes out of scope.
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
        // The temporary file sits beside its target because a rename replaces a file in one step
        // only within the same file system.
        EXPECT_EQ(fs::path(writer.GetTempPath()).parent_path(), fs::path(dir.Path()));
        EXPECT_TRUE(writer.Write("new", 3));
        // Dropped without Commit: the temporary goes, the file stays.
    }
    EXPECT_EQ(ReadAllText(path), "old");
    EXPECT_TRUE(WriteFileAtomically(path, "newer", 5));
    EXPECT_EQ(ReadAllText(path), "newer");
    // The replacement is a new file, so the old one's permissions have to be carried over to it.
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1);
    // A missing parent folder is a plain failure here; the writer does not create it.
    EXPECT_FALSE(WriteFileAtomically(dir.File("no/folder"), "x", 1));
}
