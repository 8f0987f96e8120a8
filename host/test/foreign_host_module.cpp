// A module built for another host: like a module linked with that host's libraries, it brings its
// own mxGetPr. kestrun-host must refuse it rather than call it.
#include <cstdint>

extern "C" double* mxGetPr(const void* /*array*/) { return nullptr; }

extern "C" void mexfunction_(const std::int32_t* /*result_count*/, std::intptr_t* /*results*/,
                             const std::int32_t* /*argument_count*/,
                             const std::intptr_t* /*arguments*/) {}
