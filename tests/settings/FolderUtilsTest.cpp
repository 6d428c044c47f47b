/*
 * Exercises the folder and file helpers on real temporary folders: clearing an export folder,
 * making and checking paths, listing and copying files, and telling set files by name. Message
 * boxes are scripted, so a test queues the answer and then reads the text that was shown. Some
 * failures are forced through a hook on file operations, others by links, pipes and folders placed
 * where a file is expected. The current directory is process-wide state that the helpers must not
 * change, which the fixture checks after each of its tests.
 */
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/FolderUtils.h"
#include "foundation/SetFiles.h"
#include "platform/core/AtomicFileWriter.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
// The base for the tests that touch the disk. The current directory is noted while the fixture is
// built, so it is known before a test body runs.
class FolderUtils : public ::testing::Test {
protected:
    CTempDir dir;
    CScriptedMessageBox boxes;
    std::string cwd = fs::current_path().string();

    void TearDown() override { EXPECT_EQ(fs::current_path().string(), cwd) << "current directory changed"; }

    // Writes a file of the given size, making its parent folders first, so that "out/WPT.001"
    // works in a new folder. The bytes run 1, 8, 15 and so on, so a copy with bytes missing or out
    // of place is likely to differ.
    std::string Make(const std::string& name, std::size_t size = 3)
    {
        const std::string path = dir.File(name);
        fs::create_directories(fs::path(path).parent_path());
        std::vector<unsigned char> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + 1);
        WriteAllBytes(path, bytes);
        return path;
    }
    // Names in a folder, sub-folders included but without what is inside them.
    std::set<std::string> Names(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }
};
}  // namespace

