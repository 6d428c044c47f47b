#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/stat.h>
#include <thread>

#include "platform/core/Archive.h"
#include "platform/core/MemFile.h"
#include "support/CountingHeap.h"
#include "support/PipeRescuer.h"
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

TEST(MemFile, AnswersAsTheFileOnDisk)
{
    CTempDir dir;
    std::vector<unsigned char> bytes(70000);
    std::iota(bytes.begin(), bytes.end(), 0);
    WriteAllBytes(dir.File("big"), bytes);
    WriteAllBytes(dir.File("small"), std::vector<unsigned char>{1, 2, 3});
    WriteAllBytes(dir.File("empty"), {});

    CMemFile mem;
    CFileException::Cause cause = CFileException::none;
    EXPECT_FALSE(mem.Open(dir.File("missing"), &cause));
    EXPECT_EQ(cause, CFileException::fileNotFound);
    EXPECT_FALSE(mem.IsOpen());
    EXPECT_FALSE(mem.Open(dir.Path(), &cause));  // a folder reads nothing

    // One object reads file after file: larger, smaller, empty, larger again.
    for (const char* name : {"big", "small", "empty", "big"}) {
        ASSERT_TRUE(mem.Open(dir.File(name))) << name;
        CFile disk(dir.File(name), CFile::modeRead);
        EXPECT_EQ(mem.GetLength(), disk.GetLength()) << name;
        EXPECT_EQ(mem.GetFilePath(), dir.File(name));
        // The same reads from the same places give the same bytes and counts.
        struct Step {
            std::int64_t offset;
            CFile::SeekPosition from;
            std::size_t count;
        };
        const auto seek = [](CFile& f, const Step& s) -> std::int64_t {
            try {
                return static_cast<std::int64_t>(f.Seek(s.offset, s.from));
            } catch (const CFileException&) {
                return -1;
            }
        };
        for (const Step& s : {Step{0, CFile::begin, 10}, Step{5, CFile::current, 100000},
                              Step{-2, CFile::end, 5}, Step{10, CFile::end, 4}, Step{1, CFile::begin, 0}}) {
            EXPECT_EQ(seek(mem, s), seek(disk, s)) << name;
            std::vector<unsigned char> a(s.count + 1), b(s.count + 1);
            const std::size_t n = mem.Read(a.data(), s.count);
            EXPECT_EQ(n, disk.Read(b.data(), s.count)) << name;
            EXPECT_EQ(a, b) << name;
            EXPECT_EQ(mem.GetPosition(), disk.GetPosition()) << name;
        }
        EXPECT_THROW(mem.Seek(-1, CFile::begin), CFileException);
        EXPECT_THROW(mem.Write("x", 1), CFileException);
    }
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), mem.GetData()));
    mem.Close();
    unsigned char c;
    EXPECT_THROW(mem.Read(&c, 1), CFileException);
}

// Only regular files within the size limit are read, by a memory file and
// by a file opened for reading; a pipe must not block the open.
TEST(MemFile, OnlyRegularFilesWithinTheLimit)
{
    CTempDir dir;
    WriteAllBytes(dir.File("f"), std::vector<unsigned char>(5000, 7));
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.File("zero"));
    for (const char* name : {"pipe", "zero"}) {
        CPipeRescuer rescuer(dir.File(name));
        CMemFile mem;
        CFileException::Cause cause = CFileException::none;
        EXPECT_FALSE(mem.Open(dir.File(name), &cause)) << name;
        EXPECT_EQ(cause, CFileException::invalidFile) << name;
        CFile file;
        cause = CFileException::none;
        EXPECT_FALSE(file.Open(dir.File(name), CFile::modeRead, &cause)) << name;
        EXPECT_EQ(cause, CFileException::invalidFile) << name;
        EXPECT_FALSE(rescuer.ReaderSeen()) << name;
    }
    // Opened after a listing (that a pipe or device has since replaced):
    // refused as well, without waiting for a writer.
    for (const char* name : {"pipe", "zero"}) {
        CMemFile mem;
        CFileException::Cause cause = CFileException::none;
        EXPECT_FALSE(mem.OpenListed(dir.File(name), &cause)) << name;
        EXPECT_EQ(cause, CFileException::invalidFile) << name;
    }
    {
        CMemFile mem;
        CFileException::Cause cause = CFileException::none;
        EXPECT_FALSE(mem.OpenListed(dir.File("gone"), &cause));
        EXPECT_EQ(cause, CFileException::fileNotFound);
        ASSERT_TRUE(mem.OpenListed(dir.File("f")));
        EXPECT_EQ(mem.GetLength(), 5000u);
    }
    struct Case {
        std::size_t limit;
        bool read;
    };
    for (const Case& c : {Case{4999, false}, Case{5000, true}, Case{4096, false}, Case{0, false}}) {
        CMemFile mem;
        mem.SetSizeLimit(c.limit);
        CFileException::Cause cause = CFileException::none;
        EXPECT_EQ(mem.Open(dir.File("f"), &cause), c.read) << c.limit;
        if (c.read)
            EXPECT_EQ(mem.GetLength(), 5000u);
        else
            EXPECT_EQ(cause, CFileException::invalidFile) << c.limit;
    }
}

