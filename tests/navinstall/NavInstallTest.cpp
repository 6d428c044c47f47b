#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "DATABASE/FRAMEWORK/Checksum.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/NavDataInstall.h"
#include "foundation/GenStr.h"
#include "foundation/KeptFolderTexts.h"
#include "platform/core/AppState.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/FileOps.h"
#include "platform/core/FolderLock.h"
#include "support/FolderKill.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "tools/navdbbuild/NavDbBuilder.h"
#include "tools/navdbbuild/NavDbDescription.h"

namespace fs = std::filesystem;

namespace {

// Answers the disk prompts from a script (nullopt: Cancel) and cancels
// after a number of copied files when asked to.
class CScriptedInstallUi : public INavInstallUi {
public:
    void SetStatus(const std::string& text) override
    {
        statuses.push_back(text);
        if (text.rfind("Copying File: ", 0) != 0)
            return;
        ++filesCopied;
        if (onCopying)
            onCopying(filesCopied);
    }
    void SetStatus3(const std::string& text) override { status3 = text; }
    void ShowDiskProgress(unsigned total) override { diskTotal = total; }
    void SetDiskProgress(int done) override { diskDone = done; }
    void ShowFileProgress(unsigned) override {}
    void SetFileProgress(int) override {}
    bool IsCancelled() override { return cancelAfterFiles >= 0 && filesCopied >= cancelAfterFiles; }
    bool PromptForDisk(const std::string& prompt, std::string& folder) override
    {
        prompts.push_back(prompt);
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        folder = *answers.front();
        answers.pop_front();
        return true;
    }

    std::vector<std::string> statuses;
    std::vector<std::string> prompts;
    std::string status3;
    std::deque<std::optional<std::string>> answers;
    int cancelAfterFiles = -1;
    int filesCopied = 0;
    std::function<void(int file)> onCopying;  // as each file's copy starts, from 1
    unsigned diskTotal = 0;
    int diskDone = 0;
};

using Snapshot = std::map<std::string, std::vector<unsigned char>>;

Snapshot SnapshotOf(const std::string& folder)
{
    Snapshot out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != kLockFileName)  // the writers' lock
            out[entry.path().filename().string()] = ReadAllBytes(entry.path().string());
    return out;
}

// A disk folder of the builder: its header and the point files of the
// records given, in one area.
std::string MakeDisk(const std::string& parent, const std::string& name, const std::string& header,
                     const std::string& records)
{
    const std::string folder = parent + "/" + name;
    fs::create_directories(folder);
    CNavDbDescription desc;
    std::string error;
    EXPECT_TRUE(ParseNavDbDescription(header + "\nregion USA\n" + records, desc, error)) << error;
    EXPECT_TRUE(WriteNavDbFolder(desc, folder, error)) << error;
    return folder;
}

const char kDisk1Records[] = "vor SEA 47.4354 -122.3097 freq=116.80\nndb BF 47.5500 -122.3100 freq=362\n";
const char kDisk2Records[] = "enroute ZULU 47.0 -121.0\nterminal RW08 49.19 -123.19\n";
// One disk of a cycle that loads: a header and four data files (a load
// takes no fewer than five files).
const std::string kLoadableRecords = std::string(kDisk1Records) + kDisk2Records;
// The four point files of an area of Canada, and of one of Europe.
const std::string kCanada =
    "region CAN\nvor YVR 49.0772 -123.1494 freq=115.90\nndb XX 49.0 -123.0 freq=350\n"
    "enroute ZULU 49.5 -123.5\nterminal RW08 49.19 -123.19\n";
const std::string kEurope =
    "region EUR\nvor FFM 50.0533 8.6375 freq=114.20\nndb FW 50.1 8.5 freq=330\n"
    "enroute ANEKI 50.2 8.9\nterminal DF512 50.03 8.52\n";

std::string Header(int disk, const std::string& extra = "")
{
    return "header group=0 cycle=301 expires=2030-01-28 name=HDR0301.000 disk=" + std::to_string(disk) +
           " stem=DISK" + std::to_string(disk >> 4) + " " + extra;
}

// Each of ids names one record of set.
void ExpectOneRecordEach(const CJeppesenDBSet& set, const std::vector<const char*>& ids)
{
    for (const char* id : ids) {
        CStringArray texts;
        CKeyList keys;
        set.ListMatchingKeys(id, 0x81F, texts, keys);
        EXPECT_EQ(keys.GetSize(), 1) << id;
    }
}

class NavInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dest = m_dir.Path() + "/QXA";
        fs::create_directories(m_dest);
        m_disk1 = MakeDisk(m_dir.Path(), "disk1", Header(0x12), kDisk1Records);
        m_disk2 = MakeDisk(m_dir.Path(), "disk2", Header(0x22), kDisk2Records);
    }

    // An installed cycle with files of other kinds beside it.
    void InstallOldCycle()
    {
        const std::string old =
            MakeDisk(m_dir.Path(), "old", Header(0x11, "cycle=250 stem=OLD"), kLoadableRecords);
        for (const auto& entry : fs::directory_iterator(old))
            fs::copy_file(entry.path(), m_dest + "/" + entry.path().filename().string());
        WriteAllBytes(m_dest + "/NOTES.TXT", {'n', 'o', 't', 'e'});
        WriteAllBytes(m_dest + "/magvardb.fsc", {1, 2, 3});
    }

    bool Copy(int systemType = 0) { return CopyNavDatabase(m_disk1, m_dest, systemType, m_ui); }

    std::size_t EntriesBesideDestination() const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()));
    }

    CTempDir m_dir;
    std::string m_dest, m_disk1, m_disk2;
    CScriptedInstallUi m_ui;
    CScriptedMessageBox m_boxes;
    // The application: it records the update source.
    struct CState : IAppState {
        bool GetNavExpirationDate(CTime&) const override { return false; }
        void SetUpdateSource(const std::string& folder) const override { updateSource = folder; }
        mutable std::string updateSource;
    } m_state;
    struct CInstalled {
        explicit CInstalled(const IAppState& state) : prev(SetAppState(&state)) {}
        ~CInstalled() { SetAppState(prev); }
        const IAppState* prev;
    } m_installed{m_state};
};

