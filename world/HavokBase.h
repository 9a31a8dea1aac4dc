#pragma once
// The physics engine around a level: brought up at level start, its world created in
// the level load and released at level shutdown. There is no physics world, and these
// steps have nothing to do.

#include "core/CVector3.h"

// What the level load asks of the physics world: gravity and the broad-phase box.
struct HavokWorldSettings {
  CVector3 gravity{0.0f, 0.0f, -9.8f};
  CVector3 broadPhaseMin{-2500.0f, -2500.0f, -2500.0f};
  CVector3 broadPhaseMax{2500.0f, 2500.0f, 2500.0f};
};

void FixHavokAlloc();
void InitHavokBase();
void ShutdownHavokBase();
// Creates the level's physics world; false when none was made.
bool CreateHavokWorld(const HavokWorldSettings& settings);
void ReleaseHavokWorld();
