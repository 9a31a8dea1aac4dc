#pragma once
// The pattern matcher of the library's directory search.

namespace Veskmc {

// 0 when `name` matches `pattern` ("*" any run, "?" any one character; case
// matters), non-zero otherwise (also for a null pattern or name).
int WildCardCompare(const char* pattern, const char* name);

}  // namespace Veskmc
