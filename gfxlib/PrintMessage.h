#pragma once
// The graphics library's leveled diagnostic printing, to standard output.

namespace ZQGL {

// Messages with a level above this are not printed. Errors and notices use level 0
// (always shown); chatty notes use higher levels.
extern int gPrintVerboseness;  // 2

// printf-style. Returns what vfprintf returns, or 0 when the level is above
// gPrintVerboseness (or there is no format) and nothing is printed.
int PrintMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ZQGL
