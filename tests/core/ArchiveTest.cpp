#include <gtest/gtest.h>
#include <numeric>

#include "platform/core/Archive.h"
#include "support/TempDir.h"

TEST(Archive, StoreThenLoadAcrossBufferBoundaries)
{
    CTempDir dir;
    const std::string path = dir.File("a.bin");
    std::vector<unsigned char> big(10000);
    std::iota(big.begin(), big.end(), 0);
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 128);
        ar << std::int32_t{-5} << 2.5 << std::uint16_t{0xBEEF};
        ar.Write(big.data(), 100);         // fits the buffer
        ar.Write(big.data(), big.size());  // bypasses it
        ar.Close();
        f.Close();
    }
    CFile f(path, CFile::modeRead);
    EXPECT_EQ(f.GetLength(), 4 + 8 + 2 + 100 + 10000u);
    CArchive ar(&f, CArchive::load, 128);
    std::int32_t i = 0;
    double d = 0;
    std::uint16_t w = 0;
    ar >> i >> d >> w;
    EXPECT_EQ(i, -5);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(w, 0xBEEF);
    std::vector<unsigned char> back(100);
    ar.ReadExact(back.data(), back.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), big.begin()));
    back.resize(20000);
    EXPECT_EQ(ar.Read(back.data(), back.size()), 10000u);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), back.begin()));
    EXPECT_THROW(ar >> w, CArchiveException);
}

TEST(File, OpenFailuresAndModes)
{
    CTempDir dir;
    CFile f;
    CFileException::Cause cause = CFileException::none;
    EXPECT_FALSE(f.Open(dir.File("missing"), CFile::modeRead, &cause));
    EXPECT_EQ(cause, CFileException::fileNotFound);
    EXPECT_THROW(CFile(dir.File("missing"), CFile::modeRead), CFileException);

    ASSERT_TRUE(f.Open(dir.File("x"), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("abcdef", 6);
    f.Seek(2, CFile::begin);
    char c[2];
    EXPECT_EQ(f.Read(c, 2), 2u);
    EXPECT_EQ(std::string(c, 2), "cd");
    f.Seek(-1, CFile::end);
    f.Write("Z", 1);
    EXPECT_EQ(f.GetLength(), 6u);
    f.Close();
    EXPECT_EQ(ReadAllText(dir.File("x")), "abcdeZ");

    // No truncation keeps what is there.
    ASSERT_TRUE(f.Open(dir.File("x"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(f.GetLength(), 6u);
    f.Close();
    EXPECT_THROW(f.Read(c, 1), CFileException);
}
