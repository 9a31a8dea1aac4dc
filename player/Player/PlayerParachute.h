#pragma once
// The player's steering under an open parachute (Player::ProcessParachuteControls):
// the canopy's heading, the lagged stick, the tilts the body shows, the flare and the
// collision phantom of the canopy. Owned by the player. Main thread.

#include "world/HavokBase.h"

struct PlayerParachute {
  float heading = 0.0f;          // radians, within plus or minus 2 pi
  float laggedForward = 0.0f;    // -1 to 1
  float forwardTilt = 0.0f;      // radians
  float laggedSideways = 0.0f;   // -1 to 1
  float inputMagnitude = 0.0f;   // length of the two movement inputs
  bool flare = false;
  float flareTimer = 0.0f;       // seconds
  float flareTilt = 0.0f;        // radians
  bool gradualTurn = false;      // the heading takes only the tuning's share of each turn
  bool open = false;             // from the chute's opening to the landing
  Physics::ObjectId phantom = 0;  // the canopy's sphere, 0 when none

  // Flare: the action button during a drop starts one unless one runs.
  void StartFlare() {
    if (!flare) flare = true;
  }
};
