/*
 * Runs a gun emplacement as a table-driven state machine: script messages, rig events and volume
 * events pick a transition, guards ask the player, and actions create or remove the rig, the
 * models and the prompts. The rig stands while the gun is free or a soldier mans it; a player's
 * mount destroys it, and a dismount or death makes it again. The mask of players in the volume
 * outlives the prompts, so they can be put back, and is also how the mounted player is found.
 * Level start has to precede activation, since it looks up the definition to build from.
 */
#include "ai/rigs/MMGPoint.h"

#include <cmath>

#include "ai/rigs/IRigRider.h"
#include "ai/rigs/MMGManager.h"
#include "ai/rigs/RigControllerPlayer.h"
#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigPointEvents.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "objects/CSAEntry.h"
#include "objects/CWeapon.h"
#include "objects/EncounterManager.h"
#include "objects/IAgentBody.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

namespace AI::RuntimeRig {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;

// Deactivating an active point leads here, and deactivating it once more leads to Disabled.
// QueryMMGEvent has no row, so an inactive point does not answer for its rig.
const Transition MMGPoint::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_OnInit},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {},
};

// A lock does not change the state: it takes the prompts away, and the point becomes Mounted when
// the enter event follows. The player's way in is the kMount message, which has to pass its guard.
const Transition MMGPoint::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_OnDeactivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Inactive, &Action_OnDisable},
    {RigLockEvent::kUID, nullptr, &s_state_Active, &Action_OnLockMMG},
    {RigEnterEvent::kUID, nullptr, &s_state_Mounted, &Action_OnNpcEnterMMG},
    {QueryMMGEvent::kUID, nullptr, &s_state_Active, &Action_OnQueryMMG},
    {kEnterVolumeEvent, nullptr, &s_state_Active, &Action_OnPlayerEnterVolume},
    {kExitVolumeEvent, nullptr, &s_state_Active, &Action_OnPlayerExitVolume},
    {ScriptMessage::kMount, &Guard_CheckCanMount, &s_state_Mounted, &Action_OnMount},
    {},
};

// One state serves both kinds of user, and the event that ends it tells them apart: a soldier
// leaves by RigExitEvent, a player by kDismount or kPlayerDeath. Deactivate and disable have no
// row, so they do not take the gun away from its user.
const Transition MMGPoint::s_mountedTransitions[] = {
    {QueryMMGEvent::kUID, nullptr, &s_state_Mounted, &Action_OnQueryMMG},
    {RigUnlockEvent::kUID, nullptr, &s_state_Mounted, &Action_OnUnlockMMG},
    {RigExitEvent::kUID, nullptr, &s_state_Active, &Action_OnNpcExitMMG},
    {ScriptMessage::kPlayerDeath, nullptr, &s_state_Active, &Action_OnPlayerDeath},
    {kEnterVolumeEvent, nullptr, &s_state_Mounted, &Action_OnPlayerEnterVolume},
    {kExitVolumeEvent, nullptr, &s_state_Mounted, &Action_OnPlayerExitVolume},
    {ScriptMessage::kDismount, &Guard_CheckCanDismount, &s_state_Active, &Action_OnDismount},
    {},
};

const State MMGPoint::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const State MMGPoint::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};
const State MMGPoint::s_state_Mounted{"Mounted", nullptr, nullptr, s_mountedTransitions};
// Without a transition table no message leads out of this state; ReadCheckpoint can still set
// another one directly.
const State MMGPoint::s_state_Disabled{"Disabled"};

namespace {

// The position in this array is the number written to checkpoints, so the order has to match the
// constants below and stay the same for saved games.
const State* const kMMGPointStates[] = {&MMGPoint::s_state_Inactive, &MMGPoint::s_state_Active, &MMGPoint::s_state_Mounted,
                                &MMGPoint::s_state_Disabled};
constexpr int kInactive = 0, kActive = 1, kMounted = 2, kDisabled = 3;

// A limit property: 0 reads as the default. A limit that is not a number of degrees
// above 0 and at most 180 would make the gun cover nothing (or everything): it is
// refused with a message and the default stands.
float Limit(const FlexProp& property, uint32_t field, float fallback, const char* pointName) {
  const float value = property.GetFloat(field);
  if (value == 0.0f) return fallback;
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
  // well. 180 passes; -5 and 200 fall back to the default.
  if (!(value > 0.0f && value <= 180.0f)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "MMGPoint %s: limit %08X is %g, not between 0 and 180 degrees; the default %g is used\n", pointName,
                 field, static_cast<double>(value), static_cast<double>(fallback));
    return fallback;
  }
  return value;
}

}  // namespace

