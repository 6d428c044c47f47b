#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/DestroyAside.h"

namespace {
// Notes, as it goes, its number and the thread it went on; slow enough
// that a caller who did not wait would see it still there.
struct CSlow {
    int number = 0;
    std::vector<int>* order = nullptr;
    std::thread::id* on = nullptr;
    CSlow(int n, std::vector<int>* o, std::thread::id* t) : number(n), order(o), on(t) {}
    CSlow(CSlow&& other) noexcept : number(other.number), order(other.order), on(other.on)
    {
        other.order = nullptr;
    }
    CSlow& operator=(CSlow&&) = delete;
    ~CSlow()
    {
        if (!order)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        order->push_back(number);
        *on = std::this_thread::get_id();
    }
};

std::atomic<bool> g_destroyed{false};
struct CFlagged {
    bool armed = true;
    CFlagged() = default;
    CFlagged(CFlagged&& other) noexcept : armed(other.armed) { other.armed = false; }
    CFlagged& operator=(CFlagged&&) = delete;
    ~CFlagged()
    {
        if (!armed)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        g_destroyed = true;
    }
};
}  // namespace

// What is handed over goes on another thread, oldest first; Drain waits
// for it.
TEST(DestroyAside, DestroysInOrderOnAThreadOfItsOwn)
{
    std::vector<int> order;
    std::thread::id on;
    for (int n = 1; n <= 3; ++n)
        DestroyAside::Destroy(CSlow(n, &order, &on));
    DestroyAside::Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(on, std::this_thread::get_id());
}

// A fork waits for what was handed over: the child never holds half of
// it, and hands over in turn; an exit destroys what is still there.
TEST(DestroyAside, AForkAndAnExitFindEverythingDestroyed)
{
    g_destroyed = false;
    DestroyAside::Destroy(CFlagged());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!g_destroyed)
            ::_exit(1);
        g_destroyed = false;
        DestroyAside::Destroy(CFlagged());
        DestroyAside::Drain();
        if (!g_destroyed)
            ::_exit(2);
        // Handed over and not waited for: the exit destroys it.
        int fds[2];
        if (::pipe(fds) != 0 || ::fork() == 0) {
            struct CWrites {
                int fd;
                ~CWrites()
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    const char c = 'x';
                    static_cast<void>(::write(fd, &c, 1));
                }
            };
            DestroyAside::Destroy(std::unique_ptr<CWrites>(new CWrites{fds[1]}));
            std::exit(0);
        }
        ::close(fds[1]);
        char c = 0;
        const bool written = ::read(fds[0], &c, 1) == 1 && c == 'x';
        int status = 0;
        ::wait(&status);
        ::_exit(written ? 0 : 3);
    }
    EXPECT_TRUE(g_destroyed);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
