/*
 * Runs the import of a set of files spread over several disks, using folders as disks, against a
 * scripted user and a small test kind of series. The importer asks the kind to check each disk and
 * name its files, copies those into a staging folder, and has the kind judge the staged set before
 * it replaces the numbered files in the destination. The kind records what it is told, so a test
 * compares those messages, the prompts and the destination's bytes. The failure tests check that
 * the destination is unchanged and that no staging folder stays behind.
 */
#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "foundation/DiskSeries.h"
#include "foundation/FolderUtils.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderLock.h"
#include "support/TempDir.h"

// The disk-series importer's own rules, with a small kind of series: a
// disk's "HDR.000" says "<series> <number> <count>", its members are files
// "M<n>.<k>" in the member-file format.
namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<unsigned char>;
using Files = std::map<std::string, Bytes>;

// A member file: an 8-byte file header whose bytes 2-3 give its length,
// then a 16-byte database header whose bytes 4-7 count itself and the
// records after it.
Bytes Member(unsigned char fill, std::size_t records)
{
    // The fill byte stays in all places but the length fields, so members with different fills
    // differ in content while having the same length. The last byte is also the fill, which the
    // staged-file check relies on.
    Bytes bytes(8 + 16 + records, fill);
    bytes[2] = 0;
    bytes[3] = 8;
    // With 5 records this is 16 + 5 = 21, and the file is 8 + 21 = 29 bytes long. Only two bytes
    // of the count are written, so it has to stay below 65536.
    const std::size_t rest = 16 + records;
    bytes[12] = 0;
    bytes[13] = 0;
    bytes[14] = static_cast<unsigned char>(rest >> 8);
    bytes[15] = static_cast<unsigned char>(rest);
    return bytes;
}

// Plays the user who changes disks. Answers are handed out in order, and an empty queue acts as
// Cancel; the prompt is recorded first, so a cancelled question shows up too.
class CScriptedPrompt : public IDiskPrompt {
public:
    bool PromptForDisk(const std::string& prompt, std::string& folder) override
    {
        prompts.push_back(prompt);
        if (answers.empty())
            return false;
        folder = answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<std::string> answers;
    std::vector<std::string> prompts;
};

// The series-specific half of the import. Its messages collect in one list in the order they come,
// and a test replaces the whole object to start with a fresh record.
class CTestKind : public IDiskSeriesKind {
public:
    std::string PromptFor(int, int k, int count) override
    {
        return "disk " + std::to_string(k) + " of " + std::to_string(count);
    }
    EDiskCheck Unreadable(int, int, const std::string&) override
    {
        said.push_back("unreadable");
        return EDiskCheck::askAgain;
    }
    // Reads series, number and count from the disk's header. With "A 3 3" in the drive while disk
    // 2 is wanted, the number differs and the user is asked again; a header of another series has
    // the same result.
    EDiskCheck CheckDisk(int, int k, CSeriesDisk& disk) override
    {
        // The folder is joined to the name as it stands, so it has to end in a separator.
        std::istringstream in(ReadAllText(disk.folder + "HDR.000"));
        std::string series;
        in >> series >> disk.number >> disk.count;
        if (series != "A" || disk.number != k) {
            said.push_back("not the correct disk");
            return EDiskCheck::askAgain;
        }
        return EDiskCheck::accepted;
    }
    ESetFiles GetSetFiles() const override { return ESetFiles::company; }
    bool IsSetFile(const std::string& upperName) override { return IsSetFileName(upperName); }
    // Lists what to copy from a disk. Each disk has its own HDR.000, but only the one from disk 1
    // is taken, as the others would land on the same staged name. Three disks with two members
    // each thus give 7 files.
    bool FilesOf(int, int k, const CSeriesDisk& disk, std::vector<CStagedFile>& files) override
    {
        for (const std::string& name : disk.names) {
            CStagedFile file;
            file.name = file.stagedName = name;
            // Only members follow the member-file format. The header is plain text and would fail
            // a length check made for members.
            file.member = name != "HDR.000";
            file.limit = 1 << 20;
            if (file.member || k == 1)
                files.push_back(file);
        }
        return true;
    }
    std::string CheckStaged(const CStagedFile& file, const std::string& staged) override
    {
        // An empty answer means that the copy is good. A last byte of 0xEE marks a member as bad,
        // which a test gets by using that value as the fill.
        return file.member && ReadAllBytes(staged).back() == 0xEE ? "fails its check" : "";
    }
    void CopyFailed(int, int k, int count, const std::string& from, const std::string&,
                    const std::string& why) override
    {
        said.push_back("disk " + std::to_string(k) + " of " + std::to_string(count) + ": " +
                       fs::path(from).filename().string() + ": " + why);
    }
    // Takes a snapshot of the staged files, leaving out the importer's own marker, then says
    // whether the set may replace the old one. Answering false ends the import before the
    // destination is touched.
    bool Complete(const std::string& stage) override
    {
        completed = Files();
        for (const auto& entry : fs::directory_iterator(stage))
            if (entry.path().filename() != kOwnFolderMark)
                completed[entry.path().filename().string()] = ReadAllBytes(entry.path().string());
        if (!whole)
            said.push_back("not whole");
        return whole;
    }
    void StageFailed(const std::string&) override { said.push_back("no stage"); }
    void CommitFailed(const CCommitOutcome&) override { said.push_back("no commit"); }
    void FileStarting(const CStagedFile&) override { ++started; }
    // Counts files started, so a value of 3 cancels once the third file has begun. With -1 the
    // import is not cancelled.
    bool IsCancelled() override { return cancelAfter >= 0 && started >= cancelAfter; }

