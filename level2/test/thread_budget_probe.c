/* Prints the thread budget a fresh process starts with, as the kernels read
   it from KESTRUN_NUM_THREADS, OMP_NUM_THREADS and the affinity mask. */
#include <stdio.h>

#include <kestrun/level2.h>

int main(void) {
  printf("%d\n", kestrun_get_num_threads());
  return 0;
}
