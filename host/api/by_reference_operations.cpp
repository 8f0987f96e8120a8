// The by-reference host operations of the reference host, under their by-reference symbol names.
//
// Each acts on the open call_session. mexerrmsgidandtxt_ throws module_error and
// every misuse throws host_fault; both unwind through the module's frames
// back to loaded_module::call.
#include <cstring>
#include <string>

#include "gateway/host_api.h"
#include "host/api/call_session.h"
#include "host/api/module_errors.h"

using kestrun::host_address;
using kestrun::host_handle;
using kestrun::host_int;
using kestrun::host_size;
using kestrun::host::call_session;
using kestrun::host::host_array;
using kestrun::host::host_fault;

namespace {

// Handles arrive by reference, as Fortran passes arguments. The lookup throws host_fault when no
// session is open or the handle is unknown, so the queries below need no checks of their own.
const host_array& array_of(const host_handle* handle) {
  return call_session::current().array(*handle);
}

host_int flag(bool value) { return value ? 1 : 0; }

// Fortran text has no terminating zero, so the length alone ends it, and trailing blanks within
// that length are kept. With length 0 the pointer is not read.
std::string text_of(const char* text, std::size_t length) {
  return length == 0 ? std::string() : std::string(text, length);
}

}  // namespace

extern "C" {

// Never returns to the module. Both lengths follow both texts, where Fortran compilers pass the
// hidden lengths of character arguments.
void mexerrmsgidandtxt_(const char* identifier, const char* text, std::size_t identifier_length,
                        std::size_t text_length) {
  throw kestrun::host::module_error(text_of(identifier, identifier_length),
                                    text_of(text, text_length));
}

void mexwarnmsgidandtxt_(const char* identifier, const char* text, std::size_t identifier_length,
                         std::size_t text_length) {
  // Unlike an error, a warning lets the module carry on: it is stored in the session until
  // take_warnings collects it.
  call_session::current().add_warning(
      {text_of(identifier, identifier_length), text_of(text, text_length)});
}

host_int mxisdouble_(const host_handle* array) { return flag(array_of(array).is_double()); }

host_int mxiscomplex_(const host_handle* array) { return flag(array_of(array).complex); }

host_int mxissparse_(const host_handle* array) { return flag(array_of(array).sparse); }

host_size mxgetnumberofdimensions_(const host_handle* array) {
  return static_cast<host_size>(array_of(array).dimensions.size());
}

host_size mxgetm_(const host_handle* array) {
  return static_cast<host_size>(array_of(array).rows());
}

host_size mxgetn_(const host_handle* array) {
  return static_cast<host_size>(array_of(array).columns());
}

host_handle mxcreatedoublematrix_(const host_size* rows, const host_size* columns,
                                  const host_int* complexity) {
  // The signs are checked before the casts below, which would turn -1 into a huge unsigned size.
  // Zero rows or columns are accepted.
  if (*rows < 0 || *columns < 0) {
    throw host_fault("mxCreateDoubleMatrix: negative size " + std::to_string(*rows) + "-by-" +
                     std::to_string(*columns));
  }
  const auto m = static_cast<std::size_t>(*rows);
  const auto n = static_cast<std::size_t>(*columns);
  host_array created = host_array::double_matrix(m, n, std::vector<double>(m * n, 0.0));
  created.complex = *complexity != 0;
  // The session owns the array from here on; the handle stays good until the array is taken as a
  // result or the session ends.
  return call_session::current().create(std::move(created));
}

// Returns the address of the first element as an integer. The module hands it back to the copy
// operations, which check it against the arrays of the session.
host_address mxgetpr_(const host_handle* array) {
  const host_array& found = array_of(array);
  if (!found.is_double()) {
    throw host_fault(std::string("mxGetPr: the array is of class ") + class_name(found.kind) +
                     ", not double");
  }
  return reinterpret_cast<host_address>(found.real.data());
}

void mxcopyptrtoreal8_(const host_address* source, double* destination, const host_int* count) {
  // The range is checked even when nothing is copied, so a negative count throws before it could
  // be cast to a size. For count 0 the result is null, hence the test before memcpy. A count of 3
  // copies 24 bytes.
  const double* data = call_session::current().readable_data(*source, *count);
  if (*count > 0) {
    std::memcpy(destination, data, static_cast<std::size_t>(*count) * sizeof(double));
  }
}

void mxcopyreal8toptr_(const double* source, const host_address* destination,
                       const host_int* count) {
  // Only arrays created during the call qualify as a destination; the address of an argument's
  // data throws host_fault, and nothing has been written by then.
  double* data = call_session::current().writable_data(*destination, *count);
  if (*count > 0) {
    std::memcpy(data, source, static_cast<std::size_t>(*count) * sizeof(double));
  }
}

}  // extern "C"
