#include "platform/core/DestroyAside.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

#include "platform/core/BulkMemory.h"
#include "platform/core/SmallBlocks.h"

namespace {
class CDestroyer {
public:
    static CDestroyer& Get()
    {
        // Never destroyed: the exit drains it, and static destructors
        // after that may still hand it something (then destroyed at once).
        static CDestroyer* destroyer = [] {
            auto* made = new CDestroyer;
            s_made.store(true);
            return made;
        }();
        return *destroyer;
    }

    // Whether anything was ever handed over (else there is nothing to wait for).
    static inline std::atomic<bool> s_made{false};

    void Hand(std::unique_ptr<DestroyAside::CHeld> held)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_bStopped && !m_bRunning)
            Start();
        if (m_bStopped || !m_bRunning) {
            lock.unlock();
            held.reset();
            return;
        }
        m_queue.push_back(std::move(held));
        m_wake.notify_one();
    }

    void Drain()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_bBusy; });
    }

private:
    CDestroyer()
    {
        // The allocators hold their locks across a fork; their handlers
        // are registered first so that this one, draining, runs before
        // them (handlers registered later run first).
        SmallBlocks::SlabBytes();
        BulkMemory::RegionBytes();
        ::pthread_atfork(&CDestroyer::BeforeFork, &CDestroyer::AfterForkParent, &CDestroyer::AfterForkChild);
        std::atexit(&CDestroyer::AtExit);
    }

    // Called with m_lock held.
    void Start()
    {
        try {
            m_thread = std::make_unique<std::thread>([this] { Run(); });
            m_bRunning = true;
        } catch (const std::system_error&) {
            m_bRunning = false;
        }
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_bStopped; });
            if (m_queue.empty())
                return;
            std::unique_ptr<DestroyAside::CHeld> held = std::move(m_queue.front());
            m_queue.pop_front();
            m_bBusy = true;
            lock.unlock();
            held.reset();
            lock.lock();
            m_bBusy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    static void BeforeFork()
    {
        CDestroyer& d = Get();
        d.Drain();
        d.m_lock.lock();
    }

    static void AfterForkParent() { Get().m_lock.unlock(); }

    static void AfterForkChild()
    {
        // The thread did not come along: its handle is dropped unjoined,
        // and the next hand-over starts one here.
        CDestroyer& d = Get();
        static_cast<void>(d.m_thread.release());
        d.m_bRunning = false;
        d.m_lock.unlock();
    }

    static void AtExit()
    {
        CDestroyer& d = Get();
        {
            std::lock_guard<std::mutex> lock(d.m_lock);
            d.m_bStopped = true;
            d.m_wake.notify_one();
        }
        if (d.m_bRunning && d.m_thread && d.m_thread->joinable())
            d.m_thread->join();
        d.m_bRunning = false;
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::unique_ptr<DestroyAside::CHeld>> m_queue;
    std::unique_ptr<std::thread> m_thread;
    bool m_bRunning = false;
    bool m_bBusy = false;
    bool m_bStopped = false;
};
}  // namespace

namespace DestroyAside {
void Hand(std::unique_ptr<CHeld> held)
{
    if (held)
        CDestroyer::Get().Hand(std::move(held));
}

void Drain()
{
    // A set's destructor asks: where nothing was handed over, nothing is made.
    if (CDestroyer::s_made.load())
        CDestroyer::Get().Drain();
}
}  // namespace DestroyAside
