/*
 * Runs a spot where the player plants a charge, as a state machine whose tables turn messages,
 * prompt events and timer expiries into the actions further down. Level start loads the models,
 * effect and settings in Disabled. Enabling shows the ghost model, and entering the volume offers
 * the prompt. A timed charge then passes through Charging to Charged, an untimed one goes straight
 * to Sleeping, and both end in Deaf after the blast. One timer serves first the hold and then the
 * fuse, so the state decides what its expiry means. Checkpoints write the state and fields in a
 * fixed order and read them back in that order.
 */
#include "script/ordnance/DemoCharge.h"

#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/CExplosion.h"
#include "objects/CSAEntry.h"
#include "objects/CStaticObject.h"
#include "objects/HotSpotPoint.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/sequences/CScriptedGag.h"
#include "script/triggers/EnteringPlayer.h"
#include "script/triggers/LocalPlayer.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

// StartTimer hands kClassId to HotSpotPoint::Init as the kind of spot, so the two ids must stay
// equal.
static_assert(HotSpotPoint::kDemoCharge == DemoCharge::kClassId);
// The Charging table is keyed on these prompt events, so a renumbering stops the build here.
static_assert(CSAEntry::kEventPressed == 85 && CSAEntry::kEventReleased == 86 && CSAEntry::kEventLostFocus == 87 &&
              CSAEntry::kEventPlayerDied == 89);

namespace {

// The cast is unchecked: these actions and guards may stand only in tables of states that a
// DemoCharge runs.
DemoCharge& DemoChargeOf(LeanStateMachine::IContext& context) { return static_cast<DemoCharge&>(context); }

// The static-object factory's purpose of the charge's two models.
constexpr int kModelPurpose = 5;

}  // namespace

// Listening is the ancestor of each state but Deaf, so this one row lets a script shut the charge
// down for good at any stage, even with the fuse burning.
const LeanStateMachine::Transition DemoCharge::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// Level start is heard in Disabled alone, which is why Creator starts the object there. The row
// stays in Disabled; only kEnable leads on.
const LeanStateMachine::Transition DemoCharge::s_disabledTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Disabled, &Action_Setup},
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};

// The child states inherit these rows, so kDisable also takes back a charge that is already
// planted. The mode's planted message skips the prompt and the hold.
const LeanStateMachine::Transition DemoCharge::s_enabledTransitions[] = {
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Ready, nullptr},
    {kPlantedByModeMessage, nullptr, &s_state_Charged, nullptr},
    {},
};

// The two guards are opposites, so one use of the prompt takes exactly one of the first two rows:
// an untimed charge is planted at once, a timed one has to be held.
const LeanStateMachine::Transition DemoCharge::s_readyTransitions[] = {
    {ScriptEvent::kPromptUsed, &Guard_IsNotTimed, &s_state_Sleeping, nullptr},
    {ScriptEvent::kPromptUsed, &Guard_IsTimed, &s_state_Charging, nullptr},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Enabled, &Action_OnExitVolume},
    {},
};

// The kPlayerEnter row leads back to Sleeping on purpose: without it the row inherited from
// Enabled would move a planted charge to Ready and offer the prompt again. Charged has the same
// row for the same reason.
const LeanStateMachine::Transition DemoCharge::s_sleepingTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Deaf, &Action_Detonate},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Sleeping, nullptr},
    {},
};

// Here the timer's expiry means the hold was completed, while in Charged the same event means the
// fuse has burnt down. Letting go, losing focus or dying returns to Ready, and leaving the volume
// returns to Enabled.
const LeanStateMachine::Transition DemoCharge::s_chargingTransitions[] = {
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Enabled, &Action_OnExitVolume},
    {CSAEntry::kEventLostFocus, nullptr, &s_state_Ready, &Action_OnHoldEnd},
    {CSAEntry::kEventReleased, nullptr, &s_state_Ready, &Action_OnHoldEnd},
    {CSAEntry::kEventPlayerDied, nullptr, &s_state_Ready, &Action_OnHoldEnd},
    {CSAEntry::kEventPressed, nullptr, &s_state_Charging, &Action_UpdateHudTimer},
    {ScriptEvent::kTimer, nullptr, &s_state_Charged, nullptr},
    {},
};