    std::vector<std::string> said;
    Files completed;
    bool whole = true;
    int cancelAfter = -1;
    int started = 0;
};

// Reads a folder into a map from name to bytes, so that one comparison covers missing, extra and
// changed files. The lock file left by a writer is not part of a set and is skipped.
Files FilesOf(const std::string& folder)
{
    Files out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != kLockFileName)  // the writers' lock
            out[entry.path().filename().string()] = ReadAllBytes(entry.path().string());
    return out;
}

class DiskSeries : public ::testing::Test {
protected:
    DiskSeries()
    {
        fs::create_directories(m_dest);
        // One numbered file that an import has to remove and one other file that it has to keep.
        WriteAllBytes(m_dest + "/OLD.001", {1});
        WriteAllBytes(m_dest + "/NOTES.TXT", {2});
        // Three disks, two members each.
        for (int k = 1; k <= 3; ++k) {
            // The members are filled with 10 * disk + member, so M1.002 holds 21 and M2.003 holds
            // 32. No two are alike, and a file stored under the wrong name is noticed.
            const std::string disk = Disk(k);
            fs::create_directories(disk);
            WriteHeader(disk, "A " + std::to_string(k) + " 3");
            for (int i = 1; i <= 2; ++i)
                WriteAllBytes(disk + "/M" + std::to_string(i) + ".00" + std::to_string(k),
                              Member(static_cast<unsigned char>(10 * k + i), 5));
        }
    }
    std::string Disk(int k) const { return m_dir.File("disk" + std::to_string(k)); }
    // The destination holds the three disks' members and disk 1's header.
    void ExpectWholeSeriesStaged() const
    {
        // OLD.001 is not in the expected map, so equality also proves that the old numbered file
        // is gone.
        Files expected = {{"NOTES.TXT", {2}}, {"HDR.000", ReadAllBytes(Disk(1) + "/HDR.000")}};
        for (int k = 1; k <= 3; ++k)
            for (int i = 1; i <= 2; ++i) {
                const std::string name = "M" + std::to_string(i) + ".00" + std::to_string(k);
                expected[name] = ReadAllBytes(Disk(k) + "/" + name);
            }
        EXPECT_EQ(FilesOf(m_dest), expected);
    }
    static void WriteHeader(const std::string& disk, const std::string& text)
    {
        WriteAllBytes(disk + "/HDR.000", Bytes(text.begin(), text.end()));
    }
    // Starts from disk 1, which needs no prompt; the answers are for disk 2 onwards. True means
    // that the new set is in place.
    bool Import(std::deque<std::string> answers)
    {
        m_prompt.answers = std::move(answers);
        return ImportDiskSeries(Disk(1), m_dest, m_prompt, m_kind).InPlace();
    }

