#pragma once
// An input hook: installed in the input manager, it decides the value every poll of an
// event reports, given the value the port's event table holds. The parachute drop's
// steering installs one while it steers the player. Main thread.

#include <cstdint>

class IHookInput {
 public:
  virtual ~IHookInput() = default;
  // The value to report for the event on the port, given the table's value.
  virtual int32_t Execute(int32_t defaultValue, uint8_t port, uint16_t event, uint32_t controlIndex,
                          uint8_t mode) = 0;
};
