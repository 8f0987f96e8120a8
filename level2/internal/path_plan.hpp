// The one place that chooses which path carries out a call: one function per
// kernel family (general, symmetric, triangular matrix-vector kernels) takes
// the call's kernel, form, sizes, band width and increments, and the
// processor's lanes, and returns a plan naming the path and its parameters.
// The kernels carry out the plan and choose nothing themselves. (The five
// updates have one loop body for every increment and no choice to make.)
//
// Every path covers the whole call: it runs the columns that its own scheme
// cannot take (a band's first or last columns, the rows outside a group) by
// the one-column loops itself. Every path stores the plain loops' values bit
// for bit, so the plan decides speed only; where it chooses, from the
// thresholds of path_thresholds.hpp, it never chooses a path that loses to
// the four-lane one in the build at hand.
//
// The plan also cuts a large call into pieces for the threads
// (call_pieces below, partition.hpp); a call of one piece runs exactly the
// one-thread path.
//
// The tests run every path a call accepts by forcing it (forced_path below,
// internal to the library and never exported by its shared form), and every
// partition by forcing its number of pieces (forced_pieces).
#ifndef KESTRUN_LEVEL2_INTERNAL_PATH_PLAN_HPP
#define KESTRUN_LEVEL2_INTERNAL_PATH_PLAN_HPP

#include <algorithm>
#include <optional>

#include "level2/internal/arguments.hpp"
#include "level2/internal/column_chains.hpp"
#include "level2/internal/partition.hpp"
#include "level2/internal/path_thresholds.hpp"
#include "level2/internal/storage.hpp"
#include "level2/internal/vector_layer.hpp"
#include "level2/internal/worker_pool.hpp"

