#pragma once
// Bullets that fly as projectiles, with their tracers. Class lifecycle steps run by
// start-up, the level load, restart and shutdown. The class keeps no class-wide state,
// so each step has nothing to create, clear or free.

class CScreen;

class CProjectileBullet {
 public:
  static void InitClass(CScreen* screen);
  static void DeInitTracerTexture();
};