TEST_F(FolderUtils, ClearExportFolderDeletesOnlyNumberedFiles)
{
    // An answer of 0 means that none is queued. The last field lists what has to remain, with
    // SUB.003 in each row because a folder is not deleted even when its name looks like a numbered
    // file.
    struct Row {
        const char* title;
        std::vector<const char*> files;
        bool dontShow;
        int answer;
        bool asks;
        int result;
        std::set<std::string> left;
    };
    const Row rows[] = {
        {"system files only",
         {"HDRUSRDB.000", "WPT.001", "REPORT.TXT", "jep.1mm", "x.fsc", "wpt.002"},
         false,
         0,
         false,
         1,
         {"REPORT.TXT", "jep.1mm", "x.fsc", "SUB.003"}},
        {"foreign file, Yes",
         {"HDRUSRDB.000", "WPT.001", "REPORT.TXT", "NOTES.DOC", "movie.mp4"},
         false,
         IDYES,
         true,
         1,
         {"REPORT.TXT", "NOTES.DOC", "movie.mp4", "SUB.003"}},
        {"foreign file, No",
         {"HDRUSRDB.000", "WPT.001", "REPORT.TXT", "NOTES.DOC"},
         false,
         IDNO,
         true,
         0,
         {"HDRUSRDB.000", "WPT.001", "REPORT.TXT", "NOTES.DOC", "SUB.003"}},
        {"foreign file, never ask",
         {"HDRUSRDB.000", "WPT.001", "REPORT.TXT", "NOTES.DOC"},
         true,
         0,
         false,
         1,
         {"REPORT.TXT", "NOTES.DOC", "SUB.003"}},
        {"nothing but a sub-folder", {}, false, 0, false, 1, {"SUB.003"}},
        // Nothing numbered: nothing goes, so nothing is asked.
        {"foreign files, nothing numbered",
         {"REPORT.TXT", "NOTES.DOC"},
         false,
         0,
         false,
         1,
         {"REPORT.TXT", "NOTES.DOC", "SUB.003"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        // Each row gets its own folder, so files that one row keeps cannot change the outcome of
        // the next.
        CTempDir target;
        for (const char* f : r.files)
            WriteAllBytes(target.File(f), {1, 2, 3});
        fs::create_directories(target.File("SUB.003"));
        // A numbered file one level down, to prove that clearing does not go into sub-folders.
        WriteAllBytes(target.File("SUB.003/INNER.001"), {1});
        boxes.Clear();
        if (r.answer)
            boxes.Answer(r.answer);
        EXPECT_EQ(ClearExportFolder(target.Path(), r.dontShow), r.result);
        EXPECT_EQ(Names(target.Path()), r.left);
        EXPECT_TRUE(fs::exists(target.File("SUB.003/INNER.001")));
        // Stops here if the count is wrong, since the text of the first box is read next.
        ASSERT_EQ(boxes.Boxes().size(), r.asks ? 1u : 0u);
        if (r.asks) {
            // The question names exactly the files that go.
            EXPECT_EQ(boxes.Boxes()[0].text,
                      "This folder contains files other than VKR database files.\n"
                      "These database files will be deleted or overwritten:\n"
                      "   HDRUSRDB.000, WPT.001\n"
                      "All other files are kept.\n"
                      "Delete/overwrite files in " +
                          target.Path() + " ?");
            EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<unsigned>(MB_YESNO));
        }
    }
}

TEST_F(FolderUtils, ClearExportFolderQuestionListsAtMostTenNamesAsShown)
{
    CTempDir target;
    // Twelve files from M10.010 to M21.021, and A?B.007 makes thirteen to delete. The question
    // shows ten of them, leaving "3 more"; NOTES.DOC is not counted, as it stays.
    for (int i = 0; i < 12; ++i)
        WriteAllBytes(target.File("M" + std::to_string(10 + i) + ".0" + std::to_string(10 + i)), {1});
    // A line break in a file name could forge lines in the question, so it is shown as a question
    // mark.
    WriteAllBytes(target.File("A\nB.007"), {1});
    WriteAllBytes(target.File("NOTES.DOC"), {1});
    boxes.Answer(IDNO);
    EXPECT_EQ(ClearExportFolder(target.Path()), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(
        boxes.Boxes()[0].text.find("\n   A?B.007, M10.010, M11.011, M12.012, M13.013, M14.014, M15.015, "
                                   "M16.016, M17.017, M18.018 and 3 more\n"),
        std::string::npos)
        << boxes.Boxes()[0].text;
    // The answer was No, so all 13 numbered files and NOTES.DOC are still there.
    EXPECT_EQ(Names(target.Path()).size(), 14u);
}

TEST_F(FolderUtils, ClearExportFolderRefusals)
{
    // Other spellings of the root directory have to be recognised too, not just a single slash.
    for (const char* root : {"/", "//", "/./"}) {
        boxes.Clear();
        EXPECT_EQ(ClearExportFolder(root), 0) << root;
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Can't clear files from root directory");
    }
    boxes.Clear();
    // A missing folder, an empty path and a plain file are refused without a message, unlike the
    // root directory.
    EXPECT_EQ(ClearExportFolder(dir.File("missing")), 0);
    EXPECT_EQ(ClearExportFolder(""), 0);
    EXPECT_EQ(ClearExportFolder(Make("file.001")), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FolderUtils, ClearExportFolderDeletesReadOnlyFiles)
{
    const std::string file = Make("out/WPT.001");
    // On POSIX systems deleting a file needs write permission on its folder, not on the file, so a
    // read-only file does not block the clearing.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(ClearExportFolder(dir.File("out")), 1);
    EXPECT_FALSE(fs::exists(file));
}

// A file that cannot be deleted stops the clearing with a message naming it;
// header files go first, so a set never stays with only part of its members.
TEST_F(FolderUtils, ClearExportFolderFailsOnAFileThatStays)
{
    // When WPT.002 stays, the header and AIRPORT.001 are already gone and WPT.003 has not been
    // reached. When the header itself stays, nothing at all has been deleted.
    const struct {
        const char* stays;
        std::set<std::string> left;
    } cases[] = {
        {"WPT.002", {"NOTES.TXT", "WPT.002", "WPT.003"}},
        {"HDRUSRDB.000", {"AIRPORT.001", "HDRUSRDB.000", "NOTES.TXT", "WPT.002", "WPT.003"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stays);
        CTempDir target;
        for (const char* name : {"AIRPORT.001", "HDRUSRDB.000", "NOTES.TXT", "WPT.002", "WPT.003"})
            WriteAllBytes(target.File(name), {1, 2, 3});
        std::vector<std::string> removals;
        const std::string stays = target.File(c.stays);
        // Notes the order of the deletions and fails those that touch the chosen file. For a
        // rename the target is compared, so replacing that file is refused as well as deleting it.
        const FileOpFaultHook previous =
            SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
                if (op == EFileOp::unlink)
                    removals.push_back(fs::path(from).filename().string());
                return (op == EFileOp::rename ? to : from) == stays ? EACCES : 0;
            });
        boxes.Clear();
        // True turns the question off, so the one box expected below is the failure message.
        const int result = ClearExportFolder(target.Path(), true);
        // Put back at once, because the temporary folder has to be deleted without the forced
        // error when this pass ends.
        SetFileOpFault(previous);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Names(target.Path()), c.left);
        ASSERT_FALSE(removals.empty());
        EXPECT_EQ(removals.front(), "HDRUSRDB.000");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  "Unable to delete " + stays + "\nThe disk could not be cleared; nothing was exported.");
    }
}