TEST_F(NavInstallTest, TwoStandardDisksAreCopiedWhole)
{
    WriteAllBytes(m_disk1 + "/magvardb.fsc", {9, 9});
    m_ui.answers.push_back(m_disk2);
    ASSERT_TRUE(Copy());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ASSERT_EQ(m_ui.prompts, std::vector<std::string>{"Please Insert Standard Disk 2 of 2 in drive:"});
    EXPECT_EQ(m_ui.status3, "The Database you have chosen expires: January 28 2030");
    EXPECT_EQ(m_state.updateSource, m_disk1 + "/");
    EXPECT_EQ(m_ui.diskTotal, 200u);
    EXPECT_EQ(m_ui.diskDone, 200);

    // Every file of both disks, the second disk's header last; no magnetic file.
    const Snapshot installed = SnapshotOf(m_dest);
    Snapshot expected = SnapshotOf(m_disk1);
    expected.erase("magvardb.fsc");
    for (const auto& [name, bytes] : SnapshotOf(m_disk2))
        expected[name] = bytes;
    EXPECT_EQ(installed, expected);
    EXPECT_EQ(EntriesBesideDestination(), 3u);  // QXA, disk1, disk2: nothing staged left behind
}

TEST_F(NavInstallTest, UpdateReplacesNumberedFilesAndKeepsOthers)
{
    InstallOldCycle();
    m_ui.answers.push_back(m_disk2);
    ASSERT_TRUE(Copy());
    const Snapshot installed = SnapshotOf(m_dest);
    EXPECT_EQ(installed.count("OLD.001"), 0u);
    EXPECT_EQ(installed.at("NOTES.TXT"), (std::vector<unsigned char>{'n', 'o', 't', 'e'}));
    EXPECT_EQ(installed.at("magvardb.fsc"), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(installed.at("HDR0301.000"), ReadAllBytes(m_disk2 + "/HDR0301.000"));
}

// A disk is read in the folder opened when it was taken: a disk renamed
// away while its files are copied, another disk of the same names put
// under its name, still gives its own files; a later disk given as a link
// to its folder is read there.
TEST_F(NavInstallTest, DiskIsReadInTheFolderItWasOpenedAs)
{
    const std::string other = MakeDisk(m_dir.Path(), "other", Header(0x12), kDisk2Records);
    const std::string link = m_dir.Path() + "/link2";
    fs::create_directory_symlink(m_disk2, link);
    Snapshot expected = SnapshotOf(m_disk1);
    for (const auto& [name, bytes] : SnapshotOf(m_disk2))
        expected[name] = bytes;
    ASSERT_NE(SnapshotOf(other), SnapshotOf(m_disk1));
    m_ui.onCopying = [&](int file) {
        if (file == 2) {
            fs::rename(m_disk1, m_disk1 + ".aside");
            fs::rename(other, m_disk1);
        }
    };
    m_ui.answers.push_back(link);
    ASSERT_TRUE(Copy());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(fs::exists(m_disk1 + ".aside"));
    EXPECT_EQ(SnapshotOf(m_dest), expected);
}

// An install whose exchange was found changed and whose undo failed, the
// new cycle in the destination all the same: installed, and a box says so
// and what the undo left where the user must look.
TEST_F(NavInstallTest, InstallWhoseUndoFailedSaysInstalledAndWhatItLeft)
{
    InstallOldCycle();
    bool exchanged = false;
    const FileOpFaultHook previous = SetFileOpFault(UndoFailsAt(m_dest, exchanged));
    m_ui.answers.push_back(m_disk2);
    const bool installed = Copy();
    SetFileOpFault(previous);
    if (!exchanged)
        GTEST_SKIP() << "installs here go file by file";
    EXPECT_TRUE(installed);
    EXPECT_EQ(SnapshotOf(m_dest).at("HDR0301.000"), ReadAllBytes(m_disk2 + "/HDR0301.000"));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const std::string said =
        "The navigation database was installed in " + m_dest + ".\n\nThe folder " + m_dest;
    EXPECT_EQ(m_boxes.Boxes()[0].text.substr(0, said.size()), said);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("the new set now stands at " + m_dest), std::string::npos);
    EXPECT_EQ(m_boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
}

// Every way a copy can fail leaves the installed cycle byte for byte.
TEST_F(NavInstallTest, FailedOrCancelledUpdateKeepsInstalledCycle)
{
    const std::string otherExpiry =
        MakeDisk(m_dir.Path(), "expiry", Header(0x22, "expires=2030-02-25"), kDisk2Records);
    const std::string thirdDisk = MakeDisk(m_dir.Path(), "third", Header(0x32), kDisk2Records);
    const std::string empty = m_dir.Path() + "/empty";
    fs::create_directories(empty);
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        int cancelAfterFiles;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"other expiry", otherExpiry, -1, {"The expiration date on this disk is not valid"}},
        {"wrong disk", thirdDisk, -1, {"This is not the correct disk - Check disk order and retry."}},
        // The check's own message alone says what is wrong.
        {"no header", empty, -1, {"The selected database is missing. Check source."}},
        {"cancel at prompt", std::nullopt, -1, {}},
        {"cancel while copying", m_disk2, 4, {}},
    };
    InstallOldCycle();
    const Snapshot before = SnapshotOf(m_dest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui = CScriptedInstallUi();
        m_ui.answers.push_back(c.answer);
        m_ui.cancelAfterFiles = c.cancelAfterFiles;
        m_boxes.Clear();
        EXPECT_FALSE(Copy());
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(SnapshotOf(m_dest), before);
        EXPECT_EQ(EntriesBesideDestination(), 7u);  // QXA, old, disk1, disk2, expiry, third, empty
    }
}

