#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/GenStr.h"
#include "platform/core/Archive.h"
#include "platform/core/ArchiveString.h"
#include "platform/core/Cp1252.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

namespace {
std::string AllBytes()
{
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return bytes;
}
}  // namespace

// Every byte of the code page comes back as itself through UTF-8, the five
// the page leaves undefined included; a few by hand.
TEST(TextEncoding, AllCodePageBytesRoundTrip)
{
    const std::string bytes = AllBytes();
    const std::string utf8 = Cp1252ToUtf8(bytes);
    EXPECT_EQ(utf8, ValidUtf8(utf8));
    EXPECT_EQ(CharCount(utf8), 256u);
    EXPECT_TRUE(FitsCp1252(utf8));
    EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
    const struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},        {0x80, "\xE2\x82\xAC"}, {0x81, "\xC2\x81"},
        {0x8D, "\xC2\x8D"}, {0x9F, "\xC5\xB8"},     {0xA0, "\xC2\xA0"},
        {0xB0, "\xC2\xB0"}, {0xE9, "\xC3\xA9"},     {0xFF, "\xC3\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int{c.byte};
}

// What the page has not becomes '?' on the way to a file; bytes that are no
// UTF-8 are read as the page's characters.
TEST(TextEncoding, ConversionsAtTheEdges)
{
    const std::string lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // "Łódź"
    EXPECT_FALSE(FitsCp1252(lodz));
    EXPECT_EQ(Utf8ToCp1252(lodz), "?\xF3\x64?");
    EXPECT_EQ(Utf8ToCp1252("\xD0\x9F\xF0\x9F\x98\x80"), "??");
    EXPECT_EQ(ValidUtf8("45\xB0 N"), "45\xC2\xB0 N");
    EXPECT_EQ(ValidUtf8("\xE2\x82"), "\xC3\xA2\xE2\x80\x9A");
    EXPECT_EQ(Utf8ToCp1252("45\xB0"), "45\xB0");
    EXPECT_EQ(CharCount(lodz), 4u);
    EXPECT_EQ(LeftChars(lodz, 2), "\xC5\x81\xC3\xB3");
    EXPECT_EQ(Utf16ToUtf8(u"\u041F\U0001F600"), "\xD0\x9F\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16("\xD0\x9F\xF0\x9F\x98\x80"), u"\u041F\U0001F600");
    EXPECT_EQ(UpperText("fl\xC3\xBCge-\xC3\xA9t\xC3\xA9 \xC3\xB7 \xD0\xBF"),
              "FL\xC3\x9CGE-\xC3\x89T\xC3\x89 \xC3\xB7 \xD0\xBF");
}

// A fixed field of the FMS files holds code page 1252 and as many
// characters as bytes; read and written back it keeps its bytes.
TEST(TextEncoding, FixedFieldsHoldTheCodePage)
{
    const std::string bytes = AllBytes();
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const auto* field = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        std::string text;
        BytesToString(field, 16, text);
        char back[16];
        CopyToFixedField(text, back, 16);
        EXPECT_EQ(std::string(back, 16), bytes.substr(at, 16)) << at;
    }
    char field[8];
    CopyToFixedField("Fl\xC3\xBCge-\xC3\xA9t\xC3\xA9", field, 8);
    EXPECT_EQ(std::string(field, 8), "Fl\xFCge-\xE9t");
    CopyToFixedField("\xC5\x81\xC3\xB3\x64\xC5\xBA", field, 8);
    EXPECT_EQ(std::string(field, 8), "?\xF3\x64?    ");
}

// Archive texts: code page bytes read as UTF-8 and written as the same
// bytes; a text the page cannot hold goes as UTF-16 and comes back whole.
TEST(TextEncoding, ArchiveTextsKeepTheirBytes)
{
    CTempDir dir;
    const std::string path = dir.File("texts.bin");
    const std::string cyrillic = "\xD0\x9F\xD1\x83\xD0\xBB\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBE";  // "Пулково"
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        WriteArchiveString(ar, Cp1252ToUtf8("caf\xE9 45\xB0"));
        WriteArchiveString(ar, cyrillic);
        ar.Close();
        f.Close();
    }
    CFile f(path, CFile::modeRead);
    std::vector<unsigned char> raw(static_cast<std::size_t>(f.GetLength()));
    ASSERT_EQ(f.Read(raw.data(), raw.size()), raw.size());
    const std::vector<unsigned char> expected = {
        8,    'c',  'a',  'f',  0xE9, ' ',  '4',  '5',  0xB0,  // code page bytes
        0xFF, 0xFE, 0xFF, 7,    0x1F, 0x04, 0x43, 0x04, 0x3B,
        0x04, 0x3A, 0x04, 0x3E, 0x04, 0x32, 0x04, 0x3E, 0x04,
    };
    EXPECT_EQ(raw, expected);
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    EXPECT_EQ(ReadArchiveString(ar, 100), "caf\xC3\xA9 45\xC2\xB0");
    EXPECT_EQ(ReadArchiveString(ar, 100), cyrillic);
}