const LeanStateMachine::Transition DemoCharge::s_chargedTransitions[] = {
    {ScriptEvent::kTimer, nullptr, &s_state_Deaf, &Action_Detonate},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Charged, nullptr},
    {},
};

const LeanStateMachine::State DemoCharge::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const LeanStateMachine::State DemoCharge::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                           s_disabledTransitions};
// Enabled is the parent of Ready, Sleeping, Charging and Charged. It alone has a leaving action,
// so the clean-up for all of them sits there.
const LeanStateMachine::State DemoCharge::s_state_Enabled{"Enabled", &s_state_Listening, nullptr, s_enabledTransitions,
                                                          &Action_OnReady, &Action_OnDeactivate};
const LeanStateMachine::State DemoCharge::s_state_Ready{"Ready", &s_state_Enabled, nullptr, s_readyTransitions,
                                                        &Action_OnEnterVolume};
const LeanStateMachine::State DemoCharge::s_state_Sleeping{"Sleeping", &s_state_Enabled, nullptr,
                                                           s_sleepingTransitions, &Action_OnSleep};
const LeanStateMachine::State DemoCharge::s_state_Charging{"Charging", &s_state_Enabled, nullptr,
                                                           s_chargingTransitions, &Action_OnInitialActivate};
const LeanStateMachine::State DemoCharge::s_state_Charged{"Charged", &s_state_Enabled, nullptr, s_chargedTransitions,
                                                          &Action_OnActivate};
// With no parent and no table, Deaf has no row that leads out of it.
const LeanStateMachine::State DemoCharge::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                       &Action_DisablePermanently};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kDemoChargeStates[] = {
    &DemoCharge::s_state_Listening, &DemoCharge::s_state_Disabled, &DemoCharge::s_state_Enabled,
    &DemoCharge::s_state_Ready,     &DemoCharge::s_state_Sleeping, &DemoCharge::s_state_Charging,
    &DemoCharge::s_state_Charged,   &DemoCharge::s_state_Deaf};

}  // namespace

// The handler id registered here is the one SaveState writes at the head of its record, which is
// how a saved record finds its way back to FindByTriggerIndex.
void DemoCharge::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void DemoCharge::Creator(BSObject* object, bool create) {
  CreateOrDelete<DemoCharge>(object, create, s_state_Disabled, kClassId);
}

DemoCharge* DemoCharge::Of(BSObject* object) { return LSMContextBase::Of<DemoCharge>(object, kClassId); }

DemoCharge::DemoCharge(BSObject* object) : LSMContextBase(object) {}

DemoCharge::~DemoCharge() {
  // The timer holds a pointer to this object as its receiver, so it must be cancelled before the
  // object goes.
  if (m_effect != nullptr) MeshActor::Manager::DeallocateMeshActor(m_effect);
  m_timer.Cancel();
  EventReceivers::Remove(*this);
}

CVector3 DemoCharge::Position() const {
  CVector3 position(0.0f, 0.0f, 0.0f);
  // Without a trigger the position stays at the origin.
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);
  return position;
}

int32_t DemoCharge::GetPromptId() const {
  // AddCSA and RemoveCSA both derive the id from the name, so no id is stored. Two charges with
  // the same name would share one prompt id.
  return static_cast<int32_t>(ZQ::CRC32::CalcString(LSMContextBase::GetName()));
}

// ---------------------------------------------------------------- set-up and models