TEST_F(FolderUtils, MakeDirectoryPath)
{
    fs::create_directories(dir.File("A"));
    // Only A exists, so both B and C have to be made, and the trailing slash must not count as
    // another step.
    EXPECT_EQ(MakeDirectoryPath(dir.File("A/B/C/")), 1);
    EXPECT_TRUE(fs::is_directory(dir.File("A/B/C")));
    EXPECT_EQ(MakeDirectoryPath(dir.File("A/B/C")), 1);  // already there
    EXPECT_EQ(MakeDirectoryPath(dir.File("A/B2/C2")), 1);

    Make("plain");
    EXPECT_EQ(MakeDirectoryPath(dir.File("plain/sub")), 0);  // a file is in the way
    EXPECT_EQ(MakeDirectoryPath(dir.File("plain")), 0);
    // Relative paths are refused outright, and the check below proves that nothing was made in the
    // current directory on the way.
    EXPECT_EQ(MakeDirectoryPath("relative/folder"), 0);
    EXPECT_EQ(MakeDirectoryPath("name"), 0);
    EXPECT_FALSE(fs::exists(cwd + "/relative"));
    EXPECT_EQ(MakeDirectoryPath(""), 0);
}

TEST_F(FolderUtils, ChangeDriveDirOnlyChecks)
{
    // Despite its name the call moves nowhere: it answers whether the path is a whole path to an
    // existing folder. A file, a missing folder and "." all give 0.
    EXPECT_EQ(ChangeDriveDir(dir.Path()), 1);
    EXPECT_EQ(ChangeDriveDir(dir.Path() + "/"), 1);
    EXPECT_EQ(ChangeDriveDir(Make("f.txt")), 0);
    EXPECT_EQ(ChangeDriveDir(dir.File("none")), 0);
    EXPECT_EQ(ChangeDriveDir(""), 0);
    EXPECT_EQ(ChangeDriveDir("."), 0);
}

TEST_F(FolderUtils, ListFilesListsRegularFilesUpperCased)
{
    Make("d/hdrusrdb.000");
    Make("d/Wpt.001");
    Make("d/README");
    Make("d/CROUTE.002");
    fs::create_directories(dir.File("d/Sub.004"));
    // A link counts as what it points to, so this one is listed as a file, while the link to a
    // folder is left out like the folder itself. The pipe is not a regular file either.
    fs::create_symlink(dir.File("d/Wpt.001"), dir.File("d/link.005"));
    fs::create_directory_symlink(dir.File("d/Sub.004"), dir.File("d/dirlink.006"));
    ASSERT_EQ(mkfifo(dir.File("d/pipe.007").c_str(), 0600), 0);

    struct Row {
        const char* pattern;
        std::vector<std::string> upper;
    };
    // "*.*" also matches README, which has no dot, as Windows patterns do. Matching ignores case,
    // so "wpt.001" finds Wpt.001.
    const Row rows[] = {
        {"*.*", {"CROUTE.002", "HDRUSRDB.000", "LINK.005", "README", "WPT.001"}},
        {"*", {"CROUTE.002", "HDRUSRDB.000", "LINK.005", "README", "WPT.001"}},
        {"HDR*.*", {"HDRUSRDB.000"}},
        {"*.00?", {"CROUTE.002", "HDRUSRDB.000", "LINK.005", "WPT.001"}},
        {"wpt.001", {"WPT.001"}},
        {"*.TXT", {}},
    };
    for (const Row& r : rows) {
        // An old entry in the list shows that it is emptied first, also when nothing matches.
        std::vector<std::string> names = {"stale"};
        EXPECT_EQ(ListFiles(dir.File("d"), r.pattern, &names), 1);
        EXPECT_EQ(names, r.upper) << r.pattern;
    }
    // The second list gives the names as they are on disk, in the order of the first, so that
    // entry i of both means the same file. Callers need it to open files where case matters.
    std::vector<std::string> upper;
    std::vector<std::string> actual;
    ASSERT_EQ(ListFiles(dir.File("d"), "*.*", &upper, &actual), 1);
    EXPECT_EQ(actual,
              (std::vector<std::string>{"CROUTE.002", "hdrusrdb.000", "link.005", "README", "Wpt.001"}));

    // The upper-case list is required, while the other may be left out. A missing folder gives 0
    // and still empties the list.
    EXPECT_EQ(ListFiles(dir.File("d"), "*.*", nullptr), 0);
    upper = {"stale"};
    EXPECT_EQ(ListFiles(dir.File("missing"), "*.*", &upper), 0);
    EXPECT_TRUE(upper.empty());
    EXPECT_EQ(ListFiles("", "*.*", &upper), 0);
}

