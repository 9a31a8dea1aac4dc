#pragma once
// The factory of weapons. Class lifecycle steps run by start-up, the level load, restart
// and shutdown. The class keeps no class-wide state, so each step has nothing to
// create, clear or free.

class CWeaponFactory {
 public:
  static void Init();
  static void Reset();
  static void Shutdown();
};
