// The module's compatibility text, exported as mexVersion.
namespace {
constexpr char compatibility[] = "MATLAB 5 compatible";
}

extern "C" const char* mexVersion() { return compatibility; }
