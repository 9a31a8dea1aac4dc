#pragma once
// A test's target standing at a place on the Allied side: seen and shot at that place.

#include "ai/agent/TargetableFakeObject.h"

namespace aitest {

class StandingTarget : public TargetableFakeObject {
 public:
  explicit StandingTarget(const CVector3& at) { MoveTo(at); }
  void MoveTo(const CVector3& at) { Init(at, at, kAllied); }
};

}  // namespace aitest
