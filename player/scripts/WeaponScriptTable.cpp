// The weapon script's states and transitions, its class registration and the helpers
// its guards and actions share.
#include "core/CRC32.h"
#include "game/CheckpointMgr.h"
#include "game/Services.h"
#include "input/CGameControllerDef.h"
#include "input/CInputManager.h"
#include "core/Print.h"
#include "anim/TaskFactory.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/WeaponScript.h"
#include "scriptobjects/BSObjectClassInfo.h"

using WS = WeaponScript;

// Each state's transitions in the order they are tried; "stay" targets the state itself.
const LeanStateMachine::Transition WS::s_inactiveTransitions[] = {
    {kEventSetUpUnsent, nullptr, &s_state_Idle, &Action_Setup},
    {kEventSetUp, nullptr, &s_state_Idle, &Action_Setup},
    {kEventSwapIn, nullptr, &s_state_SwappingIn, nullptr},
    {kEventAttachUpgrade, nullptr, &s_state_AttachingWeaponUpgrade, nullptr},
    {},
};

// Fidget names Idle as its parent, so a change here also changes what a fidget answers:
// kEventReload has no row in s_fidgetTransitions, is looked up here and leads to Reloading. A
// kEventFire that Guard_CheckForAutofire turns down has no second row to try.
const LeanStateMachine::Transition WS::s_idleTransitions[] = {
    {kEventAim, nullptr, &s_state_AimIn, nullptr},
    {kEventReload, nullptr, &s_state_Reloading, nullptr},
    {kEventFire, &Guard_CheckForAutofire, &s_state_Firing, nullptr},
    {kEventFireReleased, &Guard_CheckNotFidgeting, &s_state_Idle, &Action_OnStopFire},
    {kEventMovementChange, nullptr, &s_state_Idle, &Action_OnMovementChange},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {kEventMelee, nullptr, &s_state_MeleeAttacking, nullptr},
    {kEventRaiseAgain, nullptr, &s_state_Idle, &Action_RaiseWeapon},
    {kEventHideForAction, nullptr, &s_state_Hidden, nullptr},
    {kEventHide, nullptr, &s_state_Hidden, nullptr},
    {kEventTurn, nullptr, &s_state_Idle, &Action_Turn},
    {kEventLowerStance, &Guard_CheckForLowerStance, &s_state_LowerStance, nullptr},
    {kEventRaiseStance, &Guard_CheckForRaiseStance, &s_state_RaiseStance, nullptr},
    {kEventHitReaction, &Guard_CheckForHitReaction, &s_state_Idle, &Action_DoHitReaction},
    {kEventJumpReactionStart, &Guard_CheckForJumpReactionStart, &s_state_JumpReactionStart, nullptr},
    {kEventAttachUpgrade, nullptr, &s_state_AttachingWeaponUpgrade, nullptr},
    {kEventDetachModifier, nullptr, &s_state_DetachingWeaponModifier, nullptr},
    {kEventAttachGrenade, nullptr, &s_state_AttachingGrenade, nullptr},
    {kEventFidgetCheck, &Guard_CheckForIdle, &s_state_Fidget, nullptr},
    // A weapon already up that is asked to come up says so at once: a player who put it
    // in hand behind the script's back (a checkpoint restored with another weapon in
    // hand) is not left waiting for the raise.
    {kEventSwapIn, nullptr, &s_state_Idle, &Action_SendInEvent},
    {},
};

// Every other event falls through to Idle's table.
const LeanStateMachine::Transition WS::s_fidgetTransitions[] = {
    {kEventFidgetDone, nullptr, &s_state_Idle, nullptr},
    {},
};

// LowerStance and RaiseStance share their table.
const LeanStateMachine::Transition WS::s_stanceTransitions[] = {
    {kEventAnimationDone, nullptr, &s_state_Idle, nullptr},
    {kEventAim, nullptr, &s_state_AimIn, nullptr},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {},
};

// A guarded shot is the one way out besides kEventJumpReaction. Aiming, swapping and melee have no
// row here and the state has no parent to pass them to, so they cannot interrupt the start of a
// jump.
const LeanStateMachine::Transition WS::s_jumpReactionStartTransitions[] = {
    {kEventJumpReaction, nullptr, &s_state_JumpReaction, nullptr},
    {kEventFire, &Guard_CheckForAutofire, &s_state_Firing, nullptr},
    {},
};

const LeanStateMachine::Transition WS::s_jumpReactionTransitions[] = {
    {kEventAnimationDone, nullptr, &s_state_Idle, nullptr},
    {kEventAim, nullptr, &s_state_AimIn, nullptr},
    {},
};

