#pragma once
// Multiplayer spawning. Class lifecycle steps of a multiplayer level; the program has
// no multiplayer modes, so there is nothing to create or free.

class MultiPlayerSpawnManager {
 public:
  static void InitClass();
  static void ShutdownClass();
};
