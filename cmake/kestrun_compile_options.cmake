# One INTERFACE target that every project target links: warnings and the
# floating-point contract (no contraction into fused multiply-adds, no fast
# math), so results do not depend on optimisation level or compiler mood.
add_library(kestrun_compile_options INTERFACE)
add_library(kestrun::compile_options ALIAS kestrun_compile_options)

target_compile_options(kestrun_compile_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wfloat-equal -ffp-contract=off -fno-fast-math>
  $<$<COMPILE_LANGUAGE:Fortran>:-Wall -ffp-contract=off>)
if(KESTRUN_WERROR)
  target_compile_options(kestrun_compile_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

# Where arithmetic is done on the x87 (32-bit x86 by default), float
# temporaries live in 80-bit registers. Storing every assigned variable rounds
# it to its declared precision, so such a build computes what the SSE builds
# compute (up to the rare double rounding of one operation). SSE arithmetic
# (-mfpmath=sse) and every other processor round each operation already and
# need no stores.
include(CheckCSourceCompiles)
check_c_source_compiles([[
#if !(defined(__i386__) || defined(__x86_64__)) || defined(__SSE_MATH__)
#error arithmetic is not done on the x87
#endif
int main(void) { return 0; }
]] KESTRUN_X87_ARITHMETIC)
if(KESTRUN_X87_ARITHMETIC)
  target_compile_options(kestrun_compile_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-ffloat-store>)
endif()
