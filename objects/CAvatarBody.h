#pragma once
// The third-person body of a multiplayer avatar: what other players see of a player.
// The body follows its avatar context each frame: it takes the avatar's position and
// heading, chooses its lower-body animation from the direction of movement relative
// to the body, turns in place when the avatar turns while standing, plays upper-body
// actions (firing, reloading, hits, melee) on a separate partition, aims at the
// avatar's aim point within the stance's pitch limits, and becomes a ragdoll that
// fades away on death. Animations are chosen by name: stance, action, direction, each
// looked up by the CRC-32 of the whole name under the shown weapon's animation set.
// Main thread only.

#include <cstdint>

#include "anim/AimingControl.h"
#include "anim/AnchorController.h"
#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "core/CVector3.h"
#include "game/Services.h"
#include "objects/AvatarBodyScriptCharacter.h"
#include "objects/CCharacterObject.h"
#include "objects/WeaponProperties.h"
#include "render/IRenderNode.h"
#include "scene/DamageEvent.h"

class AvatarLODController;
class CWeapon;
class IAvatarContext;

class CAvatarBody : public CCharacterObject, public ORVO::Anim::Pose::Observer {
 public:
  enum Stance : int32_t { STANCE_PRONE = 0, STANCE_CROUCH = 1, STANCE_STAND = 2, STANCE_DEAD = 3 };
  // Player::AvatarEvent values the body plays.
  enum AvatarEvent : int32_t {
    EVENT_NONE = 0, EVENT_FIRE = 2, EVENT_MOVING_WEAPON_READY = 3, EVENT_RELOAD = 4, EVENT_FIRE_ALT = 5,
    EVENT_HIT = 6, EVENT_DEATH = 7, EVENT_MELEE = 8, EVENT_JUMP_START = 9, EVENT_LANDING = 10,
  };

  // One movement range: the selection angles that pick it, the wider angles within
  // which a current range is kept, and what it plays.
  struct AnimRange {
    float minAngle, maxAngle;
    float keepMin, keepMax;
    int32_t animationId;
    int32_t moveState;
    uint8_t faceMovement;
    float blendTarget;
  };
  static const AnimRange s_animRanges[4];
  // Aim pitch limits (tangent of the elevation) by stance.
  static const float MIN_TAN[4];
  static const float MAX_TAN[4];

  static constexpr float s_IdleThreshold = 0.0003f;
  static constexpr float kBlendRate = 0.1f;  // per frame
  static constexpr float kAimDistance = 100.0f;
  static constexpr uint32_t kCrewServedWeapon = WeaponClass::kMountedMachineGun;
  static constexpr uint32_t kCrewServedState = 0xA7CFF784;
  // The avatar the body shows (null before it is bound) and whether it lies dead.
  IAvatarContext* GetAvatarContext() const { return m_pAvatarContext; }
  bool IsDead() const { return m_stance == STANCE_DEAD; }
  // The state played when the graph has no control for the one asked for.
  static constexpr uint32_t kFallbackState = 0x40352CF6;
  static constexpr uint32_t kIronSightsSet = 0x49B68C51;
  static constexpr float kRagdollProneScale = 0.3f;

  // Shared by all bodies: every joint; every joint but the legs and the root.
  static ORVO::Character::Skeleton::Partition m_partitionLower;
  static ORVO::Character::Skeleton::Partition m_partitionUpper;

  // The impulse a death gives the ragdoll.
  struct RagdollImpulse {
    CVector3 source{0.0f, 0.0f, 0.0f};
    bool radial = false;
    float strength = 0.0f;
    uint32_t bodyId = 0;  // the struck joint's id
    float secondStrength = 0.0f;
  };

  // Chances in 100 that a head hit knocks the helmet off: a hit at location 0, and
  // one at location 1.
  static constexpr int kHelmetChanceLocation0 = 80;
  static constexpr int kHelmetChanceLocation1 = 20;
  // Hits by the shooter counted last are not counted again within this time.
  static constexpr float kHitStatThrottleSeconds = 0.25f;

  // What a hit location costs: the multiplier of its body area and the area's value
  // in the hit statistics.
  struct HitArea {
    float multiplier;
    int32_t statArea;
  };
  static HitArea GetHitArea(int32_t hitLocation, const kestrel::game::PlayerTuning& tuning);

  // Draws the render nodes of the objects the body carries. Their own nodes leave the
  // scene's draw when they are attached, so a carried object shows exactly where and
  // to whom the body shows. In the scene's render-node list for its whole life.
  class CAvatarRenderNode : public CPseudoRenderNode {
   public:
    static constexpr int kNumNodes = 8;
    // False (nothing held) when the node is null or all eight places are taken.
    bool Hold(IRenderNode* node);
    void Release(const IRenderNode* node);
    bool Holds(const IRenderNode* node) const;
    // Hidden only in the owner's own view, while the flag is set.
    bool IsRenderNodeVisible(CDrawContext& drawContext) const override;
    void Draw(CDrawContext& drawContext) override;

