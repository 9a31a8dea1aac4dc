#pragma once
// A driveable vehicle: a smart object in the scene with one driver seat that a player
// takes and leaves through context-sensitive prompts. While no one drives, the vehicle
// offers "Press ACTION to enter vehicle" (prompt type 5); while a player drives,
// "Press ACTION to exit vehicle" (type 6). A player who enters sits at the driver
// seat's attach point, locked, watching the vehicle from behind (view mode 2); a player
// who leaves stands beside it and is offered the enter prompt again.
//
// This class holds the seat, the prompts and the entering and leaving. The level's
// wheeled and tracked vehicle properties both make this common vehicle
// (vehicles/VehicleFactory.h), which stands where its property places it.
// A vehicle also keeps the three states squads read of it: parked (hidden and held
// still until a message reveals it; set from its placed property at start), destroyed
// (set when it is killed), and whether it may drive (on at construction; clear, the
// vehicle stands still). Its crew (vehicles/IVehicleAgent.h), made with it by the
// AI's step, runs in the scene's AI update while the vehicle is not parked and holds
// the vehicle's view as a target of the AI until the vehicle is killed. Main thread
// only.
//
// From its type's record (vehicles/VehicleDataHandler.h) and its kind's behaviour
// (vehicles/VehicleFactory.h) the vehicle takes its damage rules: at most one hit a
// frame counts, weighed by the side it comes from (vehicles/VehicleDamage.h), and the
// vehicle dies past (tracked: at) its maximum. Each frame its engine sound state
// follows its rpm (vehicles/VehicleEngineSound.h). Messages park it (hidden, held 35
// below its placed matrix), reveal it at its placed matrix, let it drive or hold it,
// and kill it; its death is told to the groups its property lists. A parked vehicle
// is held still at its parked matrix, and parked vehicles' bodies are put to sleep one
// a frame in turn (the simulation never puts a vehicle to sleep by itself). Hits from
// agents of its own side do not count; an explosion throws it up and spins it. A
// vehicle its property made is kept in checkpoints: damaged, destroyed, parked and its
// speed.

#include <cstdint>
#include <memory>

#include "core/NameCrc.h"
#include "objects/CSAEntry.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/ScriptMessages.h"
#include "vehicles/IControlled.h"
#include "vehicles/IVehicleAgent.h"
#include "vehicles/VehicleCrewInput.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleDamage.h"
#include "vehicles/VehicleDataFields.h"
#include "audio/VehicleMvmtSoundEvent.h"
#include "vehicles/VehicleEngineSound.h"

class CWeapon;
class SceneNode;
class TriggerObject;
class VehicleGun;
struct STreadedVehicleBehaviour;
struct SWheeledVehicleBehaviour;
namespace ResourceManager {
struct SVehicleData;
}

class CVehicle : public SmartObject::Instance, public IControlled, public IVehicleSoundSource {
 public:
  // Seat kinds (VehiclePosition::Type): the driver's, and none (a player leaving).
  static constexpr int32_t kSeatDriver = 0;
  static constexpr int32_t kSeatNone = 2;
  static constexpr int kMaxPositions = 8;
  // The driver seat's attach point on the vehicle's mesh.
  static constexpr uint32_t kDriverSeatAttachPoint = 0x71DC5760;
  // Where in the seat's attach point the driver sits (the attach point's own axes).
  static constexpr float kSeatOffsetY = -0.35f;
  static constexpr float kSeatOffsetZ = -0.65f;
  // A player leaving stands this far to the left of and above where he sat.
  static constexpr float kExitLeft = 2.0f;
  static constexpr float kExitUp = 2.5f;
  // A player this near the vehicle's centre (or nearer) is offered its enter prompt;
  // one further away has it taken back, so it never outbids prompts elsewhere.
  static constexpr float kEnterReach = 5.0f;
  // The prompts.
  static constexpr int32_t kPromptEnter = 5;
  static constexpr int32_t kPromptExit = 6;
  static constexpr const char* kEnterText = "Press ACTION to enter vehicle";
  static constexpr const char* kExitText = "Press ACTION to exit vehicle";
  // The weapon script events of a player sitting down with his weapon put away, and
  // standing up with it shown again.
  static constexpr int kEventHideWeapon = static_cast<int>(ScriptMessage::kHideWeapon);
  static constexpr int kEventShowWeapon = static_cast<int>(ScriptMessage::kShowWeapon);
  // Player flags the seat sets and clears (IAvatarContext::Enable / Disable), beside
  // IAvatarContext::kInVehicleFlag.
  static constexpr uint32_t kCarriedFlag = 0x10u;
  static constexpr uint32_t kFreeFlags = 0x300u;
  static constexpr uint32_t kLockedFlags = IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag;
  // The avatar's collision id while seated, and back on foot.
  static constexpr uint32_t kSeatedCollisionId = CLSN_ID_AXIS_BULLET;
  static constexpr uint32_t kOnFootCollisionId = CLSN_ID_PLAYER;