    CTempDir m_dir;
    // Built from the temporary folder, so it has to stay declared after it: members are
    // initialised in the order of declaration.
    std::string m_dest = m_dir.File("dest");
    CScriptedPrompt m_prompt;
    CTestKind m_kind;
};

// Every disk is asked for through the prompt; a disk out of order is asked
// for again; the files of every disk replace the numbered files of the
// destination in one step, the others stay.
TEST_F(DiskSeries, SeriesFromOneDriveReplacesTheSet)
{
    // Disk 3 is offered when disk 2 is wanted and is turned down, then 2 and 3 come in order. That
    // makes three prompts for two further disks.
    ASSERT_TRUE(Import({Disk(3), Disk(2), Disk(3)}));
    EXPECT_EQ(m_prompt.prompts, (std::vector<std::string>{"disk 2 of 3", "disk 2 of 3", "disk 3 of 3"}));
    EXPECT_EQ(m_kind.said, std::vector<std::string>{"not the correct disk"});
    ExpectWholeSeriesStaged();
    // Nothing is left beside the destination.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 4);
}

// Whatever keeps the series from arriving whole and checked ends the
// import before anything replaces the destination's files.
TEST_F(DiskSeries, IncompleteSeriesChangesNothing)
{
    const std::string d2 = Disk(2);
    // One way to spoil disk 2, with the messages expected from it. The last two fields act on the
    // kind instead, for failures that do not come from the disk's contents.
    struct Case {
        const char* name;
        std::function<void()> tamper;
        std::vector<std::string> said;
        bool whole = true;
        int cancelAfter = -1;
    };
    const std::vector<Case> cases = {
        {"a disk of another series, then Cancel",
         [&] { WriteHeader(d2, "B 2 3"); },
         {"not the correct disk", "not the correct disk"}},
        {"a member is a named pipe",
         [&] {
             // Opening a pipe that nobody writes to would block, so the importer has to refuse it
             // by its file type before reading.
             fs::remove(d2 + "/M1.002");
             ASSERT_EQ(::mkfifo((d2 + "/M1.002").c_str(), 0600), 0);
         },
         {"disk 2 of 3: M1.002: not a readable file"}},
        {"a member is a dangling link",
         [&] {
             fs::remove(d2 + "/M2.002");
             fs::create_symlink(d2 + "/gone", d2 + "/M2.002");
         },
         {"disk 2 of 3: M2.002: not a readable file"}},
        {"a member is longer than its headers give",
         [&] {
             // The headers still give 29 bytes and one is added, hence the 30 in the message.
             Bytes bytes = Member(21, 5);
             bytes.push_back(0);
             WriteAllBytes(d2 + "/M1.002", bytes);
         },
         {"disk 2 of 3: M1.002: 30 bytes, not the length its header gives"}},
        {"a member is shorter than its file header",
         [&] {
             // Bytes 2 and 3 give a file header of 8 bytes, but the file ends after 5, before any
             // database header could be read.
             WriteAllBytes(d2 + "/M1.002", {0, 0, 0, 8, 0});
         },
         {"disk 2 of 3: M1.002: 5 bytes, not the length its header gives"}},
        {"a member comes on two disks with other bytes",
         [&] { WriteAllBytes(d2 + "/M1.001", Member(12, 5)); },
         {"disk 2 of 3: M1.001: M1.001 came on disk 1 already, with other bytes"}},
        {"a member comes again, one byte changed",
         [&] {
             // Byte 20 lies outside both length fields, so the changed file still passes the
             // length check. Only comparing it with the copy from disk 1 shows the difference.
             Bytes bytes = ReadAllBytes(Disk(1) + "/M2.001");
             bytes[20] ^= 1;
             WriteAllBytes(d2 + "/M2.001", bytes);
         },
         {"disk 2 of 3: M2.001: M2.001 came on disk 1 already, with other bytes"}},
        {"a member comes again as a named pipe",
         [&] { ASSERT_EQ(::mkfifo((d2 + "/M1.001").c_str(), 0600), 0); },
         {"disk 2 of 3: M1.001: not a readable file"}},
        {"a copy fails its check",
         [&] { WriteAllBytes(d2 + "/M2.002", Member(0xEE, 5)); },
         {"disk 2 of 3: M2.002: fails its check"}},
        {"the staged set is not whole", [] {}, {"not whole"}, false},
        {"cancelled while copying", [] {}, {}, true, 3},
    };
    // An untouched copy of disk 2 from which each case starts again, so that no damage carries
    // over to the next one.
    const std::string saved = m_dir.File("saved");
    fs::copy(d2, saved);
    const Files before = FilesOf(m_dest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(d2);
        fs::copy(saved, d2);
        c.tamper();
        // A new kind also resets the messages and the count of started files, on which cancelling
        // depends.
        m_kind = CTestKind();
        m_kind.whole = c.whole;
        m_kind.cancelAfter = c.cancelAfter;
        // Disk 3 is an extra answer. In the first case it is refused as well, which gives the
        // second message, and the empty queue then acts as Cancel. The other cases go wrong on
        // disk 2 or later.
        EXPECT_FALSE(Import({d2, Disk(3)}));
        EXPECT_EQ(m_kind.said, c.said);
        EXPECT_EQ(FilesOf(m_dest), before);
        // Five entries here, as the saved copy of disk 2 lies beside the three disks and the
        // destination.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 5);
    }
}

