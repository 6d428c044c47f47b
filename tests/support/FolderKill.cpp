#include "support/FolderKill.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/KeptFolderTexts.h"

namespace {
// A removal of a folder stopped part way: one of its files is gone.
void RemovePartly(EFileOp op, const std::string& path)
{
    std::error_code ec;
    if (op != EFileOp::remove || !std::filesystem::is_directory(path, ec))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
        if (entry.is_regular_file(ec)) {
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

void ExpectKeptNamedAfterCommit(const CScriptedMessageBox& boxes, const std::string& target)
{
    const std::vector<std::string> kept = CAtomicFolderWriter::FindKeptPrevious(target);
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