  // One seat: its kind, its attach point and who sits in it (null: nobody).
  struct SVehiclePosition {
    int32_t type = kSeatNone;
    uint32_t attachPointId = 0;
    SceneNode* occupant = nullptr;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool flag = false;
    uint32_t word = 0;
  };

  // Takes the next deactivation slot; one driver seat, empty, and no prompt; the crew
  // when the AI's step is installed (none otherwise).
  CVehicle();
  ~CVehicle() override;

  // A level restart: slots count from 0 again.
  static void Reset();
  static int32_t GetNumSlots() { return s_nextSlot; }
  // Set to 0 when a player enters (seconds since a player mounted).
  static float playerMountTimer;

  // As a controlled thing (IControlled).
  CVehicle* AsVehicle() override { return this; }
  const CVehicle* AsVehicle() const override { return this; }
  static constexpr SceneNodeKind kSceneNodeKind{"CVehicle"};
  SceneRole GetRole() const override { return SceneRole::Vehicle; }
  // The vehicle itself, its crew's view as a target, or what the smart object answers.
  void* AsKind(const SceneNodeKind& kind) override;

  // The placed property the vehicle was made from (null: none). A vehicle with one is
  // kept in checkpoints: its property makes it again at a restart and the checkpoint
  // finds it by the property.
  void SetAssociatedTrigger(TriggerObject* trigger);
  TriggerObject* GetAssociatedTrigger() const { return m_associatedTrigger; }
  // Binds the crew to the placed property (its side and how far it looks); call after
  // SetAssociatedTrigger.
  void InitVehicle();
  // Keeps the record's values (damage sides, sound alias header), then InitVehicle();
  // the vehicle starts parked and not drawn when its property's start-parked flag is
  // set.
  void InitVehicle(const ResourceManager::SVehicleData& data);
  // The kind's behaviour: the damage rules and the idle rpm.
  void InitVehicleBehaviour(const SWheeledVehicleBehaviour& behaviour);
  void InitVehicleBehaviour(const STreadedVehicleBehaviour& behaviour);
  // The crew's update, unless the vehicle is parked.
  void UpdateAI(float dt) override;
  // The crew's machine gun when it is missing and the vehicle is in play (not parked;
  // vehicles/VehicleGun.h), the engine sound, the controllers (IControlled), the instance's update; then the frame's
  // damage latch is cleared.
  void BeginUpdate(float dt) override;
  // A parked vehicle is held at its parked matrix, still, and not drawn; parked
  // vehicles' bodies are put to sleep one a frame, each in its slot's turn.
  void PostUpdate(float dt) override;
  // Whether the frame is the turn of the vehicle's slot to put its body to sleep.
  bool IsDeactivationTurn(int32_t frame) const;
  bool HandleEventOrMessage(IEvent& event) override;
  // The groups the vehicle's placed trigger lists: group messages to them reach the
  // vehicle (a reveal, a park). None without a trigger or a list.
  int GetNumBroadcastGroups() const override;
  uint32_t GetBroadcastGroup(int index) const override;
  // The vehicle's own script object (null until its kind made one): script events to
  // it reach the vehicle, and group messages the vehicle hears name it.
  BSObject* GetScriptObject() const override { return m_scriptObject; }
  BSObject* GetBSObject() const override { return m_scriptObject; }
  // One hit a frame: the first counts by TakeDamage, later ones in the frame do
  // nothing; nor do hits the vehicle ignores (IgnoresHit).
  void HandleDamage(const DamageEvent& event) override;
  // Hits that do not count: from an agent (a soldier or a vehicle) of the vehicle's own
  // side; and of the weapon class kIgnoredWeaponClass, from a player when the vehicle
  // is allied or from any soldier.
  bool IgnoresHit(const DamageEvent& event) const;
  static constexpr int32_t kIgnoredWeaponClass = 3;
  // The crew's side (0 without a crew).
  int GetTeam() const override;
  // Counts a hit from `from`; 1 when it counted (it becomes the damage latch), 0
  // otherwise. Without a behaviour, the smart object's own damage counts it.
  virtual int TakeDamage(float amount, const CVector3& from, bool byPlayer);
  // The amount weighed by the side of the vehicle the hit comes from.
  float FilterDamage(float amount, const CVector3& from) const;
  // Killed: destroyed, its view out of play, and the first time the groups of its
  // property's death list are told (ScriptMessage::kVehicleDied).
  virtual void IDied(bool byPlayer);
  static constexpr uint32_t kDeathGroupsField = 0xCDC15FAA;
  // An explosion at `from` throws the vehicle up by a random impulse from zMin to
  // zMax and spins it by a random impulse from spinMin to spinMax about the horizontal
  // axis square to the way from the blast to the vehicle (a random horizontal axis
  // when the blast is at the origin or right under or over the vehicle). Nothing
  // without a body.
  virtual void ApplyImpulse(const CVector3& from, float zMin, float zMax, float spinMin, float spinMax);
  // The vehicle's part of a checkpoint: the smart object's, then damaged, destroyed,
  // parked and the speed along its forward axis.
  void SaveState() override;
  void RestoreState(const Command& command) override;
  // The live vehicle of the placed property of the trigger index; null when none.
  static ICheckpointable* FindByTriggerIndex(int32_t triggerIndex);
  static uint32_t RestoreHandlerId();
  static void RegisterCheckpoints();
  // The speed of the body (metres a second), and its velocity set to the forward axis
  // times a speed (waking it).
  float GetSpeed() const;
  void SetSpeed(float speed);
  // The damage passed the smoke level (the first time marks the vehicle damaged).
  void OnVehicleDamaged();
  // The engine's rpm: 0 in the base (the vehicle kinds' drives give theirs); the idle
  // rpm from the behaviour.
  float GetRpm() const override { return 0.0f; }
  float GetIdleRpm() const override { return m_idleRpm; }
  // The engine loop's pitch rises by this many pitch units per rpm above idle (up to
  // the alias's highest pitch).
  float GetRevPitchFactor() const override { return kEngineRevPitchFactor; }
  static constexpr float kEngineRevPitchFactor = 2.0f;
  // The engine sound's step of the frame (rpm 0 while destroyed or parked): when a
  // sound begins, the previous one of its kind ends and the new one plays under the
  // vehicle's alias header ("<header>_Start", "_Idle_LP", "_Stop"; the loop turns to
  // "_Move_LP" while the rpm is above idle and follows it in pitch).
  void UpdateSound();
  // The registration ids of the engine's loop and of its last one-shot (0: none).
  uint32_t GetEngineLoopSoundId() const { return m_engineLoopSoundId; }
  uint32_t GetEngineOneShotSoundId() const { return m_engineOneShotSoundId; }

