// fork and the worker threads: a child of a parent whose calls ran on
// workers (and the child's own child) runs split calls and the kernels
// correctly and ends; so do children forked while another thread of the
// parent keeps calling. Every child must end within a time limit: a child
// that waits for its parent's workers hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "level2/internal/path_plan.hpp"
#include "level2/internal/worker_pool.hpp"
#include "level2/test/child_process.hpp"
#include "level2/test/thread_probes.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::test {
namespace {

// A product large enough to split by itself: 512 x 1024 elements, above
// threaded_elements_fewest.
constexpr int rows = 512;
constexpr int columns = 1024;
static_assert(internal::index{rows} * columns > internal::threaded_elements_fewest);

struct product_data {
  std::vector<float> a = std::vector<float>(static_cast<std::size_t>(rows) * columns);
  std::vector<float> x = std::vector<float>(columns);
  product_data() {
    for (std::size_t k = 0; k < a.size(); ++k) {
      a[k] = static_cast<float>((k * 13) % 31) * 0.125F - 1.75F;
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
      x[k] = static_cast<float>(k % 7) - 3.0F;
    }
  }
  std::vector<float> product() const {
    std::vector<float> y(rows);
    product_into(y);
    return y;
  }
  void product_into(std::vector<float>& y) const {
    std::fill(y.begin(), y.end(), 0.5F);
    const float alpha = 0.75F;
    const float beta = 2.0F;
    const int one = 1;
    kestrun_sgemv_("N", &rows, &columns, &alpha, a.data(), &rows, x.data(), &one, &beta, y.data(),
                   &one, 1);
  }
};

// The product on the calling thread alone: today's one-thread path.
std::vector<float> one_thread_product(const product_data& data) {
  const thread_budget_of one(1);
  return data.product();
}

// In a child (or any process): a split call on four threads, a split job
// whose pieces all run, and the kernel's product equal to `expected`.
// Returns the number of failures, reported on standard error.
int threaded_calls_succeed(const product_data& data, const std::vector<float>& expected) {
  int failures = 0;
  const thread_budget_of four(4);
  if (const std::size_t used = threads_of_call(4, 4).size(); used != 4) {
    failures += child_failure("a call of 4 pieces ran on " + std::to_string(used) + " threads");
  }
  std::vector<std::atomic<int>> runs(40);
  internal::run_pieces(40, [&](int piece) { runs[piece].fetch_add(1); });
  for (const std::atomic<int>& count : runs) {
    if (count.load() != 1) {
      failures += child_failure("a piece ran " + std::to_string(count.load()) + " times");
      break;
    }
  }
  const std::vector<float> product = data.product();
  if (std::memcmp(product.data(), expected.data(), product.size() * sizeof(float)) != 0) {
    failures += child_failure("the product differs from the one-thread product");
  }
  return failures;
}

TEST(Fork, ChildOfAThreadedParentComputesCorrectlyAndEnds) {
  const product_data data;
  const std::vector<float> expected = one_thread_product(data);
  ASSERT_EQ(threaded_calls_succeed(data, expected), 0);

  const child_ending ending = run_in_child([&] {
    int failures = threaded_calls_succeed(data, expected);
    // A child of the child, which gives up the child's pool in turn.
    const child_ending grandchild =
        run_in_child([&] { return threaded_calls_succeed(data, expected); });
    if (!grandchild.succeeded()) {
      failures += child_failure("the child's child " + grandchild.what());
    }
    return failures;
  });

  EXPECT_TRUE(ending.succeeded()) << ending.what();
  EXPECT_EQ(threaded_calls_succeed(data, expected), 0) << "the parent after the fork";
}

TEST(Fork, ChildrenForkedWhileAnotherThreadCallsComputeCorrectlyAndEnd) {
  const product_data data;
  const std::vector<float> expected = one_thread_product(data);
  const thread_budget_of four(4);
  std::atomic<bool> stop{false};
  std::atomic<int> caller_failures{0};
  std::atomic<int> caller_calls{0};
  // The other thread's arrays live in this frame: memory reachable only from
  // a thread that the children do not have would be leaked in their eyes.
  std::vector<float> caller_product(rows);
  std::thread caller([&] {
    while (!stop.load()) {
      std::array<int, 6> out{};
      internal::run_pieces(6, [&](int piece) { out[piece] = piece + 1; });
      for (int piece = 0; piece < 6; ++piece) {
        if (out[piece] != piece + 1) {
          caller_failures.fetch_add(1);
        }
      }
      data.product_into(caller_product);
      if (std::memcmp(caller_product.data(), expected.data(), rows * sizeof(float)) != 0) {
        caller_failures.fetch_add(1);
      }
      caller_calls.fetch_add(1);
    }
  });
  while (caller_calls.load() == 0) {
    std::this_thread::yield();
  }

  for (int child = 0; child < 8; ++child) {
    SCOPED_TRACE("child " + std::to_string(child));
    const child_ending ending =
        run_in_child([&] { return threaded_calls_succeed(data, expected); });
    EXPECT_TRUE(ending.succeeded()) << ending.what();
  }

  stop.store(true);
  caller.join();
  EXPECT_EQ(caller_failures.load(), 0);
}

}  // namespace
}  // namespace kestrun::level2::test