void DemoCharge::Action_Setup(IContext& context, const IEvent&, const Transition&) {
  DemoCharge& self = DemoChargeOf(context);
  const FlexProp& property = self.GetProperty();
  // An untimed charge keeps m_timed false and m_fuse 0, and the guards and StartTimer then treat
  // it as having no fuse.
  if (property.GetBool(kTimedField)) self.SetupTimer(static_cast<float>(property.GetInt(kFuseField)));
  self.m_promptTextId = property.GetInt(kPromptTextIdField);
  self.CreateStaticObjects(propertydata::GetBaseNameCRC(property.GetString(kGhostModelField)),
                           propertydata::GetBaseNameCRC(property.GetString(kPlacedModelField)));
  self.LoadVFXScript(propertydata::GetBaseNameCRC(property.GetString(kEffectField)));
  // Fired last, so that the models, the text id and the fuse are in place before Enabled shows the
  // ghost.
  if (property.GetBool(kStartEnabledField)) self.FireAtSelf(ScriptMessage::kEnable, nullptr);
}

void DemoCharge::SetupTimer(float fuse) {
  m_timed = true;
  m_fuse = fuse;
}

// A type of 0 means no model, and a model that already exists is kept, so a second level start
// only moves the models and hides them again.
void DemoCharge::CreateStaticObjects(uint32_t ghostType, uint32_t placedType) {
  CMatrix placement(true);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(placement);
  if (m_ghost == nullptr && ghostType != 0) {
    m_ghost = StaticObjectFactory::AllocateStaticObject(ghostType, kModelPurpose, -1, nullptr, nullptr, -1);
  }
  if (m_placed == nullptr && placedType != 0) {
    m_placed = StaticObjectFactory::AllocateStaticObject(placedType, kModelPurpose, -1, nullptr, nullptr, -1);
    if (m_placed != nullptr) CScene::g_scene.Add(*m_placed, nullptr);
  }
  if (m_ghost != nullptr) m_ghost->SetTMLocalToWorld(placement);
  if (m_placed != nullptr) m_placed->SetTMLocalToWorld(placement);
  HideAllObjects();
}

// The flags are kept even when a model is missing, because SaveState falls back on them.
// ShowGhost, ShowPlaced and HideAllObjects all go through here, so the flags and the models change
// together.
void DemoCharge::SetDrawn(bool ghost, bool placed) {
  m_ghostDrawn = ghost;
  m_placedDrawn = placed;
  if (m_ghost != nullptr) m_ghost->StaticObjectSetDrawEnabled(ghost);
  if (m_placed != nullptr) m_placed->StaticObjectSetDrawEnabled(placed);
}

void DemoCharge::ShowGhost() { SetDrawn(true, false); }
void DemoCharge::ShowPlaced() { SetDrawn(false, true); }
void DemoCharge::HideAllObjects() { SetDrawn(false, false); }

void DemoCharge::LoadVFXScript(uint32_t id) {
  // An id that is 0 or names no valid gag leaves m_effect null, and ActivateVFXScript then does
  // nothing.
  if (m_effect == nullptr && id != 0 && CScriptedGag::IsValidGag(id)) {
    m_effect = MeshActor::Manager::AllocateMeshActor(id, 0, 0);
  }
}

void DemoCharge::ActivateVFXScript() {
  if (m_effect == nullptr) return;
  // The effect plays where the placed model stands. Action_Detonate has hidden that model by now,
  // but hiding only switches off its drawing and leaves its matrix usable.
  if (m_placed != nullptr) m_effect->SetTMLocalToWorld(m_placed->GetTMLocalToWorld());
  m_effect->Execute();
}

// ---------------------------------------------------------------- the prompt and its player