// The end of the animation leads to Idle only if Guard_CheckForRepeatReload agrees; otherwise the
// script stays in Reloading. Firing does not leave either: it stays here and runs
// Action_InterruptReload.
const LeanStateMachine::Transition WS::s_reloadingTransitions[] = {
    {kEventAnimationDone, &Guard_CheckForRepeatReload, &s_state_Idle, nullptr},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {kEventMelee, nullptr, &s_state_MeleeAttacking, nullptr},
    {kEventFire, nullptr, &s_state_Reloading, &Action_InterruptReload},
    {kEventStopAim, nullptr, &s_state_AimOut, &Action_ReloadOnIdle},
    {},
};

// kEventFire and kEventShoot are separate steps: the first plays the firing animation again,
// provided the clip has ammunition, and the second runs Action_Shoot. Both stay in Firing, which
// falls back to Idle on kEventFireDone or kEventClipEmpty.
const LeanStateMachine::Transition WS::s_firingTransitions[] = {
    {kEventFireDone, nullptr, &s_state_Idle, nullptr},
    {kEventFire, &Guard_HasAmmoInClip, &s_state_Firing, &Action_PlayFireAnim},
    {kEventFireReleased, nullptr, &s_state_Firing, &Action_OnStopFire},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, &Action_OnSwappingOutWhileFiring},
    {kEventAim, nullptr, &s_state_AimIn, nullptr},
    {kEventClipEmpty, nullptr, &s_state_Idle, nullptr},
    {kEventShoot, nullptr, &s_state_Firing, &Action_Shoot},
    {kEventMelee, nullptr, &s_state_MeleeAttacking, nullptr},
    {},
};

// kEventAnimationDone is the sole way out, so the raise begun on entry has to end in that event or
// the weapon never reaches Idle. The in-event goes out then, not when the raise starts.
const LeanStateMachine::Transition WS::s_swappingInTransitions[] = {
    {kEventAnimationDone, nullptr, &s_state_Idle, &Action_SendInEvent},
    {},
};

const LeanStateMachine::Transition WS::s_swappingOutTransitions[] = {
    {kEventAnimationDone, nullptr, &s_state_Inactive, &Action_SendOutEvent},
    {},
};

// Lowers the weapon as SwappingOut does, but the end of the animation sends the out-event and
// stays here. kEventShow comes back through SwappingIn and its in-event, while kEventRaiseAgain
// goes straight to Idle and raises on the way. A swap-out finds the weapon already lowered and
// goes directly to Inactive.
const LeanStateMachine::Transition WS::s_hiddenTransitions[] = {
    {kEventRaiseAgain, nullptr, &s_state_Idle, &Action_RaiseWeapon},
    {kEventAnimationDone, nullptr, &s_state_Hidden, &Action_SendOutEvent},
    {kEventShow, nullptr, &s_state_SwappingIn, nullptr},
    {kEventSwapOut, nullptr, &s_state_Inactive, &Action_SendOutEvent},
    {},
};

// Either kEventTransitionDone, posted by the transition timer, or kEventAimInDone completes the
// aim. Whichever comes second finds no row in AimIdle and changes nothing.
const LeanStateMachine::Transition WS::s_aimInTransitions[] = {
    {kEventTransitionDone, nullptr, &s_state_AimIdle, nullptr},
    {kEventAimInDone, nullptr, &s_state_AimIdle, nullptr},
    {kEventStopAim, nullptr, &s_state_AimOut, nullptr},
    {},
};

// Shots go to AimFiring, which returns here, so the aim survives them. There is no melee row: a
// strike first needs kEventStopAim and the way through AimOut to Idle.
const LeanStateMachine::Transition WS::s_aimIdleTransitions[] = {
    {kEventFire, &Guard_CheckForAutofire, &s_state_AimFiring, nullptr},
    {kEventFireReleased, nullptr, &s_state_AimIdle, &Action_OnStopFire},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {kEventReload, nullptr, &s_state_Reloading, nullptr},
    {kEventStopAim, nullptr, &s_state_AimOut, nullptr},
    {kEventHideForAction, nullptr, &s_state_Hidden, nullptr},
    {},
};

