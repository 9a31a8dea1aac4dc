#include "vehicles/VehicleEffectActor.h"

void VehicleEffectActor::Make(uint32_t gagId) {
  Release();
  if (gagId == 0) return;
  m_actor = MeshActor::Manager::AllocateMeshActor(gagId, MeshActor::kKeep, MeshActor::kAddToScene);
}

// Destroyed at once, not queued: a vehicle goes at a level's end after the queue's
// last flush before the manager empties its pool, and a queued actor would outlive it.
void VehicleEffectActor::Release() {
  MeshActor::GameObjectInstance* actor = m_actor.Get();
  m_actor = nullptr;
  if (actor != nullptr) actor->Destroy();
}

void VehicleEffectActor::Place(const CMatrix& matrix) {
  if (MeshActor::GameObjectInstance* actor = m_actor.Get()) actor->SetTMLocalToWorld(matrix);
}

void VehicleEffectActor::Execute() {
  if (MeshActor::GameObjectInstance* actor = m_actor.Get()) actor->Execute();
}

void VehicleEffectActor::Stop() {
  MeshActor::GameObjectInstance* actor = m_actor.Get();
  if (actor == nullptr) return;
  actor->StopGag();
  actor->KillAllRegistered();
}
