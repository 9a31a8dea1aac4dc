#pragma once
// Animated lights (flicker, pulse, fade). Lifecycle steps run by the level load,
// restart and shutdown. No animated-light record type is registered, so a level
// has none and each step has nothing to create, clear or free.

class CAnimLightManager {
 public:
  static void Init() {}
  static void Reset() {}
  static void Shutdown() {}
};