  // The crew; null when the AI installed no step.
  IVehicleAgent* GetAIObject() const { return m_agent.get(); }

  // Offers the avatar's player the enter prompt while no one drives, the exit prompt
  // while a player drives; `showText` is the prompt's show-text flag.
  void ActivateVehicleCSA(IAvatarContext* avatar, bool showText);
  // The enter prompt handed to every player avatar of the scene within kEnterReach
  // and taken back from the others; none while a player drives.
  void OfferEnterPromptToPlayers();
  // Once a frame: the enter prompt offered while the vehicle stands in play.
  void UpdateVehicleCSA();
  // The enter prompt was chosen: nothing while a player drives, nor for a player whose
  // current weapon is not idle and free; otherwise PlayerEnter. True when entered.
  virtual bool HandlePlayerEntryCSA(IAvatarContext* avatar);
  // The exit prompt was chosen: only while a player drives, with the same weapon
  // condition; then PlayerExit. True when left.
  virtual bool HandlePlayerExitCSA(IAvatarContext* avatar);
  // The avatar passed in takes the driver seat and is switched to driving (weapon
  // away, vehicle view, camera off the player).
  virtual void PlayerEnter(IAvatarContext* avatar);
  // The driver stands up beside the vehicle, is offered the enter prompt again and
  // looks the way the vehicle faces.
  virtual void PlayerExit(IAvatarContext* avatar);
  virtual bool IsPlayerDriving() const { return m_playerDriving; }
  // The driver's controls of the frame (a controller's): steering and acceleration from
  // -1 to 1, two aim axes and three buttons; the kinds of vehicle give them their
  // meaning.
  virtual void DoVehicleInput(IAvatarContext*, float /*steer*/, float /*accel*/, float /*aimX*/, float /*aimY*/,
                              bool /*fire*/, bool /*secondary*/, bool /*handbrake*/) {}