    IRenderNode* m_nodes[kNumNodes] = {};  // not owned; null: free
    uint32_t m_ownerPlayerIndex = kNoPlayer;
    uint8_t m_hideInOwnersView = 1;
  };

  // Where carried objects hang.
  static constexpr const char* kWeaponJoint = "JO_object_R";
  static constexpr const char* kCrewServedJoint = "JO_csw";
  static constexpr const char* kFlagJoint = "JO_lumbar2";

  CAvatarBody();
  // Unregisters and deletes the level-of-detail controller.
  ~CAvatarBody() override;

  static constexpr SceneNodeKind kSceneNodeKind{"CAvatarBody"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : CCharacterObject::AsKind(kind);
  }
  // The character's Init, the shared partitions built by the first body, the upper
  // flags cleared, the anchor released and the body hidden until placed.
  void Init() override;
  // A body whose skin has meshes beyond the full level registers a level-of-detail
  // controller of its own with the level's manager.
  void InitLOD() override;
  AvatarLODController* GetLODController() const { return m_pLODController; }
  void BeginUpdate(float dt) override;
  void UpdateAnimation(float dt) override;
  float PenetrationFadeValue() const override { return m_penetrationFade; }
  // Hides the twelve class insignia shapes of a mesh of the body's skin; each draw then
  // shows only the body's own class's two (PreMeshDraw) and hides them again after.
  static void HideInsignias(ORVO::Anim::Pose::Mesh& mesh);
  // The same on each of the body node's three nearest levels' meshes.
  void HideInsignias();
  // Around the draw of the mesh: "helmetShape" hidden once the helmet is lost, the
  // class's shoulder insignia shown and its helmet insignia shown unless the helmet is
  // lost (class 4 and others wear none); PostMeshDraw undoes it, so a mesh shared by
  // several bodies shows each body's own.
  void PreMeshDraw(ORVO::Anim::Pose::Mesh& mesh) override;
  void PostMeshDraw(ORVO::Anim::Pose::Mesh& mesh) override;
  void ActivateAnchor() override { m_anchorActive = 1; }

  // A projectile striking the body: the posed hit shapes decide where, the area's
  // multiplier scales the damage, a head hit may knock the helmet off, and the event
  // goes to the avatar, which applies it. A living avatar's body then plays its hit
  // reaction. The avatar's own bullets and those that miss every shape pass through.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  // The hit-location test of animated objects, for grenades reaching the body.
  bool CheckAvatarHitLocation(const CVector3& from, const CVector3& to, DamageEvent* event, CVector3& hitPoint,
                              CVector3& hitNormal) {
    return CheckHitLocation(from, to, event, hitPoint, hitNormal);
  }
  // Throws a helmet of the body's helmet type off the "JO_helmet" joint as a physics
  // object pushed along the velocity; false when the skin has no helmet, it is lost
  // already or none could be made. The callers set m_helmetLost.
  bool EjectHelmet(const CVector3& velocity);

  // Re-selects the partition's animation.
  void OnAnimationCycleEnd(const ORVO::Character::Skeleton::Partition* partition) override;
  virtual void GetAimTarget(CVector3& target) const { target = m_aimTarget; }

  void Respawn();
  void TriggerEvent(int32_t event);
  // Shows the weapon in the body's hand (the crew-served weapon on its mount, with
  // aiming off); null shows none. A weapon shown where none was fades in. Both
  // partitions re-select their animations for it.
  void SetAvatarWeapon(CWeapon* weapon);
  CWeapon* GetAvatarWeapon() const { return m_pWeapon; }
  // A flag of the static-object type hung on the back; nothing when it cannot be made
  // or attached.
  void AttachFlag(unsigned int staticObjectType);
  // The carried flag comes off the back and goes.
  void DetachFlag();
  // Carried objects' render nodes are drawn only through the avatar render node.
  bool AttachObject(CStaticObject* object, const char* attachPoint, int objectAttachPoint) override;
  using CCharacterObject::AttachObject;
  CStaticObject* DetachCarried(const char* attachPoint) override;
  CAvatarRenderNode& GetAvatarRenderNode() { return m_avatarRenderNode; }
  // A point 100 units away towards the target, its pitch limited by stance.
  void SetAimTarget(const CVector3& target);
  float GetAvatarPeek() const;
  // What the animation scripts' queries read of the body.
  ORVO::Anim::Pose::ScriptCharacter* GetScriptCharacter() override { return &m_avatarScriptCharacter; }
  void SetMatrix();
  void UpdateAvatarAnimation(float dt);
  // While the avatar's player mans a mounted gun, gives the choreographer's character
  // state the gun's blend (X = -controller Z, Y = controller X) and answers true.
  bool MountedGunBlend();
  void ResetRigIsRequested() { m_anchorRequested = m_anchorActive = 0; }
  // Holds the body on a rig once the anchor is also activated.
  void RequestAnchor(const CVector3& position, float heading, AnchorController::ConstraintPolicy policy, bool blend) {
    m_anchorRequested = 1;
    m_anchor.RequestAnchor(position, heading, policy, blend);
  }

