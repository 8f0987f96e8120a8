// A kernel library for the tests that has sgemv_ and none of the other fifteen
// kernels; the program must refuse it before its prompt. Never called.
#include <kestrun/level2.h>

extern "C" void sgemv_(const char*, const int*, const int*, const float*, const float*, const int*,
                       const float*, const int*, const float*, float*, const int*,
                       kestrun_fortran_length) {}