  bool IsDamaged() const { return m_damaged; }
  float GetAccumulatedDamage() const { return m_accumulatedDamage; }
  float GetDamageLatch() const { return m_damageLatch; }
  const SVehicleDamageRules& GetDamageRules() const { return m_damageRules; }
  bool HasBehaviour() const { return m_hasBehaviour; }
  const VehicleEngineSound& GetEngineSound() const { return m_engineSound; }
  // The prefix of the vehicle's sound aliases (at most 32 characters).
  const char* GetSoundAliasHeader() const { return m_soundAliasHeader; }
  const CMatrix& GetParkedMatrix() const { return m_parkedMatrix; }
  // A parked vehicle is held this far below its placed matrix.
  static constexpr float kParkedDrop = 35.0f;
  // The placed property's flag: the vehicle starts parked.
  static constexpr uint32_t kStartParkedField = 0xF6009531;
  // Messages: let the crew drive, hold it still, kill the vehicle. The crew's gun
  // orders are ScriptMessage::kCrewGunsOn and the like.
  static constexpr uint32_t kMessageMayMove = 0x0454AC1D;
  static constexpr uint32_t kMessageMayNotMove = 0x13A2F2AA;
  static constexpr uint32_t kMessageKill = ScriptMessage::kKill;
  bool IsParked() const { return m_parked; }
  void SetParked(bool parked) { m_parked = parked; }
  bool IsDestroyed() const { return m_destroyed; }
  // Killing the vehicle takes its view out of play at once.
  void SetDestroyed(bool destroyed);
  bool MayDrive() const { return m_mayDrive; }
  void SetMayDrive(bool mayDrive) { m_mayDrive = mayDrive; }

  // The prompt's id among the player's prompts: unique to this vehicle.
  int32_t GetPromptId() const;
  const CSAEntry& GetPrompt() const { return m_prompt; }
  bool IsPromptActive() const { return m_promptActive; }
  int32_t GetCurrentPosition() const { return m_currentPosition; }
  const SVehiclePosition& GetSeat(int index) const { return m_positions[index & (kMaxPositions - 1)]; }
  int32_t GetDeactivationSlot() const { return m_deactivationSlot; }