// A file holds the bytes given only when every byte and the length agree,
// across the pieces it is read in; a pipe or a folder holds none, and a
// pipe is not waited on.
TEST(MemFile, FileHoldsBytesOnlyWhenEveryByteAgrees)
{
    CTempDir dir;
    std::vector<unsigned char> bytes(200000);
    std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
    WriteAllBytes(dir.File("f"), bytes);
    WriteAllBytes(dir.File("empty"), {});
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    std::vector<unsigned char> late = bytes, shorter(bytes.begin(), bytes.end() - 1), longer = bytes;
    late[150000] ^= 1;  // in the third piece read
    longer.push_back(0);
    const struct {
        const char* name;
        std::vector<unsigned char> expected;
        bool holds;
    } cases[] = {
        {"f", bytes, true},   {"f", late, false},    {"f", shorter, false},
        {"f", longer, false}, {"empty", {}, true},   {"empty", bytes, false},
        {"pipe", {}, false},  {"folder", {}, false}, {"gone", {}, false},
    };
    for (const auto& c : cases) {
        CPipeRescuer rescuer(dir.File("pipe"));
        EXPECT_EQ(FileHoldsBytes(dir.File(c.name), c.expected.data(), c.expected.size()), c.holds)
            << c.name << " " << c.expected.size();
    }
}

// Files already read are served, not read again, while the scope lasts
// and only for the folder it names; the file on disk is not looked at.
TEST(MemFile, FilesReadAreServedWithinTheirScope)
{
    CTempDir dir;
    WriteAllBytes(dir.File("a"), std::vector<unsigned char>(3000, 1));
    WriteAllBytes(dir.File("b"), std::vector<unsigned char>(10, 2));
    CMemFile reader;
    ASSERT_TRUE(reader.Open(dir.File("a")));
    const CFilesRead files{{"a", {reader.ShareData(), reader.GetSize()}}};
    WriteAllBytes(dir.File("a"), std::vector<unsigned char>(5, 9));  // changed since
    {
        const CServeFilesRead served(dir.Path() + "/", files);
        CMemFile mem;
        ASSERT_TRUE(mem.Open(dir.File("a")));
        EXPECT_EQ(mem.GetData(), files.at("a").data.get());
        EXPECT_EQ(mem.GetLength(), 3000u);
        unsigned char byte = 0;
        mem.Seek(2999, CFile::begin);
        EXPECT_EQ(mem.Read(&byte, 1), 1u);
        EXPECT_EQ(byte, 1);
        // Others are read; a served file is held to the size limit.
        ASSERT_TRUE(mem.OpenListed(dir.File("b")));
        EXPECT_EQ(mem.GetLength(), 10u);
        mem.SetSizeLimit(2999);
        EXPECT_FALSE(mem.Open(dir.File("a")));
        EXPECT_FALSE(mem.Open(dir.File("sub/a")));
    }
    CMemFile after;
    ASSERT_TRUE(after.Open(dir.File("a")));
    EXPECT_EQ(after.GetLength(), 5u);
}

// A file read whole takes about its own size: the read that finds its end
// needs no second, larger buffer.
TEST(MemFile, HoldsAFileInItsOwnSize)
{
    CTempDir dir;
    const std::string path = dir.File("big.bin");
    const std::size_t size = 1 << 20;
    WriteAllBytes(path, std::vector<unsigned char>(size, 0x5A));
    const std::int64_t before = LiveBytes();
    CMemFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.GetLength(), size);
    EXPECT_LT(static_cast<double>(LiveBytes() - before), 1.25 * static_cast<double>(size));
}

