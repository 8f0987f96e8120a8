// Reproducible test data and the program's exact comparisons: sbeg, smake,
// sdiff, lse. Every float these return or store is rounded to single
// precision, also where the arithmetic unit keeps wider intermediates (x87).
#ifndef KESTRUN_BLAS2TEST_TEST_DATA_H
#define KESTRUN_BLAS2TEST_TEST_DATA_H

namespace kestrun::blas2test {

// The values the pseudo-random sequence keeps between calls; all zero until
// the first restart. Each run of checkers owns its own.
struct generator_state {
  int mi = 0;
  int mj = 0;
  int i = 0;
  int j = 0;
  float aj = 0.0F;
  float ai = 0.0F;
};

// Next value of the pseudo-random sequence kept in `kept`: s < 0 restarts it
// (returns 0.0), s = 0 returns an integer from -500 to 499, s > 0 also
// advances the second sequence and returns aj*s + ai.
float sbeg(generator_state& kept, float s);

// Fills the leading m-by-n part of `a` (column-major, leading dimension lda)
// row by row with sbeg(kept, 0.0) - transl + 1/3, drawing and discarding one
// extra value before every fifth element. Restarts the sequence first when
// `reset`.
void smake(generator_state& kept, float* a, int m, int n, int lda, bool reset, float transl);

// x - y, rounded to single precision.
float sdiff(float x, float y);

// Whether the leading m-by-n parts of two column-major arrays with leading
// dimension lda are exactly equal (+0.0 equals -0.0, a NaN equals nothing).
// True without reading anything when m or n is at most 0.
bool lse(const float* a1, const float* a2, int m, int n, int lda);

}  // namespace kestrun::blas2test

#endif  // KESTRUN_BLAS2TEST_TEST_DATA_H
