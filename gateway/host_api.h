// The host operations the gateway calls, in the by-reference convention.
//
// The gateway compiles against this header only; each host provides the
// definitions: the reference host (host/api) and the Octave bridge (octave/).
// Convention, for every operation:
//   - every argument is passed by address, scalars included;
//   - an array handle and a data address are pointer-sized integers
//     (`kestrun::host_handle`, `kestrun::host_address`), so they keep every
//     bit of an address on 64-bit and 32-bit x86 alike;
//   - dimensions are pointer-sized signed integers (`kestrun::host_size`);
//   - counts and flags are 32-bit signed integers (`kestrun::host_int`); a
//     flag is 1 for true and 0 for false;
//   - each text argument has a length in characters, passed by value as a
//     size_t after all other arguments, in the order of the texts, the way
//     gfortran passes the hidden lengths of CHARACTER arguments; the texts
//     need no terminating NUL.
// The operations are only called with handles the host gave the gateway.
#ifndef KESTRUN_GATEWAY_HOST_API_H
#define KESTRUN_GATEWAY_HOST_API_H

#include <cstddef>
#include <cstdint>

namespace kestrun {

using host_handle = std::intptr_t;   // refers to one host array
using host_address = std::intptr_t;  // address of an array's real data, held in an integer
using host_size = std::intptr_t;     // a row, column or dimension count
using host_int = std::int32_t;       // counts and 0/1 flags

}  // namespace kestrun

extern "C" {

// Reports `text` as the error of the user's call, with the identifier
// `identifier` ("component:mnemonic", e.g. "kestrun:notSquare"), and abandons
// the call: control never comes back to the gateway.
[[noreturn]] void mexerrmsgidandtxt_(const char* identifier, const char* text,
                                     std::size_t identifier_length, std::size_t text_length);
// Reports `text` as a warning with the identifier `identifier` (by which the
// user can turn it off); the call goes on.
void mexwarnmsgidandtxt_(const char* identifier, const char* text, std::size_t identifier_length,
                         std::size_t text_length);

// 1 when the array holds doubles (of any complexity or sparsity), else 0.
kestrun::host_int mxisdouble_(const kestrun::host_handle* array);
// 1 when the array has an imaginary part, else 0.
kestrun::host_int mxiscomplex_(const kestrun::host_handle* array);
// 1 when the array is stored sparse, else 0.
kestrun::host_int mxissparse_(const kestrun::host_handle* array);
// Number of dimensions, at least 2.
kestrun::host_size mxgetnumberofdimensions_(const kestrun::host_handle* array);
// Number of rows.
kestrun::host_size mxgetm_(const kestrun::host_handle* array);
// Number of columns (for more than two dimensions: the product of all but the first).
kestrun::host_size mxgetn_(const kestrun::host_handle* array);

// Handle of a new rows-by-columns double matrix, real when `complexity` is 0.
kestrun::host_handle mxcreatedoublematrix_(const kestrun::host_size* rows,
                                           const kestrun::host_size* columns,
                                           const kestrun::host_int* complexity);
// Address of the real data of a double array, column by column.
kestrun::host_address mxgetpr_(const kestrun::host_handle* array);

// Copies `count` doubles from the host data at `source` into `destination`.
void mxcopyptrtoreal8_(const kestrun::host_address* source, double* destination,
                       const kestrun::host_int* count);
// Copies `count` doubles from `source` into the host data at `destination`.
void mxcopyreal8toptr_(const double* source, const kestrun::host_address* destination,
                       const kestrun::host_int* count);

}  // extern "C"

#endif  // KESTRUN_GATEWAY_HOST_API_H
