/*
 * Runs what wheeled and tracked vehicles share: seating a player, parking, taking damage, engine
 * sounds, script messages and checkpoints. Set-up copies the record and then the behaviour; until
 * the behaviour is set, damage goes to the smart object's own handling. Each frame BeginUpdate
 * refreshes gun, sound, prompt and controllers and then reopens the damage latch, while PostUpdate
 * pins a parked body to its parked place. Messages and damage events arrive in
 * HandleEventOrMessage, which changes the parked, destroyed and may-drive flags that the other
 * methods test. The placed trigger, when there is one, supplies the position, side, broadcast
 * groups and checkpoint identity.
 */
#include "vehicles/CVehicle.h"

#include <cstring>

#include "core/CRC32.h"
#include "core/CVector3.h"
#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/CSoldierObject.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/STreadedVehicleBehaviour.h"
#include "vehicles/SWheeledVehicleBehaviour.h"
#include "vehicles/TreadedVehicleMotion.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/VehicleGun.h"
#include "vehicles/VehicleSteps.h"

// Slots handed out since the last Reset. It is both the next vehicle's slot and the length of the
// round in which parked bodies are put to sleep.
int32_t CVehicle::s_nextSlot = 0;
float CVehicle::playerMountTimer = 0.0f;

// Takes the next slot, which later sets both the sleeping turn and the prompt id. The agent comes
// from an optional hook, so it can be null, and the methods here test for that before using it.
CVehicle::CVehicle() : m_machineGun(std::make_unique<VehicleGun>()) {
  m_deactivationSlot = s_nextSlot++;
  m_positions[0].type = kSeatDriver;
  m_positions[0].attachPointId = kDriverSeatAttachPoint;
  // Only a vehicle a placed property made can be found again by a checkpoint
  // (SetAssociatedTrigger keeps it in).
  LeaveCheckpoints();
  if (kestrel::vehicles::g_steps.makeVehicleAgent != nullptr) {
    m_agent.reset(kestrel::vehicles::g_steps.makeVehicleAgent(*this));
  }
}

// The sounds are ended first because they exist with or without a script object. The rest undoes
// MakeScriptObject and is skipped when no object was made.
CVehicle::~CVehicle() {
  VehicleMvmtSoundEvent::EndEventOf(m_engineLoopSoundId, this);
  VehicleMvmtSoundEvent::EndEventOf(m_engineOneShotSoundId, this);
  if (m_scriptObject == nullptr) return;
  // Vehicles go before the script system at a restart and at level end, so the
  // object and the trigger it was shared with still live.
  EventReceivers::Remove(*this);
  // The trigger's pointer is cleared before the object is destroyed, or it would dangle. The
  // comparison leaves the trigger alone if it has been given another object since.
  if (m_scriptObjectSharedWith != nullptr && m_scriptObjectSharedWith->GetBSObject() == m_scriptObject) {
    m_scriptObjectSharedWith->SetBSObject(nullptr);
  }
  DestroyBSObject(m_scriptObject);
  m_scriptObject = nullptr;
}

// Makes the script object once; later calls, and calls without a trigger, change nothing. The
// object is shared only with a trigger that has none of its own, and the trigger is remembered so
// that the destructor can take it back.
void CVehicle::MakeScriptObject(TriggerObject* trigger, const char* className, bool shareWithTrigger) {
  if (trigger == nullptr || m_scriptObject != nullptr) return;
  m_scriptObject = CreateBSObject(className, trigger);
  if (m_scriptObject == nullptr) return;
  if (shareWithTrigger && trigger->GetBSObject() == nullptr) {
    trigger->SetBSObject(m_scriptObject);
    m_scriptObjectSharedWith = trigger;
  }
  // Removing before adding keeps a vehicle that is already a receiver from being listed twice.
  EventReceivers::Remove(*this);
  EventReceivers::Add(*this);
  m_scriptObject->AddStateMachine(this);
}

// Kinds are told apart by the address of their tag. The vehicle answers first, then its agent,
// then the smart object. The cast to the sound source matters: the result is a void pointer, so it
// must already point at that base's part of the object.
void* CVehicle::AsKind(const SceneNodeKind& kind) {
  if (&kind == &kSceneNodeKind) return this;
  if (&kind == &IVehicleSoundSource::kSceneNodeKind) return static_cast<IVehicleSoundSource*>(this);
  if (m_agent != nullptr) {
    if (void* view = m_agent->AsKind(kind)) return view;
  }
  return SmartObject::Instance::AsKind(kind);
}