// What the import of user sets refuses, the installation refuses too: a
// disk of another cycle, a member that does not arrive, a member of
// another length than its headers give, a member that fails its checks.
// The installed cycle stays byte for byte.
TEST_F(NavInstallTest, IncompleteOrForeignDiskChangesNothing)
{
    const auto flipLastByte = [](const std::string& path) {
        std::vector<unsigned char> bytes = ReadAllBytes(path);
        bytes.back() ^= 0x40;
        WriteAllBytes(path, bytes);
    };
    struct Case {
        const char* name;
        std::string header;
        std::function<void(const std::string& disk)> tamper;
        std::string message;
    };
    const std::string dest = m_dest + "/";
    const std::vector<Case> cases = {
        {"disk 2 of another cycle", Header(0x22, "cycle=302"), [](const std::string&) {},
         "This is not the correct disk - Check disk order and retry."},
        // The count of files still fits: a stray file stands in for it.
        {"member is a dangling link", Header(0x22),
         [](const std::string& disk) {
             fs::remove(disk + "/DISK2.002");
             fs::create_symlink(disk + "/gone", disk + "/DISK2.002");
             WriteAllBytes(disk + "/EXTRA.BIN", {0});
         },
         "Unable To Copy File: " + dest + "DISK2.002"},
        {"member is a folder", Header(0x22),
         [](const std::string& disk) {
             fs::remove(disk + "/DISK2.001");
             fs::create_directory(disk + "/DISK2.001");
             WriteAllBytes(disk + "/EXTRA.BIN", {0});
         },
         "Unable To Copy File: " + dest + "DISK2.001"},
        {"member longer than its headers give", Header(0x22),
         [](const std::string& disk) {
             std::vector<unsigned char> bytes = ReadAllBytes(disk + "/DISK2.001");
             bytes.resize(bytes.size() + 9, 0);
             WriteAllBytes(disk + "/DISK2.001", bytes);
         },
         "Unable To Copy File: " + dest + "DISK2.001"},
        {"member fails its checksum", Header(0x22),
         [&](const std::string& disk) { flipLastByte(disk + "/DISK2.002"); },
         "Unable To Copy File: " + dest + "\n"},
    };
    InstallOldCycle();
    const Snapshot before = SnapshotOf(m_dest);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disk =
            MakeDisk(m_dir.Path(), "tampered" + std::to_string(n++), c.header, kDisk2Records);
        c.tamper(disk);
        m_ui = CScriptedInstallUi();
        m_ui.answers.push_back(disk);
        m_boxes.Clear();
        EXPECT_FALSE(Copy());
        EXPECT_EQ(m_boxes.Boxes().size(), 1u);
        if (!m_boxes.Boxes().empty()) {
            EXPECT_EQ(m_boxes.Boxes().front().text.rfind(c.message, 0), 0u) << m_boxes.Boxes().front().text;
        }
        EXPECT_EQ(SnapshotOf(m_dest), before);
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    }
}

// Every disk's header passes its checksum before anything of its disk is
// copied, disk 1's too, whose header the next disk's of the same name would
// replace among the copies.
TEST_F(NavInstallTest, DamagedHeaderOfAnyDiskIsRefused)
{
    const struct {
        int disk;
        std::size_t byte;
    } cases[] = {{1, 12}, {1, 20}, {1, 47}, {2, 12}, {2, 47}};
    InstallOldCycle();
    const Snapshot before = SnapshotOf(m_dest);
    for (const auto& c : cases) {
        SCOPED_TRACE("disk " + std::to_string(c.disk) + ", byte " + std::to_string(c.byte));
        const std::string disk1 =
            MakeDisk(m_dir.Path(), "d1-" + std::to_string(c.byte), Header(0x12), kDisk1Records);
        const std::string disk2 =
            MakeDisk(m_dir.Path(), "d2-" + std::to_string(c.byte), Header(0x22), kDisk2Records);
        const std::string header = (c.disk == 1 ? disk1 : disk2) + "/HDR0301.000";
        std::vector<unsigned char> bytes = ReadAllBytes(header);
        ASSERT_GT(bytes.size(), c.byte);
        bytes[c.byte] ^= 0x01;
        WriteAllBytes(header, bytes);
        m_ui = CScriptedInstallUi();
        m_ui.answers.push_back(disk2);
        m_boxes.Clear();
        EXPECT_FALSE(CopyNavDatabase(disk1, m_dest, 0, m_ui));
        EXPECT_EQ(m_boxes.Boxes().size(), 1u);
        if (!m_boxes.Boxes().empty()) {
            EXPECT_EQ(m_boxes.Boxes().front().text, "Unable to read header file");
        }
        EXPECT_EQ(m_ui.filesCopied, c.disk == 1 ? 0 : 3);
        EXPECT_EQ(SnapshotOf(m_dest), before);
    }
}

TEST_F(NavInstallTest, ExtendedDisksFollowAStandardSetOfFormatZero)
{
    const std::string standard =
        MakeDisk(m_dir.Path(), "std", Header(0x11, "format=0 stem=STD"), kDisk1Records);
    const std::string extended =
        MakeDisk(m_dir.Path(), "ext", Header(0x11, "format=1 stem=EXT name=HDR0302.000"), kDisk2Records);
    m_ui.answers.push_back(extended);
    ASSERT_TRUE(CopyNavDatabase(standard, m_dest, 1, m_ui));
    EXPECT_EQ(m_ui.prompts, std::vector<std::string>{"Please Insert Extended Disk #1"});
    const Snapshot installed = SnapshotOf(m_dest);
    EXPECT_EQ(installed.count("HDR0301.000") + installed.count("HDR0302.000"), 2u);

    // A standard disk offered as the extended one is refused.
    m_ui = CScriptedInstallUi();
    m_ui.answers.push_back(standard);
    EXPECT_FALSE(CopyNavDatabase(standard, m_dest, 1, m_ui));
    EXPECT_EQ(m_boxes.Boxes().back().text, "This is not a Nav Database Extended disk");
}

namespace {
// The regular files of a folder (temporaries left out).
Snapshot FilesOf(const std::string& folder)
{
    Snapshot out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && !IsTemporaryName(entry.path().filename().string()))
            out[entry.path().filename().string()] = ReadAllBytes(entry.path().string());
    return out;
}

bool HoldsHeader(const Snapshot& files)
{
    return std::any_of(files.begin(), files.end(),
                       [](const auto& f) { return f.first.rfind("HDR", 0) == 0; });
}
}  // namespace

