#include "support/FolderKill.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/KeptFolderTexts.h"

namespace {
// A removal of a folder stopped part way: one of its files is gone (the
// writer's mark goes last, so never the mark).
void RemovePartly(EFileOp op, const std::string& path)
{
    std::error_code ec;
    if (op != EFileOp::remove || !std::filesystem::is_directory(path, ec))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
        if (entry.is_regular_file(ec) && entry.path().filename() != kOwnFolderMark) {
            std::filesystem::remove(entry.path(), ec);
            return;
        }
}
}  // namespace

int KillAtEveryFolderStep(const std::function<void()>& prepare, const std::function<void()>& work,
                          const std::function<void(int k)>& check, const FileOpFaultHook& base)
{
    for (int k = 1; k <= 500; ++k) {
        prepare();
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork";
            return k - 1;
        }
        if (child == 0) {
            int step = 0;
            SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
                if (op != EFileOp::sync && ++step == k)
                    ::raise(SIGKILL);
                // A removal is also killed part way.
                if (op == EFileOp::remove && ++step == k) {
                    RemovePartly(op, from);
                    ::raise(SIGKILL);
                }
                return base ? base(op, from, to) : 0;
            });
            work();
            ::_exit(0);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) {
            ADD_FAILURE() << "waitpid";
            return k - 1;
        }
        if (!WIFSIGNALED(status)) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << k;
            return k - 1;
        }
        EXPECT_EQ(WTERMSIG(status), SIGKILL) << "run " << k;
        SCOPED_TRACE("killed before folder step " + std::to_string(k));
        check(k);
    }
    ADD_FAILURE() << "no run completed";
    return 500;
}

FileOpFaultHook ExchangeFault(const FolderReplacePath& path)
{
    return [exchange = path.exchange](EFileOp op, const std::string&, const std::string&) {
        return op == EFileOp::exchange ? exchange : 0;
    };
}

FileOpFaultHook FailedSaveWithoutRollback(const std::string& folder, int failing, int& moves)
{
    return [folder, failing, &moves](EFileOp op, const std::string& from, const std::string& to) {
        if (op == EFileOp::exchange)
            return EXDEV;
        if (op == EFileOp::link && from.find("/previous files/") != std::string::npos)
            return EIO;
        if (op != EFileOp::rename || to.rfind(folder + "/", 0) != 0 || from.rfind(folder + "/", 0) == 0 ||
            IsTemporaryName(std::filesystem::path(from).filename().string()))
            return 0;
        return ++moves == failing ? EIO : 0;
    };
}

FileOpFaultHook UndoFailsAt(const std::string& folder, bool& exchanged)
{
    exchanged = false;
    auto stage = std::make_shared<std::string>();
    auto looks = std::make_shared<int>(0);  // at folder's name from the exchange on: before it, after it
    return [folder, &exchanged, stage, looks](EFileOp op, const std::string& from, const std::string& to) {
        if (op == EFileOp::exchange && !exchanged) {
            exchanged = true;
            *stage = from;
            return 0;
        }
        if (op == EFileOp::check && exchanged && from == folder && ++*looks == 2) {
            EXPECT_EQ(::rename(folder.c_str(), (folder + ".aside").c_str()), 0);
        }
        if (op == EFileOp::exchange && from == folder && to == *stage) {
            EXPECT_EQ(::rename((folder + ".aside").c_str(), folder.c_str()), 0);
            return EIO;
        }
        return 0;
    };
}

int FailAtEveryFolderStep(const std::function<void()>& prepare, const std::function<bool()>& work,
                          const std::function<void()>& check, const FileOpFaultHook& base,
                          const std::function<void()>& succeeded)
{
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        prepare();
        int step = 0;
        const FileOpFaultHook previous =
            SetFileOpFault([&](EFileOp op, const std::string& from, const std::string& to) {
                if (++step < failAt)
                    return base ? base(op, from, to) : 0;
                // The first failing removal stops part way.
                if (step == failAt)
                    RemovePartly(op, from);
                return EROFS;
            });
        const bool done = work();
        SetFileOpFault(previous);
        if (step < failAt) {
            EXPECT_TRUE(done) << "without a fault";
            return failures;
        }
        if (done) {
            if (succeeded)
                succeeded();
        } else {
            ++failures;
            check();
        }
        if (::testing::Test::HasFatalFailure())
            return failures;
    }
}

