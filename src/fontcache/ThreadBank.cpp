// The shared bank of worker threads: a fixed set of threads that run the
// indices of one job at a time, with the calling thread taking part.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fontcache/Fault.h"
#include "fontcache/FontCache.h"

namespace fontcache {

namespace {

// Set while the current thread is inside Take, so Run can recognise a job that calls it again.
// Such a call would otherwise block on runLock_, which the outer Run holds while it waits for that
// very job.
thread_local bool insideBank = false;

// Indices are handed out through the atomic next_ and counted off in done_ under lock_; Run
// returns when done_ reaches count_.
class TThreadBank {
public:
    TThreadBank()
    {
        handle_.Ops = &kOps;
        handle_.owner = this;
        const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
        // One hardware thread is left for the caller: 4 give 3 workers, 16 are capped at 7, and 1
        // or an unknown number still gives one worker.
        const unsigned workers = std::min(7u, hw > 1 ? hw - 1 : 1u);
        // Started in the body, when all members exist, since Work uses locks and conditions
        // declared after threads_.
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
    }

    ~TThreadBank()
    {
        {
            // Set under lock_ so that a worker between testing its condition and falling asleep
            // can't miss the wake-up.
            std::lock_guard<std::mutex> lock(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    ThreadBank* Handle() { return &handle_; }
    static TThreadBank* From(ThreadBank* h) { return static_cast<Object*>(h)->owner; }
    int32_t Threads() const { return int32_t(threads_.size()) + 1; }

    int32_t Run(void (*job)(void*, int32_t), void* context, int32_t count)
    {
        // The result is 1 for a completed job, including an empty one, and 0 for a null job or
        // negative count.
        if (!job || count < 0) return 0;
        if (count == 0) return 1;
        if (insideBank) { // a job that runs a job: done here, in order
            for (int32_t i = 0; i < count; ++i) job(context, i);
            return 1;
        }
        // Held until the job is finished, because the fields below describe a single job; callers
        // on other threads queue here.
        std::lock_guard<std::mutex> one(runLock_);
        {
            std::lock_guard<std::mutex> lock(lock_);
            job_ = job;
            context_ = context;
            count_ = count;
            next_ = 0;
            done_ = 0;
            ++generation_;
        }
        wake_.notify_all();
        Take();
        std::unique_lock<std::mutex> lock(lock_);
        // Take returns once no index is left to hand out, but workers may still be running theirs,
        // and they still use the context.
        finished_.wait(lock, [&] { return done_ == count_; });
        job_ = nullptr;
        return 1;
    }

    static const ThreadBankOps kOps;
    std::atomic<int32_t> references{0};

private:
    struct Object : ThreadBank {
        TThreadBank* owner;
    };

    // Runs indices until none is left.
    void Take()
    {
        insideBank = true;
        for (;;) {
            const int32_t i = next_.fetch_add(1);
            if (i >= count_) break;
            try {
                job_(context_, i);
            } catch (...) {
                // A job that throws is reported and still counted below; otherwise Run would wait
                // forever.
                ReportFault("ThreadBank job", nullptr);
            }
            std::lock_guard<std::mutex> lock(lock_);
            if (++done_ == count_) finished_.notify_all();
        }
        insideBank = false;
    }

    void Work()
    {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(lock_);
                // The generation keeps a worker that has served this job from taking it again
                // while job_ is still set.
                wake_.wait(lock, [&] { return quit_ || (job_ && generation_ != seen); });
                if (quit_) return;
                seen = generation_;
            }
            Take();
        }
    }

    Object handle_;
    std::vector<std::thread> threads_;
    std::mutex lock_, runLock_;
    std::condition_variable wake_, finished_;
    void (*job_)(void*, int32_t) = nullptr;
    void* context_ = nullptr;
    int32_t count_ = 0;
    std::atomic<int32_t> next_{0};
    int32_t done_ = 0;
    uint64_t generation_ = 0;
    bool quit_ = false;
};

std::mutex bankLock;
TThreadBank* bank = nullptr;

int32_t BankRelease(ThreadBank* self)
{
    if (!self) return 0;
    TThreadBank* b = nullptr;
    int32_t left;
    {
        // Clearing the global under the same lock as the count makes a later acquire build a new
        // bank instead of reviving this one.
        std::lock_guard<std::mutex> lock(bankLock);
        TThreadBank* t = TThreadBank::From(self);
        left = --t->references;
        if (left <= 0 && t == bank) {
            bank = nullptr;
            b = t;
        }
    }
    try {
        delete b; // joins the workers, outside the lock
    } catch (...) {
        ReportFault("ThreadBank.Release", nullptr);
    }
    return std::max(left, 0);
}

int32_t BankAddRef(ThreadBank* self)
{
    std::lock_guard<std::mutex> lock(bankLock);
    return self ? ++TThreadBank::From(self)->references : 0;
}

int32_t BankThreads(ThreadBank* self) { return self ? TThreadBank::From(self)->Threads() : 0; }

// An exception from a nested job leaves Run and becomes 0 here, while in an ordinary run Take
// absorbs it and the result stays 1.
int32_t BankRun(ThreadBank* self, void (*job)(void*, int32_t), void* context, int32_t count)
{
    try {
        return self ? TThreadBank::From(self)->Run(job, context, count) : 0;
    } catch (const std::exception& e) {
        ReportFault("ThreadBank.Run", e.what());
    } catch (...) {
        ReportFault("ThreadBank.Run", nullptr);
    }
    return 0;
}

} // namespace

const ThreadBankOps TThreadBank::kOps = {BankRelease, BankAddRef, BankThreads, BankRun};

} // namespace fontcache

// The first caller creates the bank; each success adds a reference that the caller gives back
// through the Release operation. Failure gives null.
extern "C" fontcache::ThreadBank* AcquireSharedThreadBank()
{
    using namespace fontcache;
    try {
        std::lock_guard<std::mutex> lock(bankLock);
        if (!bank) bank = new TThreadBank;
        ++bank->references;
        return bank->Handle();
    } catch (const std::exception& e) {
        ReportFault("AcquireSharedThreadBank", e.what());
    } catch (...) {
        ReportFault("AcquireSharedThreadBank", nullptr);
    }
    return nullptr;
}