TEST_F(FolderUtils, CopyDataFileCopiesEveryByte)
{
    // The sizes lie on and around multiples of 512, where a copy made in blocks would lose or
    // repeat bytes, with an empty file and a large one at the ends.
    for (const std::size_t size : {0u, 1u, 511u, 512u, 1024u, 1025u, 200000u}) {
        const std::string source = Make("src/" + std::to_string(size) + ".bin", size);
        const std::string target = dir.File("dst/" + std::to_string(size) + ".bin");
        // The copy does not make the target's folder, so it has to exist first.
        fs::create_directories(dir.File("dst"));
        EXPECT_EQ(CopyDataFile(source, target), 1) << size;
        EXPECT_EQ(ReadAllBytes(target), ReadAllBytes(source)) << size;
    }
    // Over an existing file, and onto itself.
    const std::string a = Make("a.001", 100);
    // The target is longer than the source, 5000 bytes against 100, so an old tail left in place
    // would show.
    const std::string b = Make("b.001", 5000);
    EXPECT_EQ(CopyDataFile(a, b), 1);
    EXPECT_EQ(ReadAllBytes(b), ReadAllBytes(a));
    // Opening the target for writing before reading the source would empty the file here.
    EXPECT_EQ(CopyDataFile(a, a), 1);
    EXPECT_EQ(ReadAllBytes(a).size(), 100u);
}

TEST_F(FolderUtils, CopyDataFileFailuresLeaveTheTargetAlone)
{
    // Every failing copy below that aims at this file has to leave its ten bytes as they were.
    const std::string target = Make("keep.001", 10);
    const auto before = ReadAllBytes(target);
    EXPECT_EQ(CopyDataFile(dir.File("missing.001"), target), 0);
    EXPECT_EQ(CopyDataFile(dir.Path(), target), 0);  // a folder is no file
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    EXPECT_EQ(CopyDataFile(dir.File("pipe"), target), 0);  // and a pipe would never end
    EXPECT_EQ(ReadAllBytes(target), before);
    EXPECT_EQ(CopyDataFile(target, dir.File("no/such/folder/x.001")), 0);
    fs::create_directories(dir.File("occupied.001"));
    EXPECT_EQ(CopyDataFile(target, dir.File("occupied.001")), 0);
    // Comparing the whole folder also shows that no half-written temporary file was left.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"keep.001", "pipe", "occupied.001"}));
}

TEST_F(FolderUtils, FolderOfChosenPath)
{
    // The dot in the folder's name shows that a path is judged by what is on disk, not by whether
    // it seems to have an extension.
    fs::create_directories(dir.File("My.Data/Pilot"));
    const std::string header = Make("My.Data/Pilot/HDRUSRDB.000");
    EXPECT_EQ(FolderOfChosenPath(dir.File("My.Data/Pilot")), dir.File("My.Data/Pilot"));
    EXPECT_EQ(FolderOfChosenPath(header), dir.File("My.Data/Pilot"));
    // Nothing exists under this name, so the path comes back unchanged and is not cut to its
    // parent.
    EXPECT_EQ(FolderOfChosenPath(dir.File("My.Data/none.000")), dir.File("My.Data/none.000"));
    EXPECT_EQ(FolderOfChosenPath(""), "");
}

