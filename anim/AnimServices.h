#pragma once
// How the rest of the game reaches animation's services. FillAnimServices fills the
// hooks through which core/ and game/ reach animation: the level stream's
// animation-graph states loaded in their resource's memory, and the streamed bank
// sequence a checkpoint saves and restores; the start-up fills it with the other
// folders' hooks. The calls below are what the level's objects ask of animation.
// Main thread only.

#include <cstdint>

class CVector3;
class SceneNode;

void FillAnimServices();

// Asks for streamed animation bank `bank` to be loaded into its slot. Without a bank
// manager, or for a bank its table lacks, nothing loads.
void RequestAnimBank(int32_t bank);

// Walkers steer round the box of a vehicle (half extents, and the centre's offset from
// its origin, added without rotation) until its node is destroyed; once a node.
void AvoidVehicleBox(SceneNode* vehicle, const CVector3& halfExtents, const CVector3& centreOffset);