void DemoCharge::AddCSA() {
  IAvatarContext* player = SceneLocalPlayer();
  if (player == nullptr) return;
  const char* text = System::StringTable::Find(static_cast<uint32_t>(m_promptTextId));
  // The special id takes the text from the object's own property. If that property has no string,
  // whatever the table gave is kept.
  if (static_cast<uint32_t>(m_promptTextId) == kPropertyTextId) {
    if (const char* own = GetProperty().GetString(kPromptTextField)) text = own;
  }
  // A missing text is only reported: the prompt is still added, with an empty string, so the
  // charge can be planted all the same.
  if (text == nullptr) {
    SysPrintMsg("*\n*\n*\n*\n");
    SysPrintMsg("* WARNING! String table found no match for crc of 0x%x \n", static_cast<uint32_t>(m_promptTextId));
    SysPrintMsg("*\n*\n*\n*\n");
  }
  CMatrix placement(true);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(placement);
  // A cone of half a turn: the facing test passes anywhere in front of the spot.
  CSAEntry prompt(GetPromptId(), kPromptPriority, text != nullptr ? text : "", 0, true, true, kPromptType, Position(),
                  placement.GetRight(), kestrel::core::kPi, GetBSObject());
  player->AddCSA(prompt);
}

void DemoCharge::RemoveCSA() {
  if (IAvatarContext* player = SceneLocalPlayer()) player->RemoveCSA(GetPromptId());
}

void DemoCharge::PlayerStoppedUsingCSA() {
  // Several paths end a hold, and some run when nobody is holding. Clearing m_usingPlayer below
  // makes a repeated call do nothing, so the avatar hears the stop event once per use.
  if (m_usingPlayer == nullptr) return;
  m_usingPlayer->Disable(IAvatarContext::kShootingBlockedFlag);
  if (SceneNode* node = m_usingPlayer->GetAvatarNode()) {
    node->TriggerScriptEvent(static_cast<int>(kStoppedUsingEvent), nullptr);
  }
  m_usingPlayer = nullptr;
}

// ---------------------------------------------------------------- the hold and the fuse

void DemoCharge::ResetChargeTimer() {
  // sm_activelyCharging is static, one flag for the whole class. The timer is armed here even when
  // a hold has just ended; its expiry then has no effect, since only Charging and Charged have a
  // kTimer row.
  sm_activelyCharging = false;
  m_timer.Reset(kHoldTicks, ScriptEvent::kTimer, this);
  m_chargeProgress = 0.0f;
}

void DemoCharge::UpdateChargeTimer() {
  sm_activelyCharging = true;
  // Progress runs from 0 to 1 as the ticks run out. With 59.94 ticks left, one second remains, and
  // 1 - 1/3 gives about 0.67.
  m_chargeProgress = 1.0f - (m_timer.GetTimeLeft() / kTicksPerSecond) / kHoldSeconds;
}

void DemoCharge::StartTimer() {
  if (!m_timed) return;
  // The danger spot gets the blast radius of the explosion type that Action_Detonate will use, so
  // the area AI avoids matches the blast.
  const float radius = CExplosion::GetBlastRadiusForExplosionType(
      static_cast<CExplosion::ExplosionType>(GetProperty().GetInt(kExplosionTypeField)));
  auto* spot = new HotSpotPoint;
  // A spot whose Init fails is deleted here; one that succeeds is not kept by the charge.
  if (spot != nullptr && !spot->Init(Position(), radius, kClassId, m_fuse, nullptr, 0, false)) delete spot;
  // The fuse is in seconds and the timer in ticks: a fuse of 10 becomes 599.4 ticks. The HUD timer
  // below takes the seconds as they are.
  m_timer.Reset(m_fuse * kTicksPerSecond, ScriptEvent::kTimer, this);
  if (GetProperty().GetBool(kHudFuseField)) {
    if (IAvatarContext* player = SceneLocalPlayer()) player->SetHudTimer(m_fuse);
  }
}

// ---------------------------------------------------------------- sounds and messages

