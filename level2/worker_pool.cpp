// The pool of worker threads that runs the pieces of a split kernel call.
//
// One call at a time holds the pool (`held`, taken with try_lock: a caller
// that finds it taken runs its pieces alone). The holder publishes a job -
// the task, the number of pieces, how many workers take part - under a new
// generation number; the workers taking part claim pieces from a shared
// counter until none is left, and each checks out of the job. The holder
// claims pieces too and returns once every piece is done and every worker
// taking part has checked out, so no worker touches a job after its caller
// has returned, and none joins a job twice (it waits for a generation other
// than the last it saw). Idle workers poll the generation for
// worker_spin_most, then sleep on a condition variable.
//
// The pool is never destroyed (worker threads may still be blocked in it at
// exit), and the shared libraries are linked -z nodelete, so dlclose never
// unmaps code a worker is in.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "level2/internal/worker_pool.hpp"

namespace kestrun::level2::internal {
namespace {

// For the object's lifetime, the calling thread blocks every signal that is
// not raised by its own faults, so that the threads it starts inherit that
// mask: a signal sent to the process goes to one of the program's own
// threads, never to a worker, while a worker's own fault (SIGSEGV ...) still
// reaches the program's handler.
class asynchronous_signals_blocked {
 public:
  asynchronous_signals_blocked() {
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
      sigdelset(&blocked, fault);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  }
  asynchronous_signals_blocked(const asynchronous_signals_blocked&) = delete;
  asynchronous_signals_blocked& operator=(const asynchronous_signals_blocked&) = delete;
  ~asynchronous_signals_blocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

class worker_pool {
 public:
  // Runs the job if the pool is free and can take a helper; false (nothing
  // run) otherwise.
  bool try_run(int pieces, piece_task task) {
    std::unique_lock<std::mutex> hold(held_, std::try_to_lock);
    if (!hold.owns_lock()) {
      return false;
    }
    const int wanted = std::min(pieces, thread_budget()) - 1;
    const int helpers = std::min(wanted, start_workers(wanted));
    if (helpers < 1) {
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      pieces_ = pieces;
      helpers_ = helpers;
      next_piece_.store(0, std::memory_order_relaxed);
      pieces_left_.store(pieces, std::memory_order_relaxed);
      checked_out_.store(0, std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    claim_pieces(task);
    wait_until([&] {
      return pieces_left_.load(std::memory_order_acquire) == 0 &&
             checked_out_.load(std::memory_order_acquire) == helpers;
    });
    return true;
  }

  // Called before fork, and in the parent after it: the fork waits for the
  // call in progress and copies a pool with no job and no lock in flight.
  void hold_for_fork() {
    held_.lock();
    mutex_.lock();
  }
  void release_after_fork() {
    mutex_.unlock();
    held_.unlock();
  }

  // In a forked child, which has none of this pool's workers: the pools
  // given up so far, kept reachable (leak checkers see no lost memory).
  worker_pool* given_up_before = nullptr;

 private:
  // Starts workers until there are `wanted` (only the holder does), and
  // returns how many there are: fewer when the system refuses a thread,
  // more when an earlier call wanted more.
  // Workers are numbered 0, 1, ...; worker w takes part in jobs with more
  // than w helpers.
  int start_workers(int wanted) {
    if (started_ >= wanted) {
      return started_;
    }
    const asynchronous_signals_blocked blocked;
    // Read before the job is published: a new worker must take part in it.
    const unsigned current = generation_.load(std::memory_order_relaxed);
    try {
      while (started_ < wanted) {
        std::thread([this, number = started_, current] { work(number, current); }).detach();
        ++started_;
      }
    } catch (const std::system_error&) {
      // No more threads: the call runs on those there are.
    }
    return started_;
  }

  void claim_pieces(piece_task task) {
    for (int piece = next_piece_.fetch_add(1, std::memory_order_relaxed); piece < pieces_;
         piece = next_piece_.fetch_add(1, std::memory_order_relaxed)) {
      task(piece);
      if (pieces_left_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        notify_holder();
      }
    }
  }

  void notify_holder() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    done_.notify_one();
  }

  // The holder's wait: polls, then sleeps until a worker notifies.
  template <class Done>
  void wait_until(Done done) {
    const auto spin_end = std::chrono::steady_clock::now() + worker_spin_most;
    while (!done()) {
      if (std::chrono::steady_clock::now() < spin_end) {
        std::this_thread::yield();
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, done);
    }
  }

  // `seen`: the generation before the first job this worker takes part in.
  void work(int number, unsigned seen) {
    for (;;) {
      wait_for_generation_after(seen);
      // The generation and its job are read together: a worker that slept
      // through jobs it took no part in joins the latest one, once.
      piece_task* task = nullptr;
      int helpers = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = generation_.load(std::memory_order_relaxed);
        task = task_;
        helpers = helpers_;
      }
      if (number >= helpers) {
        continue;
      }
      claim_pieces(*task);
      if (checked_out_.fetch_add(1, std::memory_order_acq_rel) + 1 == helpers) {
        notify_holder();
      }
    }
  }

  // Waits for a generation other than `seen`: polls, then sleeps.
  void wait_for_generation_after(unsigned seen) {
    const auto spin_end = std::chrono::steady_clock::now() + worker_spin_most;
    while (std::chrono::steady_clock::now() < spin_end) {
      if (generation_.load(std::memory_order_acquire) != seen) {
        return;
      }
      std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
  }

  std::mutex held_;
  int started_ = 0;  // only the holder reads or writes it

  std::mutex mutex_;  // guards the job's description and the sleeps
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<unsigned> generation_{0};
  piece_task* task_ = nullptr;
  int pieces_ = 0;
  int helpers_ = 0;
  std::atomic<int> next_piece_{0};
  std::atomic<int> pieces_left_{0};
  std::atomic<int> checked_out_{0};
};

// The process's pool, made by the first call that splits. A forked child
// starts with none: its parent's workers do not exist in it, so it gives the
// parent's copy up (never touching it again) and makes its own on its first
// splitting call.
std::mutex pool_creation;
worker_pool* pool = nullptr;
worker_pool* given_up = nullptr;  // the last pool given up, which links the earlier ones

void before_fork() {
  pool_creation.lock();
  if (pool != nullptr) {
    pool->hold_for_fork();
  }
}

void in_parent_after_fork() {
  if (pool != nullptr) {
    pool->release_after_fork();
  }
  pool_creation.unlock();
}

void in_child_after_fork() {
  if (pool != nullptr) {
    pool->given_up_before = given_up;
    given_up = pool;
    pool = nullptr;
  }
  pool_creation.unlock();
}

worker_pool& process_pool() {
  std::lock_guard<std::mutex> lock(pool_creation);
  if (pool == nullptr) {
    static const bool registered =
        pthread_atfork(before_fork, in_parent_after_fork, in_child_after_fork) == 0;
    static_cast<void>(registered);
    pool = new worker_pool;
  }
  return *pool;
}

}  // namespace

void run_piece_task(int pieces, piece_task task) {
  if (pieces > 1 && thread_budget() > 1 && process_pool().try_run(pieces, task)) {
    return;
  }
  for (int piece = 0; piece < pieces; ++piece) {
    task(piece);
  }
}

}  // namespace kestrun::level2::internal
