#pragma once
// The acceleration of gravity the game's motion is built on: 9.8 m/s² down the world's
// -Z axis. The physics world, thrown objects and the AI's throw arcs all fall by it.

namespace kestrel::core {

inline constexpr float kGravity = 9.8f;

}  // namespace kestrel::core