void CVehicle::InitVehicle() {
  if (m_agent != nullptr) m_agent->Init();
}

// A parked vehicle's agent gets no updates, so its crew does nothing until activation.
void CVehicle::UpdateAI(float dt) {
  if (!m_parked && m_agent != nullptr) m_agent->Update(dt);
}

// The agent hears of a death only on the change from not destroyed to destroyed; setting true
// again or setting false tells it nothing. The flag is written first, so the agent already sees a
// destroyed vehicle when it is told.
void CVehicle::SetDestroyed(bool destroyed) {
  const bool killed = destroyed && !m_destroyed;
  m_destroyed = destroyed;
  if (killed && m_agent != nullptr) m_agent->VehicleDied();
}

// Gives the attach point's place in the world. On false the caller's matrix is left as it was.
bool CVehicle::GetWorldAttachPointMatrix(uint32_t id, CMatrix& matrix) {
  CMatrix local(true);
  if (!GetAttachPointMatrix(id, local)) return false;
  matrix.Multiply(local, GetTMLocalToWorld());
  return true;
}

CWeapon* CVehicle::GetMachineGun() const { return m_machineGun->Get(); }

void CVehicle::OrderCrew(IVehicleAgent::Order order, bool on) {
  if (m_agent != nullptr) m_agent->Obey(order, on);
}

bool CVehicle::IsAxisSide() const {
  return m_associatedTrigger != nullptr &&
         m_associatedTrigger->GetProperty().GetInt(PlacedTriggerField::kTeam) == PlacedTriggerField::kTeamAxis;
}

// Does nothing when the machine gun has not been made or the mesh lacks the attach point.
void CVehicle::ShootMachineGunFromAi(uint32_t attachId) {
  CMatrix muzzle(true);
  if (m_machineGun->Get() == nullptr || !GetWorldAttachPointMatrix(attachId, muzzle)) return;
  m_machineGun->Fire(muzzle);
}

// A vehicle that outlives this call keeps its old slot, which a new vehicle may then be given as
// well.
void CVehicle::Reset() { s_nextSlot = 0; }

// Checkpoints keep a vehicle exactly while it has a trigger. Registration therefore changes on
// going from none to one or back; swapping one trigger for another leaves it as it is. Without a
// checkpoint manager just the pointer is stored.
void CVehicle::SetAssociatedTrigger(TriggerObject* trigger) {
  const bool wasKept = m_associatedTrigger != nullptr;
  m_associatedTrigger = trigger;
  CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  if (checkpoints == nullptr || wasKept == (trigger != nullptr)) return;
  if (trigger != nullptr) {
    checkpoints->Register(this);
  } else {
    checkpoints->Unregister(this);
  }
}

int CVehicle::GetTeam() const { return m_agent != nullptr ? m_agent->GetTeam() : 0; }

float CVehicle::GetSpeed() const { return GetWorldLinearVelocity().Length(); }

// Replaces the whole linear velocity with one along the vehicle's front, so sideways and falling
// motion is lost too; 0 stops it at once.
void CVehicle::SetSpeed(float speed) {
  GetCollisionInstance().SetLinearVelocity(GetTMLocalToWorld().GetFront() * speed);
}

// The pivot is in the vehicle's own frame, and is its origin when the mesh has no such attach
// point.
CVector3 CVehicle::GetMachineGunPivot() {
  CMatrix attach(true);
  return GetAttachPointMatrix(kMachineGunAttachPoint, attach) ? attach.GetPos() : CVector3(0.0f, 0.0f, 0.0f);
}

int32_t CVehicle::GetPromptId() const {
  // The prompts of vehicles live beside those of other objects in a player's list: a
  // base of this class's own plus the vehicle's slot keeps them apart.
  static const uint32_t base = ZQ::CRC32::CalcString("CVehicle");
  return static_cast<int32_t>(base + static_cast<uint32_t>(m_deactivationSlot));
}

namespace {

// The avatar's context when it is a local player's; null otherwise.
IAvatarContext* PlayerOf(IAvatarContext* avatar) { return avatar != nullptr && avatar->IsPlayer() ? avatar : nullptr; }

}  // namespace

