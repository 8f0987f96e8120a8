// The number of threads a kernel call may use, and the C functions that set
// and read it.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "level2/internal/worker_pool.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::internal {
namespace {

constexpr long budget_most = thread_budget_most;

// A positive decimal count at the start of `text` (the first entry of a
// comma-separated list, as OMP_NUM_THREADS may give), or 0 when there is
// none. The caller's errno is left as it was.
int count_from(const char* text) {
  if (text == nullptr) {
    return 0;
  }
  const int caller_errno = errno;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  const bool out_of_range = errno == ERANGE;
  errno = caller_errno;
  if (end == text || (*end != '\0' && *end != ',') || out_of_range || value < 1) {
    return 0;
  }
  return static_cast<int>(value > budget_most ? budget_most : value);
}

int processors_in_affinity_mask() {
  const int caller_errno = errno;
  int count = 0;
  // The kernel refuses (EINVAL) a mask smaller than its own: machines with
  // more than CPU_SETSIZE processors need a larger one.
  for (int processors = CPU_SETSIZE; processors <= (1 << 16) && count == 0; processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) {
      break;
    }
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      count = std::max(1, CPU_COUNT_S(size, set));
    } else if (errno != EINVAL) {
      count = 1;
    }
    CPU_FREE(set);
  }
  errno = caller_errno;
  return count > 0 ? count : 1;
}

int default_budget() {
  for (const char* variable : {"KESTRUN_NUM_THREADS", "OMP_NUM_THREADS"}) {
    if (const int count = count_from(std::getenv(variable)); count > 0) {
      return count;
    }
  }
  return processors_in_affinity_mask();
}

// 0 until the budget is first read or set.
std::atomic<int> budget{0};

}  // namespace

int thread_budget() {
  int current = budget.load(std::memory_order_relaxed);
  if (current == 0) {
    // Threads racing here all read the same environment; the first store wins.
    budget.compare_exchange_strong(current, default_budget(), std::memory_order_relaxed);
    current = budget.load(std::memory_order_relaxed);
  }
  return current;
}

}  // namespace kestrun::level2::internal

extern "C" {

void kestrun_set_num_threads(int count) {
  using namespace kestrun::level2::internal;
  if (count < 1) {
    budget.store(default_budget(), std::memory_order_relaxed);
    return;
  }
  budget.store(count > budget_most ? static_cast<int>(budget_most) : count,
               std::memory_order_relaxed);
}

int kestrun_get_num_threads(void) { return kestrun::level2::internal::thread_budget(); }

}  // extern "C"
