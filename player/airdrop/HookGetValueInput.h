#pragma once
// The input hook of a parachute drop: while the constraint planner runs, every
// non-zero stick value read through the input manager (x, input id 0x51; y, 0x52) is
// handed to the first avatar's player state machine as a filter event, and the
// filtered value, truncated towards zero, is reported instead. Other values pass
// untouched. Main thread.

#include "core/ClassAllocation.h"
#include "input/IHookInput.h"

namespace AirDrop {

class HookGetValueInput : public IHookInput {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  int32_t Execute(int32_t value, uint8_t port, uint16_t event, uint32_t controlIndex, uint8_t mode) override;
};

}  // namespace AirDrop
