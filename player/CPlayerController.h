#pragma once
// The controller of a local player: binds the player to an input port.

#include "core/ClassAllocation.h"

class CPlayerController {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  explicit CPlayerController(int port) : m_controllerId(port) {}

  // Takes the port and applies the player's control scheme to it: the multiplayer
  // player's in a multiplayer game, else the profile's.
  void SetControllerID(int id);
  int GetControllerID() const { return m_controllerId; }

 private:
  int m_controllerId = 0;
};
