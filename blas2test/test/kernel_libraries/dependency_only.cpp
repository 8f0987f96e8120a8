// A library for the tests that defines no kernel, only `unrelated`, but
// depends on the project's drop-in kernel library: the program must not take the
// dependency's kernels for this library's own.
extern "C" int unrelated() { return 0; }
