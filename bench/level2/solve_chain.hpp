// The dependent chain of a triangular solve alone: each column's value waits
// on the previous column's multiplication, subtraction and division.
//
// In every form of stbsv the multiplier of a column is known only after the
// previous column's term has been subtracted from it and the result divided
// by the diagonal; no ordering of the band's loads can shorten that chain.
// solve_chain runs it and nothing else: x[j] := (x[j] - c*x[j-1]) / d for
// j = 1 .. n-1, in order (the loads and stores of x lie off the chain), and
// returns x[n-1]. Its time over n is the least time per column any solve can
// take.
#ifndef KESTRUN_BENCH_LEVEL2_SOLVE_CHAIN_HPP
#define KESTRUN_BENCH_LEVEL2_SOLVE_CHAIN_HPP

namespace kestrun::bench {

float solve_chain(float* x, int n, float c, float d);

}  // namespace kestrun::bench

#endif  // KESTRUN_BENCH_LEVEL2_SOLVE_CHAIN_HPP