// The text, icon and type follow m_playerDriving, so a caller must set that flag before asking for
// the prompt. Avatars that are not players are ignored.
void CVehicle::ActivateVehicleCSA(IAvatarContext* avatar, bool showText) {
  IAvatarContext* player = PlayerOf(avatar);
  if (player == nullptr) return;
  const int32_t type = m_playerDriving ? kPromptExit : kPromptEnter;
  m_prompt = CSAEntry(GetPromptId(), 0, m_playerDriving ? kExitText : kEnterText, CSAEntry::CSAGetIconCRC(type),
                      showText, false, type, GetPosition(), CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr);
  m_prompt.SetOwner(this);
  player->AddCSA(m_prompt);
  m_promptActive = true;
}

void CVehicle::UpdateVehicleCSA() {
  // Nothing else offers the way in, and a player's list is emptied when he starts
  // the level or dies: each frame the prompt is handed to every player near the
  // vehicle (it replaces its own entry, at the vehicle's new place).
  if (m_parked || m_destroyed) return;
  OfferEnterPromptToPlayers();
}

void CVehicle::OfferEnterPromptToPlayers() {
  if (m_playerDriving) return;
  for (int index = 0; index < CScene::g_scene.GetNumAvatars(); ++index) {
    SceneNode* node = CScene::g_scene.GetAvatar(index);
    IAvatarContext* player = PlayerContextOf(node);
    if (player == nullptr) continue;
    const CVector3 offset = node->GetTMLocalToWorld().GetPos() - GetPosition();
    // Both sides are squared, which spares a square root. A player beyond the reach loses the
    // prompt in the same pass, so it does not linger after he walks away.
    if (offset.Dot(offset) <= kEnterReach * kEnterReach) {
      ActivateVehicleCSA(player, true);
    } else {
      player->RemoveCSA(GetPromptId());
    }
  }
}

// An avatar that is not a player may always change seats. A player needs an idle weapon; on
// leaving, one that is put away will do as well. No avatar means no.
bool CVehicle::WeaponAllowsSeatChange(IAvatarContext* avatar, bool leaving) {
  if (avatar == nullptr) return false;
  const IAvatarContext* player = PlayerOf(avatar);
  if (player == nullptr) return true;
  return player->IsCurrentWeaponIdle() || (leaving && player->IsCurrentWeaponPutAway());
}

bool CVehicle::HandlePlayerEntryCSA(IAvatarContext* avatar) {
  if (m_playerDriving || !WeaponAllowsSeatChange(avatar, false)) return false;
  PlayerEnter(avatar);
  return true;
}

bool CVehicle::HandlePlayerExitCSA(IAvatarContext* avatar) {
  if (!m_playerDriving || !WeaponAllowsSeatChange(avatar, true)) return false;
  PlayerExit(avatar);
  return true;
}

// The driving flag is set first, since the prompt offered at the end reads it to become the way
// out. The old prompt is removed by its id before that. An avatar that is not a player is still
// seated, but gets no prompt.
void CVehicle::PlayerEnter(IAvatarContext* avatar) {
  m_playerDriving = true;
  playerMountTimer = 0.0f;
  // The seat goes to the player who chose the prompt, the one switched to driving
  // below: in a split-screen match another player may stand nearer, and the seated
  // player's remote is the one that drives.
  if (SceneNode* node = avatar != nullptr ? avatar->GetAvatarNode() : nullptr) {
    IAvatarContext* seatedPlayer = PlayerOf(avatar);
    if (seatedPlayer != nullptr) seatedPlayer->Enable(IAvatarContext::kInVehicleFlag);
    node->SetCollisionId(kSeatedCollisionId);
    m_currentPosition = 0;
    FillPosition(0, *node);
    SetControlContext(m_positions[0].type, avatar);
    if (seatedPlayer != nullptr) seatedPlayer->RemoveCSA(m_prompt.id);
    m_promptActive = false;
  }
  IAvatarContext* player = PlayerOf(avatar);
  if (player == nullptr) return;
  player->EnterVehicle(*this);
  // The driver is offered the way out at once: nothing else would offer it.
  ActivateVehicleCSA(avatar, true);
}