const LeanStateMachine::Transition WS::s_aimFiringTransitions[] = {
    {kEventFireDone, nullptr, &s_state_AimIdle, nullptr},
    {kEventFire, &Guard_HasAmmoInClip, &s_state_AimFiring, &Action_PlayAimFireAnim},
    {kEventFireReleased, nullptr, &s_state_AimFiring, &Action_OnStopFire},
    {kEventStopAim, nullptr, &s_state_AimOut, nullptr},
    {kEventSwapOut, nullptr, &s_state_SwappingOut, nullptr},
    {kEventClipEmpty, nullptr, &s_state_AimIdle, nullptr},
    {kEventShoot, nullptr, &s_state_AimFiring, &Action_Shoot},
    {},
};

const LeanStateMachine::Transition WS::s_aimOutTransitions[] = {
    {kEventTransitionDone, nullptr, &s_state_Idle, nullptr},
    {kEventAimOutDone, nullptr, &s_state_Idle, nullptr},
    {},
};

// A trigger let go in mid-strike still runs Action_OnStopFire. Without this row the release would
// be lost, as the state has no parent to hear it.
const LeanStateMachine::Transition WS::s_meleeTransitions[] = {
    {kEventMeleeDone, nullptr, &s_state_Idle, nullptr},
    {kEventFireReleased, nullptr, &s_state_MeleeAttacking, &Action_OnStopFire},
    {},
};

// Detaching ends in Inactive, not Idle, so one of Inactive's rows has to bring the weapon back: a
// set-up, a swap-in, or kEventAttachUpgrade, which leads through AttachingWeaponUpgrade to Idle.
const LeanStateMachine::Transition WS::s_detachTransitions[] = {
    {kEventDetachDone, nullptr, &s_state_Inactive, &Action_SendDetachFinishedEvent},
    {},
};

const LeanStateMachine::Transition WS::s_attachUpgradeTransitions[] = {
    {kEventAttachDone, nullptr, &s_state_Idle, &Action_SendAttachFinishedEvent},
    {},
};

const LeanStateMachine::Transition WS::s_attachGrenadeTransitions[] = {
    {kEventGrenadeAttachDone, nullptr, &s_state_Idle, &Action_SendGrenadeAttachFinishedEvent},
    {},
};

// State records: name, parent, initial child, transitions, entry, exit.
const LeanStateMachine::State WS::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State WS::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions, &Action_IdleEnter,
                                               &Action_IdleExit};
const LeanStateMachine::State WS::s_state_Fidget{"Fidget", &s_state_Idle, nullptr, s_fidgetTransitions,
                                                 &Action_FidgetEnter, &Action_FidgetExit};
const LeanStateMachine::State WS::s_state_LowerStance{"LowerStance", nullptr, nullptr, s_stanceTransitions,
                                                      &Action_DoLowerStance};
const LeanStateMachine::State WS::s_state_RaiseStance{"RaiseStance", nullptr, nullptr, s_stanceTransitions,
                                                      &Action_DoRaiseStance};
const LeanStateMachine::State WS::s_state_JumpReactionStart{
    "JumpReactionStart", nullptr, nullptr, s_jumpReactionStartTransitions, &Action_DoJumpReactionStart};
const LeanStateMachine::State WS::s_state_JumpReaction{"JumpReaction", nullptr, nullptr, s_jumpReactionTransitions,
                                                       &Action_DoJumpReaction};
// The exit action belongs to the state, so it covers each way out: Idle, a swap, a melee strike or
// AimOut. Put on a single row, it would be skipped when a reload is cut short.
const LeanStateMachine::State WS::s_state_Reloading{"Reloading", nullptr, nullptr, s_reloadingTransitions,
                                                    &Action_Reload, &Action_FinishedReload};
const LeanStateMachine::State WS::s_state_Firing{"Firing", nullptr, nullptr, s_firingTransitions, &Action_StartFire};
const LeanStateMachine::State WS::s_state_SwappingIn{"SwappingIn", nullptr, nullptr, s_swappingInTransitions,
                                                     &Action_RaiseWeapon};
const LeanStateMachine::State WS::s_state_SwappingOut{"SwappingOut", nullptr, nullptr, s_swappingOutTransitions,
                                                      &Action_LowerWeapon};
const LeanStateMachine::State WS::s_state_Hidden{"Hidden", nullptr, nullptr, s_hiddenTransitions, &Action_LowerWeapon};
const LeanStateMachine::State WS::s_state_AimIn{"AimIn", nullptr, nullptr, s_aimInTransitions, &Action_StartAiming};
const LeanStateMachine::State WS::s_state_AimIdle{"AimIdle", nullptr, nullptr, s_aimIdleTransitions, &Action_OnAimIdle};
const LeanStateMachine::State WS::s_state_AimFiring{"AimFiring", nullptr, nullptr, s_aimFiringTransitions,
                                                    &Action_StartAimFiring};