void DemoCharge::PlayChargingSound(uint32_t alias) {
  // An alias of 0 means no sound is set. The handle is kept because this sound has to be cut off
  // when the hold ends; PlayDemoChargeSound keeps none, as its sounds are left to play out.
  if (alias == 0) return;
  PositionSoundEmitter emitter;
  emitter.position = Position();
  SoundAliasEvent event(alias, emitter);
  m_chargingSound = event.SendEvent();
}

void DemoCharge::StopChargingSound() {
  SoundAliasEvent::EndEvent(m_chargingSound);
  // Cleared so that a later stop does not end the same event twice.
  m_chargingSound = 0;
}

void DemoCharge::PlayDemoChargeSound(uint32_t alias) {
  if (alias == 0) return;
  PositionSoundEmitter emitter;
  emitter.position = Position();
  SoundAliasEvent event(alias, emitter);
  event.SendEvent();
}

void DemoCharge::BroadcastMessages(EMessageType type) {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  // The type picks both the property that lists the groups and the message they get. An empty list
  // sends nothing.
  const uint32_t field = type == kPlanted ? kPlantedGroupsField : kExplodedGroupsField;
  const uint32_t message = type == kPlanted ? kPlantedMessage : kExplodedMessage;
  const FlexPropList groups = GetProperty().GetList(field);
  for (uint32_t i = 0; i < groups.GetCount(); ++i) {
    BSSendMessageToGroup(groups.Get(i), message, object, nullptr, nullptr, nullptr);
  }
}

// ---------------------------------------------------------------- state actions

// Enabled by a script while the player already stands in the volume: he is seen there.
void DemoCharge::Action_OnReady(IContext& context, const IEvent&, const Transition&) {
  DemoCharge& self = DemoChargeOf(context);
  self.ShowGhost();
  // A charge with the start-enabled property never looks for the player here and relies on the
  // volume's own enter event.
  if (self.GetProperty().GetBool(kStartEnabledField)) return;
  IAvatarContext* player = SceneLocalPlayer();
  SceneNode* node = player != nullptr ? player->GetAvatarNode() : nullptr;
  const TriggerObject* trigger = self.GetTrigger();
  if (node != nullptr && trigger != nullptr && IsPointInTrigger(*trigger, node->GetPosition())) {
    self.FireAtSelf(ScriptEvent::kPlayerEnter, nullptr);
  }
}

void DemoCharge::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  // Undoes whatever the child states may have set up: the hold, the prompt, the models and the
  // block on shooting.
  DemoCharge& self = DemoChargeOf(context);
  self.ResetChargeTimer();
  self.RemoveCSA();
  self.HideAllObjects();
  self.PlayerStoppedUsingCSA();
}

void DemoCharge::Action_OnEnterVolume(IContext& context, const IEvent&, const Transition&) { DemoChargeOf(context).AddCSA(); }

bool DemoCharge::Guard_IsTimed(IContext& context, const IEvent&, const Transition&) { return DemoChargeOf(context).m_timed; }
bool DemoCharge::Guard_IsNotTimed(IContext& context, const IEvent&, const Transition&) {
  return !DemoChargeOf(context).m_timed;
}

void DemoCharge::Action_OnInitialActivate(IContext& context, const IEvent& event, const Transition&) {
  DemoCharge& self = DemoChargeOf(context);
  // Starts the three-second hold from zero; its expiry moves the charge to Charged.
  self.ResetChargeTimer();
  self.PlayChargingSound(static_cast<uint32_t>(self.GetProperty().GetInt(kChargingSoundField)));
  self.m_usingPlayer = EnteringPlayer(event);
  // The prompt is offered to the first local player only: an action that names no
  // player is his.
  if (self.m_usingPlayer == nullptr) self.m_usingPlayer = SceneLocalPlayer();
  // The block is lifted by PlayerStoppedUsingCSA, which needs m_usingPlayer, so the player must be
  // stored before this.
  if (self.m_usingPlayer != nullptr) self.m_usingPlayer->Enable(IAvatarContext::kShootingBlockedFlag);
}

