#pragma once
// One of a vehicle's effects (a gun's flash, a wreck's explosion, a tread's dust):
// a mesh actor of the mesh-actor manager running the gag the vehicle record names,
// placed where the effect shows and executed when it begins. The actor is the
// vehicle's for as long as the vehicle lives; the manager's level end takes it back
// as well. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "objects/MeshActorManager.h"
#include "scene/ISubject.h"

class VehicleEffectActor {
 public:
  VehicleEffectActor() = default;
  ~VehicleEffectActor() { Release(); }
  VehicleEffectActor(const VehicleEffectActor&) = delete;
  VehicleEffectActor& operator=(const VehicleEffectActor&) = delete;

  // An actor for the gag (any actor held before is given back); none for gag 0 or
  // when the manager's pool is full.
  void Make(uint32_t gagId);
  // Gives the actor back to the manager's pool.
  void Release();
  bool Exists() const { return m_actor.Get() != nullptr; }
  // Puts the actor at the matrix; nothing without one.
  void Place(const CMatrix& matrix);
  // Starts the gag from its first action.
  void Execute();
  // Stops the gag and kills the effects it started and registered.
  void Stop();
  MeshActor::GameObjectInstance* Get() const { return m_actor.Get(); }

 private:
  WeakPtr<MeshActor::GameObjectInstance, SUBJECT_EVENT_MARKED_FOR_DESTRUCTION | SUBJECT_EVENT_DESTROYED> m_actor;
};
