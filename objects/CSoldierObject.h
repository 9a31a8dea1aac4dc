#pragma once
// A computer-controlled soldier, friend or foe: an animated object whose decisions
// come from his agent (objects/ISoldierAgent.h, made by the AI's step of
// objects/ObjectSteps.h with his view as a target) and whose movement goes through a
// physics character proxy. It receives events, takes part in checkpoints, carries up
// to eight objects at named joints (its weapons, a grenade, a prop, the helmet),
// reacts to bullets hit by hit (head, body and limbs weighted by the player tuning),
// knocks its helmet off, and drops an item or its weapon when its death fade is half
// done. Soldiers are made by the anim-object factory in its "Soldiers" pool and drawn
// through their skinned body render node, posed by their animation controller's
// skeleton (anim/SoldierAnimationController.h). Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "objects/IAgentBody.h"
#include "objects/ISoldierAgent.h"
#include "anim/SoldierAnimationController.h"
#include "core/NameCrc.h"
#include "objects/SoldierScriptCharacter.h"
#include "audio/GameSoundEvents.h"
#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/EventReceivers.h"
#include "game/ICheckpointable.h"
#include "objects/CAnimObject.h"
#include "objects/CWeapon.h"
#include "objects/HeadLip.h"
#include "objects/ISoldierParachute.h"
#include "render/CObjectFadeManager.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "effects/CSpriteRenderNode.h"
#include "scene/ISubject.h"

class CSkinnedRenderNode;
class CStaticObject;
class CThrownBullet;
class CWeapon;
class DamageEvent;
class IAvatarContext;
class SoldierLODController;
namespace CinematicTools {
class LookAtNPCTarget;
}
namespace Physics::Character {
class Proxy;
}

// Gives a soldier's head its target while his tracking mode is kTrackProvider (a
// dialogue trigger whose line he speaks asks him to look at the player).
class IHeadTrackingProvider {
 public:
  virtual void GetTrackingTargetPosition(CVector3& out) = 0;

 protected:
  ~IHeadTrackingProvider() = default;
};