void MMGPoint::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, 0);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void MMGPoint::Creator(BSObject* object, bool create) {
  CreateOrDelete<MMGPoint>(object, create, s_state_Inactive, kClassId);
}

MMGPoint* MMGPoint::Of(BSObject* object) { return LSMContextBase::Of<MMGPoint>(object, kClassId); }

MMGPoint* MMGPoint::OfRig(const IRigInstance* rig) { return AskRigOwner<QueryMMGEvent>(rig); }

bool MMGPoint::RigCanAttackPosition(const IRigInstance* rig, const CVector3& point) {
  const MMGPoint* gun = OfRig(rig);
  return gun != nullptr && gun->GetWeaponModel() != nullptr && gun->CanAttackPosition(point);
}

MMGPoint* MMGPoint::OfStateMachine(IEventReceiver& machine) {
  // The answer is written into this local by Action_OnQueryMMG while the machine handles the
  // event, so it can be read as soon as the call returns.
  QueryMMGEvent query;
  machine.HandleEventOrMessage(query);
  return query.answer;
}

MMGPoint::MMGPoint(BSObject* object) : LSMContextBase(object) {}

MMGPoint::~MMGPoint() {
  DestroyRig();
  RemoveAllCSA();
  DestroyStaticObjects();
  EventReceivers::Remove(*this);
}

