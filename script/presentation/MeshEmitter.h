#pragma once
// The placed mesh emitter (class "MeshEmitter"): every "Activate" throws a batch of
// physics objects of one static-object definition from random points of its box,
// within a cone about its front axis, at a random speed and with an optional random
// spin. The thrown objects live on their own and expire with their life timer. Keeps
// nothing between batches; not checkpointed. Main thread only.
//
// States: "InActive" and "Active".

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class MeshEmitter : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("MeshEmitter");
  // The volume type that chooses a random point: the oriented box.
  static constexpr uint32_t kBoxVolume = 2;

  static const State s_state_InActive;
  static const State s_state_Active;

  static void InitClass();
  static bool MeshEmitterLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static MeshEmitter* Of(BSObject* object);

  explicit MeshEmitter(BSObject* object);
  ~MeshEmitter() override;

  // A point of the box in its own coordinates, each drawn within the absolute half
  // extent; the placed position (0) for any other volume.
  static CVector3 ChooseEmitPoint(uint32_t volumeType, const CVector3& halfExtents);
  // A launch impulse: the unit front axis turned off itself by up to the cone about
  // the unit up axis, then by a random turn about the front axis, scaled by the speed
  // give or take the variation.
  static CVector3 LaunchImpulse(const CVector3& front, const CVector3& up, float coneDegrees, float speed,
                                float speedVariation);
  // Throws one batch; the number of objects thrown.
  int Emit();

 private:
  static MeshEmitter& Self(IContext& context) { return static_cast<MeshEmitter&>(context); }
  static void Action_Activate(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inActiveTransitions[];
  static const Transition s_activeTransitions[];
};