// Undoes PlayerEnter. The flag is cleared first so that the prompt offered near the end is the way
// in again.
void CVehicle::PlayerExit(IAvatarContext* avatar) {
  m_playerDriving = false;
  // The seat is emptied, and its occupant detached, before the matrix is set below, so the new
  // place is given to a node that no longer hangs on the vehicle. The range test covers -1, which
  // means no seat.
  if (m_currentPosition >= 0 && m_currentPosition < m_positionCount) ClearPosition(m_currentPosition);
  m_currentPosition = -1;
  SetControlContext(kSeatNone, avatar);
  IAvatarContext* player = PlayerOf(avatar);
  if (SceneNode* node = avatar != nullptr ? avatar->GetAvatarNode() : nullptr) {
    // Beside the vehicle: to the left of and above the seat, facing the way the
    // avatar faced, upright.
    const CMatrix& seat = node->GetTMLocalToWorld();
    CVector3 forward = seat.GetFront();
    // Dropping the height and rescaling gives a level heading: a front of (0.6, 0, 0.8) becomes
    // (0.6, 0, 0) and then (1, 0, 0). A view almost straight up or down leaves next to no length
    // to divide by, so +Y is used instead.
    forward.z = 0.0f;
    const float length = forward.Length();
    forward = length > 0.0001f ? forward * (1.0f / length) : CVector3(0.0f, 1.0f, 0.0f);
    const CVector3 up(0.0f, 0.0f, 1.0f);
    // In this order the cross product points right: front (0, 1, 0) with up (0, 0, 1) gives (1, 0,
    // 0). Subtracting it below moves the avatar to the left.
    const CVector3 right = forward.Cross(up);
    CMatrix beside(true);
    beside.SetRight(right);
    beside.SetFront(forward);
    beside.SetUp(up);
    beside.SetPos(seat.GetPos() + up * kExitUp - right * kExitLeft);
    node->SetTMLocalToWorld(beside);
    node->SetCollisionId(kOnFootCollisionId);
  }
  if (player == nullptr) return;
  // The physics proxy takes the new place, not the old seat's.
  player->PlayerTeleported();
  player->Disable(IAvatarContext::kInVehicleFlag);
  ActivateVehicleCSA(avatar, true);
  player->LeaveVehicle(GetTMLocalToWorld());
}

// Seats any node, player or not; the head hook and the carried flag are for players alone. The
// index is not checked here, so the caller must pass a valid seat. The node is detached from its
// old parent before it is attached to the vehicle.
void CVehicle::FillPosition(int index, SceneNode& node) {
  SVehiclePosition& seat = m_positions[index];
  IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(&node);
  if (IAvatarContext* player = PlayerOf(avatar)) {
    player->SetHeadHook(CMatrix(true));
    player->Enable(kCarriedFlag);
  }
  seat.occupant = &node;
  node.Detach();
  // The seat's attach point (the vehicle's own matrix without one), moved back and
  // down in its own axes.
  CMatrix at(true);
  GetAttachPointMatrix(seat.attachPointId, at);
  at.PreTranslate(CVector3(0.0f, kSeatOffsetY, kSeatOffsetZ));
  node.Attach(*this, InheritFromParent::All, at);
}

// Does nothing for an empty seat, so it may be called twice.
void CVehicle::ClearPosition(int index) {
  SVehiclePosition& seat = m_positions[index];
  SceneNode* node = seat.occupant;
  if (node == nullptr) return;
  IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(node);
  if (IAvatarContext* player = PlayerOf(avatar)) player->Disable(kCarriedFlag);
  node->Detach();
  seat.occupant = nullptr;
}

// Makes the vehicle's controller the first time anyone enters or leaves, then switches a player's
// flags between driving and walking.
void CVehicle::SetControlContext(int32_t seatType, IAvatarContext* avatar) {
  const auto makeController = kestrel::vehicles::g_steps.makeVehicleController;
  if (GetNumControllers() == 0 && makeController != nullptr) {
    IControlContext* controller = makeController();
    // A controller the vehicle does not accept has no other owner, so it is deleted here.
    if (controller != nullptr && !AddController(controller)) delete controller;
  }
  IAvatarContext* player = PlayerOf(avatar);
  if (player == nullptr) return;
  player->AddDefaultController();
  if (seatType == kSeatNone) {
    player->Disable(0x800u);
    player->Enable(kFreeFlags);
    player->Disable(0x1000u);
  } else {
    player->Disable(kFreeFlags);
    player->Enable(kLockedFlags);
  }
}

