#pragma once
// Thrown bullets (grenades). Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

class CThrownBullet {
 public:
  static void InitClass();
};