// A cycle whose two disks carry headers of two names, installed over an
// older cycle one file at a time: whichever two operations fail once each,
// the install says it succeeded exactly when the new cycle is whole in the
// folder.
TEST_F(NavInstallTest, CycleWithTwoHeaderNamesIsReportedAsItIs)
{
    const std::string standard =
        MakeDisk(m_dir.Path(), "std", Header(0x11, "format=0 stem=STD"), kDisk1Records);
    const std::string extended =
        MakeDisk(m_dir.Path(), "ext", Header(0x11, "format=1 stem=EXT name=HDR0302.000"), kDisk2Records);
    const std::string fresh = m_dir.Path() + "/fresh";
    fs::create_directories(fresh);
    m_ui.answers.push_back(extended);
    ASSERT_TRUE(CopyNavDatabase(standard, fresh, 1, m_ui));
    const Snapshot cycle = SnapshotOf(fresh);
    ASSERT_EQ(cycle.count("HDR0301.000") + cycle.count("HDR0302.000"), 2u);

    using Fault = std::function<bool(EFileOp op, const std::string& from, const std::string& to)>;
    const auto into = [this](const std::string& name) -> Fault {
        return [this, name](EFileOp op, const std::string& from, const std::string& to) {
            return op == EFileOp::rename && to == m_dest + "/" + name && from.rfind(m_dest + "/", 0) != 0;
        };
    };
    const auto outOf = [this](const std::string& name) -> Fault {
        return [this, name](EFileOp op, const std::string& from, const std::string&) {
            return (op == EFileOp::rename || op == EFileOp::unlink) && from == m_dest + "/" + name;
        };
    };
    const auto flushAfterHeaders = [this]() -> Fault {
        auto placed = std::make_shared<bool>(false);
        return [this, placed](EFileOp op, const std::string& from, const std::string& to) {
            *placed = *placed || (op == EFileOp::rename && to == m_dest + "/HDR0302.000");
            return *placed && op == EFileOp::sync && from == m_dest;
        };
    };
    const struct {
        const char* name;
        Fault first, second;  // each fails once, the second after the first
    } cases[] = {
        {"the second header, then taking the first out", into("HDR0302.000"), outOf("HDR0301.000")},
        {"the flush after the headers, then taking the second out", flushAfterHeaders(),
         outOf("HDR0302.000")},
        {"the first header twice", into("HDR0301.000"), into("HDR0301.000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dest);
        fs::create_directories(m_dest);
        fs::remove_all(m_dir.Path() + "/old");
        InstallOldCycle();
        const Snapshot before = FilesOf(m_dest);
        m_ui = CScriptedInstallUi();
        m_ui.answers.push_back(extended);
        m_boxes.Clear();
        bool firstDone = false, secondDone = false;
        const FileOpFaultHook previous =
            SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
                if (op == EFileOp::exchange)
                    return EXDEV;
                if (!firstDone && c.first(op, from, to)) {
                    firstDone = true;
                    return EIO;
                }
                if (firstDone && !secondDone && c.second(op, from, to)) {
                    secondDone = true;
                    return EIO;
                }
                return 0;
            });
        const bool installed = CopyNavDatabase(standard, m_dest, 1, m_ui);
        SetFileOpFault(previous);
        EXPECT_TRUE(firstDone);
        Snapshot now = FilesOf(m_dest);
        now.erase("NOTES.TXT");
        now.erase("magvardb.fsc");
        EXPECT_EQ(installed, now == cycle) << ::testing::PrintToString(
            m_boxes.Boxes().empty() ? std::string() : m_boxes.Boxes().back().text);
        if (!installed) {
            EXPECT_TRUE(FilesOf(m_dest) == before || !HoldsHeader(now));
        } else {
            ExpectKeptNamedAfterCommit(m_boxes, m_dest);
        }
    }
}

// The header checks before anything is copied.
TEST_F(NavInstallTest, HeaderChecks)
{
    struct Case {
        const char* name;
        std::string header;
        int systemType;
        std::string extraFile;
        std::string message;       // empty: accepted
        std::size_t appended = 0;  // bytes added to the header file
    };
    const std::vector<Case> cases = {
        {"group 0 fits type 1", Header(0x11), 1, "", ""},
        {"magnetic file not counted", Header(0x11), 0, "magvardb.fsc", ""},
        {"one file too many", Header(0x11), 0, "EXTRA.BIN",
         "Number of files does not match header file. Check source directory.\n\nThe header gives 5 files; "
         "the folder holds 6. Not expected:\nEXTRA.BIN"},
        {"one numbered file too many", Header(0x11), 0, "EXTRA.001",
         "Number of files does not match header file. Check source directory.\n\nThe header gives 5 files; "
         "the folder holds 6."},
        {"a Finder's file not counted", Header(0x11), 0, ".DS_Store", ""},
        {"a Finder's file in capitals not counted", Header(0x11), 0, ".DS_STORE", ""},
        {"a Mac's companion not counted", Header(0x11), 0, "._HDR0301.000", ""},
        {"other system", Header(0x11, "name=HDR_0301.000"), 0, "",
         "This disk was created for a different system.  \nYou must select the corresponding system type to "
         "use."},
        {"group 2 under type 1", "header group=2 cycle=801 disk=0x11", 1, "",
         "Nav Database version is incompatible with current FMS mode."},
        {"group 3 cycle 1500 under type 4", "header group=3 cycle=1500 disk=0x11", 4, "",
         "Nav Database version is incompatible with current FMS mode."},
        {"group 3 cycle 1501 under type 4", "header group=3 cycle=1501 disk=0x11", 4, "", ""},
        {"group 3 under type 3", "header group=3 cycle=1201 disk=0x11", 3, "", ""},
        {"first disk numbered 2", Header(0x22), 0, "",
         "This is not the correct disk - Check disk order and retry."},
        {"format byte 1 first", Header(0x11, "format=1"), 0, "", "This is not a Nav Database Standard disk"},
        // Under type 4 a header of no known length is not read in a guessed layout.
        {"short header grown to 53 bytes under type 4", Header(0x11), 4, "", "Unable to read header file", 5},
        {"long header grown to 75 bytes under type 4", "header group=3 cycle=1501 disk=0x11", 4, "",
         "Unable to read header file", 15},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disk =
            MakeDisk(m_dir.Path(), "case" + std::to_string(n++), c.header, kLoadableRecords);
        if (!c.extraFile.empty())
            WriteAllBytes(disk + "/" + c.extraFile, {0});
        for (const auto& entry : fs::directory_iterator(disk))
            if (c.appended && entry.path().filename().string().rfind("HDR", 0) == 0) {
                std::vector<unsigned char> bytes = ReadAllBytes(entry.path().string());
                bytes.resize(bytes.size() + c.appended, 0x20);
                WriteAllBytes(entry.path().string(), bytes);
            }
        const std::string dest = disk + "-dest";
        fs::create_directories(dest);
        m_boxes.Clear();
        m_ui = CScriptedInstallUi();
        const bool ok = CopyNavDatabase(disk, dest, c.systemType, m_ui);
        EXPECT_EQ(ok, c.message.empty());
        if (!c.message.empty()) {
            // One box, the one that says what is wrong.
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_EQ(m_boxes.Boxes().front().text, c.message);
            EXPECT_TRUE(fs::is_empty(dest));
        }
    }
}

