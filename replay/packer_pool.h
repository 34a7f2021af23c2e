// A few threads that run one job on the items handed to them, oldest first,
// and a hand-off that gives their results on in the order the items came,
// whatever order they were done in. Neither knows what an item is: the
// recorder's batches and packed blocks are opaque to them.
//
// The pool's lock is the one its user keeps its own state under: the job
// is called with it held, may let it go while it works (and wait on the
// pool's wake for another item's result), and holds it again when it
// returns. Waking a sleeping thread is a system call, and costs more than
// a short wait: an idle thread looks for work by itself every `poll` for
// `polls` times before it sleeps until woken (wakeSleepers).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvex::replay {

class TPackerPool {
public:
    // Called with the lock held, for each item, on the pool's thread
    // `worker` (0 to threads - 1).
    using TJob = std::function<void(void* item, int worker, std::unique_lock<std::mutex>& lock)>;
    // Called once on each thread before it looks for items, without the
    // lock: what the thread needs for the job, made on its own core.
    using TStart = std::function<void(int worker)>;
    // Called with the lock held when the last thread has left.
    using TDone = std::function<void()>;

    TPackerPool(std::chrono::microseconds poll, int polls, TJob job, TStart start, TDone done);
    // Stops the threads (stop).
    ~TPackerPool();
    TPackerPool(const TPackerPool&) = delete;
    TPackerPool& operator=(const TPackerPool&) = delete;

    // Starts that many threads, the last worker first, each named `name`.
    // Throws std::system_error when one cannot start; those started run on
    // and stop with the pool.
    void start(int threads, const char* name);
    // Lets the threads run out of items and waits for them to leave.
    void stop();

    std::mutex& mutex() const { return mutex_; }

    // The rest with the lock held.
    void add(void* item) { queue_.push_back(item); }
    bool empty() const { return queue_.empty(); }
    bool stopping() const { return stopping_; }
    // Takes the oldest item, for a thread outside the pool that runs the
    // job itself instead of waiting for the pool. Not empty().
    void* takeOldest();
    // Threads that no longer look for work by themselves.
    bool anySleeping() const { return sleeping_ > 0; }
    // Threads still running; 0 once all have left (or none started).
    int running() const { return running_; }
    void wakeOne() { wake_.notify_one(); }
    void wakeAll() { wake_.notify_all(); }
    // For a job waiting for another item's result: woken by wakeAll.
    template <typename TPredicate>
    void wait(std::unique_lock<std::mutex>& lock, TPredicate done) {
        wake_.wait(lock, done);
    }
    template <typename TPredicate>
    bool waitFor(std::unique_lock<std::mutex>& lock, std::chrono::microseconds most, TPredicate done) {
        return wake_.wait_for(lock, most, done);
    }

private:
    void loop(int worker);

    const std::chrono::microseconds poll_;
    const int polls_;
    const TJob job_;
    const TStart start_;
    const TDone done_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<void*> queue_;
    bool stopping_ = false;
    int sleeping_ = 0;
    int running_ = 0;
    std::vector<std::thread> threads_;
};

// Results by the sequence number of the item they came from (from 0, one
// each), given on in that order. `T` is a pointer to a record with an
// int64_t `sequence`. Not locked: kept under its user's lock.
template <typename T>
class TOrderedHandOff {
public:
    void reserve(size_t n) { waiting_.reserve(n); }
    // Room made by reserve: putting never allocates then.
    void put(T record) { waiting_.push_back(std::move(record)); }
    bool nextReady() const { return find() != waiting_.end(); }
    // The sequence the hand-off waits for.
    int64_t next() const { return next_; }
    // Moves every record next in order into `out`, as many as its capacity
    // holds (it never allocates).
    void takeInOrder(std::vector<T>& out) {
        for (auto it = find(); it != waiting_.end() && out.size() < out.capacity(); it = find()) {
            out.push_back(std::move(*it));
            waiting_.erase(it);
            ++next_;
        }
    }

private:
    auto find() const {
        return std::find_if(waiting_.begin(), waiting_.end(), [&](const T& r) { return r->sequence == next_; });
    }
    auto find() {
        return std::find_if(waiting_.begin(), waiting_.end(), [&](const T& r) { return r->sequence == next_; });
    }

    std::vector<T> waiting_;  // in any order
    int64_t next_ = 0;
};

}  // namespace quarvex::replay
