// The by-reference host operations of the gateway, carried over to Octave's C-named API.
//
// Octave calls the module's mexfunction_ with the counts by address and the
// tables as arrays of mxArray pointers, which are the gateway's
// pointer-sized handles. Octave's own operations take their arguments by
// value and their texts NUL-terminated; Octave's mexErrMsgIdAndTxt throws a
// C++ exception that unwinds through the gateway back into Octave.
#include <cstddef>
#include <cstring>

#include "gateway/host_api.h"

using kestrun::host_address;
using kestrun::host_handle;
using kestrun::host_int;
using kestrun::host_size;

// Octave 7's C-named operations, as liboctinterp exports them (sizes are
// 64-bit there, flags are C++ bool). The array type stays opaque.
struct octave_mx_array;
extern "C" {
// The texts are formats: the bridge passes "%s" and the message.
[[noreturn]] void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);
void mexWarnMsgIdAndTxt(const char* identifier, const char* format, ...);
bool mxIsDouble(const octave_mx_array* array);
bool mxIsComplex(const octave_mx_array* array);
bool mxIsSparse(const octave_mx_array* array);
std::size_t mxGetNumberOfDimensions(const octave_mx_array* array);
std::size_t mxGetM(const octave_mx_array* array);
std::size_t mxGetN(const octave_mx_array* array);
octave_mx_array* mxCreateDoubleMatrix(std::size_t rows, std::size_t columns, int complexity);
double* mxGetPr(const octave_mx_array* array);
}

namespace {

const octave_mx_array* array_of(const host_handle* handle) {
  return reinterpret_cast<const octave_mx_array*>(*handle);
}

host_int flag(bool value) { return value ? 1 : 0; }

// A NUL-terminated copy of a text given with its length, cut to what fits
// (every text of the gateway does).
class terminated_text {
 public:
  terminated_text(const char* text, std::size_t length) {
    const std::size_t kept = length < sizeof text_ - 1 ? length : sizeof text_ - 1;
    if (kept > 0) {
      std::memcpy(text_, text, kept);
    }
    text_[kept] = '\0';
  }
  const char* c_str() const { return text_; }

 private:
  char text_[512];
};

}  // namespace

extern "C" {

void mexerrmsgidandtxt_(const char* identifier, const char* text, std::size_t identifier_length,
                        std::size_t text_length) {
  mexErrMsgIdAndTxt(terminated_text(identifier, identifier_length).c_str(), "%s",
                    terminated_text(text, text_length).c_str());
}

void mexwarnmsgidandtxt_(const char* identifier, const char* text, std::size_t identifier_length,
                         std::size_t text_length) {
  mexWarnMsgIdAndTxt(terminated_text(identifier, identifier_length).c_str(), "%s",
                     terminated_text(text, text_length).c_str());
}

host_int mxisdouble_(const host_handle* array) { return flag(mxIsDouble(array_of(array))); }

host_int mxiscomplex_(const host_handle* array) { return flag(mxIsComplex(array_of(array))); }

host_int mxissparse_(const host_handle* array) { return flag(mxIsSparse(array_of(array))); }

host_size mxgetnumberofdimensions_(const host_handle* array) {
  return static_cast<host_size>(mxGetNumberOfDimensions(array_of(array)));
}

host_size mxgetm_(const host_handle* array) {
  return static_cast<host_size>(mxGetM(array_of(array)));
}

host_size mxgetn_(const host_handle* array) {
  return static_cast<host_size>(mxGetN(array_of(array)));
}

host_handle mxcreatedoublematrix_(const host_size* rows, const host_size* columns,
                                  const host_int* complexity) {
  return reinterpret_cast<host_handle>(mxCreateDoubleMatrix(
      static_cast<std::size_t>(*rows), static_cast<std::size_t>(*columns), *complexity));
}

host_address mxgetpr_(const host_handle* array) {
  return reinterpret_cast<host_address>(mxGetPr(array_of(array)));
}

void mxcopyptrtoreal8_(const host_address* source, double* destination, const host_int* count) {
  if (*count > 0) {
    std::memcpy(destination, reinterpret_cast<const double*>(*source),
                static_cast<std::size_t>(*count) * sizeof(double));
  }
}

void mxcopyreal8toptr_(const double* source, const host_address* destination,
                       const host_int* count) {
  if (*count > 0) {
    std::memcpy(reinterpret_cast<double*>(*destination), source,
                static_cast<std::size_t>(*count) * sizeof(double));
  }
}

}  // extern "C"
