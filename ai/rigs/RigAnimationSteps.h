#pragma once
// The states of a rig's animation package that the AI plays by name, as protocols
// (the CRC-32 of the state's name): entering a rig, the idle and the action of an
// in-context scene, and the exit that takes a soldier out of a rig. Header only.

#include <cstdint>

#include "core/NameCrc.h"

namespace AI::RuntimeRig::AnimationStep {

inline constexpr uint32_t kEnter = NameCrc("ENTER");
inline constexpr uint32_t kIdle = NameCrc("IDLE");
inline constexpr uint32_t kAction = NameCrc("ACTION");
inline constexpr uint32_t kExit = NameCrc("EXIT");

}  // namespace AI::RuntimeRig::AnimationStep