const LeanStateMachine::State WS::s_state_AimOut{"AimOut", nullptr, nullptr, s_aimOutTransitions, &Action_StopAiming};
const LeanStateMachine::State WS::s_state_MeleeAttacking{"MeleeAttacking", nullptr, nullptr, s_meleeTransitions,
                                                         &Action_MeleeAttack};
const LeanStateMachine::State WS::s_state_DetachingWeaponModifier{
    "DetachingWeaponModifier", nullptr, nullptr, s_detachTransitions, &Action_DetachWeaponModifier};
const LeanStateMachine::State WS::s_state_AttachingWeaponUpgrade{
    "AttachingWeaponUpgrade", nullptr, nullptr, s_attachUpgradeTransitions, &Action_AttachWeaponUpgrade};
const LeanStateMachine::State WS::s_state_AttachingGrenade{"AttachingGrenade", nullptr, nullptr,
                                                           s_attachGrenadeTransitions, &Action_AttachGrenade};

void WS::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

// The create argument chooses between making and deleting the script. A new one starts in
// Inactive, whose table has no fire or aim row, so it needs a set-up, swap-in or upgrade event
// first.
void WS::Creator(BSObject* object, bool create) { CreateOrDelete<WeaponScript>(object, create, s_state_Inactive, kClassId); }

WS* WS::Of(BSObject* object) { return LSMContextBase::Of<WeaponScript>(object, kClassId); }

WS::WeaponScript(BSObject* object) : LSMContextBase(object) {}

// Both timers are started with this script as their target, so they are cancelled before it goes;
// a later expiry would post an event to a destroyed object.
WS::~WeaponScript() {
  m_transitionTimer.Cancel();
  m_fidgetTimer.Cancel();
  EventReceivers::Remove(*this);
}

// Either pointer may be null, and the arms are stored even when there is no model. The helpers
// below therefore check what they use on each call.
void WS::SetOwners(PlayerWeaponObject* model, PlayerArms* arms) {
  m_model = model;
  m_arms = arms;
  if (m_model == nullptr) return;
  m_model->SetReadyAndIdle();
  // Scripts that run the same weapon definition start from the same seed for their fidget delays.
  m_random.Seed(m_model->GetDefinitionCrc());
}

// ---------------------------------------------------------------- helpers

Player* WS::GetPlayerOwner() const { return m_model != nullptr ? m_model->GetOwningPlayer() : nullptr; }

CWeapon* WS::GetWeapon() const { return m_model != nullptr ? m_model->GetWeapon() : nullptr; }

bool WS::RunsWeaponClass(uint32_t weaponClass) {
  for (uint32_t candidate : kWeaponClasses) {
    if (candidate == weaponClass) return true;
  }
  return false;
}

const char* WS::ModelFolder() const { return PlayerWeaponObject::AnimFolderOf(m_model); }

int WS::GetClip() const { return m_model != nullptr ? m_model->GetClip() : 0; }

int WS::GetReserve() const { return m_model != nullptr ? m_model->GetReserve() : 0; }

bool WS::HasWeaponAnim(const char* name) const {
  return m_model != nullptr &&
         ORVO::Anim::Pose::TaskFactory::ControlExists(m_model->GetFolderId(), ZQ::CRC32::CalcString(name));
}

// Looks in the hands folder, where HasWeaponAnim looks in the weapon's own, so a name may exist
// for one and not the other. A true result also means both pointers are set, which PlayArmAnim
// relies on.
bool WS::HasArmAnim(const char* name) const {
  return m_model != nullptr && m_arms != nullptr &&
         ORVO::Anim::Pose::TaskFactory::ControlExists(m_model->GetHandsFolderId(), ZQ::CRC32::CalcString(name));
}

void WS::PlayWeaponAnim(const char* name) {
  if (HasWeaponAnim(name)) m_model->PlayAnimation(name, kNoDoneEvent, 0.0f);
}

bool WS::PlayArmAnim(const char* name, int doneEvent, float blend) {
  if (HasArmAnim(name)) {
    m_arms->PlayAnimation(name, ModelFolder(), kArmsPartition, doneEvent, blend);
    return true;
  }
  // With no animation to play, its end is reported at once, so a state waiting for it is not
  // stuck: in SwappingIn, a missing arm animation played with kEventAnimationDone moves straight
  // on to Idle. The event is handled before this method returns, so the state may already have
  // changed when the caller sees false.
  if (doneEvent != kNoDoneEvent) SendToSelf(static_cast<uint32_t>(doneEvent));
  return false;
}

