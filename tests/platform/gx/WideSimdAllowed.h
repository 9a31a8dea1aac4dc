#pragma once
// Turns the GPU's AVX2 paths on or off for a scope, so that a test runs both the AVX2
// and the SSE2 form of a loop on a host that has both (and the SSE2 form twice on one
// without AVX2).

#include "platform/gx/HostSimd.h"

namespace kestrel::gx::test {

class WideSimdAllowed {
 public:
  explicit WideSimdAllowed(bool allowed) : m_was(g_wideSimdAllowed.exchange(allowed)) {}
  ~WideSimdAllowed() { g_wideSimdAllowed = m_was; }
  WideSimdAllowed(const WideSimdAllowed&) = delete;
  WideSimdAllowed& operator=(const WideSimdAllowed&) = delete;

 private:
  bool m_was;
};

}  // namespace kestrel::gx::test