// Copies the record's values and decides whether the vehicle starts parked. The associated trigger
// must be set before this call, because both the parked flag and the parked place are read from
// it. The agent is initialised last, once these are in place.
void CVehicle::InitVehicle(const ResourceManager::SVehicleData& data) {
  m_damageSides.frontThreshold = data.frontDamageDotThreshold;
  m_damageSides.frontMultiplier = data.frontDamageMultiplier;
  m_damageSides.sideMultiplier = data.sideDamageMultiplier;
  m_damageSides.rearMultiplier = data.rearDamageMultiplier;
  std::memcpy(m_soundAliasHeader, data.soundAliasHeader, sizeof m_soundAliasHeader);
  // The copy takes a fixed number of bytes and may bring no terminator, so the last byte is forced
  // to zero.
  m_soundAliasHeader[sizeof m_soundAliasHeader - 1] = '\0';
  m_engineSound.Reset();
  // Parked vehicles are put to sleep in turn (PostUpdate); the simulation never puts
  // a vehicle to sleep by itself.
  GetCollisionInstance().SetAutoDeactivation(false);
  m_npcWeaponId = data.npcWeaponId;
  m_npcMachineGunId = data.npcMachineGunId;
  m_parked = m_associatedTrigger != nullptr && m_associatedTrigger->GetProperty().GetBool(kStartParkedField);
  // Held where the level start would put it, should the vehicle update before then.
  SetParkedMatrixFromTrigger();
  if (m_parked) SobSetDrawEnabled(false);
  InitVehicle();
}

// The parked place lies kParkedDrop below the trigger's. PostUpdate holds the body there, and
// activation puts it back at the trigger's full height.
void CVehicle::SetParkedMatrixFromTrigger() {
  if (m_associatedTrigger == nullptr) return;
  m_associatedTrigger->GetMatrix(m_parkedMatrix);
  CVector3 position = m_parkedMatrix.GetPos();
  position.z -= kParkedDrop;
  m_parkedMatrix.SetPos(position);
}

// From here on damage follows the vehicle's rules, starting from none. The last two rule values,
// the cap on one hit and its switch, are off for wheeled vehicles and on for tracked ones.
void CVehicle::InitVehicleBehaviour(const SWheeledVehicleBehaviour& behaviour) {
  m_damageRules = SVehicleDamageRules{behaviour.minDamage, behaviour.maxDamage, behaviour.smokeDamage, 0.0f, false};
  m_idleRpm = behaviour.minRPM;
  m_accumulatedDamage = 0.0f;
  m_hasBehaviour = true;
  if (m_agent != nullptr) m_agent->SetRanges(behaviour.aiRanges, SWheeledVehicleBehaviour::kNumAiRanges);
}

void CVehicle::InitVehicleBehaviour(const STreadedVehicleBehaviour& behaviour) {
  m_damageRules = SVehicleDamageRules{behaviour.minDamage, behaviour.maxDamage, behaviour.smokeDamage,
                                      behaviour.maxHitDamage, true};
  m_idleRpm = TreadedVehicleMotion::kIdleRpm;
  m_accumulatedDamage = 0.0f;
  m_hasBehaviour = true;
  if (m_agent != nullptr) m_agent->SetRanges(behaviour.aiRanges, STreadedVehicleBehaviour::kNumAiRanges);
}

void CVehicle::BeginUpdate(float dt) {
  if (!m_parked) m_machineGun->Make(m_npcMachineGunId, *this, kMachineGunAttachPoint, IsAxisSide());
  UpdateSound();
  UpdateVehicleCSA();
  PreUpdateControllers(dt);
  SmartObject::Instance::BeginUpdate(dt);
  // Cleared last, so the next hit that counts closes it again until the following frame's update.
  m_damageLatch = 0.0f;
}

void CVehicle::PostUpdate(float dt) {
  if (m_parked) {
    Physics::StaticObject::CollisionInstance& body = GetCollisionInstance();
    // An awake parked body is put back and stopped each frame, but is put to sleep only on its own
    // turn, which spreads the work over several frames. Once asleep it is left alone.
    if (body.IsActive()) {
      SetTMLocalToWorld(m_parkedMatrix);
      body.SetTransform(m_parkedMatrix);
      body.SetVelocities(CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f), false);
      if (IsDeactivationTurn(CScene::GetGameFrameCount())) body.Deactivate();
    }
  }
  SmartObject::Instance::PostUpdate(dt);
  // Repeated after the smart object's update, so that a parked vehicle ends the frame hidden
  // whatever that update did.
  if (m_parked) SobSetDrawEnabled(false);
}