// Events the script sends itself are handled at once against the state current then.
void WS::SendToSelf(uint32_t event) { FireAtSelf(event, nullptr); }

void WS::StartFidgetTimer() {
  m_fidgetDelay = m_random.RandomReal(kFidgetDelayMinimum, kFidgetDelayMaximum);
  // The delay is drawn in seconds but the timer counts ticks: a draw of 4.0 waits 4 *
  // kTicksPerSecond. The kEventFidgetCheck it posts still has to pass Guard_CheckForIdle.
  m_fidgetTimer.Reset(m_fidgetDelay * kTicksPerSecond, kEventFidgetCheck, this);
}

void WS::StopFidgetTimer() { m_fidgetTimer.Cancel(); }

// AimIn and AimOut are the states with a row for kEventTransitionDone; an expiry in another state
// changes nothing.
void WS::StartTransitionTimer() { m_transitionTimer.Reset(kTransitionTicks, kEventTransitionDone, this); }

// The player hears the swap (the model first shows a raised weapon again) and the
// remote's speaker is asked to fall silent (a request on the sound message channel).
void WS::SendSwapEvent(uint32_t event) {
  if (m_model != nullptr) m_model->AnswerLowerOrRaiseEnd(event);
  if (Player* player = GetPlayerOwner()) {
    PRINT_string(PRINT_CHANNEL_SOUND, "remote speaker %d: stop\n", player->GetControllerID());
  }
}

void WS::SendUpgradeAnimFinishedEvent(uint32_t event) {
  if (Player* player = GetPlayerOwner()) player->TriggerScriptEvent(static_cast<int>(event), nullptr);
}

// The model's weapon-ready and swap-allowed flags.
void WS::SetReadyFlags(bool weaponReady, bool swapAllowed) {
  // Both flags are written on each call, so a caller has to pass the value it wants for each. Mind
  // the names: weaponReady drives kIdleFlag, while swapAllowed drives kReadyFlag, the one
  // PlayerState::OnSwitchWeapon tests before it lets a switch go ahead.
  if (m_model == nullptr) return;
  if (weaponReady) {
    m_model->SetStateFlags(PlayerWeaponObject::kIdleFlag);
  } else {
    m_model->ClearStateFlags(PlayerWeaponObject::kIdleFlag);
  }
  if (swapAllowed) {
    m_model->SetStateFlags(PlayerWeaponObject::kReadyFlag);
  } else {
    m_model->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
  }
}

// The player's sprint-allowed byte follows the weapon's readiness.
void WS::SetPlayerBytes(bool ready) {
  if (Player* player = GetPlayerOwner()) player->Movement().SetSprintAllowed(ready);
}

void WS::OnMovementChange() {
  PlayWeaponAnim("Idle");
  // PlayArmAnim tries one name only, so the fallback to Idle is chosen beforehand. With
  // kNoDoneEvent a missing animation sends nothing and the script's state is left alone.
  PlayArmAnim(HasArmAnim("IdleRunWalkBlend") ? "IdleRunWalkBlend" : "Idle", kNoDoneEvent, kArmsBlend);
}

bool WS::CanAutoRefire() const {
  const CWeapon* weapon = GetWeapon();
  // Automatic fire is what a looping fire sound accompanies: the record has no other mark of it.
  const bool automatic = weapon != nullptr && weapon->GetProperties().loopingFireSound;
  // An automatic weapon may fire again with the trigger still held; any other needs
  // m_triggerReleased first. With no weapon the trigger alone decides.
  return automatic || m_triggerReleased;
}

bool WS::IsLevelEnding() const {
  // The hook is optional: while none is installed, the level counts as not ending.
  const auto ending = kestrel::game::g_services.levelEndingForReload;
  return ending != nullptr && ending();
}

bool WS::RestoringCheckpoint() const {
  const CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  return checkpoints != nullptr && checkpoints->RestoringCheckpoint();
}

bool WS::UsesToggleAiming() const {
  const Player* player = GetPlayerOwner();
  const int port = player != nullptr ? player->GetControllerID() : -1;
  // Has to come before the cast below: without a player port is -1, which as a uint8_t would turn
  // into 255 and ask for a port that does not exist.
  if (port < 0 || port >= CInputManager::kNumPorts) return false;
  const CGameControllerDef* scheme = g_inputMgr.GetCurrentControllerDefinition(static_cast<uint8_t>(port));
  return scheme != nullptr && scheme->reloadFlag;
}