bool MMGPoint::HandleEventOrMessage(IEvent& event) {
  // Reads the record before the state machine sees the event, so that any further handling starts
  // from the restored state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

bool MMGPoint::DoesGroupMatch(const FlexPropList& groups) const {
  return GetProperty().GetList(kGroupFilterField).AllowsAnyOf(groups);
}

// The bits of m_playersInVolume are set from GetPlayerIndex but read back here as scene avatar
// indices, so the two numberings have to agree. An avatar that is not a player counts as none.
IAvatarContext* MMGPoint::PlayerAt(int index) {
  if (index < 0 || index >= CScene::g_scene.GetNumAvatars()) return nullptr;
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  IAvatarContext* context = SceneNodeCast<IAvatarContext>(avatar);
  return context != nullptr && context->IsPlayer() ? context : nullptr;
}

// The unit of m_dismountTime. Both ends of the time a gun stood unmanned are taken from here, so
// their difference is in ticks.
float MMGPoint::GameTicks() { return CScene::GetGameTime() * kTicksPerSecond; }

// The search covers players whose volume bit is set, so a mounted player has to keep the bit to be
// found. The mount guard uses it too, which means the rider must already name this point before
// kMount arrives.
IRigRider* MMGPoint::GetPlayerOnMMG() const {
  for (int i = 0; i < kMaxPlayers; ++i) {
    if ((m_playersInVolume & (1u << i)) == 0) continue;
    IAvatarContext* player = PlayerAt(i);
    IRigRider* rider = player != nullptr ? player->AsRigRider() : nullptr;
    if (rider != nullptr && rider->GetMMGPoint() == this) return rider;
  }
  return nullptr;
}

// The id depends on the name alone, so adding and removing agree without a stored handle, and
// points need different names for their prompts to be told apart.
uint32_t MMGPoint::GetPromptId() const { return ZQ::CRC32::CalcString(GetName()); }

int MMGPoint::GetStateIndex() const {
  for (int i = 0; i < 4; ++i) {
    if (GetState() == kMMGPointStates[i]) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- rig and models

void MMGPoint::CreateRig() {
  // Activation, dismount, player death and restore all call this, so an existing rig is kept. A
  // point whose definition was not found gets no rig.
  if (m_rig != nullptr || m_definition == nullptr) return;
  RigManager* manager = RigManager::GetSingleton();
  m_rig = manager != nullptr ? manager->CreateRig(static_cast<uint32_t>(m_definition->rigType)) : nullptr;
  if (m_rig == nullptr) return;
  // The rig's lock, enter, exit and query events reach the transition tables through the event
  // receiver; as owner the point also has OwnedRigDestroyed to drop its pointer.
  m_rig->SetOwner(this);
  m_rig->SetEventReceiver(this);
  CMatrix matrix(true);
  if (GetTrigger() != nullptr) GetTrigger()->GetMatrix(matrix);
  m_rig->SetLocalToWorld(matrix);
  m_rig->SetFlags(RigFlags::kRegistered);
}

namespace {

// Within the limits (degrees) of the angle's side; strict.
bool WithinLimits(float angle, float positiveLimit, float negativeLimit) {
  // Wrapping makes differences across the half turn comparable: 350 degrees becomes -10 and is
  // tested as 10 against the negative limit. With a limit of 60, exactly 60 is refused. Zero takes
  // the negative branch and passes, as the limits are above 0.
  const float wrapped = MathFunNormalizeAngleNegativePiToPi(angle);
  if (wrapped > 0.0f) return wrapped < kestrel::core::DegreesToRadians(positiveLimit);
  return -wrapped < kestrel::core::DegreesToRadians(negativeLimit);
}

}  // namespace

bool MMGPoint::CanAttackPosition(const CVector3& point) const {
  if (m_rig == nullptr) return false;
  CVector3 pivot;
  m_rig->GetPosition(pivot);
  // Measured from the grip because the gun turns about it; a model without that attach point gives
  // its own position instead.
  if (CStaticObject* model = m_weaponModel.Get()) {
    CMatrix grip(true);
    pivot = model->GetAttachPointMatrix(CWeapon::kHandGrip, grip) ? model->GetTMLocalToWorld().TransformPoint(grip.GetPos())
                                                                  : model->GetPosition();
  }
  const CVector3 d = point - pivot;
  const float heading = MathFunAtan2F(d.x, d.y);
  // The helper's angle is taken between the horizontal distance and the height, so it is measured
  // from the vertical; the quarter turn makes it relative to the horizontal, as
  // CanAttackVerticalAngle expects.
  const float elevation = MathFunAtan2F(std::sqrt(d.x * d.x + d.y * d.y), d.z) + kestrel::core::kHalfPi;
  return CanAttackHorizontalAngle(heading) && CanAttackVerticalAngle(elevation);
}

bool MMGPoint::CanAttackHorizontalAngle(float heading) const {
  // The rig supplies the reference heading. While a player mans the gun there is no rig, so the
  // answer is false until the dismount.
  if (m_rig == nullptr) return false;
  // The raw difference may exceed a half turn: with the rig at 170 degrees and a target at -170 it
  // is -340, which WithinLimits wraps to 20.
  return WithinLimits(heading - m_rig->GetOrientation(), m_horizontal[0], m_horizontal[1]);
}

bool MMGPoint::CanAttackVerticalAngle(float elevation) const {
  return WithinLimits(elevation, m_vertical[0], m_vertical[1]);
}

void MMGPoint::DestroyRig() {
  if (m_rig == nullptr) return;
  // The member is cleared and the owner dropped before the manager is called, so a notice sent
  // during the destruction finds nothing left to clear and a nested DestroyRig returns at once.
  IRigInstance* rig = m_rig;
  m_rig = nullptr;
  rig->SetOwner(nullptr);
  if (RigManager* manager = RigManager::GetSingleton()) manager->DestroyRig(rig);
}

void MMGPoint::OwnedRigDestroyed(IRigInstance* rig) {
  // Compares first, so a notice about an earlier rig does not drop the current one.
  if (rig == m_rig) m_rig = nullptr;
}

void MMGPoint::CreateStaticObjects(uint32_t weaponType, uint32_t mountType) {
  CMatrix matrix(true);
  if (GetTrigger() != nullptr) GetTrigger()->GetMatrix(matrix);
  // A type of 0 or a failed allocation leaves the weak pointer untouched, which is why users of
  // the models test Get() first.
  const auto make = [&](uint32_t type, WeakPtr<CStaticObject, 12>& model) {
    if (type == 0) return;
    CStaticObject* object = StaticObjectFactory::AllocateStaticObject(type, -1, -1, nullptr, nullptr, -1);
    if (object == nullptr) return;
    CScene::g_scene.Add(*object, nullptr);
    object->SetTMLocalToWorld(matrix);
    model = object;
  };
  make(weaponType, m_weaponModel);
  make(mountType, m_mountModel);
}

void MMGPoint::DestroyStaticObjects() {
  // The pointers are cleared at once, not when the objects go, so a later activation sees no model
  // and makes new ones.
  for (WeakPtr<CStaticObject, 12>* model : {&m_weaponModel, &m_mountModel}) {
    if (CStaticObject* object = model->Get()) object->MarkForDestruction(1);
    *model = nullptr;
  }
}

// A soldier's mount passes false and leaves the mount model standing under the gun; a player's
// mount passes true and hides both.
void MMGPoint::HideStaticObjects(bool all) {
  if (CStaticObject* weapon = m_weaponModel.Get()) weapon->StaticObjectSetDrawEnabled(false);
  if (CStaticObject* mount = m_mountModel.Get(); mount != nullptr && all) mount->StaticObjectSetDrawEnabled(false);
}

void MMGPoint::ShowStaticObjects() {
  if (CStaticObject* weapon = m_weaponModel.Get()) weapon->StaticObjectSetDrawEnabled(true);
  if (CStaticObject* mount = m_mountModel.Get()) mount->StaticObjectSetDrawEnabled(true);
}

// ---------------------------------------------------------------- prompts

void MMGPoint::AddCSA(int index) {
  IAvatarContext* player = PlayerAt(index);
  IRigRider* rider = player != nullptr ? player->AsRigRider() : nullptr;
  // While Action_OnDismount runs, m_dismounting lets the prompt through whatever CanAttachToMMG
  // answers at that moment, so the player who has just left the gun is offered it again.
  if (rider == nullptr || !(m_dismounting || rider->CanAttachToMMG())) return;
  CMatrix matrix(true);
  if (GetTrigger() != nullptr) GetTrigger()->GetMatrix(matrix);
  // The prompt's text is the string-table entry kPromptText, which the HUD looks up.
  CSAEntry entry(static_cast<int32_t>(GetPromptId()), kPromptPriority, "", CSAEntry::kGunPromptIcon, true, true, kPromptType,
                 matrix.GetPos(), matrix.GetFront() * -1.0f, 0.0f, m_object);
  entry.coneCosine = kPromptConeCosine;
  player->AddCSA(entry);
}

void MMGPoint::RemoveCSA(int index) {
  if (IAvatarContext* player = PlayerAt(index)) player->RemoveCSA(static_cast<int32_t>(GetPromptId()));
}

void MMGPoint::AddAllCSA() {
  for (int i = 0; i < kMaxPlayers; ++i) {
    if ((m_playersInVolume & (1u << i)) != 0) AddCSA(i);
  }
}

// The mask is left as it is: it records who stands in the volume, and AddAllCSA needs it to bring
// the prompts back.
void MMGPoint::RemoveAllCSA() {
  for (int i = 0; i < kMaxPlayers; ++i) {
    if ((m_playersInVolume & (1u << i)) != 0) RemoveCSA(i);
  }
}

// ---------------------------------------------------------------- soldiers

void MMGPoint::NPCMount(IAgentBody& soldier) {
  const float heading = m_rig != nullptr ? m_rig->GetOrientation() : 0.0f;
  const uint32_t gun = m_definition != nullptr ? static_cast<uint32_t>(m_definition->enemyGun) : 0;
  // Turns the heading into a direction, counter-clockwise from +Y: 0 gives (0, 1, 0) and 90
  // degrees gives (-1, 0, 0). Without a rig the heading is 0.
  soldier.MountGun(gun, kGunJoint, CWeapon::kHandGrip, CVector3(-std::sin(heading), std::cos(heading), 0.0f));
  if (soldier.GetBodyNode().GetTeam() == 2) EncounterManager::RegisterAxisMMGMounted();
}

void MMGPoint::NPCDismount(IAgentBody& soldier) { soldier.DismountGun(kGunJoint); }

void MMGPoint::SendMessageSet(Occasion occasion) {
  const MessageSet& set = kMessageSets[occasion];
  const FlexProp& property = GetProperty();
  // The flag is kept per occasion, so a one-shot set for mounting does not silence the one for
  // leaving. Nothing in this class clears m_setSent, so a one-shot set goes out once in the
  // point's lifetime.
  if (property.GetInt(set.oneShot) != 0) {
    if (m_setSent[occasion]) return;
    m_setSent[occasion] = true;
  }
  BSSendMessagesToGroups(property.GetList(set.messages), property.GetList(set.groups), m_object);
}

// ---------------------------------------------------------------- guards and actions

bool MMGPoint::Guard_CheckCanMount(IContext& context, const IEvent&, const Transition&) {
  // Two conditions: a player in the volume must already name this point as their gun, and that
  // rider must agree to attach.
  IRigRider* player = Of(context).GetPlayerOnMMG();
  return player != nullptr && player->CanAttachToMMG();
}

bool MMGPoint::Guard_CheckCanDismount(IContext& context, const IEvent&, const Transition&) {
  IRigRider* player = Of(context).GetPlayerOnMMG();
  return player != nullptr && player->CanDetachFromMMG();
}

void MMGPoint::Action_OnInit(IContext& context, const IEvent&, const Transition&) {
  MMGPoint& point = Of(context);
  const FlexProp& property = point.GetProperty();
  point.m_dismounting = false;
  MMGManager* manager = MMGManager::GetSingletonPtr();
  // The property holds a file name, and the CRC of its base name has to equal the record's
  // resource id. The pointer leads into the manager's array, so the records must be read before
  // level start and the point must not use it after the manager's shutdown.
  point.m_definition =
      manager != nullptr ? manager->FindMMGDefinition(propertydata::GetBaseNameCRC(property.GetString(kDefinitionField))) : nullptr;
  const char* name = point.GetName();
  point.m_horizontal[0] = Limit(property, kHorizontalPositiveField, 60.0f, name);
  point.m_horizontal[1] = Limit(property, kHorizontalNegativeField, 60.0f, name);
  point.m_vertical[0] = Limit(property, kVerticalPositiveField, 40.0f, name);
  point.m_vertical[1] = Limit(property, kVerticalNegativeField, 40.0f, name);
  point.m_attachValues[0] = property.GetFloat(kAttachValueFields[0]);
  point.m_attachValues[1] = property.GetFloat(kAttachValueFields[1]);
  point.m_reloadReport = property.GetInt(kReloadReportField) != 0;
  // Comes last because activation builds the rig and the models from m_definition, set above.
  if (property.GetInt(kActivateAtStartField) != 0) point.FireAtSelf(ScriptMessage::kActivate, nullptr);
}

void MMGPoint::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  MMGPoint& point = Of(context);
  point.CreateRig();
  if (point.m_weaponModel.Get() == nullptr && point.m_definition != nullptr)
    point.CreateStaticObjects(static_cast<uint32_t>(point.m_definition->weaponObject),
                              static_cast<uint32_t>(point.m_definition->mountObject));
}

void MMGPoint::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  MMGPoint& point = Of(context);
  point.DestroyRig();
  point.RemoveAllCSA();
  point.DestroyStaticObjects();
}

// The rig and the models stay, unlike on deactivation, so a later activation finds the rig in
// place and does not make a second one.
void MMGPoint::Action_OnDisable(IContext& context, const IEvent&, const Transition&) { Of(context).RemoveAllCSA(); }

void MMGPoint::Action_OnLockMMG(IContext& context, const IEvent&, const Transition&) {
  MMGPoint& point = Of(context);
  if (point.m_playersInVolume != 0) point.RemoveAllCSA();
}

void MMGPoint::Action_OnUnlockMMG(IContext& context, const IEvent& event, const Transition&) {
  MMGPoint& point = Of(context);
  // An unlock that still names an object brings no prompts back; when a soldier leaves,
  // Action_OnNpcExitMMG does that.
  if (point.m_playersInVolume != 0 && static_cast<const RigUnlockEvent&>(event).GetObject() == nullptr)
    point.AddAllCSA();
}

// Unlike a player's mount this keeps the rig, whose exit event is what later ends the Mounted
// state. If the node is no agent body, no gun is given, but the model is still hidden and the
// messages are sent.
void MMGPoint::Action_OnNpcEnterMMG(IContext& context, const IEvent& event, const Transition&) {
  MMGPoint& point = Of(context);
  SceneNode* node = static_cast<const RigEnterEvent&>(event).GetObject();
  if (IAgentBody* soldier = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr) point.NPCMount(*soldier);
  point.HideStaticObjects(false);
  point.SendMessageSet(kSoldierMounts);
}

void MMGPoint::Action_OnNpcExitMMG(IContext& context, const IEvent& event, const Transition&) {
  MMGPoint& point = Of(context);
  SceneNode* node = static_cast<const RigExitEvent&>(event).GetObject();
  if (IAgentBody* soldier = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr) point.NPCDismount(*soldier);
  point.ShowStaticObjects();
  if (point.m_playersInVolume != 0) point.AddAllCSA();
  point.SendMessageSet(kSoldierLeaves);
}

void MMGPoint::Action_OnQueryMMG(IContext& context, const IEvent& event, const Transition&) {
  // The query carries its answer back in the event itself, so the const of the action signature
  // has to be cast away; in OfStateMachine the event is a plain local that may be written.
  const_cast<QueryMMGEvent&>(static_cast<const QueryMMGEvent&>(event)).answer = &Of(context);
}

namespace {

// The node a volume event names: its script event's data.
SceneNode* VolumeNode(const IEvent& event) {
  const BSScriptEvent* scriptEvent = event.AsBSScriptEvent();
  return scriptEvent != nullptr ? static_cast<SceneNode*>(scriptEvent->GetPayload()) : nullptr;
}

}  // namespace

void MMGPoint::Action_OnPlayerEnterVolume(IContext& context, const IEvent& event, const Transition&) {
  MMGPoint& point = Of(context);
  SceneNode* node = VolumeNode(event);
  IAvatarContext* player = PlayerContextOf(node);
  if (player == nullptr) return;
  const int index = player->GetPlayerIndex();
  // The mask has 32 bits, and shifting by a negative count or by 32 and more is undefined, so
  // other indices are turned away before the shift.
  if (index < 0 || index >= kMaxPlayers) return;
  // Recorded even if no prompt follows, so that AddAllCSA can offer the gun to this player once it
  // is free.
  point.m_playersInVolume |= 1u << index;
  const RigController* holder = point.m_rig != nullptr ? point.m_rig->GetLockedBy() : nullptr;
  // No rig means a player is on the gun, so nobody is prompted. A locked rig is offered just to
  // the player whose own controller holds the lock.
  if (point.m_rig != nullptr && (holder == nullptr || (player->AsRigRider() != nullptr && holder == &player->AsRigRider()->GetRigController()))) point.AddCSA(index);
}

void MMGPoint::Action_OnPlayerExitVolume(IContext& context, const IEvent& event, const Transition&) {
  MMGPoint& point = Of(context);
  SceneNode* node = VolumeNode(event);
  IAvatarContext* player = PlayerContextOf(node);
  if (player == nullptr) return;
  const int index = player->GetPlayerIndex();
  if (index < 0 || index >= kMaxPlayers) return;
  // Clears this player's bit and no other: for index 2 the mask is ANDed with the complement of 4.
  point.m_playersInVolume &= ~(1u << index);
  point.RemoveCSA(index);
}

void MMGPoint::Action_OnMount(IContext& context, const IEvent&, const Transition&) {
  MMGPoint& point = Of(context);
  IRigRider* player = point.GetPlayerOnMMG();
  if (player == nullptr) return;
  point.HideStaticObjects(true);
  CMatrix matrix(true);
  if (point.GetTrigger() != nullptr) point.GetTrigger()->GetMatrix(matrix);
  const uint32_t gun = point.m_definition != nullptr ? static_cast<uint32_t>(point.m_definition->playerGun) : 0;
  // Attaching comes before the heat is restored, because GetMountedWeapon is asked for the weapon
  // the player has just been given.
  player->AttachToMMG(gun, matrix, point.m_attachValues[0], point.m_attachValues[1]);
  if (CWeapon* weapon = player->GetMountedWeapon())
    weapon->RestoreHeatSettings(point.m_gunOverheated, point.m_gunHeat, GameTicks() - point.m_dismountTime);
  // The anchor uses the rig's position and heading, so it has to be requested before DestroyRig
  // below.
  if (point.m_rig != nullptr) {
    CVector3 position;
    point.m_rig->GetPosition(position);
    player->RequestAnchor(position, point.m_rig->GetOrientation(), 1, false);
  }
  // With the rig gone, no soldier can take the gun through it while the player has it.
  point.DestroyRig();
  point.RemoveAllCSA();
  point.SendMessageSet(kPlayerMounts);
}

void MMGPoint::Action_OnDismount(IContext& context, const IEvent&, const Transition&) {
  MMGPoint& point = Of(context);
  IRigRider* player = point.GetPlayerOnMMG();
  // Opens the window in which AddCSA skips the CanAttachToMMG test; it has to cover AddAllCSA
  // below and is closed at the end.
  point.m_dismounting = true;
  if (player != nullptr) {
    // Heat is read before DetachFromMMG, while the weapon can still be reached through the player.
    if (CWeapon* weapon = player->GetMountedWeapon()) {
      point.m_gunOverheated = weapon->IsOverheated();
      point.m_gunHeat = weapon->GetHeat();
    }
    point.m_dismountTime = GameTicks();
    player->DetachFromMMG(false);
    player->ResetRigIsRequested();
  }
  point.CreateRig();
  point.AddAllCSA();
  point.ShowStaticObjects();
  point.SendMessageSet(kPlayerDismounts);
  point.m_dismounting = false;
}

// Undoes the mount without touching the player: no detach and no message set, and the stored heat
// stays that of the last dismount.
void MMGPoint::Action_OnPlayerDeath(IContext& context, const IEvent&, const Transition&) {
  MMGPoint& point = Of(context);
  point.CreateRig();
  point.ShowStaticObjects();
}

// ---------------------------------------------------------------- checkpoints

void MMGPoint::SaveState() {
  // The command with the handler id and trigger index goes first, then the state. ReadCheckpoint
  // reads the state with the same call, so the 32-bit width and the order must match on both
  // sides.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
}

void MMGPoint::RestoreState(const Command& command) {
  // The event carries a pointer to this local copy, which is valid until the function returns; a
  // handler must not keep it.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

void MMGPoint::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  // Also catches the -1 that GetStateIndex gives for an unknown state.
  if (state < kInactive || state > kDisabled) state = kInactive;
  // The record does not say who was on the gun, so a saved 2 is restored as 1 and the gun comes
  // back free.
  if (state == kMounted) state = kActive;
  // Setting the state directly takes no row of the tables, so the work of the activate and
  // deactivate actions is repeated below.
  SetState(kMMGPointStates[state]);
  if (state == kActive) {
    CreateRig();
    if (m_weaponModel.Get() == nullptr && m_definition != nullptr)
      CreateStaticObjects(static_cast<uint32_t>(m_definition->weaponObject),
                          static_cast<uint32_t>(m_definition->mountObject));
  } else if (state == kDisabled) {
    DestroyRig();
    RemoveAllCSA();
    DestroyStaticObjects();
  }
}

// Takes the trigger index that SaveState wrote into the command, which leads the restore back to
// the same placed point.
ICheckpointable* MMGPoint::FindByTriggerIndex(int32_t index) { return OfTrigger<MMGPoint>(index, kClassId); }

}  // namespace AI::RuntimeRig