  // The turn to play from the current to the target heading: +-45, +-90, +-180 or 0.
  static int AngleDiffGtThreshold(float current, float target);
  // The animation set of a weapon type; 0 for a type without one.
  static uint32_t AnimationSetOf(uint32_t weaponType);
  // The ragdoll impulse of a death by the event, for the stance, with the world
  // position of the thoracic joint.
  static RagdollImpulse DeathRagdollImpulse(const DamageEvent& event, int32_t stance, const CVector3& thoracic);

  CAvatarRenderNode m_avatarRenderNode;
  // What the avatar's player feeds the body (through its pair).
  IAvatarContext* m_pAvatarContext = nullptr;
  CVector3 m_aimTarget{0.0f, 0.0f, 0.0f};
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  float m_targetHeading = 0.0f;
  float m_heading = 0.0f;
  uint8_t m_ironSights = 0;
  float m_lean = 0.0f;
  float m_peek = 0.0f;
  int32_t m_mpClass = -1;
  int32_t m_ownerPlayerIndex = -1;
  CVector3 m_velocity{0.0f, 0.0f, 0.0f};
  float m_relativeMoveAngle = 0.0f;
  int32_t m_helmetType = 0;
  int32_t m_animRangeIndex = 0;
  int32_t m_moveState = 0;
  uint8_t m_faceMovement = 0;
  int32_t m_prevMoveState = 0;
  uint8_t m_prevFaceMovement = 0;
  CVector3 m_prevVelocity{0.0f, 0.0f, 0.0f};
  float m_fwdBckBlend = 0.0f;
  float m_idleMoveBlend = 0.0f;
  int32_t m_pendingEvent = EVENT_NONE;
  int32_t m_lastUpperEvent = EVENT_NONE;
  int32_t m_pendingTurn = 0;
  uint8_t m_turning = 0;
  uint8_t m_upperActive = 0;
  uint8_t m_movingWeaponReady = 0;
  uint8_t m_upperInterruptible = 0;
  uint8_t m_proneUpperAction = 0;
  int32_t m_stance = STANCE_STAND;
  int32_t m_targetStance = STANCE_STAND;
  CWeapon* m_pWeapon = nullptr;  // the weapon shown; not owned
  uint8_t m_jumping = 0;
  uint8_t m_jumpStarted = 0;
  uint32_t m_weaponType = 0;
  uint8_t m_helmetLost = 1;
  uint8_t m_animsStarted = 0;
  uint8_t m_renderNodeAdded = 0;
  uint8_t m_ragdoll = 1;
  uint8_t m_hidden = 1;
  DamageEvent m_damageEvent;
  AimingControl m_aiming;
  AnchorController m_anchor;
  uint8_t m_anchorRequested = 0;
  uint8_t m_anchorActive = 0;
  CVector3 m_ragdollRootPosition{0.0f, 0.0f, 0.0f};
  float m_ragdollRootHeading = 0.0f;
  CVector3 m_animRootDelta{0.0f, 0.0f, 0.0f};
  float m_animRootRotationDelta = 0.0f;
  float m_penetrationFade = 1.0f;
  AvatarLODController* m_pLODController = nullptr;  // owned; null without levels of detail
  RagdollImpulse m_ragdollImpulse;
  // The shooter of the last counted hit statistic (compared, never followed) and the
  // game time of that count, seconds.
  const SceneNode* m_pLastStatShooter = nullptr;
  float m_lastStatTime = 0.0f;
  // The last animation name each partition asked for (lower, upper), for inspection.
  char m_lastStateName[2][48] = {};
  AvatarBodyScriptCharacter m_avatarScriptCharacter{*this};

 private:
  void SelectUpperAnimation(char* name);
  void SelectLowerAnimation(char* name);
  void StartDeath();
  void SelectMoveRange(float angle);
  void StartAnimation(const ORVO::Character::Skeleton::Partition& partition, const char* name);
};
