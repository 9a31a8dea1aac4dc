#pragma once
// The placed volume that plays mesh-actor effects (class "AreaTriggeredEffect"):
// splashes, dust or debris at a character's position when the player or an NPC walks
// into it (or on "Activate" relayed from another trigger, carrying the player's node),
// and, when its record asks for bullet collision, an impact effect wherever a bullet
// hits its phantom, the bullet passing on. It is itself a scene node placed at the
// record's matrix, and owns the phantom. Not checkpointed. Main thread only.
//
// States: "Listening" (the parent of) "Disabled" and "Enabled", and the final "Deaf".

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"
#include "world/HavokBase.h"

class AreaTriggeredEffect : public SceneNode, public LSMContextBase<LeanStateMachine> {
 public:
  // The script class "AreaTriggeredEffect" (its CRC-32).
  static constexpr uint32_t kClassId = NameCrc("AreaTriggeredEffect");

  static const State s_state_Listening;
  static const State s_state_Disabled;
  static const State s_state_Enabled;
  static const State s_state_Deaf;

  // Start-up: registers the script class.
  static void InitClass();
  // The class's callback: creates the effect of a script object (message 0) or lets it
  // go (message 1: it stops hearing, drops its phantom and leaves the scene).
  static bool Create(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static AreaTriggeredEffect* Of(BSObject* object);

  explicit AreaTriggeredEffect(BSObject* object);
  ~AreaTriggeredEffect() override;
  // The destructor queue's call once the effect has left the scene: it goes.
  void Destroy() override { delete this; }

  // A bullet in the phantom: the impact effect at its first contact while the effect
  // is on, then the bullet goes on through.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  IEventReceiver* GetEventReceiver() override { return this; }
  const IEventReceiver* GetEventReceiver() const override { return this; }

  // The enter effect at the node's position, and the impact effect at the point.
  void CharacterEntered(const SceneNode& node);
  void BulletImpact(const CVector3& point);

  bool AreBulletEffectsOn() const { return m_bulletEffectsOn; }
  Physics::ObjectId GetPhantom() const { return m_phantom; }

 private:
  void InitCollision();
  void ReleasePhantom();
  void PlayEffect(uint32_t field, const CVector3& at);

  static AreaTriggeredEffect& Self(IContext& context) { return static_cast<AreaTriggeredEffect&>(context); }
  static bool Guard_SpawnOnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_SpawnOnNpcOrSobEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ExecutePlayerEffect(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_EnterEnabled(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_EnterDisabled(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_EnterDeaf(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_disabledTransitions[];
  static const Transition s_enabledTransitions[];

  Physics::ObjectId m_phantom = 0;
  bool m_bulletEffectsOn = false;
};
