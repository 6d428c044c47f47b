#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "NavDbSamples.h"
#include "NavFolder.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/AtomicFolderWriter.h"
#include "platform/core/File.h"
#include "platform/core/FolderLock.h"

// Rewriting a navigation set: the whole folder or nothing, and the
// temporaries of killed saves neither fail a load nor pile up.
namespace {
namespace fs = std::filesystem;
using Files = std::map<std::string, std::vector<unsigned char>>;

Files FolderFiles(const std::string& folder)
{
    Files files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != kLockFileName)  // the writers' lock
            files[entry.path().filename().string()] =
                entry.is_directory() ? std::vector<unsigned char>() : ReadAllBytes(entry.path().string());
    return files;
}

// The temporaries beside a folder that are named after it.
std::vector<std::string> TemporariesOf(const std::string& folder)
{
    std::vector<std::string> found;
    const std::string prefix = ".~" + fs::path(folder).filename().string() + "-";
    for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && IsTemporaryName(name))
            found.push_back(name);
    }
    return found;
}

long DeadProcessId()
{
    long pid = 4194303;
    while (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
        --pid;
    return pid;
}

class NavSave : public ::testing::Test {
protected:
    CNavFolder group2{SampleNavDbDescription(2)};
    CNavFolder group3{SampleNavDbDescription(3)};
};
}  // namespace

// A set written over a folder replaces every file of it: no member of the
// old set is left to mix with the new ones. Folders inside stay.
TEST_F(NavSave, SavingOverAFolderReplacesItsFiles)
{
    CJeppesenDBSet set;
    ASSERT_EQ(CLoadLog().Load(set, group3.Path()), 0);
    WriteAllBytes(group2.File("NAVDB.099"), std::vector<unsigned char>(40, 1));  // not of the set
    fs::create_directory(group2.File("notes"));
    ASSERT_EQ(set.SaveToPath(group2.Path()), 0);
    CTempDir fresh;
    ASSERT_EQ(set.SaveToPath(fresh.Path()), 0);
    Files written = FolderFiles(group2.Path());
    EXPECT_EQ(written.erase("notes"), 1u);
    EXPECT_EQ(written, FolderFiles(fresh.Path()));
    CJeppesenDBSet again;
    EXPECT_EQ(CLoadLog().Load(again, group2.Path()), 0);
    EXPECT_EQ(again.GetSystemType(), 3);
    EXPECT_TRUE(TemporariesOf(group2.Path()).empty());
}