void DemoCharge::Action_UpdateHudTimer(IContext& context, const IEvent&, const Transition&) {
  // Pressed events only refresh the displayed progress. The timer runs by itself and decides when
  // the hold is complete.
  DemoChargeOf(context).UpdateChargeTimer();
}

void DemoCharge::Action_OnHoldEnd(IContext& context, const IEvent&, const Transition&) {
  DemoCharge& self = DemoChargeOf(context);
  // A broken hold keeps nothing: progress returns to 0 and the next try needs the full three
  // seconds. The player still stands in the volume, so the prompt is offered again at the end.
  self.ResetChargeTimer();
  self.StopChargingSound();
  self.PlayerStoppedUsingCSA();
  self.AddCSA();
}

void DemoCharge::Action_OnExitVolume(IContext& context, const IEvent&, const Transition&) {
  // Ends the hold as Action_OnHoldEnd does, but takes the prompt away, since the player has left.
  DemoCharge& self = DemoChargeOf(context);
  self.StopChargingSound();
  self.ResetChargeTimer();
  self.RemoveCSA();
  self.PlayerStoppedUsingCSA();
}

void DemoCharge::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  DemoCharge& self = DemoChargeOf(context);
  self.StopChargingSound();
  self.PlayerStoppedUsingCSA();
  // Must come before StartTimer: both arm the same timer, and in the other order the three-second
  // hold would replace the fuse.
  self.ResetChargeTimer();
  self.StartTimer();
  self.RemoveCSA();
  self.BroadcastMessages(kPlanted);
  self.ShowPlaced();
  self.PlayDemoChargeSound(static_cast<uint32_t>(self.GetProperty().GetInt(kPlantingSoundField)));
}

void DemoCharge::Action_OnSleep(IContext& context, const IEvent&, const Transition&) {
  // No timer is started: an untimed charge stays planted until kActivate arrives.
  DemoCharge& self = DemoChargeOf(context);
  self.PlayerStoppedUsingCSA();
  self.RemoveCSA();
  self.BroadcastMessages(kPlanted);
  self.ShowPlaced();
  self.PlayDemoChargeSound(static_cast<uint32_t>(self.GetProperty().GetInt(kPlantingSoundField)));
}

void DemoCharge::Action_Detonate(IContext& context, const IEvent&, const Transition&) {
  DemoCharge& self = DemoChargeOf(context);
  self.BroadcastMessages(kExploded);
  self.HideAllObjects();
  self.PlayDemoChargeSound(static_cast<uint32_t>(self.GetProperty().GetInt(kExplodingSoundField)));
  CExplosion explosion(static_cast<CExplosion::ExplosionType>(self.GetProperty().GetInt(kExplosionTypeField)),
                       self.Position());
  IAvatarContext* player = SceneLocalPlayer();
  // The damage equals the local player's full health, so a maximum of 100 gives 100. With no
  // player the blast has no damage and no attacker.
  explosion.m_damage = player != nullptr ? player->GetHealthMax() : 0.0f;
  explosion.m_attacker = player != nullptr ? player->GetAvatarNode() : nullptr;
  explosion.Activate();
  self.ActivateVFXScript();
  self.PlayerStoppedUsingCSA();
}

void DemoCharge::Action_DisablePermanently(IContext& context, const IEvent&, const Transition&) {
  // Once off the receiver list the charge is no longer reached through it; the destructor's own
  // Remove covers objects that never got this far.
  EventReceivers::Remove(DemoChargeOf(context));
}

// ---------------------------------------------------------------- checkpoints