namespace kestrun::level2::internal {

// The paths. Lanes: the loops run one element at a time, the four-lane paths
// four, the band paths eight.
enum class kernel_path {
  loops,            // the one-column loops, any increment (triangular_any_increment.hpp, ...)
  four_lanes,       // unit increments: column sweeps and chains of f32x4
  band_rows,        // by rows: sgbmv "N", ssbmv "U", stbmv "U","N" (band_rows_wide.hpp)
  band_dots,        // dot chains of band columns: sgbmv "T", stbmv and stbsv "T"
  band_dot_sweeps,  // sgbmv "T", ssbmv: the four-lane sweeps, their band dots in eight lanes
  band_tiles,       // 8x8 tiles: ssbmv "L" (symmetric_band_tiles.hpp)
  band_window,      // the column window: sgbmv "N", ssbmv, stbmv and stbsv "N"
};

// The name used in the README's path table and in the tests' messages.
constexpr const char* path_name(kernel_path path) {
  switch (path) {
    case kernel_path::loops:
      return "loops";
    case kernel_path::four_lanes:
      return "four lanes";
    case kernel_path::band_rows:
      return "by rows";
    case kernel_path::band_dots:
      return "dots";
    case kernel_path::band_dot_sweeps:
      return "dot sweeps";
    case kernel_path::band_tiles:
      return "tiles";
    case kernel_path::band_window:
      return "window";
  }
  return "?";
}

constexpr int path_lanes(kernel_path path) {
  return path == kernel_path::loops ? 1 : path == kernel_path::four_lanes ? 4 : eight_lanes;
}

struct path_plan {
  kernel_path path = kernel_path::loops;
  int lanes = 1;
  // band_window: the window's vectors beside the group's own, 1 to 8.
  int window_vectors = 0;
};

// For the tests: the path to take instead of the plan's choice wherever it
// accepts the call. Never set by the library itself.
inline thread_local std::optional<kernel_path> forced_path;

// For the tests: the number of pieces to cut every call into that can be
// split, whatever its size and the thread budget. Never set by the library.
inline thread_local std::optional<int> forced_pieces;

// The pieces of a call that reads or stores `elements` matrix elements: 1
// below threaded_elements_fewest, else one per thread of the budget, at
// most one per piece_elements_fewest elements.
inline int call_pieces(index elements) {
  if (forced_pieces) {
    return *forced_pieces;
  }
  if (elements < threaded_elements_fewest) {
    return 1;
  }
  const index most = std::max<index>(1, elements / piece_elements_fewest);
  return static_cast<int>(std::min<index>(thread_budget(), most));
}

// The calls, as the plan sees them.
struct general_call {
  storage_form form;  // full or band
  bool transposed;
  index m, n, kl, ku;  // kl = ku = 0 unused for full storage
  int incx, incy;
};

struct symmetric_call {
  storage_form form;  // full, band or packed
  bool upper;
  index n, k;  // k unused unless band
  int incx, incy;
};

struct triangular_call {
  storage_form form;
  triangular_operation operation;
  triangular_options options;
  index n, k;  // k unused unless band
  int incx;
};

namespace plan_detail {

// Window vectors beside the group's own for `cover` rows, or 0 when the
// window takes no band of that width.
constexpr int window_vectors(index cover) {
  return cover >= 1 && cover <= window_off_diagonals_most
             ? static_cast<int>((cover + eight_lanes - 1) / eight_lanes)
             : 0;
}

// The window's vectors for the call when it accepts it: its band's width
// inside the window's range and at least one group's window inside the
// matrix; else 0.
inline int general_window(const general_call& c) {
  const int vectors = window_vectors(c.kl + c.ku);
  const bool fits =
      vectors > 0 && c.ku + eight_lanes <= c.n && eight_lanes * (vectors + index{1}) <= c.m;
  return fits ? vectors : 0;
}

inline int symmetric_window(const symmetric_call& c) {
  const int vectors = window_vectors(c.k);
  const bool fits = vectors > 0 && (c.upper ? c.k : 0) + eight_lanes <= c.n &&
                    eight_lanes * (vectors + index{1}) <= c.n;
  return fits ? vectors : 0;
}

// The solves' window needs bands of at least eight off-diagonals, where every
// column of a group reaches all of the group's rows beyond its own: it
// solves the group's own rows element by element and gives the other
// vectors their terms only afterwards.
inline int triangular_window(const triangular_call& c) {
  const int vectors = window_vectors(c.k);
  const bool reaches = c.operation == triangular_operation::product || c.k >= eight_lanes;
  return reaches && vectors > 0 && eight_lanes * (vectors + index{1}) <= c.n ? vectors : 0;
}

// Whether a walk by rows or by tiles keeps ahead of the four-lane path on a
// band of `off_diagonals` over n columns (of 4-byte elements).
inline bool walk_keeps_ahead(index n, index off_diagonals) {
  return off_diagonals < walk_from_memory_off_diagonals_fewest ||
         n * (off_diagonals + 1) <= walk_band_bytes_most / index{sizeof(float)};
}

inline path_plan plan_of(kernel_path path, int window_vectors = 0) {
  return {path, path_lanes(path), path == kernel_path::band_window ? window_vectors : 0};
}

}  // namespace plan_detail

// Whether `path` can carry out the call on this processor (the eight-lane
// paths where eight lanes run at all: on x86 with AVX2, and everywhere else
// in their portable rendering).
inline bool accepts(const general_call& c, kernel_path path) {
  const bool unit = c.incx == 1 && c.incy == 1;
  const bool band = c.form == storage_form::band && unit && eight_lanes_runnable();
  switch (path) {
    case kernel_path::loops:
      return true;
    case kernel_path::four_lanes:
      return unit;
    case kernel_path::band_rows:
      return band && !c.transposed;
    case kernel_path::band_dots:
    case kernel_path::band_dot_sweeps:
      return band && c.transposed;
    case kernel_path::band_tiles:
      return false;
    case kernel_path::band_window:
      return band && !c.transposed && plan_detail::general_window(c) > 0;
  }
  return false;
}

inline bool accepts(const symmetric_call& c, kernel_path path) {
  const bool unit = c.incx == 1 && c.incy == 1;
  const bool band = c.form == storage_form::band && unit && eight_lanes_runnable();
  switch (path) {
    case kernel_path::loops:
      return true;
    case kernel_path::four_lanes:
      return unit;
    case kernel_path::band_rows:
      return band && c.upper;
    case kernel_path::band_dots:
      return false;
    case kernel_path::band_dot_sweeps:
      return band;
    case kernel_path::band_tiles:
      return band && !c.upper;
    case kernel_path::band_window:
      return band && plan_detail::symmetric_window(c) > 0;
  }
  return false;
}

inline bool accepts(const triangular_call& c, kernel_path path) {
  const bool unit = c.incx == 1;
  const bool band = c.form == storage_form::band && unit && eight_lanes_runnable();
  const bool plain = !c.options.transposed;
  switch (path) {
    case kernel_path::loops:
      return true;
    case kernel_path::four_lanes:
      return unit;
    case kernel_path::band_rows:
      return band && plain && c.options.upper && c.operation == triangular_operation::product;
    case kernel_path::band_dots:
      return band && !plain;
    case kernel_path::band_dot_sweeps:
    case kernel_path::band_tiles:
      return false;
    case kernel_path::band_window:
      return band && plain && plan_detail::triangular_window(c) > 0;
  }
  return false;
}

namespace plan_detail {

// The forced path where the call accepts it, else the choice; window: the
// window's vectors for the call, 0 where it takes no window.
template <class Call, class Choose>
path_plan decide(const Call& c, int window, Choose choose) {
  if (forced_path && accepts(c, *forced_path)) {
    return plan_of(*forced_path, window);
  }
  return choose(window);
}

}  // namespace plan_detail

// sgemv, sgbmv.
inline path_plan general_plan(const general_call& c) {
  using namespace plan_detail;
  return decide(c, general_window(c), [&](int window) {
    if (c.incx != 1 || c.incy != 1) {
      return plan_of(kernel_path::loops);
    }
    if (c.form == storage_form::band && eight_lanes_available()) {
      if (c.transposed) {
        return plan_of(c.kl + c.ku + 1 <= band_walk_columns_most ? kernel_path::band_dots
                                                                 : kernel_path::band_dot_sweeps);
      }
      if (window > 0 && c.kl + c.ku >= window_off_diagonals_fewest) {
        return plan_of(kernel_path::band_window, window);
      }
      if (c.kl + c.ku + 1 <= band_walk_columns_most && walk_keeps_ahead(c.n, c.kl + c.ku)) {
        return plan_of(kernel_path::band_rows);
      }
    }
    return plan_of(kernel_path::four_lanes);
  });
}

// Threads for sgemv and sgbmv: the pieces cut y into slices, rows of y for
// "N", elements of y (columns of A) for "T"; each piece runs the one-thread
// product on its slice, with the columns ("N") or rows ("T") that meet it.
//
// general_sliced_outputs: the elements of y that pieces share out. All of
// them for full storage; for a band only those that meet it (rows below
// n + kl, columns below m + ku), the rest going with the last piece, so that
// every piece has a band of its own. At least 1.
// (Sums of sizes and band widths in 64 bits: they may exceed the index of a
// 32-bit build; the products below are bounded by the array's size.)
inline index general_sliced_outputs(const general_call& c) {
  const index outputs = c.transposed ? c.n : c.m;
  if (c.form != storage_form::band) {
    return outputs;
  }
  const long long meeting =
      c.transposed ? static_cast<long long>(c.m) + c.ku : static_cast<long long>(c.n) + c.kl;
  return static_cast<index>(std::min<long long>(outputs, meeting));
}

// The matrix elements a call reads: m*n, for a band at most min(m,
// kl + ku + 1) in each of the min(n, m + ku) columns that meet it.
inline index general_elements(const general_call& c) {
  if (c.form != storage_form::band) {
    return c.m * c.n;
  }
  const long long columns = std::min<long long>(c.n, static_cast<long long>(c.m) + c.ku);
  const long long rows = std::min<long long>(c.m, static_cast<long long>(c.kl) + c.ku + 1);
  return static_cast<index>(columns * rows);
}

// The pieces of a sgemv or sgbmv call: 1 when y's increment is 0 (every
// element of y is one location), else call_pieces of its elements, at most
// one per element of y shared out. sgemv "N" takes at most one piece per
// line_floats rows (unless the pieces are forced): each piece reads its rows
// of every column, and pieces of fewer rows would read the same cache lines.
inline int general_pieces(const general_call& c) {
  if (c.incy == 0) {
    return 1;
  }
  index most = general_sliced_outputs(c);
  if (c.form == storage_form::full && !c.transposed && !forced_pieces) {
    most = std::max<index>(1, most / line_floats);
  }
  return static_cast<int>(std::min<index>(call_pieces(general_elements(c)), most));
}

// Threads for the updates sger, ssyr, ssyr2, sspr and sspr2: the pieces cut
// A into slices of columns (A is their only output; x and y are only read,
// so any increment splits). The pieces of an update of `elements` matrix
// elements in `columns` columns: call_pieces, at most one per column.
inline int update_pieces(index elements, index columns) {
  return static_cast<int>(std::min<index>(call_pieces(elements), columns));
}

// ssymv, ssbmv, sspmv.
inline path_plan symmetric_plan(const symmetric_call& c) {
  using namespace plan_detail;
  return decide(c, symmetric_window(c), [&](int window) {
    if (c.incx != 1 || c.incy != 1) {
      return plan_of(kernel_path::loops);
    }
    if (c.form == storage_form::band && eight_lanes_available()) {
      if (window > 0 && c.k >= window_off_diagonals_fewest) {
        return plan_of(kernel_path::band_window, window);
      }
      if (c.k + 1 <= band_walk_columns_most && walk_keeps_ahead(c.n, c.k)) {
        if (c.upper) {
          return plan_of(kernel_path::band_rows);
        }
        if (c.k >= lower_tiles_fewest_off_diagonals) {
          return plan_of(kernel_path::band_tiles);
        }
      }
      // The sweeps' band dots need bands of a sweep's width at least.
      if (c.k >= columns_per_sweep) {
        return plan_of(kernel_path::band_dot_sweeps);
      }
    }
    return plan_of(kernel_path::four_lanes);
  });
}

// The pieces of an ssymv, ssbmv or sspmv call (symmetric_phases.hpp), by the
// elements of its stored triangle; 1 below symmetric_elements_fewest
// elements, below symmetric_pieces_fewest pieces and for bands narrower than
// symmetric_band_off_diagonals_fewest (the tests' forced counts aside), and
// when the elements of y share one array element (incy = 0), whose terms
// only one thread may add in order. x is only read, so incx = 0 splits like
// any other increment.
inline int symmetric_pieces(const symmetric_call& c) {
  if (c.incy == 0) {
    return 1;
  }
  const bool band = c.form == storage_form::band;
  const index elements = band ? c.n * (c.k + 1) - packed_size(c.k) : packed_size(c.n);
  const int pieces = call_pieces(elements);
  if (forced_pieces) {
    return pieces;
  }
  const bool pays = elements >= symmetric_elements_fewest && pieces >= symmetric_pieces_fewest &&
                    (!band || c.k >= symmetric_band_off_diagonals_fewest);
  return pays ? pieces : 1;
}

// strmv, stbmv, stpmv, strsv, stbsv, stpsv.
inline path_plan triangular_plan(const triangular_call& c) {
  using namespace plan_detail;
  return decide(c, triangular_window(c), [&](int window) {
    if (c.incx != 1) {
      return plan_of(kernel_path::loops);
    }
    if (c.form == storage_form::band && eight_lanes_available()) {
      const bool walk = c.k + 1 <= triangular_band_walk_columns_most;
      if (c.options.transposed) {
        if (walk) {
          return plan_of(kernel_path::band_dots);
        }
      } else if (window > 0 && c.k >= window_off_diagonals_fewest) {
        return plan_of(kernel_path::band_window, window);
      } else if (walk && c.options.upper && c.operation == triangular_operation::product &&
                 c.k >= upper_product_rows_fewest_off_diagonals && walk_keeps_ahead(c.n, c.k)) {
        return plan_of(kernel_path::band_rows);
      }
    }
    return plan_of(kernel_path::four_lanes);
  });
}

// The triangular products strmv, stbmv, stpmv cut into slices of x, each
// slice's elements computed by one piece (triangular_product_split.hpp).

// The matrix elements a triangular call reads: n(n+1)/2 in full and packed
// storage; in band storage n·(k+1) less the corner the band misses.
inline index triangle_elements(const triangular_call& c) {
  if (c.form != storage_form::band) {
    return packed_size(c.n);
  }
  const index k = std::min(c.k, c.n - 1);
  return c.n * (k + 1) - k * (k + 1) / 2;
}

// The pieces of a product: call_pieces of its triangle, at most one per
// element of x; 1 with incx = 0, where every element of x is one location.
inline int triangular_product_pieces(const triangular_call& c) {
  if (c.incx == 0) {
    return 1;
  }
  return static_cast<int>(std::min<index>(call_pieces(triangle_elements(c)), c.n));
}

// The elements [first, end) of x (from 0) that piece `piece` of `pieces`
// computes. Full and packed storage: slices of about equal numbers of
// matrix elements, counting for element i its row of A in the "N" forms and
// its column in the transposed ones (growing with i for "N","L" and
// "T","U"); band storage: equal slices. With unit increment, line_start is
// the first element at the start of a cache line of line_floats elements,
// and the slices start at line starts (the ones before line_start at 0), so
// that no two pieces store into one line.
inline row_range triangular_product_slice(const triangular_call& c, int pieces, int piece,
                                          index line_start) {
  const bool growing = c.options.upper == c.options.transposed;
  const auto boundary = [&](int p) {
    const row_range slice = c.form == storage_form::band
                                ? slice_of(c.n, pieces, p)
                                : triangle_slice_of(growing, c.n, pieces, p);
    const index b = slice.first;
    if (c.incx != 1 || b == 0) {
      return b;
    }
    return std::max<index>(
        0, line_start + (b - line_start + line_floats) / line_floats * line_floats - line_floats);
  };
  return {boundary(piece), piece + 1 == pieces ? c.n : boundary(piece + 1)};
}

// ---- The triangular solves split among threads (blocked_substitution.hpp) ----

// For the tests: the columns of the solves' diagonal blocks, instead of the
// plan's, so that small orders take several blocks. Never set by the library.
inline thread_local std::optional<index> forced_solve_block;

// The pieces of strsv, stbsv or stpsv: 1 (today's one-thread paths) where
// the increment is 0 (every element in one place), the order fits in one
// diagonal block, or a band is narrower than solve_band_off_diagonals_fewest
// (a block's off-chain part touches only the k rows next to it); else
// call_pieces of the triangle's elements.
inline int triangular_solve_pieces(const triangular_call& c, index block_columns) {
  if (c.incx == 0 || c.n <= block_columns ||
      (c.form == storage_form::band && !forced_pieces && c.k < solve_band_off_diagonals_fewest)) {
    return 1;
  }
  return call_pieces(triangle_elements(c));
}

// Columns per diagonal block of a split solve: a fraction of the order, for
// bands of the band's width, so that the off-chain part of a block
// outweighs its diagonal triangle.
inline index triangular_solve_block(const triangular_call& c) {
  if (forced_solve_block) {
    return *forced_solve_block;
  }
  const index share =
      c.form == storage_form::band ? c.k / solve_band_block_fraction : c.n / solve_blocks;
  return std::clamp<index>(share, solve_block_columns_fewest, solve_block_columns_most);
}

}  // namespace kestrun::level2::internal

#endif  // KESTRUN_LEVEL2_INTERNAL_PATH_PLAN_HPP
