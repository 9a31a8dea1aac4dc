#pragma once
// The demo level's vehicles as the factory's pools hold them once the level runs: its
// jeep and its Axis tank, and the player stood beside the jeep to take its seat.

#include <cstdint>

#include "ai/crews/CVehicleAI.h"
#include "ai/agent/TargetableObject.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "vehicles/CTreadedVehicle.h"
#include "vehicles/CWheeledVehicle.h"
#include "vehicles/VehicleFactory.h"
#include "tests/support/PoolObjects.h"

namespace kestrel::test {

// The first live vehicle of the wheeled vehicles' pool; null for none.
inline CWheeledVehicle* DemoJeep() {
  return dynamic_cast<CWheeledVehicle*>(testsupport::FirstLiveObject(VehicleFactory::GetWheeledPool()));
}

// The tank of the tracked vehicles' pool whose crew is Axis; null for none.
inline CTreadedVehicle* DemoAxisTank() {
  for (IGameObject* object : testsupport::LiveObjects(VehicleFactory::GetTreadedPool())) {
    auto* tank = dynamic_cast<CTreadedVehicle*>(object);
    const auto* crew = tank != nullptr ? static_cast<const CVehicleAI*>(tank->GetAIObject()) : nullptr;
    if (crew != nullptr && crew->GetTeam() == TargetableObject::kAxis) return tank;
  }
  return nullptr;
}

// The frame of a level run at which the jeep has settled on its wheels and a test stands
// the player beside it, and the frame he takes the seat: by then his prompt list offers
// the jeep's enter prompt.
constexpr int kBesideJeepFrame = 38;
constexpr int kJeepSeatFrame = kBesideJeepFrame + 2;

// Moves the player's avatar to just west of the jeep, within reach of its enter prompt,
// keeping the way he faces.
inline void StandBesideJeep(IAvatarContext& player, const CWheeledVehicle& jeep) {
  SceneNode* avatar = player.GetAvatarNode();
  CMatrix beside = avatar->GetTMLocalToWorld();
  beside.SetPos(jeep.GetPosition() + CVector3(-2.5f, 0.0f, 0.5f));
  avatar->SetTMLocalToWorld(beside);
  player.PlayerTeleported();
}

}  // namespace kestrel::test
