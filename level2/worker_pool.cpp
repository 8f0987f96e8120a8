// The pool of worker threads that runs the pieces of a split kernel call.
//
// One call at a time holds the pool (`held`, taken with try_lock: a caller
// that finds it taken runs its pieces alone). The holder publishes a job -
// the task, the number of pieces, how many workers take part - under a new
// generation number. Of the T threads taking part (the holder is thread 0,
// worker w thread w + 1), thread t first runs piece t, so a thread meets the
// same part of the arrays call after call (and in its caches); the pieces
// from T on go to whoever asks next, from a shared counter; a thread left
// with nothing starts the pieces of the first T whose owners have not.
//
// Every claim names the job's generation: an owned piece is claimed by
// raising its stamp to the generation, a shared one by advancing a counter
// that carries the generation beside it. So a worker that wakes after its
// job is over finds nothing to claim and never touches the job's task, and
// the holder returns as soon as every piece is done: no call waits for a
// worker that was not running (on a busy machine, or still asleep). A
// worker joins each job once (it waits for a generation other than the last
// it saw). Idle workers poll the generation for worker_spin_most, then
// sleep on a condition variable.
//
// The pool is never destroyed (worker threads may still be blocked in it at
// exit), and the shared libraries are linked -z nodelete, so dlclose never
// unmaps code a worker is in.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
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
    job current;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      current = {generation_.load(std::memory_order_relaxed) + 1, &task, pieces, helpers};
      job_ = current;
      pieces_left_.store(pieces, std::memory_order_relaxed);
      shared_claims_.store(shared_claim_word(current.generation, helpers + 1),
                           std::memory_order_relaxed);
      generation_.store(current.generation, std::memory_order_release);
    }
    wake_.notify_all();
    claim_pieces(current, 0);
    wait_until([&] { return pieces_left_.load(std::memory_order_acquire) == 0; });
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
    const std::uint64_t current = generation_.load(std::memory_order_relaxed);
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

  // A job as a thread taking part sees it, read once under the mutex.
  struct job {
    std::uint64_t generation = 0;
    piece_task* task = nullptr;
    int pieces = 0;
    int helpers = 0;
  };

  // The shared counter: the job's generation (its low 32 bits, enough to
  // tell jobs apart while a worker is late) beside the next shared piece.
  static std::uint64_t shared_claim_word(std::uint64_t generation, int next) {
    return (generation << 32) | static_cast<std::uint32_t>(next);
  }

  // Thread `thread` of the job: its own piece, the shared ones, then the
  // owned pieces not yet started.
  void claim_pieces(const job& j, int thread) {
    const int threads = j.helpers + 1;
    run_owned_piece(j, thread);
    for (int piece = claim_shared_piece(j); piece >= 0; piece = claim_shared_piece(j)) {
      run_piece(j, piece);
    }
    for (int other = 1; other < threads; ++other) {
      run_owned_piece(j, (thread + other) % threads);
    }
  }

  // The next shared piece of the job, or -1 when none is left or the job is
  // over.
  int claim_shared_piece(const job& j) {
    std::uint64_t word = shared_claims_.load(std::memory_order_acquire);
    for (;;) {
      if (word >> 32 != (j.generation & 0xffffffffu)) {
        return -1;
      }
      const int next = static_cast<int>(word & 0xffffffffu);
      if (next >= j.pieces) {
        return -1;
      }
      if (shared_claims_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel)) {
        return next;
      }
    }
  }

  void run_owned_piece(const job& j, int piece) {
    std::uint64_t stamp = owned_stamps_[piece].load(std::memory_order_acquire);
    while (stamp < j.generation) {
      if (owned_stamps_[piece].compare_exchange_weak(stamp, j.generation,
                                                     std::memory_order_acq_rel)) {
        run_piece(j, piece);
        return;
      }
    }
  }

  void run_piece(const job& j, int piece) {
    (*j.task)(piece);
    if (pieces_left_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      notify_holder();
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
  void work(int number, std::uint64_t seen) {
    for (;;) {
      wait_for_generation_after(seen);
      // The generation and its job are read together: a worker that slept
      // through jobs it took no part in joins the latest one, once.
      job current;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        current = job_;
      }
      seen = current.generation;
      if (number < current.helpers) {
        claim_pieces(current, number + 1);
      }
    }
  }

  // Waits for a generation other than `seen`: polls, then sleeps.
  void wait_for_generation_after(std::uint64_t seen) {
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
  std::atomic<std::uint64_t> generation_{0};
  job job_;
  std::atomic<int> pieces_left_{0};
  std::atomic<std::uint64_t> shared_claims_{0};
  // The generation of the last job whose piece t (t <= its helpers) has
  // been started; one stamp per thread the budget allows.
  std::unique_ptr<std::atomic<std::uint64_t>[]> owned_stamps_ =
      std::make_unique<std::atomic<std::uint64_t>[]>(thread_budget_most);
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
