// The dependent chain of a triangular solve alone (see the header).
#include "solve_chain.hpp"

namespace kestrun::bench {

float solve_chain(float* x, int n, float c, float d) {
  float previous = x[0];
  for (int j = 1; j < n; ++j) {
    previous = (x[j] - c * previous) / d;
    x[j] = previous;
  }
  return previous;
}

}  // namespace kestrun::bench