// Bytes shared out of a memory file stay as they were read when the
// object reads another file (a loaded database keeps them).
TEST(MemFile, SharedBytesOutliveTheNextRead)
{
    CTempDir dir;
    WriteAllBytes(dir.File("a"), std::vector<unsigned char>{1, 2, 3, 4});
    WriteAllBytes(dir.File("b"), std::vector<unsigned char>{9, 8, 7, 6});
    CMemFile mem;
    ASSERT_TRUE(mem.Open(dir.File("a")));
    const std::shared_ptr<const unsigned char> shared = mem.ShareData();
    ASSERT_TRUE(mem.Open(dir.File("b")));
    EXPECT_EQ(std::vector<unsigned char>(shared.get(), shared.get() + 4),
              (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<unsigned char>(mem.GetData(), mem.GetData() + 4),
              (std::vector<unsigned char>{9, 8, 7, 6}));
    mem.Release();
    EXPECT_EQ(shared.get()[3], 4);
}

TEST(MemFile, ReopenServesTheKeptBytesUntilTheFileChanges)
{
    CTempDir dir;
    const std::string path = dir.File("f");
    WriteAllBytes(path, std::vector<unsigned char>{1, 2, 3, 4});
    CMemFile mem;
    EXPECT_FALSE(mem.Reopen());  // nothing read yet
    // Bytes read within a clock tick of the file's last change are read
    // again (a change within the same tick keeps the file's times).
    ASSERT_TRUE(mem.Open(path));
    mem.KeepResult("k", 1, 7);
    mem.Close();
    ASSERT_TRUE(mem.Reopen());
    int result = 0;
    EXPECT_FALSE(mem.FindResult("k", 1, result));
    mem.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(mem.Open(path));
    const unsigned char* kept = mem.GetData();
    mem.KeepResult("k", 1, 7);
    mem.Close();

    // Unchanged: the same memory, the same remembered result, position 0.
    ASSERT_TRUE(mem.Reopen());
    EXPECT_EQ(mem.GetData(), kept);
    EXPECT_EQ(mem.GetLength(), 4u);
    EXPECT_EQ(mem.GetPosition(), 0u);
    EXPECT_TRUE(mem.FindResult("k", 1, result));
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(mem.FindResult("j", 1, result));
    mem.Close();

    // Rewritten with other bytes of the same length, longer, or replaced by
    // another file: read again, results forgotten.
    for (const std::vector<unsigned char>& bytes :
         {std::vector<unsigned char>{9, 8, 7, 6}, std::vector<unsigned char>{5, 5, 5, 5, 5, 5}}) {
        WriteAllBytes(path, bytes);
        ASSERT_TRUE(mem.Reopen());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), mem.GetData()));
        EXPECT_EQ(mem.GetLength(), bytes.size());
        EXPECT_FALSE(mem.FindResult("k", 1, result));
        mem.Close();
    }
    WriteAllBytes(dir.File("g"), std::vector<unsigned char>{4, 4});
    std::filesystem::rename(dir.File("g"), path);
    ASSERT_TRUE(mem.Reopen());
    EXPECT_EQ(mem.GetLength(), 2u);
    mem.Close();

    // Removed: fails.
    std::filesystem::remove(path);
    EXPECT_FALSE(mem.Reopen());
    mem.Release();
    EXPECT_EQ(mem.GetData(), nullptr);
}

TEST(MemFile, ArchiveReadsStraightFromMemory)
{
    CTempDir dir;
    std::vector<unsigned char> bytes(300);
    std::iota(bytes.begin(), bytes.end(), 0);
    WriteAllBytes(dir.File("f"), bytes);
    CMemFile mem;
    ASSERT_TRUE(mem.Open(dir.File("f")));
    CArchive ar(&mem, CArchive::load);
    std::uint16_t w = 0;
    ar >> w;
    EXPECT_EQ(w, 0x0100);
    std::vector<unsigned char> scratch;
    const unsigned char* block = ar.ReadBlock(100, scratch);
    EXPECT_EQ(block, mem.GetData() + 2);  // no copy
    EXPECT_TRUE(scratch.empty());
    EXPECT_EQ(mem.GetPosition(), 102u);
    EXPECT_THROW(ar.ReadBlock(199, scratch), CArchiveException);
    EXPECT_EQ(ar.Read(scratch.data(), 0), 0u);

    // Over a file on disk the block comes through scratch.
    CFile disk(dir.File("f"), CFile::modeRead);
    CArchive ard(&disk, CArchive::load, 128);
    ard >> w;
    block = ard.ReadBlock(200, scratch);
    ASSERT_EQ(scratch.size(), 200u);
    EXPECT_EQ(block, scratch.data());
    EXPECT_TRUE(std::equal(scratch.begin(), scratch.end(), bytes.begin() + 2));
}