// A set saved through a symbolic link lands where the link points; the
// link stays a link.
TEST_F(NavSave, SavingThroughALinkWritesWhereItPoints)
{
    CJeppesenDBSet set;
    ASSERT_EQ(CLoadLog().Load(set, group3.Path()), 0);
    CTempDir dir;
    const std::string link = dir.File("link");
    fs::create_directory_symlink(group2.Path(), link);
    ASSERT_EQ(set.SaveToPath(link), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    CTempDir fresh;
    ASSERT_EQ(set.SaveToPath(fresh.Path()), 0);
    EXPECT_EQ(FolderFiles(group2.Path()), FolderFiles(fresh.Path()));
    CJeppesenDBSet again;
    EXPECT_EQ(CLoadLog().Load(again, link), 0);
    EXPECT_EQ(again.GetSystemType(), 3);
}

// A save that fails on its fourth member leaves the folder as it was.
TEST_F(NavSave, AnInterruptedSaveLeavesTheOldSet)
{
    const Files before = FolderFiles(group2.Path());
    CJeppesenDBSet set;
    ASSERT_EQ(CLoadLog().Load(set, group3.Path()), 0);
    const FileWriteFaultHook previous = SetFileWriteFault(
        [](const std::string& path) { return path.find("NAVDB.004") != std::string::npos; });
    EXPECT_NE(set.SaveToPath(group2.Path()), 0);
    SetFileWriteFault(previous);
    EXPECT_EQ(FolderFiles(group2.Path()), before);
    EXPECT_TRUE(TemporariesOf(group2.Path()).empty());
    CJeppesenDBSet old;
    EXPECT_EQ(CLoadLog().Load(old, group2.Path()), 0);
    EXPECT_EQ(old.GetSystemType(), 2);
}

// Temporaries that killed saves left in the folder (a partial member, a
// partial header) do not fail the load; the next save removes them.
TEST_F(NavSave, TemporariesOfKilledSavesAreIgnoredThenRemoved)
{
    const std::string pid = std::to_string(DeadProcessId());
    const std::vector<std::string> leftovers = {
        ".~NAVDB.001-" + pid + "-1.tmp", ".~HDR0801.000-" + pid + "-2.tmp", ".~navdb.003-" + pid + "-3.TMP"};
    for (const std::string& name : leftovers)
        WriteAllBytes(group2.File(name), std::vector<unsigned char>(300, 0xA5));
    CJeppesenDBSet set;
    ASSERT_EQ(CLoadLog().Load(set, group2.Path()), 0);
    CStringArray names;
    ASSERT_EQ(CDatabaseSet::FindFiles(names, group2.Path(), "*.*"), 0);
    for (const std::string& name : names)
        EXPECT_FALSE(IsTemporaryName(name)) << name;
    EXPECT_EQ(names.size(), group2.Files().size());

    ASSERT_EQ(set.SaveToPath(group2.Path()), 0);
    // Only the writers' lock file stays.
    for (const auto& entry : fs::directory_iterator(group2.Path()))
        EXPECT_TRUE(entry.path().filename() == kLockFileName ||
                    !IsTemporaryName(entry.path().filename().string()))
            << entry.path();
    EXPECT_EQ(CLoadLog().Load(set, group2.Path()), 0);
}

// A set saved over a folder whose names are in lower case, one file at a
// time (the folder holds a folder of its own): a fault as any new file is
// put in place leaves the old set whole, or the new one when it is all in.
TEST_F(NavSave, LowerCaseFolderSavedFileByFileKeepsOneSet)
{
    for (const auto& [name, bytes] : FolderFiles(group2.Path())) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        fs::rename(group2.File(name), group2.File(lower));
    }
    fs::create_directory(group2.File("notes"));
    const Files before = FolderFiles(group2.Path());
    CJeppesenDBSet set;
    ASSERT_EQ(CLoadLog().Load(set, group3.Path()), 0);
    int renames = 0;
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        // The n-th file renamed into the folder fails.
        int placed = 0;
        const FileOpFaultHook previous =
            SetFileOpFault([&](EFileOp op, const std::string&, const std::string& to) {
                if (op == EFileOp::exchange)
                    return EXDEV;
                const bool into = op == EFileOp::rename && fs::path(to).parent_path() == group2.Path() &&
                                  IsSetFileName(fs::path(to).filename().string());
                return into && ++placed == failAt ? EIO : 0;
            });
        const int result = set.SaveToPath(group2.Path());
        SetFileOpFault(previous);
        CJeppesenDBSet loaded;
        ASSERT_EQ(CLoadLog().Load(loaded, group2.Path()), 0);
        if (placed < failAt) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(loaded.GetSystemType(), 3);
            renames = failAt - 1;
            break;
        }
        EXPECT_EQ(loaded.GetSystemType(), result == 0 ? 3 : 2);
        if (result != 0) {
            Files now = FolderFiles(group2.Path());
            std::erase_if(now, [](const auto& f) { return IsTemporaryName(f.first); });
            EXPECT_EQ(now, before);
        }
        // Put the old set back for the next run.
        fs::remove_all(group2.Path());
        fs::create_directories(group2.Path());
        for (const auto& [name, bytes] : before)
            if (name == "notes")
                fs::create_directory(group2.File(name));
            else
                WriteAllBytes(group2.File(name), bytes);
    }
    EXPECT_GE(renames, 5);
}
