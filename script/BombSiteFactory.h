#pragma once
// Bomb sites of the multiplayer bomb mode. Shut down at level end; no bomb site is
// ever created, so there is nothing to free.

class BombSiteFactory {
 public:
  static void Shutdown();
};