bool CVehicle::IsDeactivationTurn(int32_t frame) const {
  // Before the first vehicle of a level is made no slot is handed out: every vehicle
  // takes its turn then.
  if (s_nextSlot <= 0) return true;
  // With three slots handed out, frame 7 gives 7 % 3 = 1, the turn of slot 1. The remainder of a
  // negative frame is negative: -1 gives -1, and adding 3 makes it 2.
  int32_t turn = frame % s_nextSlot;
  if (turn < 0) turn += s_nextSlot;
  return turn == m_deactivationSlot;
}

// A destroyed or parked vehicle reports 0 rpm, whatever its own GetRpm would say. The engine sound
// turns the rpm into a change of state, and an event is sent only when there is one.
void CVehicle::UpdateSound() {
  const float rpm = m_destroyed || m_parked ? 0.0f : GetRpm();
  const VehicleEngineSound::Kind kind = m_engineSound.Update(rpm, GetIdleRpm());
  if (kind == VehicleEngineSound::kNone) return;
  // A stop ends the loop as well; a one-shot ends the one before it.
  if (kind != VehicleEngineSound::kStart) VehicleMvmtSoundEvent::EndEventOf(m_engineLoopSoundId, this);
  // The idle loop lets the one-shot before it play out, and a start leaves the loop alone.
  if (kind != VehicleEngineSound::kIdleLoop) VehicleMvmtSoundEvent::EndEventOf(m_engineOneShotSoundId, this);
  VehicleMvmtSoundEvent event;
  event.SetVehicleTypeId(VehicleMvmtSoundEvent::kRevolutionDriven);
  event.SetSoundAliasHeader(m_soundAliasHeader);
  event.SetSceneNode(this);
  event.state = kind;
  // The id is kept by kind, loop or one-shot, because ending a sound later needs it.
  const uint32_t id = event.SendEvent();
  (kind == VehicleEngineSound::kIdleLoop ? m_engineLoopSoundId : m_engineOneShotSoundId) = id;
}

int CVehicle::GetNumBroadcastGroups() const {
  return m_associatedTrigger != nullptr ? m_associatedTrigger->GetNumBroadcastGroups() : 0;
}

uint32_t CVehicle::GetBroadcastGroup(int index) const {
  return m_associatedTrigger != nullptr ? m_associatedTrigger->GetBroadcastGroup(index) : 0;
}

// Returns true for a message dealt with here, even when the vehicle's state made it change
// nothing. The rest goes to the smart object, including damage while no behaviour is set.
bool CVehicle::HandleEventOrMessage(IEvent& event) {
  const uint32_t id = event.GetUID();
  if (id == ScriptMessage::kLevelStart) {
    SetParkedMatrixFromTrigger();
    // The smart object's own state may answer the level start too.
    SmartObject::Instance::HandleEventOrMessage(event);
    return true;
  }
  if (id == ScriptMessage::kActivate) {
    // Only a parked vehicle is brought into play, and it comes back whole: undamaged, not
    // destroyed, at rest at its trigger's place. One already in play is not moved or repaired.
    if (m_parked) {
      m_parked = false;
      CMatrix placed(true);
      if (m_associatedTrigger != nullptr) m_associatedTrigger->GetMatrix(placed);
      SetTMLocalToWorld(placed);
      GetCollisionInstance().SetTransform(placed);
      GetCollisionInstance().SetVelocities(CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f), true);
      SobSetDrawEnabled(true);
      m_damaged = false;
      m_accumulatedDamage = 0.0f;
      SetDestroyed(false);
    }
    return true;
  }
  if (id == ScriptMessage::kDeactivate) {
    // Hiding happens at once; the body is moved to the parked place by the next PostUpdate.
    m_parked = true;
    SobSetDrawEnabled(false);
    return true;
  }
  if (id == kMessageMayMove) {
    // A destroyed vehicle cannot be given leave to drive.
    if (!m_destroyed) {
      m_mayDrive = true;
      OrderCrew(IVehicleAgent::Order::kMayDrive, true);
    }
    return true;
  }
  if (id == kMessageMayNotMove) {
    m_mayDrive = false;
    OrderCrew(IVehicleAgent::Order::kMayDrive, false);
    SetSpeed(0.0f);
    return true;
  }
  if (id == ScriptMessage::kCrewGunsOn || id == ScriptMessage::kCrewGunsOff) {
    OrderCrew(IVehicleAgent::Order::kGunsMayFire, id == ScriptMessage::kCrewGunsOn);
    return true;
  }
  if (id == ScriptMessage::kCrewFireAtWill || id == ScriptMessage::kCrewFireOnOrder) {
    OrderCrew(IVehicleAgent::Order::kFireAtWill, id == ScriptMessage::kCrewFireAtWill);
    return true;
  }
  if (id == ScriptMessage::kCrewFireOnce) {
    OrderCrew(IVehicleAgent::Order::kFireOnce, true);
    return true;
  }
  if (id == kMessageKill) {
    m_mayDrive = false;
    IDied(false);
    return true;
  }
  if (id == DamageEvent::kUID && m_hasBehaviour) {
    HandleDamage(static_cast<const DamageEvent&>(event));
    return true;
  }
  return SmartObject::Instance::HandleEventOrMessage(event);
}

