#pragma once
// How GoogleTest prints the pixel pipeline's colours in failure messages.

#include <ostream>

#include "platform/gx/Color8.h"

namespace kestrel::gx {

inline void PrintTo(const Color8& c, std::ostream* os) {
  *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

}  // namespace kestrel::gx
