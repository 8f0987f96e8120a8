// The threads of the kernels: how many one call may use, and running the
// pieces of a call's partition on them.
//
// The engine is a small pool of std::threads, started on the first call that
// splits and never for calls that do not. One call holds the pool at a time:
// a call that finds it held (another caller thread is inside a kernel, or a
// worker of this pool calls a kernel) runs its pieces on its own thread, so
// callers never oversubscribe the machine and never wait for each other.
// Workers that run out of pieces spin for a short, bounded time
// (worker_spin_most below) and then sleep on a condition variable.
//
// Fork: handlers registered with pthread_atfork hold the pool across the
// fork; the child, which has no workers, starts a fresh pool on its first
// splitting call. Nothing about the engine changes a result: every piece
// stores what the one-thread loops store for its part of the output.
#ifndef KESTRUN_LEVEL2_INTERNAL_WORKER_POOL_HPP
#define KESTRUN_LEVEL2_INTERNAL_WORKER_POOL_HPP

#include <chrono>
#include <type_traits>
#include <utility>

namespace kestrun::level2::internal {

// The threads one call may use, at least 1: the count last set through
// kestrun_set_num_threads, else KESTRUN_NUM_THREADS, else the first value
// of OMP_NUM_THREADS, else the processors in the process's affinity mask
// (read once, at the first call that asks).
int thread_budget();

// The largest budget: counts above it are taken as it (more threads than any
// machine the library runs on has).
inline constexpr int thread_budget_most = 1024;

// How long a worker with nothing to do keeps polling for the next call
// before it sleeps.
inline constexpr std::chrono::microseconds worker_spin_most{200};

// A piece of work: body(piece) for one piece number.
class piece_task {
 public:
  template <class Body>
  explicit piece_task(Body& body)
      : object_(&body),
        call_([](void* object, int piece) { (*static_cast<Body*>(object))(piece); }) {}
  void operator()(int piece) const { call_(object_, piece); }

 private:
  void* object_;
  void (*call_)(void*, int);
};

// Runs task(piece) for every piece in [0, pieces) and returns when all are
// done: on up to min(pieces, thread_budget()) threads, the calling thread
// among them, or on the calling thread alone when the pool is held. Pieces
// must write disjoint parts of the output; which thread runs which piece is
// not fixed. A piece must not throw, nor fork: fork waits for the call in
// progress to end.
void run_piece_task(int pieces, piece_task task);

template <class Body>
void run_pieces(int pieces, Body&& body) {
  std::remove_reference_t<Body>& named = body;
  run_piece_task(pieces, piece_task(named));
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_WORKER_POOL_HPP
