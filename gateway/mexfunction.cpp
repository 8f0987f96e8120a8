// The module's gateway entry mexfunction_, as the host looks it up.
#include "gateway/gateway.h"

// Counts by address, tables of pointer-sized handles. A host error leaves
// through here as a C++ exception: the module is built with unwind tables.
extern "C" void mexfunction_(const kestrun::host_int* result_count, kestrun::host_handle* results,
                             const kestrun::host_int* argument_count,
                             const kestrun::host_handle* arguments) {
  kestrun::gateway::solve_sylvester_call(*result_count, results, *argument_count, arguments);
}