  // What the crew drives and aims with (written by its actions, read as the driver's).
  VehicleCrewInput& CrewInput() { return m_crewInput; }
  const VehicleCrewInput& CrewInput() const { return m_crewInput; }
  // What the crew reads of the vehicle. The common vehicle has no engine, turret or
  // guns of its own: it answers 0 (no steering, no drive, no turning circle, turret
  // and gun turning at no rate), has no turret and no main-gun pivot, and its guns
  // fire nothing; the vehicles that have them answer their own values.
  // The steering for a heading error (radians), and the drive for a heading error
  // at the normal or the alternate speed.
  virtual float GetSteerValue(float /*headingError*/) const { return 0.0f; }
  virtual float GetAcceleration(float /*headingError*/, bool /*alternateSpeed*/) const { return 0.0f; }
  virtual float GetTurningRadius() const { return 0.0f; }
  // How fast the turret and the hull machine gun follow an aim error.
  virtual float GetTurretCoef() const { return 0.0f; }
  virtual float GetCoaxCoef() const { return 0.0f; }
  virtual bool HasTurret() const { return false; }
  // Where the main gun and the hull machine gun turn, in the vehicle's own frame
  // (null: no main gun); the machine gun's is its attach point's position, the
  // vehicle's origin without one.
  virtual const CVector3* GetMainGunPivot() const { return nullptr; }
  virtual CVector3 GetMachineGunPivot();
  // The turret's and the hull machine gun's angles (radians) about the vehicle's up
  // and right axes.
  virtual float GetTurretAzimuth() const { return 0.0f; }
  virtual float GetTurretElevation() const { return 0.0f; }
  virtual float GetCoaxAzimuth() const { return 0.0f; }
  virtual float GetCoaxElevation() const { return 0.0f; }
  // One shot of the main gun wherever it points (none in the common vehicle), and one
  // of the crew's machine gun (made from the record's machine-gun weapon id) along the
  // vehicle's attach point named; nothing without the gun or the attach point.
  virtual void ShootMainGunFromAi() {}
  virtual void ShootMachineGunFromAi(uint32_t attachId);
  // The barrel recoils (the kinds with a main gun).
  virtual void StartRecoil() {}
  // The crew's machine gun (null while it is missing).
  CWeapon* GetMachineGun() const;
  uint32_t GetNpcWeaponId() const { return m_npcWeaponId; }
  // Whether the vehicle's placed record puts it on the Axis side (its guns' bullets fly
  // as that side's); any other side's are the Allied side's.
  bool IsAxisSide() const;
  // An attach point's matrix in the world (false: the mesh has no such point).
  bool GetWorldAttachPointMatrix(uint32_t id, CMatrix& matrix);
  // The hull machine gun's attach point, and the turret's, about which a main gun
  // turns.
  static constexpr uint32_t kMachineGunAttachPoint = 0xEE800C0E;
  static constexpr uint32_t kTurretAttachPoint = NameCrc("JO_TURRET_01");

 protected:
  // Makes the vehicle's script object of the class for its placed trigger, once: the
  // vehicle becomes its state machine and is filed under its trigger's groups (group
  // 0 without any). With `shareWithTrigger`, a trigger that has no script object is
  // given this one. Nothing without a trigger, or when the class makes no object (said
  // by the script system).
  void MakeScriptObject(TriggerObject* trigger, const char* className, bool shareWithTrigger);

 private:
  // The placed matrix lowered by kParkedDrop.
  void SetParkedMatrixFromTrigger();
  void FillPosition(int index, SceneNode& node);
  void ClearPosition(int index);
  // The avatar's controls for a seat kind: locked in a seat, free when leaving. A
  // vehicle without controllers is given the driver's.
  void SetControlContext(int32_t seatType, IAvatarContext* avatar);
  // An order for the crew, when the vehicle has one.
  void OrderCrew(IVehicleAgent::Order order, bool on);
  // A player may take the seat only while his current weapon is idle and free, and
  // leave it while that weapon is idle or still put away as the seat left it (the
  // seat hides it, and a hidden weapon is never idle); other avatars always may.
  static bool WeaponAllowsSeatChange(IAvatarContext* avatar, bool leaving);

  static int32_t s_nextSlot;

  int32_t m_deactivationSlot = 0;
  bool m_playerDriving = false;
  CSAEntry m_prompt;
  bool m_promptActive = false;
  int32_t m_positionCount = 1;
  int32_t m_currentPosition = 0;
  SVehiclePosition m_positions[kMaxPositions];
  bool m_parked = false;
  bool m_destroyed = false;
  bool m_mayDrive = true;
  bool m_damaged = false;
  bool m_hasBehaviour = false;
  float m_damageLatch = 0.0f;
  float m_accumulatedDamage = 0.0f;
  float m_idleRpm = 0.0f;
  SVehicleDamageSides m_damageSides;
  SVehicleDamageRules m_damageRules;
  VehicleEngineSound m_engineSound;
  uint32_t m_engineLoopSoundId = 0;
  uint32_t m_engineOneShotSoundId = 0;
  CMatrix m_parkedMatrix{true};
  char m_soundAliasHeader[VehicleDataField::kSoundAliasHeaderSize + 1] = {};
  TriggerObject* m_associatedTrigger = nullptr;
  // Made by MakeScriptObject, destroyed with the vehicle; the trigger it was shared
  // with, if any.
  BSObject* m_scriptObject = nullptr;
  TriggerObject* m_scriptObjectSharedWith = nullptr;
  std::unique_ptr<IVehicleAgent> m_agent;
  VehicleCrewInput m_crewInput;
  uint32_t m_npcWeaponId = 0;
  uint32_t m_npcMachineGunId = 0;
  std::unique_ptr<VehicleGun> m_machineGun;
};
