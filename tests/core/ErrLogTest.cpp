/*
 * Checks the error log from opening its folder to the exact text it writes, then the string
 * helpers from GenStr. The fixture fixes zone and time and captures message boxes, so whole files
 * can be compared literally. A log writes only after Open has succeeded and SetLevel has let the
 * message's level through; WriteHeader adds the banner and shows the box.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

#include "foundation/ErrLog.h"
#include "foundation/GenStr.h"
#include "platform/core/Clock.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestEnv.h"

namespace {
class ErrLogFile : public ::testing::Test {
protected:
    // The order matters: the zone is set before the clock's time is built from its parts, and the
    // clock exists before the guard that refers to it.
    CTempDir root;
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2016, 3, 7, 9, 5, 7).GetTime()};
    CScopedClock clockGuard{clock};
    CScriptedMessageBox boxes;
    CErrLog log;

    std::string Text() const { return ReadAllText(root.Path() + "/MDNErr/MDNerror.log"); }
};
}  // namespace

// With neither Open nor SetLevel called, even a failed assertion leaves no folder behind.
TEST_F(ErrLogFile, OffWritesNothing)
{
    log.Log("GENSTR", 1, "text", 1);
    log.CheckAssert("GENSTR", 1, false);
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "/MDNErr"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ErrLogFile, HeaderAndLineFormat)
{
    ASSERT_TRUE(log.Open(root.Path()));
    log.WriteHeader();
    // Level 2 lets messages of level 1 and 2 through and drops the level 3 one below. A null
    // source or text drops the line as well.
    log.SetLevel(2);
    log.CheckAssert("DATABASE\\PACK", 91, false);
    log.CheckAssert("DATABASE\\PACK", 92, true);
    // The percent sign must come out unchanged, so the text cannot serve as a format string. Line
    // numbers are padded to four digits but not cut: 91 becomes 0091, 12345 stays whole.
    log.Log("GENSTR", 12345, "100% done", 2);
    log.Log("APP\\MdnApplication.cpp", 7, "too deep", 3);
    log.Log(nullptr, 7, "no source", 1);
    log.Log("X", 7, nullptr, 1);

    const std::string stars(47, '*');
    const std::string expected = stars + "\nThis error log file created at 03/07/2016. \n" +
                                 std::string(47, '-') + "\nTime     [line#] FileName   Err Message\n" +
                                 stars + "\n\n" +
                                 "09:05:07 [0091]PACK        , Assertion Failed!\n\n"
                                 "09:05:07 [12345]GENSTR      , 100% done\n";
    // The log is still open here, so its lines must reach the file without waiting for a close.
    EXPECT_EQ(Text(), expected);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Error Log is being written in \n " + root.Path() +
                  "/MDNErr \n Please turn off this feature unless requested by Korvelle.");
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK | MB_ICONINFORMATION);
}

TEST_F(ErrLogFile, SecondRunAppends)
{
    for (int run = 0; run < 2; ++run) {
        CErrLog l;
        ASSERT_TRUE(l.Open(root.Path()));
        l.WriteHeader();
        l.SetLevel(1);
        l.Log("GENSTR", run, "run", 1);
    }
    const std::string text = Text();
    // Each run adds six newlines of header and one of message.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * 7);
    EXPECT_NE(text.find("[0001]GENSTR      , run"), std::string::npos);
}

TEST_F(ErrLogFile, UnwritableFolderSilencesTheLog)
{
    // A plain file stands where the folder should be, so MDNErr cannot be created under it.
    WriteAllBytes(root.File("blocked"), {1});
    EXPECT_FALSE(log.Open(root.File("blocked")));
    log.WriteHeader();  // the box is still shown
    log.SetLevel(5);
    log.Log("GENSTR", 1, "lost", 1);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// Drops everything up to the last backslash and from the last dot on, then pads or cuts to 12
// characters.
TEST(ErrLogSourceName, BaseNameCutTo12)
{
    EXPECT_EQ(CErrLog::FormatSourceName("GENSTR"), "GENSTR      ");
    EXPECT_EQ(CErrLog::FormatSourceName("DATABASE\\PACK"), "PACK        ");
    EXPECT_EQ(CErrLog::FormatSourceName("APP\\Abcdefghijklmn.cpp"), "Abcdefghijkl");
    EXPECT_EQ(CErrLog::FormatSourceName("a.b.c"), "a.b         ");
}

TEST(GenStr, FormatBytesFitsOrEmpties)
{
    CCapturedErrLog log;
    char buf[8];
    FormatBytes(buf, sizeof buf, "%d-%s", 12, "ab");
    EXPECT_STREQ(buf, "12-ab");
    EXPECT_EQ(log.Count("Writing in Bytes failed!!"), 0);
    // Eight characters plus the terminator exceed the buffer; the result is emptied, not
    // truncated, and the failure logged.
    FormatBytes(buf, sizeof buf, "%s", "12345678");  // needs 9 bytes
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(log.Count("GENSTR      , Writing in Bytes failed!!"), 1);
}

// The shared text helpers: slashes at a folder's end, and the upper-cases
// (UpperAscii leaves every byte outside a to z as it was).
TEST(GenStr, SlashesAndUpperCase)
{
    struct Case {
        const char* in;
        const char* withSlash;
        const char* stripped;
    };
    // An empty path stays empty, as a slash added to it would name the root; stripping likewise
    // leaves the root its one slash.
    for (const Case& c : {Case{"", "", ""}, Case{"/", "/", "/"}, Case{"//", "//", "/"},
                          Case{"/a", "/a/", "/a"}, Case{"/a/", "/a/", "/a"}, Case{"/a///", "/a///", "/a"}}) {
        EXPECT_EQ(WithSlash(c.in), c.withSlash) << c.in;
        EXPECT_EQ(StripSlash(c.in), c.stripped) << c.in;
    }
    EXPECT_EQ(UpperAscii("ab-z.9\xE9"), "AB-Z.9\xE9");
    EXPECT_EQ(UpperText("ab-z.9"), "AB-Z.9");
}
