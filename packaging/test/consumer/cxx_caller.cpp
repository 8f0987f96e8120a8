// A C++ caller of the installed kernels: the header's pointer types, the
// hidden lengths passed. Exit status 0 when every result is exact.
#include <kestrun/level2.h>

#include <cstdio>

int main() {
  const int two = 2, one = 1;
  const float alpha = 1.0f;
  const float x[] = {1, 2};
  const float y[] = {3, 4};
  float a[] = {0, 0, 0, 0};

  // A := x*y' + A, then the upper triangle of A += x*x'.
  const kestrun::level2::sger_fn rank_one = &kestrun_sger_;
  const kestrun::level2::ssyr_fn symmetric_rank_one = &kestrun_ssyr_;
  rank_one(&two, &two, &alpha, x, &one, y, &one, a, &two);
  symmetric_rank_one("U", &two, &alpha, x, &one, a, &two, 1);

  const float expected[] = {3 + 1, 6, 4 + 2, 8 + 4};
  int failures = 0;
  for (int i = 0; i < 4; ++i) {
    if (a[i] < expected[i] || a[i] > expected[i]) {
      std::printf("element %d is %g, expected %g\n", i + 1, a[i], expected[i]);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