bool DemoCharge::HandleEventOrMessage(IEvent& event) {
  // The saved state is set first, so the machine handles the event in that state and not in the
  // one the level started with.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

// The record ends with a stop-watch's place and size, written as zero: the fuse shows
// on the player's HUD timer, which keeps no place of its own.
void DemoCharge::SaveState() {
  // The command leads the record and tells which handler and which trigger it belongs to. The
  // values after it must keep the order, types and widths that ReadCheckpoint reads, or everything
  // behind them in the stream shifts.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = LeanStateMachine::IndexInTable(GetState(), kDemoChargeStates);
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(m_chargeProgress);
  g_GameSettings.SerializeValue(m_timed);
  g_GameSettings.SerializeValue(m_fuse);
  float remaining = m_timer.GetTimeLeft();
  g_GameSettings.SerializeValue(remaining);
  // The model's own switch is asked first; the flag stands in when there is no model.
  bool ghost = m_ghost != nullptr ? m_ghost->StaticObjectGetDrawEnabled() : m_ghostDrawn;
  g_GameSettings.SerializeValue(ghost);
  bool placed = m_placed != nullptr ? m_placed->StaticObjectGetDrawEnabled() : m_placedDrawn;
  g_GameSettings.SerializeValue(placed);
  CVector3 hudPosition(0.0f, 0.0f, 0.0f);
  g_GameSettings.SerializeValue(hudPosition);
  float hudSize = 0.0f;
  g_GameSettings.SerializeValue(hudSize);
}

void DemoCharge::RestoreState(const Command& command) {
  Command copy = command;
  // ReadCheckpoint takes its values from g_GameSettings and not from the command, so the event
  // must be handled while the stream stands just behind the command.
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A planted timed charge starts a fresh fuse; any other state takes up its timer where
// it was saved. Non-finite numbers (a damaged checkpoint) count as none.
void DemoCharge::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kDemoChargeStates);
  // An unknown state number leaves the current state, but the rest of the record is still read to
  // keep the stream in step.
  if (saved != nullptr) SetState(saved);
  g_GameSettings.SerializeValue(m_chargeProgress);
  g_GameSettings.SerializeValue(m_timed);
  float fuse = 0.0f;
  g_GameSettings.SerializeValue(fuse);
  m_fuse = std::isfinite(fuse) ? fuse : 0.0f;
  float remaining = 0.0f;
  g_GameSettings.SerializeValue(remaining);
  if (!std::isfinite(remaining)) remaining = 0.0f;
  // The record names no player, so the local one is taken as the user; ActivateFromCheckpoint
  // clears him again for a planted charge.
  m_usingPlayer = SceneLocalPlayer();
  bool ghost = false;
  bool placed = false;
  g_GameSettings.SerializeValue(ghost);
  g_GameSettings.SerializeValue(placed);
  SetDrawn(ghost, placed);
  CVector3 hudPosition(0.0f, 0.0f, 0.0f);
  // Read and dropped, only to move past the two values SaveState writes last.
  g_GameSettings.SerializeValue(hudPosition);
  float hudSize = 0.0f;
  g_GameSettings.SerializeValue(hudSize);
  if (saved == &s_state_Charged) {
    // Comes after m_timed and m_fuse are read, since StartTimer depends on both.
    ActivateFromCheckpoint();
  } else {
    // A hold saved with 119.88 ticks left needs two more seconds.
    m_timer.Reset(remaining, ScriptEvent::kTimer, this);
  }
}

void DemoCharge::ActivateFromCheckpoint() {
  // Repeats the part of Action_OnActivate that a loaded level lacks: the placed model, the fuse
  // and the sound. The groups are not told of the planting a second time, and the avatar gets no
  // stop event.
  if (m_usingPlayer != nullptr) m_usingPlayer->Disable(IAvatarContext::kShootingBlockedFlag);
  m_usingPlayer = nullptr;
  ShowPlaced();
  StartTimer();
  PlayDemoChargeSound(static_cast<uint32_t>(GetProperty().GetInt(kPlantingSoundField)));
}

ICheckpointable* DemoCharge::FindByTriggerIndex(int32_t index) {
  // The :: is needed because the member GetTrigger hides the global function that looks a trigger
  // up by index.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
