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
