#pragma once
// An unmanned gun: a placed script object of class "ProjGenerator". Once active it fires
// the projectiles of its weapon in bursts separated by pauses, aiming at the player, at
// script objects of its broadcast groups (projectile targets that are switched on,
// script/ordnance/ProjectileTarget.h) or at living soldiers of a team, as long as the target lies
// inside a cone round its forward axis; with no such target it fires straight ahead.
// Bullets fly straight; thrown charges whose definition tumbles are lobbed on a
// ballistic arc that lands them on the target. It may show a muzzle flash and run a
// mesh actor at every shot, plays gunshot sounds, and can ride an attach point of a
// smart object. Its state, firing flag and attachment go into checkpoints.
// Times are ticks (1/59.94 s) unless named seconds. Main thread only.

#include <cstdint>

#include "ai/squads/ObjectivePointFields.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/GameTicks.h"
#include "core/Gravity.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "scene/CollisionGroups.h"
#include "scene/ISubject.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class CStaticObject;
struct WeaponProperties;
namespace MeshActor {
class GameObjectInstance;
}
namespace SmartObject {
class Instance;
}

class ProjectileGenerator : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("ProjGenerator");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // Events the generator sends itself.
  static constexpr uint32_t kFireEvent = 48;
  static constexpr uint32_t kRetargetEvent = 49;
  static constexpr uint32_t kStartDelayOverEvent = 50;
  static constexpr uint32_t kFlashOverEvent = 52;
  static constexpr uint32_t kActivateEvent = 2;
  static constexpr uint32_t kStopEvent = 3;
  static constexpr uint32_t kBurstOverMessage = ScriptMessage::kBurstOver;
  static constexpr uint32_t kPauseOverMessage = ScriptMessage::kPauseOver;

  // Properties of the placed object.
  static constexpr uint32_t kWeaponIdField = 0x8C97120A;
  static constexpr uint32_t kWeaponNameField = 0x9F0798CE;
  static constexpr uint32_t kBurstMinimumField = 0xC70EEE44;  // seconds
  static constexpr uint32_t kBurstMaximumField = 0x0B03954B;  // seconds
  static constexpr uint32_t kPauseMinimumField = 0x0E8B7ECB;  // seconds
  static constexpr uint32_t kPauseMaximumField = 0xB7ADE5BA;  // seconds
  static constexpr uint32_t kStartDelayField = 0x55E6A0BC;    // seconds
  static constexpr uint32_t kHarmlessPercentageField = 0x0F5F25DD;
  static constexpr uint32_t kConeHalfAngleField = 0xE83080D4;  // degrees
  static constexpr uint32_t kPlaysSoundsField = 0xC2350B37;
  static constexpr uint32_t kRetargetIntervalField = 0x3D90EB26;  // seconds
  static constexpr uint32_t kCreateVisualsField = 0x2C7F3620;
  static constexpr uint32_t kMuzzleFlashField = 0x822450A9;  // static-object name
  static constexpr uint32_t kMeshActorField = 0xB8D31F36;    // mesh-actor name
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;
  static constexpr uint32_t kOneShotField = PlacedTriggerField::kOneShot;
  static constexpr uint32_t kRandomTargetField = 0x29970E08;
  static constexpr uint32_t kTargetPlayerField = 0xB117D33B;
  static constexpr uint32_t kTargetGroupsField = 0x14FBE435;
  static constexpr uint32_t kTargetGroupListField = AI::ObjectivePointField::kIncludeGroups;
  static constexpr uint32_t kTargetSoldiersField = 0xE94DDA3D;
  static constexpr uint32_t kSoldierTeamField = 0x43A08CC6;

  // Collision ids of shots: bullets, thrown charges, and a harmless shot that meets
  // nothing.
  static constexpr uint32_t kBulletCollisionId = CLSN_ID_PLAYER_BULLET;
  static constexpr uint32_t kThrownCollisionId = CLSN_ID_PLAYER_THROWN;
  static constexpr uint32_t kHarmlessCollisionId = CLSN_ID_NONE;
  // Gravity of a lobbed charge: core's, in units per tick squared.
  static constexpr float kGravityPerTickSquared = kestrel::core::kGravity / (kTicksPerSecond * kTicksPerSecond);
  // The soldier targets searched: the global target list's first entries.
  static constexpr int kMaxSoldierTargets = 200;

  static const State s_state_Inactive;
  static const State s_state_Idle;
  static const State s_state_Active;

  // Start-up: registers the class and its restore handler.
  static void InitClass();
  static void Creator(BSObject* object, bool create);
  static ProjectileGenerator* Of(BSObject* object);

  explicit ProjectileGenerator(BSObject* object);
  ~ProjectileGenerator() override;

  // Looks the weapon up; without its properties the generator stays uninitialised
  // (it runs its states but never fires). Makes the muzzle flash and the mesh actor
  // when the placed object asks for them.
  void Initialize();
  // Rides the smart object's attach point from the next shot on.
  void AttachToSOB(SmartObject::Instance* object, uint32_t attachPointId);
  // The unit direction to the chosen target written to `direction`; returns the
  // distance. Without an acceptable target: the front axis and 1.
  float GetTargetDirection(CVector3& direction);

  // The launch of a lobbed charge at speed v (units per tick) that lands it `offset`
  // away: the unit launch direction and the power (how far v lies between the charge's
  // speed bounds s1 and s2, 0.01 to 1). Without a real solution the arc is 45 degrees
  // from the vertical.
  static CVector3 LobbedLaunchDirection(const CVector3& offset, float speed);
  static float LobbedPower(float speed, float lowSpeed, float highSpeed);

  // Event 96 reads the checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  void PostRestoreState() override;

  bool IsInitialised() const { return m_initialised; }
  bool IsFiring() const { return m_firing; }
  const CMatrix& GetMatrix() const { return m_matrix; }
  float GetRefireInterval() const { return m_refireInterval; }  // seconds
  float GetConeCosine() const { return m_coneCosine; }
  const ESM::Timer& GetFireTimer() const { return m_fireTimer; }
  const ESM::Timer& GetBurstTimer() const { return m_burstTimer; }
  // The collision id the last shot was given (0 before the first).
  uint32_t GetLastCollisionId() const { return m_lastCollisionId; }
  BSObject* GetCurrentTarget() const { return m_target; }

 private:
  static void Action_TestStartActiveFlag(IContext& context, const IEvent&, const Transition&);
  static void Action_DelayStart(IContext& context, const IEvent&, const Transition&);
  static void EnterActiveState(IContext& context, const IEvent&, const Transition&);
  static void Action_ActiveExit(IContext& context, const IEvent&, const Transition&);
  static void Action_Fire(IContext& context, const IEvent&, const Transition&);
  static void Action_Retarget(IContext& context, const IEvent&, const Transition&);
  static void Action_HandleFlash(IContext& context, const IEvent&, const Transition&);
  static void Action_StopFire(IContext& context, const IEvent&, const Transition&);
  static void Action_RestartFire(IContext& context, const IEvent&, const Transition&);
  static const Transition s_inactiveTransitions[];
  static const Transition s_idleTransitions[];
  static const Transition s_activeTransitions[];
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // What entering Active does: fire and retarget at once, a new burst.
  void StartBurst();
  void Fire();
  void FollowAttachment();
  // The shot's direction with its spread; the power of the shot.
  CVector3 ShotDirection(float& power);
  CVector3 WithSpread(const CVector3& direction) const;
  uint32_t NextCollisionId();
  void ShowMuzzleFlash();
  void HideMuzzleFlash();
  // A burst length or a pause drawn between its bounds (the minimum when the maximum
  // is not larger).
  static float Draw(float minimum, float maximum);
  bool SoundsOn() const { return m_weapon != nullptr && m_playsSounds; }
  void PlayFiringSound(int16_t type);
  void PlayLoopingSound(int16_t type);
  void StopLoopingSound(int16_t type);
  void ReadCheckpoint();

  ESM::Timer m_fireTimer;
  ESM::Timer m_retargetTimer;
  ESM::Timer m_flashTimer;
  ESM::Timer m_burstTimer;
  ESM::Timer m_startDelayTimer;
  // The smart object ridden; null once it is marked for destruction.
  WeakPtr<SmartObject::Instance, SUBJECT_EVENT_MARKED_FOR_DESTRUCTION | SUBJECT_EVENT_DESTROYED> m_attached;
  uint32_t m_attachedNameCrc = 0;
  uint32_t m_attachPointId = 0;
  uint32_t m_weaponId = 0;
  CMatrix m_matrix{true};
  float m_minimumSpread = 0.0f;  // radians
  float m_maximumSpread = 0.0f;  // radians
  float m_refireInterval = 0.0f;  // seconds
  float m_retargetInterval = 0.0f;  // seconds
  bool m_firing = true;
  float m_burstMinimum = 0.0f;
  float m_burstMaximum = 0.0f;
  float m_pauseMinimum = 0.0f;
  float m_pauseMaximum = 0.0f;
  float m_startDelay = 0.0f;
  float m_coneCosine = 0.0f;
  float m_harmlessPercentage = 0.0f;
  float m_harmlessAccumulator = 0.0f;
  bool m_firesBullets = false;
  bool m_initialised = false;
  bool m_playsSounds = false;
  const WeaponProperties* m_weapon = nullptr;
  bool m_retarget = true;
  BSObject* m_target = nullptr;
  int m_soldierTargetIndex = -1;
  uint32_t m_loopingSound = 0;
  CStaticObject* m_muzzleFlash = nullptr;
  MeshActor::GameObjectInstance* m_meshActor = nullptr;
  uint32_t m_lastCollisionId = 0;
};