class CSoldierObject : public CAnimObject,
                       public IEventReceiver,
                       public ICheckpointable,
                       public IJawReceiver,
                       public IAgentBody {
 public:
  static constexpr int kNumAttachments = 8;
  static constexpr int kNumWeaponSlots = 3;
  enum EWeaponSlot : int { kPrimaryWeapon = 0, kGrenade = 1, kMountedGun = 2 };
  enum ETeam : int32_t { kAllied = 1, kAxis = 2 };
  // Grip ids: attach points of a carried object's own mesh.
  static constexpr uint32_t kHandGrip = CWeapon::kHandGrip;
  static constexpr uint32_t kThrowableGrip = NameCrc("AttachPoint");
  // Seconds a hit burst lasts once started.
  static constexpr float kHitBurstSeconds = 0.25f;
  // The animation of the AI's standing idle ("NONCOVER-STAND-IDLE").
  static constexpr uint32_t kStandingIdle = SoldierAnimationController::kStandingIdle;
  // Impact-sound surfaces and the projectile kind of a bullet.
  static constexpr int kFleshSurface = kImpactSurfaceFlesh;
  static constexpr int kHelmetSurface = kImpactSurfaceHelmet;
  static constexpr int kBulletProjectile = kImpactProjectileBullet;
  // Script events raised by the soldier's clips.
  static constexpr int kDeathDropEvent = 69;
  static constexpr int kDeployParachuteEvent = 92;
  static constexpr int kDetachParachuteEvent = 93;
  // The agent's first request word while the soldier still hangs from his parachute
  // (his weapon stays hidden meanwhile).
  static constexpr uint32_t kHangingRequest1 = 0xF9DFF1C3;
  static constexpr uint32_t kHangingRequest2 = 0xFB70AD00;
  // The agent's second request word written on landing, and the two under which a
  // descending soldier keeps his heading (jumped, falling).
  static constexpr uint32_t kLandedRequest = 0x9FD825EF;
  static constexpr uint32_t kKeepHeadingRequest1 = 0x4E0C67CC;
  static constexpr uint32_t kKeepHeadingRequest2 = 0xBDE7D0F8;
  // The second request word of a drop that is over: the soldier stands, weapon shown.
  static constexpr uint32_t kStillFacingRequest = 0x27F5109C;
  // Event ids the soldier acts on beside damage, heal and death.
  static constexpr uint32_t kAttachSoldierEvent = 0x156B3781;
  static constexpr uint32_t kSetSoldierStateEvent = 0x8C29DA54;
  // The event whose data is a parachute smart object to hang from the soldier.
  static constexpr uint32_t kAttachParachuteEvent = 0x4751B0A5;
  // Objective beads: add one of the kind the event's data word addresses (a 32-bit
  // big-endian kind), or remove the soldier's beads (an objective bead's hide message).
  static constexpr uint32_t kAddObjectiveBeadEvent = 0xD1149B74;
  static constexpr uint32_t kRemoveObjectiveBeadEvent = ScriptMessage::kHideObjectiveBead;
  // Compass bead kinds of an Axis soldier and of any other.
  static constexpr int32_t kAxisBead = 11;
  static constexpr int32_t kOtherBead = 12;
  // The level data field naming the particle effect soldiers' heads give off.
  static constexpr uint32_t kHeadEffectField = 0x77ABB969;
  static constexpr int kNumBloodEffects = 4;

  // A carried object at a named joint of the skeleton.
  struct Attachment {
    static constexpr uint8_t kHidden = 0x80;
    static constexpr uint8_t kOffsetValid = 0x40;
    SceneNode* object = nullptr;  // null: a free slot
    const CMatrix* jointMatrix = nullptr;
    CMatrix offset{true};
    uint32_t name = 0;  // CRC of the attach-point name; 0: free
    uint8_t flags = 0;
  };

  // What a set-state event's data word addresses: the agent's two request words and
  // an interrupt byte (a console record of the script system).
  struct SetStateData {
    kestrel::be_u32 words[2];
    uint8_t interrupt;
  };
  static_assert(sizeof(SetStateData) == 9 && offsetof(SetStateData, interrupt) == 8);

  // A damage-location class of a hit location: which player-tuning factor it takes
  // and which statistics sub-category counts it.
  enum EDamageClass : int32_t { kNoFactor = 0, kHeadFactor = 1, kBodyFactor = 2, kArmFactor = 3, kLegFactor = 4 };
  struct LocationEffect {
    EDamageClass damageClass;
    int32_t statSubCategory;
  };
  static LocationEffect GetLocationEffect(int32_t hitLocation);
  // The amount after the location's factor: arm, leg and head factors only outside
  // multiplayer matches, the body factor always.
  static float ApplyLocationFactor(int32_t hitLocation, float amount, bool multiplayer);

  // The restore handler id of soldiers and the soldier a command's index names.
  static uint32_t RestoreHandlerId();
  static void RegisterCheckpoints();

  // The agent comes from the AI's step; without the step, or without memory for the
  // agent, the soldier has none and may only be destroyed.
  CSoldierObject();
  ~CSoldierObject() override;
  bool HasAgent() const { return m_agent != nullptr; }

  static constexpr SceneNodeKind kSceneNodeKind{"CSoldierObject"};
  SceneRole GetRole() const override { return SceneRole::Soldier; }
  // Also the body its agent drives (IAgentBody) and what the AI sees of it
  // (TargetableObject).
  void* AsKind(const SceneNodeKind& kind) override;
  // The body the soldier's agent drives.
  SceneNode& GetBodyNode() override { return *this; }
  const SceneNode& GetBodyNode() const override { return *this; }

  // ---- Life cycle ----
  void Init() override;
  // A body with farther levels of detail registers the soldier's level-of-detail
  // controller. The soldier is drawn by his skinned body node (the animated object's).
  void InitLOD() override;
  // The soldier's level-of-detail controller, registered with the LOD manager; null
  // when the body has a single level or there is no manager.
  SoldierLODController* GetLODController() const { return m_pLODController; }
  // Starts the agent: the squad's id and the field of the placed record naming the
  // archetype.
  void InitAI(uint32_t squadId, uint32_t archetypeFieldId);
  // A soldier whose placed record has no script object of its own takes a plain handle
  // (no state machines) that records it as his script object: his agent reads his
  // archetype and side from the record through it. The soldier owns the handle.
  void UsePlacedRecord(TriggerObject* record);
  // Files a listener of the soldier's under the broadcast groups of his script object's
  // record, which hands him the messages sent to them (the sequences' soldier states
  // and attachments): the soldier himself answers no groups. A record without groups
  // files nothing; the listener leaves the registry with the soldier.
  void ListenToRecordGroups();
  // Makes the soldier a target the player's cinematic view can be turned to.
  void InitLookAtTarget();
  // Null unless InitLookAtTarget made one; the soldier owns it.
  CinematicTools::LookAtNPCTarget* GetLookAtTarget() const { return m_lookAtTarget; }
  // Raised once the player's view has been turned to the soldier; kept by checkpoints.
  void SetLookAtTargetUsed() { m_lookAtTargetUsed = true; }
  bool IsLookAtTargetUsed() const { return m_lookAtTargetUsed; }
  void InitCollision(bool byTeam);
  // Puts the soldier on the team: the agent's side, the proxy's collision id and the
  // hit shapes' group follow it.
  void SetTeam(int32_t team);
  static uint32_t ProxyCollisionId(int32_t team);
  static uint32_t HitShapeGroup(int32_t team);
  void DeInitCollision();
  void BindLocationCollision(const ORVO::Character::CollisionData* data) override;
  // A soldier with a script game object hands its destruction to it; without one it
  // returns to its pool as any animated object.
  void Destroy() override;

  // ---- Per frame (dt in frames) ----
  void BeginUpdate(float dt) override;
  void UpdateAI(float dt) override { m_agent->Update(dt); }
  void UpdateAnimation(float dt) override;
  void HavokUpdate(float dt);
  void PostUpdate(float dt) override;
  void SetWorldRegistrationPolicy();
  void UpdateAccuracy() { m_agent->SetAccuracyModifier(1.0f); }
  void WeaponUpdate(float dt);

  // ---- Animation ----
  // The soldier is posed by its animation controller's skeleton and choreographer.
  SoldierAnimationController& GetAnimationController() override { return m_animation; }
  const SoldierAnimationController& GetAnimationController() const override { return m_animation; }
  ORVO::Character::Skeleton* GetSkeleton() override { return m_animation.GetSkeleton(); }
  const ORVO::Character::Skeleton& GetPoseSkeleton() const override { return m_animation.GetPoseSkeleton(); }
  ORVO::Anim::Pose::Choreographer& GetChoreographer() override { return m_animation.GetChoreographer(); }
  void ActivateAnchor() override { m_animation.ActivateAnchor(); }
  // The voice's jaw opening, from the lip-sync filter of the soldier's voice streams.
  void SetJawValue(float jaw) override { m_animation.SetJawValue(jaw); }
  HeadLip& GetLipSyncFilterDef() override { return m_lipSync; }

  // ---- Queries ----
  void GetCentroid(CVector3& centroid) const override;
  void SetCollisionId(uint32_t id) override;
  IEventReceiver* GetEventReceiver() override { return this; }
  const IEventReceiver* GetEventReceiver() const override { return this; }
  bool CanHandleDamage() const override { return true; }
  int GetTeam() const override { return m_agent->GetTeam(); }
  // Whether the soldier is a member of the squad the player leads.
  bool IsInPlayerSquad() const;
  // The agent as the AI knows it (ai/agent/SoldierAI.h), and as the soldier asks it.
  SoldierAI& GetAgent() { return m_agent->GetAI(); }
  ISoldierAgent& GetSoldierAgent() { return *m_agent; }
  const ISoldierAgent& GetSoldierAgent() const { return *m_agent; }
  // What the animation scripts read of the soldier.
  ORVO::Anim::Pose::ScriptCharacter* GetScriptCharacter() override { return &m_scriptCharacter; }
  const SoldierAI& GetAgent() const override { return m_agent->GetAI(); }
  float FadeValue() const override { return m_fader.FadeValue(); }
  float PenetrationFadeValue() const override { return m_penetrationFadeValue; }
  bool IsHeadTracking() const { return m_headTracking; }
  void SetHeadTracking(bool on) { m_headTracking = on; }
  // Head tracking's source: 0 the player as the AI sees him, kTrackProvider the
  // provider (none: the player again). The provider must clear itself before it goes.
  static constexpr int32_t kTrackNone = 0;
  static constexpr int32_t kTrackProvider = 2;
  void SetTrackingProvider(IHeadTrackingProvider* provider, int32_t mode) {
    m_trackingProvider = provider;
    m_trackingMode = mode;
  }
  IHeadTrackingProvider* GetTrackingProvider() const { return m_trackingProvider; }
  int32_t GetTrackingMode() const { return m_trackingMode; }
  void SetTrackingTargetPosition(const CVector3& position) { m_lookAtPosition = position; }
  // What the AI sees and aims at in this soldier.
  // Where the soldier looks: his tracking provider's target in that mode, else the
  // primary avatar's player as the AI sees it; kept as the look-at position. Without
  // either the last position is given.
  void GetLookAtPosition(CVector3& out);
  bool IsAimEnabled() const { return m_aimEnabled; }
  void SetAimEnabled(bool on) { m_aimEnabled = on; }
  void ReadyActionHeadTracking(bool ready);
  // Where the soldier looks from: the left eyelid joint's matrix moved to the point
  // between both eyelids, in the world. False, with the output unchanged, for a
  // skeleton without both eyelid joints.
  bool GetLookMatrix(CMatrix& out) const;
  uint32_t GetDefinitionId() const { return m_definitionId; }
  void SetDefinitionId(uint32_t id) { m_definitionId = id; }
  Physics::Character::Proxy* GetProxy() const { return m_proxy; }
  const CMatrix& GetDeathMatrix() const { return m_deathMatrix; }
  // Who hears of the soldier's death besides the soldier himself (the spawner that
  // made him); none when made from the pool anew.
  IEventReceiver* GetDeathListener() const { return m_deathListener; }
  void SetDeathListener(IEventReceiver* listener) { m_deathListener = listener; }

  // ---- Events ----
  bool HandleEventOrMessage(IEvent& event) override;
  const char* GetStateName() const override { return nullptr; }
  BSObject* GetBSObject() const override { return GetScriptObject(); }
  int GetNumBroadcastGroups() const override { return 0; }
  uint32_t GetBroadcastGroup(int) const override { return 0; }
  void TriggerScriptEvent(int event, void* data) override;
  // The attach-soldier event: the soldier rides the scene node whose console address
  // the event's data word is, at its origin. A word naming no node of the scene, the
  // soldier himself or a node under him, is ignored.
  void AttachToNodeAt(uint32_t address);
  void FadeOut(float time) override { m_fader.StartFadeOut(time, 0.5f); }
  void EnterLightVolume(unsigned short id) override;
  void ExitLightVolume(unsigned short id) override;
  void ApplyForceTo(const CVector3&, float, float) override {}
  // The soldier's bead on the active HUD's compass: -1 until the first update finds a
  // HUD. Removing takes the bead off the compass and keeps the id.
  int32_t GetCompassBead() const { return m_compassBead; }
  void RemoveCompassBead() override;
  // The body casts no shadow from now on (the end of the death fade).
  void HideShadow() override;

  // ---- Team marker ----
  // The marker over the soldier, seen in every view, shows his side's team sprite
  // while the marker-shown flag is set and the invisible-soldiers cheat is off: its
  // lower part tinted green from two thirds of his health up, yellow from a third,
  // red below.
  static constexpr float kMarkerGreenFrom = 0.66f;
  static constexpr float kMarkerYellowFrom = 0.33f;
  CSpriteRenderNode& GetMarkerSprite() { return m_markerSprite; }
  void SetMarkerShown(bool shown) { m_markerShown = shown; }
  bool IsMarkerShown() const { return m_markerShown; }

  // ---- Far-distance billboard ----
  // Makes the billboard object of the type and adds it to the scene, hidden until the
  // body draws it.
  void InitBillboard(uint32_t type);
  CStaticObject* GetBillboardObject() const { return m_billboard.Get(); }
  // The body node draws the billboard when its level has no mesh: it stands at the
  // soldier facing the view's camera.
  bool HasNPCBillboard() const override { return true; }
  void DrawNPCBillboard(CDrawContext& drawContext) override;
  void HideNPCBillboardMesh() override;
  // While the parachute pack is hidden, the body's current mesh draws without its
  // "parachuteShape" part: hidden before the draw, shown again after.
  void PreMeshDraw(ORVO::Anim::Pose::Mesh& mesh) override;
  void PostMeshDraw(ORVO::Anim::Pose::Mesh& mesh) override;

  // ---- Hits ----
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  // True when the bullet's ray, extended 5 units, meets the posed body before any
  // world geometry; fills the event's hit location, position and normal.
  bool CheckHitLocation(CBullet& bullet, DamageEvent& event, CVector3& hitPosition, CVector3& hitNormal);
  void EjectHelmet(const CVector3& velocity);
  float GetHitBurstTimer() const { return m_hitBurstTimer; }
  int32_t GetHitBurstCount() const { return m_hitBurstCount; }
  uint32_t GetHelmetType() const { return m_helmetType; }
  void SetHelmetType(uint32_t type) { m_helmetType = type; }
  bool HasHeadModel() const { return m_hasHeadModel; }
  void SetHasHeadModel(bool has) { m_hasHeadModel = has; }
  // The head model's skinned node, a second node beside the body's: bound to the
  // soldier by Init when he has a head model, else given back to its pool (null).
  CSkinnedRenderNode* GetHeadRenderNode() const { return m_pHeadNode; }
  void InitHeadRenderNode();
  // Binds a skinned mesh over the head mesh's model at the level.
  // The head's skinned mesh at the level, binding the shape files of the head's group.
  void BindHeadMeshLOD(CStaticMesh* mesh, int level, const void* const* shapeFiles, int shapeFileCount);
  // The skeleton's "JO_head" joint: the head node's view test centres on it.
  void SetHeadJoint(int32_t joint) { m_headJoint = joint; }
  int32_t GetHeadJoint() const { return m_headJoint; }
  int GetVisibilityJoint(const CSkinnedRenderNode& node) const override {
    return &node == m_pHeadNode ? m_headJoint : -1;
  }
  // The particle systems of a bleeding hit, from the soldier's definition.
  void SetBloodEffect(int index, uint32_t id) { m_bloodEffects[index] = id; }
  uint32_t GetBloodEffect(int index) const { return m_bloodEffects[index]; }
  // The soldier's AI voice (a name CRC such as that of "GE_NEM"); 0 for none.
  uint32_t GetVoiceType() const override { return m_voiceType; }
  void SetVoiceType(uint32_t type) { m_voiceType = type; }
  // Where a blood effect sits: at the hit position with its up axis along the hit
  // normal.
  static CMatrix BloodEffectMatrix(const CVector3& position, const CVector3& normal);
  float GetHeadEffectTimer() const { return m_headEffectTimer; }

  // ---- Attachments and weapons ----
  int GetAttachPoint(const char* name) const;
  int GetFreeAttachedObjectsSlot() const;
  SceneNode* GetAttachedObjectAt(const char* name) const;
  const Attachment& GetAttachment(int slot) const { return m_attachments[slot]; }
  // Attaches the object at the named joint; the grip id (0: none) names the
  // attach point of the object's mesh that sits in the joint. False when the object
  // has no mesh, the name is taken, all slots are full or the skeleton has no such
  // joint.
  bool AttachObject(SceneNode* object, const char* name, uint32_t gripId);
  bool AttachObject(CStaticObject* object, const char* name, int gripId) override;
  // Creates a static object of the type and attaches it.
  bool AttachObject(uint32_t type, const char* name, uint32_t gripId);
  // The detached object, or null when nothing is at the name.
  SceneNode* DetachObjectAt(const char* name);
  bool DetachObject(const char* name) override { return DetachObjectAt(name) != nullptr; }
  void SetWeaponSlot(int slot, uint32_t weaponId);
  void ClearWeaponSlot(int slot);
  CWeapon* GetWeaponSlot(int slot) const;
  // Puts the primary weapon in its hand and the grenade in the left hand; a soldier
  // without a primary weapon is left as it is.
  void SetupNpcWeapons();
  void SetBulletEmitter(CWeapon* weapon, const char* name);
  // The weapon system's mounted-gun mark: on a mounted gun the soldier fires along the
  // gun's facing (a unit vector on the ground plane).
  void SetOnMountedGun(bool on, const CVector3& facing) {
    m_onMountedGun = on;
    m_mountedGunFacing = facing;
  }
  bool IsOnMountedGun() const { return m_onMountedGun; }
  void MountGun(uint32_t weaponType, const char* joint, uint32_t grip, const CVector3& facing) override;
  void DismountGun(const char* joint) override;
  const CVector3& GetMountedGunFacing() const { return m_mountedGunFacing; }
  // Output left unchanged when the emitter is inactive or its slot is empty.
  void GetBulletEmitterMatrix(CMatrix& out) const;
  bool IsBulletEmitterActive() const { return m_emitterActive; }
  int GetBulletEmitterSlot() const { return m_emitterSlot; }
  void HideWeapon(bool hide) override;
  void HideThrowWeapon(bool hide);
  void RemoveAndDestroyWeapons();
  const CVector3& GetLastWeaponPosition() const { return m_lastWeaponPosition; }

  // ---- Parachute ----
  // The smart-object type of the parachute (0: none); set by the spawner.
  void SetParachuteType(uint32_t type) { m_parachuteType = type; }
  uint32_t GetParachuteType() const { return m_parachuteType; }
  // Set from construction; air-drop tactics clear it to show the pack.
  void SetHideParachutePack(bool hide) { m_hideParachutePack = hide; }
  bool GetHideParachutePack() const { return m_hideParachutePack; }
  // Makes the parachute of the soldier's type (when none is held), hangs it at the
  // aim joint and shows it; the soldier then comes down on it.
  void DeployParachute();
  void AttachParachute();
  // Lets go of the parachute, which fades out over the archetype's fade time.
  void DetachParachute();
  void DestroyParachuteSOB();
  // dt in frames.
  void UpdateParachute(float dt);
  // Where the descent takes the soldier this step (dt in frames); lands him when the
  // way down meets the ground.
  void ProcessChuteDynamics(float dt, CVector3& target);
  // The scene node of his parachute (objects/ISoldierParachute.h), or null.
  SceneNode* GetParachute() const { return m_parachute.Get(); }
  bool IsParachuting() const override { return m_parachuting; }
  bool HasParachuteLanded() const { return m_parachuteLanded; }
  bool IsParachuteReleased() const { return m_parachuteReleased; }
  float GetParachuteReleaseTimer() const { return m_parachuteReleaseTimer; }
  const CVector3& GetParachuteVelocity() const { return m_parachuteVelocity; }

  // ---- Ragdoll, death drop, checkpoints ----
  void EnableRagDoll() override { m_ragdollEnabled = m_agent->GetAILOD() == 0; }
  void DisableRagDoll() { m_ragdollEnabled = false; }
  bool IsRagDollEnabled() const override { return m_ragdollEnabled; }
  virtual void DropDumpObject();
  // Drops what the level's drop table of the soldier's side picks at the matrix: a
  // health pack, the player's kind of grenade or the side's ammunition. False when
  // the pick needs what is not there (the player has no grenade, or the soldier's
  // own weapon is a player weapon, which is then dropped instead).
  bool DropRandomDumpObject(const CMatrix& matrix);
  // The static-object type of the health pack a soldier drops.
  static constexpr uint32_t kHealthDropType = 0x15E448F4;
  // A dropped weapon's velocity: its movement over the last update of that many
  // frames, no faster than 4 units a second (none for a step of 0 frames).
  static constexpr float kMaxDropSpeed = 4.0f;
  static CVector3 DropVelocity(const CVector3& previous, const CVector3& current, float frames);
  bool IsDeathDropDone() const { return m_deathDropDone; }
  void SetOnDeathDrop(uint32_t type) { m_onDeathDrop = type; }
  void SerializeSaveData() override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  // Where a checkpoint stores the soldier: in front of a checkpoint rig he holds
  // (without a parachute) with its heading, else standing on the ground under him.
  void CheckpointPlacement(CVector3& position, float& orientation) const;
  // The soldier's index in the "Soldiers" pool: its checkpoint command's index.
  int32_t GetCheckpointIndex() const;

 private:
  // His parachute as the smart object it is, or null.
  ISoldierParachute* Parachute() const { return SceneNodeCast<ISoldierParachute>(m_parachute.Get()); }
  // Reads or writes the checkpoint record after its command (the same order both
  // ways).
  void SerializeState(bool restoring);
  // The point moved onto the navigation network, then snapped to the ground below.
  static void GroundPoint(CVector3& position);
  void FollowJoints();
  void UpdateMarkerSprite();
  void DeathDrop();
  // The archetype's fade time of a released parachute, seconds (0 without one).
  float ParachuteFadeTime() const;
  // Moves the descent's next point p toward the squad's micro objective at the
  // archetype's horizontal speed and turns the soldier toward it; nothing for a
  // soldier in no squad.
  void SteerParachute(float seconds, CVector3& p);
  // Reads or writes the parachute's part of the checkpoint record.
  void SerializeParachute(bool restoring);
  // Marks an item the soldier dropped (none: nothing) as an Axis drop when he is on
  // the Axis side.
  void MarkDrop(CStaticObject* item) const;
  // The pickup type of the weapon's enemy-weapon record; 0 for none.
  static uint32_t WeaponPickupType(const CWeapon* weapon);
  void DeliverDamage(DamageEvent& event);
  // The steps of a bullet's hit (HandleBulletCollision).
  void NoticeNearMiss(CBullet& bullet, const CCollision& collision, SceneNode* shooter);
  void WarnOfGrenade(const CThrownBullet& grenade, DamageEvent& event, SceneNode* shooter);
  void CountHitBurst(DamageEvent& event);
  void StrikeHelmet(const CBullet& bullet, SceneNode* shooter, const IAvatarContext* shooterPlayer,
                    const CVector3& hitPosition);
  // The damage after the one-shot-kills and head-shots-only cheats.
  static float CheatedAmount(float amount, bool headHit);
  void CallOutKill(SceneNode* shooter, float health) const;
  void CountPlayerHit(const SceneNode& shooter, const IAvatarContext& shooterPlayer, const DamageEvent& event,
                      int32_t location, bool headHit, float health);
  // A bleeding hit: the pain or death call and one of the blood effects.
  void Bleed(bool wasAlive, const CVector3& hitPosition, const CVector3& hitNormal);
  void UpdateHeadEffect(float dt);
  static void SetObjectDrawn(SceneNode* object, bool drawn);
  static bool IsObjectDrawn(const SceneNode* object);
  bool IsOneOfMyWeapons(const SceneNode* object) const;

  // The joint the helmet sits at.
  static constexpr const char* kHelmetJoint = "JO_helmet";

  SoldierLODController* m_pLODController = nullptr;  // owned
  Attachment m_attachments[kNumAttachments];
  uint32_t m_definitionId = 0;
  int32_t m_emitterSlot = 0;
  CMatrix m_emitterOffset{true};
  bool m_emitterActive = false;
  float m_hitBurstTimer = 0.0f;  // seconds
  int32_t m_hitBurstCount = 0;
  SoldierAnimationController m_animation{this};
  CObjectFadeManager m_fader;
  float m_penetrationFadeValue = 1.0f;
  float m_spareSavedFloat = 0.0f;
  Physics::Character::Proxy* m_proxy = nullptr;
  HeadLip m_lipSync;
  bool m_readyActionHeadTracking = false;
  bool m_headTracking = false;
  IHeadTrackingProvider* m_trackingProvider = nullptr;
  int32_t m_trackingMode = kTrackNone;
  bool m_onMountedGun = false;
  CVector3 m_mountedGunFacing{0.0f, 1.0f, 0.0f};
  CVector3 m_lookAtPosition{0.0f, 0.0f, 0.0f};
  bool m_aimEnabled = false;
  uint32_t m_dialogueLookTarget[2] = {0, 0};
  CWeapon* m_weapons[kNumWeaponSlots] = {};
  bool m_deathDropDone = false;
  uint32_t m_helmetType = 0;
  uint32_t m_onDeathDrop = 0;
  CVector3 m_lastWeaponPosition{0.0f, 0.0f, 0.0f};
  float m_lastFrameTime = 0.0f;  // frames
  CMatrix m_deathMatrix{true};
  IEventReceiver* m_deathListener = nullptr;
  std::optional<BSObject> m_placedRecordHandle;  // the script object UsePlacedRecord gave
  // The receiver ListenToRecordGroups files under the record's groups: it answers the
  // groups of the soldier's script object and hands each message to the soldier.
  class RecordGroupListener : public IEventReceiver {
   public:
    explicit RecordGroupListener(CSoldierObject& soldier) : m_soldier(&soldier) {}
    bool HandleEventOrMessage(IEvent& event) override { return m_soldier->HandleEventOrMessage(event); }
    BSObject* GetBSObject() const override { return m_soldier->GetScriptObject(); }

   private:
    CSoldierObject* m_soldier = nullptr;
  };
  std::optional<RecordGroupListener> m_groupListener;
  bool m_ragdollEnabled = false;
  float m_headEffectTimer = 3.0f;  // seconds
  uint32_t m_bloodEffects[kNumBloodEffects] = {};
  uint32_t m_voiceType = 0;
  uint32_t m_billboardType = 0;
  int32_t m_compassBead = -1;
  bool m_markerShown = false;
  CSpriteRenderNode m_markerSprite;
  // In the scene, hidden while the body draws a mesh; null once it is gone.
  WeakPtr<CStaticObject, 12> m_billboard;
  // With his view as a target; null only when none could be made.
  std::unique_ptr<ISoldierAgent> m_agent;
  SoldierScriptCharacter m_scriptCharacter{*this};
  bool m_parachuting = false;
  bool m_hideParachutePack = true;
  CVector3 m_parachuteVelocity{0.0f, 0.0f, 0.0f};
  bool m_hasHeadModel = false;
  CSkinnedRenderNode* m_pHeadNode = nullptr;
  int32_t m_headJoint = -1;
  bool m_lookAtTargetUsed = false;
  CinematicTools::LookAtNPCTarget* m_lookAtTarget = nullptr;  // owned
  bool m_parachuteReleased = false;
  float m_parachuteReleaseTimer = 0.0f;
  bool m_parachuteLanded = false;
  WeakPtr<SceneNode, 8> m_parachute;  // answers ISoldierParachute
  uint32_t m_parachuteType = 0;
};
