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

# On 32-bit x86 the default arithmetic unit is the x87, which keeps float
# temporaries in 80-bit registers. Storing every assigned variable rounds it to
# its declared precision, so the 32-bit build computes what the 64-bit build
# computes (up to the rare double rounding of one operation).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(kestrun_compile_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-ffloat-store>)
endif()
