#pragma once
// The names of the two sub-states of the placed triggers built on the object-oriented
// state machine (game/CState.h), as their GetCRC answers them. Header only.

#include <cstdint>

#include "core/NameCrc.h"

namespace TriggerStateId {
inline constexpr uint32_t kActive = NameCrc("ActiveState");
inline constexpr uint32_t kInactive = NameCrc("InactiveState");
}  // namespace TriggerStateId
