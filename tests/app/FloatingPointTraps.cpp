// Loaded ahead of the program (LD_PRELOAD) by the runs that must meet no invalid
// floating-point operation: before main, the loading thread turns on the traps for
// an invalid operation (0/0, infinity minus infinity, an ordered compare with a NaN)
// and for a division by zero. Every thread the program starts takes the setting with
// it, so the first such operation anywhere stops the run with SIGFPE at its line.

#include <cfenv>

namespace {

__attribute__((constructor)) void TrapInvalidOperations() { feenableexcept(FE_INVALID | FE_DIVBYZERO); }

}  // namespace
