#pragma once
// Multiplayer spawning. Class lifecycle steps of a multiplayer level; multiplayer
// modes are not in the program yet, so there is nothing to create or free.

class MultiPlayerSpawnManager {
 public:
  static void InitClass();
  static void ShutdownClass();
};
