/*
 * Threads share one queue, and each gives the job the lock it took the item under, so a job that
 * unlocks to work lets the others go on. Stopping drains the queue first: a thread leaves only
 * once it is empty.
 */
#include "replay/packer_pool.h"

#include <pthread.h>

#include <string>
#include <utility>

namespace quarvex::replay {

TPackerPool::TPackerPool(std::chrono::microseconds poll, int polls, TJob job, TStart start, TDone done)
    : poll_(poll), polls_(polls), job_(std::move(job)), start_(std::move(start)), done_(std::move(done)) {}

TPackerPool::~TPackerPool() { stop(); }

void TPackerPool::start(int threads, const char* name) {
    const std::string title(name);
    threads_.reserve(size_t(threads));
    for (int i = threads; i-- > 0;) {
        {
            // Counted before the thread exists, since its loop could otherwise take itself off
            // first and bring running_ to -1, skipping done_.
            std::lock_guard lock(mutex_);
            ++running_;
        }
        try {
            threads_.emplace_back([this, i, title] {
                pthread_setname_np(pthread_self(), title.c_str());
                loop(i);
            });
        } catch (...) {
            std::lock_guard lock(mutex_);
            --running_;
            throw;
        }
    }
}

void TPackerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that a thread between testing for work and sleeping cannot miss
        // the wake.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    // Emptied so that a second stop, as from the destructor, joins nothing twice.
    threads_.clear();
}

void* TPackerPool::takeOldest() {
    void* item = queue_.front();
    queue_.pop_front();
    return item;
}

void TPackerPool::loop(int worker) {
    start_(worker);
    std::unique_lock lock(mutex_);
    int idlePolls = 0;
    for (;;) {
        if (queue_.empty() && !stopping_) {
            if (idlePolls < polls_) {
                ++idlePolls;
                // Any wake uses up a poll, not only a full poll_ elapsed.
                wake_.wait_for(lock, poll_);
                continue;
            }
            ++sleeping_;
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            --sleeping_;
        }
        if (queue_.empty()) break;  // stopping, and every item is done
        idlePolls = 0;
        job_(takeOldest(), worker, lock);
    }
    if (--running_ == 0) done_();
}

}  // namespace quarvex::replay