void StopAtEveryFolderStep(const std::function<void()>& prepare, const std::function<bool()>& work,
                           const std::function<void()>& killed, const std::function<void()>& failed,
                           const std::function<void()>& succeeded, int minRuns)
{
    for (const FolderReplacePath& path : kFolderReplacePaths) {
        SCOPED_TRACE(path.name);
        const FileOpFaultHook base = ExchangeFault(path);
        EXPECT_GE(KillAtEveryFolderStep(
                      prepare, [&] { work(); }, [&](int) { killed(); }, base),
                  minRuns);
        EXPECT_GE(FailAtEveryFolderStep(prepare, work, failed, base, succeeded), minRuns);
    }
}

// The kept folders in a set folder by their exact names, visible and on
// their way out, as a listing shows them (nothing renamed); the highest
// number first.
std::vector<std::string> KeptOnDisk(const std::string& target)
{
    // "previous files" (1) or "previous files, N" (N >= 2, no leading zero),
    // or the same hidden on its way out; 0 for any other name.
    const auto numberOf = [](std::string name) -> long {
        if (name.size() > 5 && name.front() == '.' && name.ends_with(".old"))
            name = name.substr(1, name.size() - 5);
        const std::string base = "previous files";
        if (name == base)
            return 1;
        if (!name.starts_with(base + ", "))
            return 0;
        const std::string digits = name.substr(base.size() + 2);
        if (digits.empty() || digits.size() > 9 || digits.front() == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        const long n = std::stol(digits);
        return n >= 2 ? n : 0;
    };
    std::vector<std::pair<long, std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator(target)) {
        const long number = numberOf(entry.path().filename().string());
        if (!entry.is_directory() || entry.is_symlink() || number == 0)
            continue;
        found.emplace_back(number, entry.path().string());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> paths;
    for (const auto& [number, path] : found)
        paths.push_back(path);
    return paths;
}

void ExpectKeptNamedAfterCommit(const CScriptedMessageBox& boxes, const std::string& target)
{
    // As a listing shows them: a lookup would name a hidden one.
    const std::vector<std::string> kept = KeptOnDisk(target);
    int notes = 0;
    for (const auto& box : boxes.Boxes())
        if (box.text.find("The previous files") != std::string::npos) {
            ++notes;
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(box.text, KeptAfterCommitNote(target, kept.front()));
            // The saves' help on kept previous files.
            EXPECT_EQ(box.helpId, 4100u);
        }
    // A kept folder the user sees (one on its way out is hidden) is named,
    // once.
    const bool seen = std::any_of(kept.begin(), kept.end(), [](const std::string& path) {
        return !std::filesystem::path(path).filename().string().starts_with(".");
    });
    EXPECT_LE(notes, 1);
    if (seen) {
        EXPECT_EQ(notes, 1) << ::testing::PrintToString(kept);
    }
}

bool NamesKeptFolderThere(const std::string& message, const std::vector<std::string>& onDisk,
                          const std::string& keptNow, EKeptBy by)
{
    const auto there = [&onDisk](const std::string& path) {
        return std::find(onDisk.begin(), onDisk.end(), path) != onDisk.end();
    };
    const std::filesystem::path now(keptNow);
    const std::string hidden = now.parent_path().string() + "/." + now.filename().string() + ".old";
    CCommitOutcome visible{ECommit::previousKeptNoSet, keptNow};
    CCommitOutcome unnamed{ECommit::previousKeptNoSet, hidden, EROFS};
    return (there(keptNow) && message.find(KeptFilesNotice(visible, by)) != std::string::npos) ||
           (there(hidden) && message.find(KeptFilesNotice(unnamed, by)) != std::string::npos);
}
