/*
 * Connects animation to the hook tables of core/ and game/ and forwards two requests, for a bank
 * and for a vehicle to avoid. The hooks are plain function pointers, so filling them again changes
 * nothing.
 */
#include "anim/AnimServices.h"

#include <cstdint>

#include "anim/BankManager.h"
#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "anim/State.h"
#include "core/Services.h"
#include "game/Services.h"

namespace {

// The level stream's animation-graph states: restored in their resource's memory.
void LoadAnimationGraph(const void* data, uint32_t size, const char* name) {
  // The hook passes const data, but the states are restored in place, so the memory must be
  // writable.
  ORVO::Character::State::Load(const_cast<void*>(data), size, name);
}

}  // namespace

void FillAnimServices() {
  kestrel::core::g_services.animationGraphLoad = LoadAnimationGraph;
  kestrel::game::Services& game = kestrel::game::g_services;
  game.animBankState = AnimStream::BankManager::GetCurrentSequence;
  game.animBankRestore = AnimStream::BankManager::Restore;
}

void RequestAnimBank(int32_t bank) { AnimStream::BankManager::AcquireBankAsync(bank); }

void AvoidVehicleBox(SceneNode* vehicle, const CVector3& halfExtents, const CVector3& centreOffset) {
  AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy::RegisterVehicle(vehicle, halfExtents, centreOffset);
}