void CVehicle::HandleDamage(const DamageEvent& event) {
  if (!m_hasBehaviour) {
    SmartObject::Instance::HandleDamage(event);
    return;
  }
  // One hit a frame: the latch holds 1 after a hit that counted and 0 otherwise. A hit that is
  // ignored or not counted leaves it open, so a later one in the same frame can still count.
  if (m_damageLatch != 0.0f || IgnoresHit(event)) return;
  m_damageLatch = static_cast<float>(TakeDamage(event.GetAmount(), event.GetHitPosition(), event.IsSourceAPlayer()));
}

// A hit without an attacker is never ignored. Otherwise three kinds are: the ignored weapon class
// from a player against an Allied vehicle, anything from a soldier or vehicle of the same team,
// and the ignored class from any soldier.
bool CVehicle::IgnoresHit(const DamageEvent& event) const {
  const SceneNode* attacker = event.GetAttacker();
  if (attacker == nullptr) return false;
  const bool ignoredClass = event.GetWeapon() == kIgnoredWeaponClass;
  const int team = GetTeam();
  if (team == CSoldierObject::kAllied && event.IsSourceAPlayer() && ignoredClass) return true;
  const SceneRole role = attacker->GetRole();
  const bool attackerIsAgent = role == SceneRole::Soldier || role == SceneRole::Vehicle;
  if (attackerIsAgent && attacker->GetTeam() == team) return true;
  return event.GetSourceIsSoldier() && ignoredClass;
}

float CVehicle::FilterDamage(float amount, const CVector3& from) const {
  const CMatrix& matrix = GetTMLocalToWorld();
  return VehicleDamage::FilterDamage(m_damageSides, matrix.GetPos(), matrix.GetFront(), amount, from);
}

// Weighs the hit by the side it came from, then counts it against the running total. Returns 1 if
// it counted, which HandleDamage keeps as the latch. A direct call passes neither the latch nor
// IgnoresHit.
int CVehicle::TakeDamage(float amount, const CVector3& from, bool byPlayer) {
  if (!m_hasBehaviour) {
    SmartObject::Instance::TakeDamage(amount);
    return 0;
  }
  const SVehicleHitResult hit =
      VehicleDamage::CountHit(m_damageRules, m_destroyed, FilterDamage(amount, from), m_accumulatedDamage);
  if (hit.died) IDied(byPlayer);
  if (hit.smokes) OnVehicleDamaged();
  return hit.counted ? 1 : 0;
}

void CVehicle::IDied(bool) {
  m_mayDrive = false;
  // A vehicle dies once: a second kill tells its groups nothing more.
  const bool firstDeath = !m_destroyed;
  SetDestroyed(true);
  if (!firstDeath || m_associatedTrigger == nullptr) return;
  // The placed property's creation callback made the vehicle, so the property may
  // have no script object: the message is sent from the property itself.
  BSSendMessageToList(ScriptMessage::kVehicleDied, *m_associatedTrigger, kDeathGroupsField);
}