// A region whose last record of a kind was deleted still has that kind's
// file: the cycle installs and loads.
TEST_F(NavInstallTest, CycleWithAKindMissingInOneRegionInstalls)
{
    const std::string usa =
        "region USA\nvor SEA 47.4354 -122.3097 freq=116.80\nndb BF 47.5500 -122.3100 freq=362\n"
        "airport KSEA 47.4490 -122.3093\n";
    const struct {
        const char* name;
        std::string canada;
        std::size_t files;  // header + 2 areas x 3 kinds
    } cases[] = {
        {"no NDB", "region CAN\nvor YVR 49.0772 -123.1494 freq=115.90\nairport CYVR 49.1939 -123.1844\n", 7},
        {"no airport", "region CAN\nvor YVR 49.0772 -123.1494 freq=115.90\nndb XX 49.0 -123.0 freq=350\n", 7},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disk = m_dir.Path() + "/regions" + std::to_string(n);
        const std::string dest = m_dir.Path() + "/dest" + std::to_string(n++);
        fs::create_directories(disk);
        fs::create_directories(dest);
        CNavDbDescription desc;
        std::string error;
        ASSERT_TRUE(ParseNavDbDescription(Header(0x11) + "\n" + usa + c.canada, desc, error)) << error;
        ASSERT_TRUE(WriteNavDbFolder(desc, disk, error)) << error;
        EXPECT_EQ(SnapshotOf(disk).size(), c.files);
        m_boxes.Clear();
        m_ui = CScriptedInstallUi();
        ASSERT_TRUE(CopyNavDatabase(disk, dest, 0, m_ui));
        EXPECT_TRUE(m_boxes.Boxes().empty());

        CJeppesenDBSet set;
        int cancel = 0;
        ASSERT_EQ(set.LoadDirectory(dest, nullptr, nullptr, nullptr, &cancel, false), 0);
        ExpectOneRecordEach(set, {"SEA", "YVR", "BF", "KSEA"});
    }
}

