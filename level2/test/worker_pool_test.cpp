// The worker pool: every piece of a call runs exactly once, on as many
// threads as the budget allows, the caller among them; a call that finds the
// pool busy (a call from inside a piece, another caller thread's call) runs
// on its own thread; eight caller threads at once; no thread for a call that
// does not split; workers asleep soon after a call and woken by the next.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "level2/internal/path_plan.hpp"
#include "level2/internal/worker_pool.hpp"
#include "level2/test/child_process.hpp"
#include "level2/test/thread_probes.hpp"
#include <kestrun/level2.h>

namespace kestrun::level2::test {
namespace {

using internal::run_pieces;

TEST(WorkerPool, RunsEveryPieceExactlyOnce) {
  for (const int budget : {1, 2, 3, 15}) {
    const thread_budget_of set_budget(budget);
    for (int pieces = 1; pieces <= 40; ++pieces) {
      SCOPED_TRACE("budget " + std::to_string(budget) + ", pieces " + std::to_string(pieces));
      std::vector<std::atomic<int>> runs(pieces);
      std::atomic<int> out_of_range{0};

      run_pieces(pieces, [&](int piece) {
        if (piece < 0 || piece >= pieces) {
          out_of_range.fetch_add(1);
          return;
        }
        runs[piece].fetch_add(1);
      });

      EXPECT_EQ(out_of_range.load(), 0);
      for (int piece = 0; piece < pieces; ++piece) {
        EXPECT_EQ(runs[piece].load(), 1) << "piece " << piece;
      }
    }
  }
}

TEST(WorkerPool, PiecesOfOneCallRunOnAsManyThreadsAsTheBudgetAllows) {
  struct threads_case {
    int budget;
    int pieces;
    int threads;  // min(budget, pieces)
  };
  for (const threads_case& c :
       {threads_case{2, 8, 2}, {4, 4, 4}, {4, 3, 3}, {15, 6, 6}, {3, 40, 3}, {1, 5, 1}}) {
    SCOPED_TRACE("budget " + std::to_string(c.budget) + ", pieces " + std::to_string(c.pieces));
    const thread_budget_of set_budget(c.budget);

    const std::set<std::thread::id> threads = threads_of_call(c.pieces, c.threads);

    EXPECT_EQ(static_cast<int>(threads.size()), c.threads);
    EXPECT_TRUE(threads.contains(std::this_thread::get_id())) << "the caller ran no piece";
  }
}

TEST(WorkerPool, CallFromInsideAPieceRunsOnThatPiecesThread) {
  const thread_budget_of set_budget(4);
  constexpr int outer_pieces = 4;
  constexpr int inner_pieces = 5;
  std::atomic<int> inner_runs[outer_pieces][inner_pieces] = {};
  std::atomic<int> elsewhere{0};

  run_pieces(outer_pieces, [&](int outer) {
    const std::thread::id own = std::this_thread::get_id();
    run_pieces(inner_pieces, [&](int inner) {
      inner_runs[outer][inner].fetch_add(1);
      if (std::this_thread::get_id() != own) {
        elsewhere.fetch_add(1);
      }
    });
  });

  EXPECT_EQ(elsewhere.load(), 0);
  for (int outer = 0; outer < outer_pieces; ++outer) {
    for (int inner = 0; inner < inner_pieces; ++inner) {
      EXPECT_EQ(inner_runs[outer][inner].load(), 1) << "piece " << outer << "." << inner;
    }
  }
}

TEST(WorkerPool, CallWhileAnotherThreadHoldsThePoolRunsOnItsCaller) {
  const thread_budget_of set_budget(4);
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  std::thread holder([&] {
    run_pieces(4, [&](int piece) {
      if (piece != 0) {
        return;
      }
      std::unique_lock<std::mutex> lock(mutex);
      holding = true;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return holding; });
  }
  std::vector<std::thread::id> runners(6);

  run_pieces(6, [&](int piece) { runners[piece] = std::this_thread::get_id(); });

  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_FALSE(released) << "the call waited for the other caller's";
    released = true;
  }
  changed.notify_all();
  holder.join();
  for (int piece = 0; piece < 6; ++piece) {
    EXPECT_EQ(runners[piece], std::this_thread::get_id()) << "piece " << piece;
  }
}

// y := A*x or A'*x for a small matrix of exact values, through the kernel.
std::vector<float> small_product(const char* trans, int call) {
  const int m = 37;
  const int n = 29;
  std::vector<float> a(static_cast<std::size_t>(m) * n);
  for (std::size_t k = 0; k < a.size(); ++k) {
    a[k] = static_cast<float>((k * 7 + static_cast<std::size_t>(call)) % 23) - 11.0F;
  }
  std::vector<float> x(std::max(m, n));
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = static_cast<float>(k % 5) * 0.375F - 0.5F;
  }
  std::vector<float> y(std::max(m, n), 1.0F);
  const float alpha = 1.5F;
  const float beta = -0.25F;
  const int one = 1;
  kestrun_sgemv_(trans, &m, &n, &alpha, a.data(), &m, x.data(), &one, &beta, y.data(), &one, 1);
  return y;
}

TEST(WorkerPool, EightCallerThreadsAtOnceEachGetTheirOwnResults) {
  const thread_budget_of set_budget(4);
  constexpr int callers = 8;
  constexpr int calls = 150;
  constexpr int width = 16;  // output elements per piece
  std::vector<std::vector<float>> expected_products;
  for (int call = 0; call < calls; ++call) {
    expected_products.push_back(small_product(call % 2 == 0 ? "N" : "T", call));
  }
  std::atomic<int> wrong_pieces{0};
  std::atomic<int> wrong_products{0};

  std::vector<std::thread> threads;
  for (int caller = 0; caller < callers; ++caller) {
    threads.emplace_back([&, caller] {
      internal::forced_pieces = 3;  // the kernel calls split wherever they can
      for (int call = 0; call < calls; ++call) {
        const int pieces = 1 + (call + caller) % 9;
        std::vector<int> out(static_cast<std::size_t>(pieces) * width, -1);
        run_pieces(pieces, [&](int piece) {
          for (int k = 0; k < width; ++k) {
            out[static_cast<std::size_t>(piece) * width + k] =
                caller * 1000000 + call * 100 + piece;
          }
        });
        for (int piece = 0; piece < pieces; ++piece) {
          for (int k = 0; k < width; ++k) {
            if (out[static_cast<std::size_t>(piece) * width + k] !=
                caller * 1000000 + call * 100 + piece) {
              wrong_pieces.fetch_add(1);
            }
          }
        }
        const std::vector<float> product = small_product(call % 2 == 0 ? "N" : "T", call);
        if (std::memcmp(product.data(), expected_products[call].data(),
                        product.size() * sizeof(float)) != 0) {
          wrong_products.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  EXPECT_EQ(wrong_pieces.load(), 0);
  EXPECT_EQ(wrong_products.load(), 0);
}

TEST(WorkerPool, StartsNoThreadForACallThatDoesNotSplit) {
  // In a fresh child process, which has no pool yet.
  const child_ending ending = run_in_child([] {
    const int before = thread_count();
    int failures = 0;
    {
      const thread_budget_of set_budget(4);
      run_pieces(1, [](int) {});
      small_product("N", 0);
      small_product("T", 0);
    }
    {
      const thread_budget_of set_budget(1);
      run_pieces(6, [](int) {});
    }
    if (thread_count() != before) {
      failures += child_failure("calls that do not split started " +
                                std::to_string(thread_count() - before) + " threads");
    }
    // The first call that splits starts the workers (3 at budget 4; a
    // sanitizer may start a thread of its own beside them); later calls
    // reuse them.
    const thread_budget_of set_budget(4);
    run_pieces(4, [](int) {});
    const int with_workers = thread_count();
    if (with_workers < before + 3) {
      failures += child_failure("a call of 4 pieces at budget 4 left " +
                                std::to_string(with_workers - before) + " threads, not 3");
    }
    run_pieces(4, [](int) {});
    run_pieces(2, [](int) {});
    if (thread_count() != with_workers) {
      failures += child_failure("later calls started " +
                                std::to_string(thread_count() - with_workers) + " threads");
    }
    return failures;
  });

  EXPECT_TRUE(ending.succeeded()) << ending.what();
}

TEST(WorkerPool, WorkersSleepSoonAfterACallAndTheNextCallWakesThem) {
  const thread_budget_of set_budget(4);
  ASSERT_EQ(threads_of_call(4, 4).size(), 4U);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    run_pieces(8, [](int) {});
    std::string states;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      states = other_thread_states();
    } while (states.find('R') != std::string::npos && std::chrono::steady_clock::now() < end);

    EXPECT_EQ(states.find('R'), std::string::npos) << "thread states: " << states;
    EXPECT_EQ(threads_of_call(4, 4).size(), 4U) << "the sleeping workers were not woken";
  }
}

}  // namespace
}  // namespace kestrun::level2::test