// Throws the body straight up and spins it by random amounts within the given ranges. Nothing
// happens without a body.
void CVehicle::ApplyImpulse(const CVector3& from, float zMin, float zMax, float spinMin, float spinMax) {
  Physics::StaticObject::CollisionInstance& body = GetCollisionInstance();
  if (!body.HasBody()) return;
  constexpr float kNearlyZero = 0.000001f;
  const CVector3 linear(0.0f, 0.0f, MathFunRandomReal(zMin, zMax));
  const CVector3 position = GetPosition();
  // A level axis at right angles to the line towards the source: a source 2 along +X gives (0, -2,
  // 0), and a spin drawn as 5 scales it to (0, -5, 0).
  CVector3 axis(from.y - position.y, -(from.x - position.x), 0.0f);
  // A source at the world's origin is taken as no position, and one straight above or below gives
  // no direction, so both get a random axis. Its small fixed z keeps the length above zero for the
  // division below.
  if (from.Dot(from) < kNearlyZero || axis.Dot(axis) < kNearlyZero) {
    const float x = MathFunRandomReal(-1.0f, 1.0f);
    const float y = MathFunRandomReal(-1.0f, 1.0f);
    axis = CVector3(x, y, 0.001f);
  }
  axis = axis * (MathFunRandomReal(spinMin, spinMax) / axis.Length());
  body.ApplyImpulse(linear, axis);
}

// ---- Checkpoints ------------------------------------------------------------------------

uint32_t CVehicle::RestoreHandlerId() { return ZQ::CRC32::CalcString("CVehicle"); }

// The id must be the one SaveState writes into its command, since it leads a restore to this
// finder.
void CVehicle::RegisterCheckpoints() { CheckpointMgr::RegisterRestoreHandler(RestoreHandlerId(), &FindByTriggerIndex); }

// The trigger index is what identifies a vehicle across a save, so both pools are searched slot by
// slot for the vehicle tied to that trigger. Null means that no such trigger or vehicle exists.
ICheckpointable* CVehicle::FindByTriggerIndex(int32_t triggerIndex) {
  TriggerObject* trigger = ::GetTrigger(triggerIndex);
  if (trigger == nullptr) return nullptr;
  for (GameObjectFactory* pool : {&VehicleFactory::GetWheeledPool(), &VehicleFactory::GetTreadedPool()}) {
    GameObjectFactory::Cursor cursor = pool->Begin();
    // A pool sized without its memory holds nothing.
    if (cursor.slot == nullptr) continue;
    for (int32_t slot = 0; slot < pool->GetCapacity(); ++slot, cursor.Next()) {
      // A null object pointer casts to null, so an empty slot is passed over by the test below.
      auto* vehicle = dynamic_cast<CVehicle*>(cursor.Header()->object);
      if (vehicle != nullptr && vehicle->m_associatedTrigger == trigger) return vehicle;
    }
  }
  return nullptr;
}

// The command comes first so that a restore can find the vehicle. After it the order is fixed:
// base state, damaged, destroyed, parked, speed. RestoreState reads in the same order, so a value
// added here must be added there at the same place.
void CVehicle::SaveState() {
  Command command{RestoreHandlerId(), GetTriggerIndex(m_associatedTrigger)};
  command.SerializeValue(g_GameSettings);
  Serialize();
  CGameSettings& settings = g_GameSettings;
  settings.SerializeValue(m_damaged);
  settings.SerializeValue(m_destroyed);
  settings.SerializeValue(m_parked);
  float speed = GetSpeed();
  settings.SerializeValue(speed);
}

void CVehicle::RestoreState(const Command&) {
  Deserialize();
  CGameSettings& settings = g_GameSettings;
  settings.SerializeValue(m_damaged);
  // Read into a local, not into the member, so that SetDestroyed below still sees the change and
  // tells the agent of the death.
  bool destroyed = m_destroyed;
  settings.SerializeValue(destroyed);
  settings.SerializeValue(m_parked);
  float speed = 0.0f;
  settings.SerializeValue(speed);
  // A vehicle destroyed at the checkpoint comes back destroyed: out of play, not
  // driving.
  if (destroyed) m_mayDrive = false;
  SetDestroyed(destroyed);
  if (m_parked) SobSetDrawEnabled(false);
  SetSpeed(speed);
}

// Called when a hit's result says the vehicle smokes. The flag is saved with checkpoints and
// cleared when a parked vehicle is activated.
void CVehicle::OnVehicleDamaged() { m_damaged = true; }