// The file-kinds mask is counted, not read bit by bit, and no file's
// region is checked against the areas: each of these cycles installs and
// loads.
TEST_F(NavInstallTest, CycleInstallsWhateverItsKindBitsStandFor)
{
    const std::string airport =
        "airport CYVR 49.1939 -123.1844\nils IVR 49.19 -123.18 freq=109.50 course=80 gs=3 decl=19\n"
        "runway CYVR 08R 49.1906 -123.1986 elev=14 heading=082 length=11500\nraw kind=13 count=1\n"
        "raw kind=16 count=1\n";
    struct Disk {
        std::string header, records;
    };
    const struct {
        const char* name;
        std::vector<Disk> disks;
        std::initializer_list<const char*> ids;
    } cases[] = {
        {"NAV, NDB, ENR and TER in USA, mask 0x1D",
         {{Header(0x11, "filekinds=0x1D"), kLoadableRecords}},
         {"SEA", "BF", "ZULU", "RW08"}},
        {"NAV, NDB, ENR and TER in USA, mask 0x0F",
         {{Header(0x11, "filekinds=0x0F"), kLoadableRecords}},
         {"SEA", "BF", "ZULU", "RW08"}},
        {"nine kinds in CAN, mask 0x1FF",
         {{Header(0x11, "filekinds=0x1FF areas=CAN"), kCanada + airport}},
         {"YVR", "XX", "ZULU", "RW08", "CYVR", "IVR"}},
        {"two disks, masks 0xF and 0x1F0",
         {{Header(0x12, "filekinds=0xF"), kLoadableRecords},
          {Header(0x22, "filekinds=0x1F0"), "region CAN\n" + airport}},
         {"SEA", "BF", "ZULU", "RW08", "CYVR", "IVR"}},
        {"SBAS of region None beside CAN",
         {{Header(0x11, "filekinds=0x1F areas=CAN"), kCanada + "raw kind=23 region=0 count=0\n"}},
         {"YVR", "XX", "ZULU", "RW08"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        std::vector<std::string> disks;
        for (const Disk& d : c.disks)
            disks.push_back(MakeDisk(m_dir.Path(), "bits" + tag + "-" + std::to_string(disks.size()),
                                     d.header, d.records));
        const std::string dest = m_dir.Path() + "/bits-dest" + tag;
        fs::create_directories(dest);
        m_boxes.Clear();
        m_ui = CScriptedInstallUi();
        m_ui.answers.assign(disks.begin() + 1, disks.end());
        EXPECT_TRUE(CopyNavDatabase(disks.front(), dest, 0, m_ui));
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts, std::vector<std::string>{});

        CJeppesenDBSet set;
        const int status = set.LoadDirectory(dest, nullptr, nullptr, nullptr, nullptr, false);
        EXPECT_EQ(status, 0);
        if (status == 0)
            ExpectOneRecordEach(set, c.ids);
    }
}

// No two staged files share a type code: a disk holds none twice, and a
// file of two disks stands only as a file of no region, whatever the
// headers' masks: the same file (name in any letter case, and bytes) on
// each, installed once, or a file under each disk's own name, installed
// under each. A cycle split by area with its region-less file on every
// disk installs and loads; a refused one leaves the installed cycle byte
// for byte.
TEST_F(NavInstallTest, FileGivenTwiceStandsOnlyAsOneRegionlessFile)
{
    const std::string kDisk2Three = std::string(kDisk2Records) + "airport KSEA 47.4490 -122.3093\n";
    // On a disk, a file removed and another copied in its place.
    const auto replace = [](const std::string& removed, const std::string& from, const std::string& to) {
        ASSERT_TRUE(fs::exists(removed));
        fs::remove(removed);
        fs::copy_file(from, to);
    };
    const auto keep = [](const std::string&, const std::string&) {};
    const std::string regionFile =
        ", and a file of a region belongs to one disk only. Check source directory.";
    // Four point files of an area, and the SBAS file of no region every
    // disk of the cycle carries.
    const std::string usa =
        "region USA\nvor SEA 47.4354 -122.3097 freq=116.80\nndb BF 47.5500 -122.3100 "
        "freq=362\nenroute ALPHA 47.0 -121.0\nterminal RW16 47.45 -122.31\n";
    const std::string sbas = "raw kind=23 region=0 count=0 name=SBAS.010\n";
    // The same, numbered as each disk numbers its files (DISK1.005, DISK2.005).
    const std::string sbasOwnName = "raw kind=23 region=0 count=0\n";
    const std::vector<const char*> canEur = {"YVR", "XX", "ZULU", "RW08", "FFM", "FW", "ANEKI", "DF512"};
    const std::vector<const char*> usaIds = {"SEA", "BF", "ZULU", "RW08", "KSEA"};
    struct Case {
        const char* name;
        std::string header1, records1, header2, records2;
        std::function<void(const std::string& disk1, const std::string& disk2)> tamper;
        std::string message;  // empty: installed
        std::vector<const char*> ids;
    };
    const std::vector<Case> cases = {
        // Disk 1 holds NAV and NDB files, disk 2 ENR, TER and AIR, all in USA.
        {"disk 1's file in place of one of disk 2",
         Header(0x12),
         kDisk1Records,
         Header(0x22),
         kDisk2Three,
         [&](const std::string& d1, const std::string& d2) {
             replace(d2 + "/DISK2.002", d1 + "/DISK1.001", d2 + "/DISK1.001");
         },
         "Standard Disk 2 of 2: DISK1.001 (NAV USA) is also on Standard Disk 1 of 2" + regionFile,
         {}},
        {"disk 2's file in place of one of disk 1",
         Header(0x12),
         kDisk1Records,
         Header(0x22),
         kDisk2Three,
         [&](const std::string& d1, const std::string& d2) {
             replace(d1 + "/DISK1.002", d2 + "/DISK2.001", d1 + "/DISK2.001");
         },
         "Standard Disk 2 of 2: DISK2.001 (ENR USA) is also on Standard Disk 1 of 2" + regionFile,
         {}},
        {"disks of 2 and 2 files",
         Header(0x12),
         "vor SEA 47.4354 -122.3097 freq=116.80\n",
         Header(0x22),
         "enroute ZULU 47.0 -121.0\n",
         [&](const std::string& d1, const std::string& d2) {
             replace(d2 + "/DISK2.001", d1 + "/DISK1.001", d2 + "/DISK1.001");
         },
         "Standard Disk 2 of 2: DISK1.001 (NAV USA) is also on Standard Disk 1 of 2" + regionFile,
         {}},
        // Disk 2's own AIR file a second time, under another name, in place of its TER file.
        {"a file of the disk under two names",
         Header(0x12),
         kDisk1Records,
         Header(0x22),
         kDisk2Three,
         [&](const std::string&, const std::string& d2) {
             replace(d2 + "/DISK2.002", d2 + "/DISK2.003", d2 + "/DISK2.009");
         },
         "Standard Disk 2 of 2: DISK2.009 (AIR USA) is a second file of its type, beside DISK2.003. Check "
         "source directory.",
         {}},
        // Disk 1's NAV file, the same bytes, under a name of disk 2.
        {"a file of two disks under two names",
         Header(0x12),
         kDisk1Records,
         Header(0x22),
         kDisk2Three,
         [&](const std::string& d1, const std::string& d2) {
             replace(d2 + "/DISK2.002", d1 + "/DISK1.001", d2 + "/DISK2.009");
         },
         "Standard Disk 2 of 2: DISK2.009 (NAV USA) is a second file of its type, beside DISK1.001 of "
         "Standard Disk 1 of 2. Check source directory.",
         {}},
        // Both headers give the same masks (NAV, NDB and ENR in USA); disk 2
        // holds disk 1's NAV file in place of its own, the count right.
        {"a region's file on two disks with the same masks",
         Header(0x12),
         std::string(kDisk1Records) + "enroute ZULU 47.0 -121.0\n",
         Header(0x22, "filekinds=0x1A"),
         "vor SEA 47.4354 -122.3097 freq=116.80\nterminal RW08 49.19 -123.19\nairport KSEA 47.4490 "
         "-122.3093\n",
         [&](const std::string& d1, const std::string& d2) {
             replace(d2 + "/DISK2.001", d1 + "/DISK1.001", d2 + "/DISK1.001");
         },
         "Standard Disk 2 of 2: DISK1.001 (NAV USA) is also on Standard Disk 1 of 2" + regionFile,
         {}},
        // Split by area, the masks counted alike: disk 2 carries disk 1's
        // CAN navaids in place of its EUR ones.
        {"CAN's file in place of EUR's, masks alike",
         Header(0x12, "areas=XXX filekinds=0x1F"),
         kCanada + sbas,
         Header(0x22, "areas=XXX filekinds=0x1F"),
         kEurope + sbas,
         [&](const std::string& d1, const std::string& d2) {
             replace(d2 + "/DISK2.001", d1 + "/DISK1.001", d2 + "/DISK1.001");
         },
         "Standard Disk 2 of 2: DISK1.001 (NAV CAN) is also on Standard Disk 1 of 2" + regionFile,
         {}},
        // The cycle split by area, the same SBAS file on both disks.
        {"CAN and EUR", Header(0x12, "areas=CAN filekinds=0x1F"), kCanada + sbas,
         Header(0x22, "areas=EUR filekinds=0x1F"), kEurope + sbas, keep, "", canEur},
        {"USA and CAN, kind bits apart",
         Header(0x12, "areas=USA filekinds=0x10F"),
         usa + sbas,
         Header(0x22, "areas=CAN filekinds=0x3E0"),
         kCanada + sbas,
         keep,
         "",
         {"SEA", "BF", "ALPHA", "RW16", "YVR", "XX", "ZULU", "RW08"}},
        {"CAN and EUR, masks counted alike", Header(0x12, "areas=XXX filekinds=0x1F"), kCanada + sbas,
         Header(0x22, "areas=XXX filekinds=0x1F"), kEurope + sbas, keep, "", canEur},
        {"CAN and EUR, SBAS under each disk's own name", Header(0x12, "areas=CAN filekinds=0x1F"),
         kCanada + sbasOwnName, Header(0x22, "areas=EUR filekinds=0x1F"), kEurope + sbasOwnName,
         [](const std::string& d1, const std::string& d2) {
             ASSERT_EQ(ReadAllBytes(d1 + "/DISK1.005"), ReadAllBytes(d2 + "/DISK2.005"));
         },
         "", canEur},
        {"CAN and EUR, SBAS in lower case on disk 2", Header(0x12, "areas=CAN filekinds=0x1F"),
         kCanada + sbas, Header(0x22, "areas=EUR filekinds=0x1F"), kEurope + sbas,
         [](const std::string&, const std::string& d2) { fs::rename(d2 + "/SBAS.010", d2 + "/sbas.010"); },
         "", canEur},
        {"CAN and EUR, SBAS of region nibble 0xF0", Header(0x12, "areas=CAN filekinds=0x1F"),
         kCanada + "raw kind=23 region=0xF0 count=0 name=SBAS.010\n",
         Header(0x22, "areas=EUR filekinds=0x1F"),
         kEurope + "raw kind=23 region=0xF0 count=0 name=SBAS.010\n", keep, "", canEur},
    };
    InstallOldCycle();
    const Snapshot before = SnapshotOf(m_dest);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const std::string disk1 = MakeDisk(m_dir.Path(), "r1-" + tag, c.header1, c.records1);
        const std::string disk2 = MakeDisk(m_dir.Path(), "r2-" + tag, c.header2, c.records2);
        c.tamper(disk1, disk2);
        // The installed cycle of every case is the old one.
        fs::remove_all(m_dest);
        fs::create_directories(m_dest);
        for (const auto& [name, bytes] : before)
            WriteAllBytes(m_dest + "/" + name, bytes);
        m_ui = CScriptedInstallUi();
        m_ui.answers.push_back(disk2);
        m_boxes.Clear();
        const bool installed = CopyNavDatabase(disk1, m_dest, 0, m_ui);
        EXPECT_EQ(installed, c.message.empty());
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts,
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        CJeppesenDBSet set;
        EXPECT_EQ(set.LoadDirectory(m_dest, nullptr, nullptr, nullptr, nullptr, false), 0);
        if (!c.message.empty()) {
            EXPECT_EQ(SnapshotOf(m_dest), before);
            continue;
        }
        // Installed whole: every file of both disks (the later disk's header
        // over the first's), the shared one once, under the name it came
        // with first.
        Snapshot expected = SnapshotOf(disk1);
        for (const auto& [name, bytes] : SnapshotOf(disk2)) {
            const std::string upper = UpperAscii(name);
            const auto same = std::find_if(expected.begin(), expected.end(),
                                           [&](const auto& file) { return UpperAscii(file.first) == upper; });
            if (same == expected.end() || same->first == name)
                expected[name] = bytes;
        }
        expected["NOTES.TXT"] = before.at("NOTES.TXT");
        expected["magvardb.fsc"] = before.at("magvardb.fsc");
        EXPECT_EQ(SnapshotOf(m_dest), expected);
        ExpectOneRecordEach(set, c.ids.empty() ? usaIds : c.ids);
    }
}

