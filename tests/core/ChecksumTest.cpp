/*
 * Holds the CRC and byte-sum functions to fixed check values, to a plain byte-at-a-time
 * calculation, and to each other when the same bytes come from memory or from a file. The file
 * tests share a fixture that keeps in memory the pattern it writes to disk, so expected results
 * come from the buffer. File checksums start at the current position, so a test seeks first.
 */
#include <gtest/gtest.h>
#include <numeric>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

TEST(Crc32Q, CheckValueAndTable)
{
    // The CRC starts at 0 and is not inverted at the end, so the result for one piece can be
    // passed in as the start for the next.
    EXPECT_EQ(Crc32Q("123456789", 9), 0x3010BF7Fu);
    EXPECT_EQ(Crc32Q("", 0), 0u);
    std::uint32_t table[256];
    BuildCrc32QTable(table);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x814141ABu);
    // Continuing over two halves equals one pass.
    EXPECT_EQ(Crc32QUpdate(Crc32QUpdate(0, "1234", 4), "56789", 5), 0x3010BF7Fu);
}

TEST(ByteSum, NegatedFieldCancels)
{
    const unsigned char b[] = {0xFF, 0xFF, 0x01, 0x80};
    const std::uint32_t sum = ByteSum(b, sizeof b);
    EXPECT_EQ(sum, 0x27Fu);
    // 0x27F negated and cut to 16 bits is 0xFD81; 0x27F + 0xFD81 = 0x10000, whose low 16 bits are
    // 0.
    const auto field16 = static_cast<std::uint16_t>(-sum);
    EXPECT_EQ(static_cast<std::uint16_t>(sum + field16), 0);
}

class FileChecksum : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes.resize(120000);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + 3);
        WriteAllBytes(dir.File("data.bin"), bytes);
        ASSERT_TRUE(file.Open(dir.File("data.bin"), CFile::modeRead));
    }
    std::uint32_t Sum(std::size_t from, std::size_t count) const
    {
        return ByteSum(bytes.data() + from, std::min(count, bytes.size() - from));
    }
    // Members are destroyed in reverse order, so the file goes before the folder it lies in.
    CTempDir dir;
    std::vector<unsigned char> bytes;
    CFile file;
};

TEST_F(FileChecksum, LengthRules)
{
    struct Case {
        std::size_t start;
        long length;
        std::size_t summed;
    };
    // Length 0 takes everything left, while a positive length is capped at 5,120 and a negative
    // one counts as 5,120.
    const Case cases[] = {
        {0, 0, 120000},      // whole remainder, several 51,200-byte blocks
        {102400, 0, 17600},  // block boundary
        {0, 100, 100},      {0, 5120, 5120},   {0, 6000, 5120},  // capped
        {0, -1, 5120},      {119990, 100, 10},                   // file ends first
    };
    for (const Case& c : cases) {
        file.Seek(static_cast<std::int64_t>(c.start), CFile::begin);
        EXPECT_EQ(FileByteChecksum(file, c.length), Sum(c.start, c.summed)) << c.start << "/" << c.length;
    }
}

TEST_F(FileChecksum, EmptyRemainderSumsToZero)
{
    file.SeekToEnd();
    EXPECT_EQ(FileByteChecksum(file, 0), 0u);
}

TEST_F(FileChecksum, CrcOverRangeFromPosition)
{
    file.Seek(1000, CFile::begin);
    EXPECT_EQ(FileCrc32Q(file, 50000), Crc32Q(bytes.data() + 1000, 50000));
    EXPECT_EQ(file.GetPosition(), 51000u);
    // Unlike FileByteChecksum, length 0 means no bytes here: 69,000 are still left at this point.
    EXPECT_EQ(FileCrc32Q(file, 0), 0u);
}

TEST(Checksum, BlockPathsMatchTheBytewiseDefinition)
{
    std::vector<unsigned char> bytes(5000);
    std::uint32_t seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    std::uint32_t table[256];
    BuildCrc32QTable(table);
    for (std::size_t from : {0u, 1u, 3u, 7u}) {
        // Lengths sit on and next to multiples of 8, 16 and 64, where a block loop hands over to
        // its tail. The longest, 4993 from offset 7, ends exactly at byte 5000.
        for (std::size_t length :
             {0u,   1u,   7u,   8u,   9u,   15u,  16u,  17u,  63u,  64u,   65u,   127u,  128u,
              129u, 143u, 144u, 191u, 192u, 193u, 255u, 256u, 257u, 1023u, 1024u, 1025u, 4993u}) {
            std::uint32_t crc = 0, sum = 0;
            for (std::size_t i = from; i < from + length; ++i) {
                crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
                sum += bytes[i];
            }
            EXPECT_EQ(Crc32Q(bytes.data() + from, length), crc) << from << " " << length;
            EXPECT_EQ(ByteSum(bytes.data() + from, length), sum) << from << " " << length;
            // Continued from a running CRC, split anywhere.
            for (std::size_t split :
                 {std::size_t{1}, std::size_t{5}, length / 2, length > 130 ? length - 130 : 0}) {
                // Splits 1 and 5 exceed the shortest lengths, and length - split would wrap round.
                if (split > length)
                    continue;
                const std::uint32_t head = Crc32Q(bytes.data() + from, split);
                EXPECT_EQ(Crc32QUpdate(head, bytes.data() + from + split, length - split), crc)
                    << from << " " << length << " " << split;
            }
        }
    }
    // The sum, 17,850,000, needs more than 24 bits, so a narrower running total that overflowed
    // would show.
    const std::vector<unsigned char> ones(70000, 0xFF);
    EXPECT_EQ(ByteSum(ones.data(), ones.size()), 70000u * 255u);
}