// Disks that each hold every member of the series before them (as a writer
// that puts all members on every disk makes them): a member given again
// with the same bytes is taken once, and the set is that of the disks
// without the repeats.
TEST_F(DiskSeries, RepeatedMembersOfTheSameBytesAreTakenOnce)
{
    // Disk 2 also gets the members of disk 1, and disk 3 those of disks 1 and 2, so disk 3 ends up
    // with six. The result still has to equal that of the plain disks.
    for (int k = 2; k <= 3; ++k)
        for (int j = 1; j < k; ++j)
            for (int i = 1; i <= 2; ++i) {
                const std::string name = "/M" + std::to_string(i) + ".00" + std::to_string(j);
                fs::copy_file(Disk(j) + name, Disk(k) + name, fs::copy_options::overwrite_existing);
            }
    ASSERT_TRUE(Import({Disk(2), Disk(3)}));
    EXPECT_TRUE(m_kind.said.empty());
    ExpectWholeSeriesStaged();
}

// A commit that fails leaves the destination as it was.
TEST_F(DiskSeries, FailedCommitChangesNothing)
{
    // The test makes the exchange of whole folders fail, so it has nothing to check where that
    // exchange is not used.
    if (!ExchangeKeepsAllOf(m_dest))
        GTEST_SKIP() << "commits here go file by file";
    const Files before = FilesOf(m_dest);
    // The hook returns an error number to make an operation fail and 0 to let it run. Failing only
    // the exchange lets staging finish, so that the commit itself is what breaks.
    const FileOpFaultHook previous = SetFileOpFault(
        [](EFileOp op, const std::string&, const std::string&) { return op == EFileOp::exchange ? EIO : 0; });
    const bool imported = Import({Disk(2), Disk(3)});
    // The hook is shared by later tests, so the earlier one goes back before anything is checked.
    SetFileOpFault(previous);
    EXPECT_FALSE(imported);
    EXPECT_EQ(m_kind.said, std::vector<std::string>{"no commit"});
    EXPECT_EQ(m_kind.completed.size(), 7u);  // the header and six members were staged whole
    EXPECT_EQ(FilesOf(m_dest), before);
}

}  // namespace