// A file of two disks under one name (in either letter case) with other
// bytes is refused before the second copy, naming both disks; the
// installed cycle stays.
TEST_F(NavInstallTest, RepeatedFileWithOtherBytesNamesItsDisks)
{
    InstallOldCycle();
    const Snapshot before = SnapshotOf(m_dest);
    int n = 0;
    for (const char* name : {"SBAS.010", "sbas.010"}) {
        SCOPED_TRACE(name);
        const std::string tag = std::to_string(n++);
        const std::string disk1 =
            MakeDisk(m_dir.Path(), "o1-" + tag, Header(0x12, "areas=CAN filekinds=0x1F"),
                     kCanada + "raw kind=23 region=0 count=0 name=SBAS.010\n");
        const std::string disk2 =
            MakeDisk(m_dir.Path(), "o2-" + tag, Header(0x22, "areas=EUR filekinds=0x1F"),
                     kEurope + "raw kind=23 region=0 count=0 capacity=8 name=" + name + "\n");
        ASSERT_NE(ReadAllBytes(disk1 + "/SBAS.010"), ReadAllBytes(disk2 + "/" + name));
        m_ui = CScriptedInstallUi();
        m_ui.answers.push_back(disk2);
        m_boxes.Clear();
        EXPECT_FALSE(CopyNavDatabase(disk1, m_dest, 0, m_ui));
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts, std::vector<std::string>{"Unable To Copy File: " + m_dest + "/" + name +
                                                  "\nStandard Disk 2 of 2: " + name +
                                                  " came on Standard Disk 1 of 2 already, with other bytes"});
        EXPECT_EQ(SnapshotOf(m_dest), before);
    }
}

// Disks a Mac touched hold a companion ("._NAME", 4,096 bytes of metadata)
// beside each file, and those its Finder showed a ".DS_Store": none is
// taken for the header, counted against the header's file count, or copied.
TEST_F(NavInstallTest, FilesOfAMacAreNeitherCountedNorCopied)
{
    std::vector<unsigned char> companion(4096, 0);
    companion[1] = 0x05;
    companion[2] = 0x16;
    companion[3] = 0x07;
    Snapshot expected;
    for (const std::string& disk : {m_disk1, m_disk2})
        for (const auto& [name, bytes] : SnapshotOf(disk)) {
            expected[name] = bytes;
            WriteAllBytes(disk + "/._" + name, companion);
        }
    for (const std::string& disk : {m_disk1, m_disk2}) {
        WriteAllBytes(disk + "/.DS_Store", std::vector<unsigned char>(6148, 0));
        WriteAllBytes(disk + "/._.DS_Store", companion);
    }
    m_ui.answers.push_back(m_disk2);
    ASSERT_TRUE(Copy());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(SnapshotOf(m_dest), expected);
    CJeppesenDBSet set;
    EXPECT_EQ(set.LoadDirectory(m_dest, nullptr, nullptr, nullptr, nullptr, false), 0);
}

// A cycle whose files pass their checksums and lengths but do not load (a
// member's day word out of range, its checksums made after the change;
// fewer files than a load takes) is refused with the load's message; the
// installed cycle stays, and a cycle that loads replaces it.
TEST_F(NavInstallTest, CycleThatDoesNotLoadIsRefused)
{
    // Day word 400 of the second file (no year has 400 days), its checksums remade.
    const auto badDay = [](const std::string& disk, int group) {
        const std::string path = disk + "/DISK1.002";
        std::vector<unsigned char> b = ReadAllBytes(path);
        ASSERT_GE(b.size(), 16u);
        if (group == 3) {
            PutBE16(400, &b[6]);
            PutBE32(Crc32Q(b.data() + 4, b.size() - 4), &b[0]);
        } else {
            PutBE16(400, &b[4]);
            PutBE16(static_cast<std::uint16_t>(0u - ByteSum(b.data() + 2, 6)), &b[0]);
        }
        WriteAllBytes(path, b);
    };
    const std::string dest = m_dest + "/\n";
    const struct {
        const char* name;
        std::string header;
        std::string records;
        int systemType;
        bool dayWord;
        int status;  // of the disk's own load
        std::string message;
    } cases[] = {
        {"day word, group 0", Header(0x11), kLoadableRecords, 0, true, 10,
         "Unable To Copy File: " + dest + "Unable to load - Database Failed"},
        {"day word, group 3", "header group=3 cycle=1201 expires=2030-01-28 disk=0x11 stem=DISK1",
         kLoadableRecords, 3, true, 10, "Unable To Copy File: " + dest + "Unable to load - Database Failed"},
        {"three files", Header(0x11), kDisk1Records, 0, false, 4,
         "Unable To Copy File: " + dest + "Unable to load - No Database Files Found"},
    };
    InstallOldCycle();
    const Snapshot before = SnapshotOf(m_dest);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disk = MakeDisk(m_dir.Path(), "bad" + std::to_string(n++), c.header, c.records);
        if (c.dayWord)
            badDay(disk, c.systemType == 3 ? 3 : 0);
        {
            // Checksums and lengths pass; the load does not.
            CJeppesenDBSet set;
            CCapturedErrLog quiet(0);
            EXPECT_EQ(set.VerifyFolder(disk), 0);
            EXPECT_EQ(set.LoadDirectory(disk, nullptr, nullptr, nullptr, nullptr, false), c.status);
        }
        m_ui = CScriptedInstallUi();
        m_boxes.Clear();
        CCapturedErrLog quiet(0);
        EXPECT_FALSE(CopyNavDatabase(disk, m_dest, c.systemType, m_ui));
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts, std::vector<std::string>{c.message});
        EXPECT_EQ(SnapshotOf(m_dest), before);
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    }
    // A cycle that loads takes the installed one's place.
    const std::string good = MakeDisk(m_dir.Path(), "good", Header(0x11, "cycle=302"), kLoadableRecords);
    m_ui = CScriptedInstallUi();
    m_boxes.Clear();
    ASSERT_TRUE(CopyNavDatabase(good, m_dest, 0, m_ui));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    CJeppesenDBSet set;
    ASSERT_EQ(set.LoadDirectory(m_dest, nullptr, nullptr, nullptr, nullptr, false), 0);
    EXPECT_EQ(set.GetCycle(), 302);
}