// A path made whole: from the current folder, its "." and ".." steps
// taken as the kernel takes them, whether or not the path names anything
// yet: a ".." after a link from where the link points; a ".." after
// nothing, or a "." or ".." after a file, which the kernel refuses, stays
// with the rest after it. Each case is also put to the kernel: what it
// names by the path (made as a folder where it names nothing) is what the
// result names. Without a current folder a relative path cannot be made
// whole.
TEST_F(FolderUtils, WholePath)
{
    fs::create_directories(dir.File("a/b/c"));
    fs::create_directories(dir.File("a/b/x"));
    fs::create_directories(dir.File("root/top/mid"));
    fs::create_directory_symlink(dir.File("a/b/c"), dir.File("link"));
    // This link leads from root/top/mid to its parent, root/top. So "mid/b/.." is root, while
    // dropping the two steps as text would wrongly give mid.
    fs::create_directory_symlink("..", dir.File("root/top/mid/b"));
    fs::create_symlink(dir.File("nowhere"), dir.File("dangle"));
    const std::string file = Make("a/b/file.txt");
    fs::create_symlink(file, dir.File("flink"));
    // Where a ".." follows a link, the part before is written as its real path.
    const std::string real = fs::canonical(dir.Path()).string();
    // Writes a folder relative to the current directory by comparing the texts of both paths,
    // without following links.
    const auto from = [&](const std::string& folder) {
        return fs::path(folder).lexically_relative(cwd).string();
    };
    const std::string relative = from(dir.File("a/b"));
    ASSERT_FALSE(fs::path(relative).is_absolute());
    // For example "link/../x": the link points to a/b/c, whose parent is a/b, so the result is
    // a/b/x under the real path. In "link/../new/../c" the folder new does not exist, so the
    // second ".." and what follows it stay as written.
    const struct {
        std::string path, whole;
    } cases[] = {
        {relative, dir.File("a/b")},
        {"./" + relative + "/c/../x/", dir.File("a/b/x")},
        {dir.File("a//b/./c/"), dir.File("a/b/c")},
        {dir.File("a/b/c/../../b/new/"), dir.File("a/b/new")},
        {"/", "/"},
        // A link to a whole path: kept where no ".." follows it.
        {dir.File("link/./new/"), dir.File("link/new")},
        {dir.File("link/../x"), real + "/a/b/x"},
        {dir.File("link/../new/../c"), real + "/a/b/new/../c"},
        {dir.File("link/../x/../c/"), real + "/a/b/c"},
        // A link to "..", named from the current folder, to a folder not there yet.
        {from(dir.File("root/top/mid")) + "/b/../NEWSET", real + "/root/NEWSET"},
        {dir.File("root/top/mid/b/../../NEWSET"), real + "/NEWSET"},
        {dir.File("root/top/mid/b/mid/b/new"), dir.File("root/top/mid/b/mid/b/new")},
        // Nothing there before a "..", or a file before a "." or "..": the
        // kernel refuses; a "." after nothing is refused as the name alone is.
        {dir.File("a/b/missing/../c"), dir.File("a/b/missing/../c")},
        {dir.File("gone/../none"), dir.File("gone/../none")},
        {dir.File("a//gone/./none"), dir.File("a/gone/none")},
        {dir.File("dangle/../x"), dir.File("dangle/../x")},
        {dir.File("a/b/./file.txt"), file},
        {dir.File("a/b/file.txt/../x"), file + "/../x"},
        {dir.File("a/b/file.txt/"), file + "/"},
        {dir.File("flink/../x"), dir.File("flink/../x")},
    };
    // Device and inode numbers together identify a file, so two different spellings can be shown
    // to reach the same one.
    const auto same = [](const struct stat& p, const struct stat& q) {
        return p.st_dev == q.st_dev && p.st_ino == q.st_ino;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string whole = WholePath(c.path);
        EXPECT_EQ(whole, c.whole);
        struct stat named {
        }, got{};
        bool made = false;
        // Nothing is there yet, so a folder is made by the original path to learn where the kernel
        // would put it.
        if (::stat(c.path.c_str(), &named) != 0) {
            // What the kernel would make of the path, made and undone.
            made = ::mkdir(c.path.c_str(), 0700) == 0;
            // Saved at once, before another call can overwrite it.
            const int error = errno;
            if (!made) {
                // When the kernel refuses the original path, the result has to be refused too and
                // for the same reason; otherwise the helper would have turned an invalid path into
                // a valid one.
                EXPECT_NE(::mkdir(whole.c_str(), 0700), 0) << "the kernel refuses " << c.path;
                EXPECT_EQ(errno, error);
                continue;
            }
            ASSERT_EQ(::stat(c.path.c_str(), &named), 0);
        }
        EXPECT_TRUE(::stat(whole.c_str(), &got) == 0 && same(named, got)) << whole;
        // Removed again because later cases count on its absence: one case makes a/b/new, and
        // another needs new to be missing before its "..".
        if (made) {
            EXPECT_EQ(::rmdir(c.path.c_str()), 0);
        }
    }
    EXPECT_TRUE(IsRelativePath(relative));
    EXPECT_FALSE(IsRelativePath(dir.Path()));
    EXPECT_FALSE(IsRelativePath(""));

    // From a current folder holding the link; from one since removed.
    const std::string mid = dir.File("root/top/mid");
    // Made only now, since a case in the table needs "gone" not to exist.
    const std::string gone = dir.File("gone");
    fs::create_directories(gone);
    // The current directory belongs to the whole process, so the moves are made in a child and the
    // fixture's own check in the parent still holds.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: the child first moves into the folder and then removes it, which
        // leaves it without a current directory. A relative path then gives an empty result, while
        // a whole path still works. The child leaves through _exit so that it does not run the
        // parent's clean-up and delete the temporary folder.
        const bool ok = ::chdir(mid.c_str()) == 0 && WholePath("b/../NEWSET") == real + "/root/NEWSET" &&
                        WholePath("b/mid/./NEWSET/") == mid + "/b/mid/NEWSET" && ::chdir(gone.c_str()) == 0 &&
                        ::rmdir(gone.c_str()) == 0 && WholePath("FLEET").empty() &&
                        WholePath("/sets/./FLEET") == "/sets/FLEET";
        ::_exit(ok ? 0 : 1);
    }
    // Rules out a failed fork, which returns -1, before the wait below uses the number.
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no valid exit code, so a normal end is checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Which files make a set and which are its header names, for each kind of
// set, in either case; the set's header is the first header name listed.
TEST(SetFiles, HeaderAndMemberNamesOfEachKind)
{
    // The kinds accept different headers: HDRUSRDB.000 serves three of them, but the flight plan
    // kind takes only HDRFPLAN.000 of these names. A name has to end in a dot and three digits
    // with something before the dot, so ".001" and "A.1234" are out.
    const struct {
        const char* name;
        bool file;
        bool navigation, company, pilot, flightPlan;  // a header name of the kind
    } rows[] = {
        {"HDRUSRDB.000", true, true, true, true, false},
        {"hdrusrdb.000", true, true, true, true, false},
        {"HDR1508.000", true, true, true, false, false},
        {"HDRFPLAN.000", true, true, true, false, true},
        {"HDR_EU.000", true, true, true, false, false},
        {"cychdr.001", true, true, true, false, false},
        {"WPT.001", true, false, false, false, false},
        {"wptref.116", true, false, false, false, false},
        {"HDRNOTES.TXT", false, false, false, false, false},
        {"HDRUSRDB", false, false, false, false, false},
        {"WPT001", false, false, false, false, false},
        {"A.1234", false, false, false, false, false},
        {".001", false, false, false, false, false},
        // A Mac's companions: no set's files.
        {"._HDRUSRDB.000", false, false, false, false, false},
        {"._hdr1508.000", false, false, false, false, false},
        {"._WPT.001", false, false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(IsSetFileName(r.name), r.file);
        const std::pair<ESetFiles, bool> kinds[] = {{ESetFiles::navigation, r.navigation},
                                                    {ESetFiles::company, r.company},
                                                    {ESetFiles::pilot, r.pilot},
                                                    {ESetFiles::flightPlan, r.flightPlan}};
        for (const auto& [kind, header] : kinds) {
            EXPECT_EQ(IsSetHeaderName(kind, r.name), header) << static_cast<int>(kind);
            // A member is any set file that is not a header of that kind, so HDR1508.000 is a
            // header for navigation but an ordinary member for a pilot set.
            EXPECT_EQ(IsSetMemberName(kind, r.name), r.file && !header) << static_cast<int>(kind);
        }
        // In this table the navigation kind accepts each name that another kind accepts, so its
        // column also answers for all kinds together.
        EXPECT_EQ(IsAnySetHeaderName(r.name), r.navigation);
    }
    // Navigation and company sets take HDR_EU.000 at index 1. A pilot set does not know that name
    // and goes on to index 2.
    const std::vector<std::string> listing = {"AIRPORT.001", "HDR_EU.000", "hdrusrdb.000", "NOTES.TXT"};
    EXPECT_EQ(FindSetHeader(ESetFiles::navigation, listing), 1u);
    EXPECT_EQ(FindSetHeader(ESetFiles::company, listing), 1u);
    EXPECT_EQ(FindSetHeader(ESetFiles::pilot, listing), 2u);
    // With no header found the result is the length of the listing, one past the last index, so a
    // caller has to compare before using it.
    EXPECT_EQ(FindSetHeader(ESetFiles::flightPlan, listing), listing.size());
    // A listing of a folder a Mac touched, sorted: the companions come first.
    const std::vector<std::string> touched = {"._HDRUSRDB.000", "._WPT.001", "HDRUSRDB.000", "WPT.001"};
    EXPECT_EQ(FindSetHeader(ESetFiles::company, touched), 2u);
    EXPECT_EQ(FindSetHeader(ESetFiles::pilot, touched), 2u);
    EXPECT_EQ(FindSetHeader(ESetFiles::navigation, touched), 2u);
}

// The same rules for the file a path names, and the parts of a set file's name.
TEST(SetFiles, PathsBaseNamesNumbersAndCycleHeaders)
{
    // Only the last part of the path decides. A folder called HDRUSRDB.000 does not make WPT.001 a
    // header, and set.001 does not make NOTES a set file.
    EXPECT_TRUE(IsSetHeaderPath(ESetFiles::pilot, "/data/set.1/hdrusrdb.000"));
    EXPECT_FALSE(IsSetHeaderPath(ESetFiles::pilot, "/data/HDRUSRDB.000/WPT.001"));
    EXPECT_FALSE(IsSetHeaderPath(ESetFiles::company, "/data/set/._HDRUSRDB.000"));
    EXPECT_TRUE(IsSetHeaderPath(ESetFiles::navigation, "HDR1508.000"));
    EXPECT_TRUE(IsSetFilePath("/data/cycle.000/DISK1.005"));
    EXPECT_FALSE(IsSetFilePath("/data/set.001/NOTES"));
    EXPECT_FALSE(IsSetFilePath("/data/set/._DISK1.005"));

    // The base is cut at the last dot, so inner dots stay; a name without a number at its end
    // gives an empty text.
    EXPECT_EQ(SetFileBase("WPTREF.002"), "WPTREF");
    EXPECT_EQ(SetFileBase("WPT.OLD.001"), "WPT.OLD");
    EXPECT_EQ(SetFileBase("WPT.TXT"), "");
    // Read as decimal despite the leading zero: 016 is 16, not the 14 it would be in octal. A
    // number of fewer than three digits gives -1.
    EXPECT_EQ(SetFileNumber("STAR.016"), 16);
    EXPECT_EQ(SetFileNumber("cychdr.999"), 999);
    EXPECT_EQ(SetFileNumber("RWY.1"), -1);

    // A cycle's header: not a user set's, longer than HDR.000.
    EXPECT_TRUE(IsNavCycleHeaderName("HDR_EU.000"));
    EXPECT_TRUE(IsNavCycleHeaderName("hdr1508.000"));
    EXPECT_FALSE(IsNavCycleHeaderName("HDR.000"));
    EXPECT_FALSE(IsNavCycleHeaderName("hdrusrdb.000"));
    EXPECT_FALSE(IsNavCycleHeaderName("._HDR1508.000"));
}