TEST(NavInstallTable, FoldersTextsAndRanges)
{
    EXPECT_EQ(NavInstallFolderOf(0), "NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXA/");
    EXPECT_EQ(NavInstallFolderOf(4), "NavData/SYSTEM_GENERATED/PROTECTED_FILES/QXE/");
    EXPECT_EQ(NavInstallFolderOf(5), "");
    EXPECT_EQ(NavInstallSystemText(3), "FMS QDL 412/512-413/513");
    EXPECT_EQ(NavInstallSystemText(-1), "Unknown FMS");
    EXPECT_TRUE(NavCycleFitsSystemType(500, 1));
    EXPECT_FALSE(NavCycleFitsSystemType(501, 1));
    EXPECT_TRUE(NavCycleFitsSystemType(1000, 2));
    EXPECT_FALSE(NavCycleFitsSystemType(1500, 4));
    EXPECT_TRUE(NavCycleFitsSystemType(2000, 4));
    EXPECT_FALSE(NavGroupFitsSystemType(3, 2));
    EXPECT_TRUE(NavGroupFitsSystemType(0, 3));
    EXPECT_TRUE(NavGroupFitsSystemType(4, 4));
}

}  // namespace

// An update killed before any step of its commit or of the clean-up after
// it, or failing for good from any step on (the medium turned read-only; a
// removal stops part way), however it commits: the destination holds the
// installed cycle, the new one, or no header beside the installed cycle's
// files kept whole in a folder its message names. A failure never comes
// with the new cycle in place, a success never without it, and no kept
// folder is ever partial.
TEST_F(NavInstallTest, InterruptedUpdateLeavesOneCycleOrNamesTheKeptFiles)
{
    const auto prepare = [&] {
        fs::remove_all(m_dest);
        fs::create_directories(m_dest);
        fs::remove_all(m_dir.Path() + "/old");
        InstallOldCycle();
        m_ui = CScriptedInstallUi();
        m_ui.answers.push_back(m_disk2);
        m_boxes.Clear();
    };
    prepare();
    const Snapshot before = FilesOf(m_dest);
    ASSERT_TRUE(Copy());
    const Snapshot after = FilesOf(m_dest);
    Snapshot previousMembers = before;
    previousMembers.erase("NOTES.TXT");
    previousMembers.erase("magvardb.fsc");
    const auto expectKeptWhole = [&] {
        for (const auto& folder : KeptOnDisk(m_dest))
            EXPECT_EQ(FilesOf(folder), previousMembers) << folder;
    };
    // What a stopped update may leave.
    const auto expectOneCycle = [&](const std::string& message) {
        expectKeptWhole();
        const Snapshot now = FilesOf(m_dest);
        EXPECT_TRUE(now == before || now == after || !HoldsHeader(now)) << ::testing::PrintToString(now);
        EXPECT_EQ(now.at("NOTES.TXT"), before.at("NOTES.TXT"));
        if (message != "-") {
            EXPECT_NE(now, after) << message;
        }
        if (HoldsHeader(now))
            return;
        const std::vector<std::string> onDisk = KeptOnDisk(m_dest);
        const std::vector<std::string> kept = CAtomicFolderWriter::FindKeptPrevious(m_dest);
        ASSERT_FALSE(kept.empty());
        if (message != "-") {
            EXPECT_TRUE(NamesKeptFolderThere(message, onDisk, kept.front(), EKeptBy::install)) << message;
        }
    };
    StopAtEveryFolderStep(
        prepare, [&] { return Copy(); }, [&] { expectOneCycle("-"); },
        [&] {
            ASSERT_FALSE(m_boxes.Boxes().empty());
            expectOneCycle(m_boxes.Boxes().back().text);
        },
        [&] {
            EXPECT_EQ(FilesOf(m_dest), after);
            expectKeptWhole();
            // Previous files kept after a fault are named.
            ExpectKeptNamedAfterCommit(m_boxes, m_dest);
        },
        3);
}

// An update flushes nothing while it stages; its commit flushes each staged
// file and each folder once, and the stage once more after the
// destination's other files are linked into it.
TEST_F(NavInstallTest, UpdateFlushesEachStagedFileOnce)
{
    if (!ExchangeKeepsAllOf(m_dir.Path()))
        GTEST_SKIP() << "installs here go file by file";
    InstallOldCycle();
    m_ui.answers.push_back(m_disk2);
    std::map<std::string, int> flushes;  // path -> count
    const auto count = [&](std::string path) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        ++flushes[path];
        return 0;
    };
    const FileOpFaultHook folder =
        SetFileOpFault([&](EFileOp op, const std::string& path, const std::string&) {
            return op == EFileOp::sync ? count(path) : 0;
        });
    const bool installed = Copy();
    SetFileOpFault(folder);
    ASSERT_TRUE(installed);

    std::set<std::string> staged, flushedFiles;
    for (const auto& [name, bytes] : SnapshotOf(m_dest))
        if (name != "NOTES.TXT" && name != "magvardb.fsc")
            staged.insert(name);
    for (const auto& [path, n] : flushes) {
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(n, name.rfind(".~QXA-", 0) == 0 ? 2 : 1) << path;
        if (staged.count(name))
            flushedFiles.insert(name);
        else  // a folder: the stage (a temporary beside the destination) or the destination's parent
            EXPECT_TRUE(path == m_dir.Path() || (IsTemporaryName(name) && name.rfind(".~QXA-", 0) == 0))
                << path;
    }
    EXPECT_EQ(flushedFiles, staged);
}
