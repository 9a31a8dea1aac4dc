/*
 * Carries out the sequence actions that work on the local player: locks, attachment to scene
 * nodes, health, view, position and the end of the level. Create turns a record into a plain
 * action, converting units where needed, and StartGagAction looks the player up afresh on each
 * run, because the player may be absent or replaced between runs. Without a player the player's
 * part is skipped and the sequence is not held up. Two actions can block by clearing carryOn:
 * leaving a mounted gun resumes by a delay, while a waiting look hands its actor to the look
 * controller.
 */
#include "script/sequences/GagPlayerActions.h"

#include "ai/rigs/IRigRider.h"
#include "ai/rigs/MMGPoint.h"
#include "core/CMatrix.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "effects/CFader.h"
#include "game/CGameSettings.h"
#include "game/IEvent.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/CWeapon.h"
#include "player/control/LookAtController.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "scene/WeaponClass.h"
#include "script/sequences/GagActionFields.h"
#include "script/sequences/GagFlowActions.h"
#include "script/services/ScriptSteps.h"
#include "script/triggers/LocalPlayer.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

using namespace GagActionField;

// The fader's mode for the end of a level.
constexpr int kEndOfLevelFadeMode = 1;

// The local player, or null with the action's diagnostic.
IAvatarContext* PlayerOr(const char* diagnostic) {
  IAvatarContext* player = SceneLocalPlayer();
  // The diagnostic goes through "%s", so a percent sign in it prints as text.
  if (player == nullptr) PRINT_string(PRINT_CHANNEL_ALERT, "%s", diagnostic);
  return player;
}

// Both directions are written explicitly, so an action whose record has a lock off clears that
// flag instead of leaving it as it was.
void Restrict(IAvatarContext& player, uint32_t flags, bool on) {
  if (on) {
    player.Enable(flags);
  } else {
    player.Disable(flags);
  }
}

}  // namespace

CScriptedGagAction* ActionLockPlayer::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionLockPlayer(property.GetBool(kLock), property.GetBool(kSecondLock), property.GetBool(kHideWeapon),
                              property.GetBool(kStandUp), property.GetBool(kKeepLetterBox),
                              property.GetFloat(kLetterBoxSeconds));
}

void ActionLockPlayer::StartGagAction(IGagActor&, bool&) {
  IAvatarContext* player = PlayerOr("ActionLockPlayer: No Player in scene.\n");
  if (player == nullptr) return;
  Restrict(*player, PlayerRestriction::kFirstLock, m_firstLock);
  Restrict(*player, PlayerRestriction::kSecondLock, m_secondLock);
  CCamera* camera = player->GetCamera();
  auto letterBox = kestrel::script::g_steps.lockLetterBox;
  // The camera and the letterbox step may each be missing; the locks above hold regardless. Either
  // lock asks for the letterbox: first off and second on gives true, both off gives false.
  if (camera != nullptr && letterBox != nullptr) {
    letterBox(*camera, m_firstLock || m_secondLock, m_keepLetterBox, m_letterBoxSeconds);
  }
  // There is no "leave alone" choice: a record that does not hide the weapon sends the show event.
  const uint32_t event = m_hideWeapon ? ScriptMessage::kHideWeapon : ScriptMessage::kShowWeapon;
  // When the weapon model does not take the event the action ends here, so the stand-up animation
  // below is skipped too.
  if (!player->TriggerCurrentWeaponModelEvent(event)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionLockPlayer: No Player Weapon Found...\n");
    return;
  }
  if (m_standUp) player->PlayArmsSpineAnimation(kStandUpAnimation, kStandUpPartition, -1, kStandUpBlendSeconds);
}

CScriptedGagAction* ActionAttachPlayer::Create(TriggerObject& record) {
  const char* node = record.GetProperty().GetString(kSceneObject);
  return new ActionAttachPlayer(node != nullptr ? node : "", record.GetProperty().GetInt(kBoneIndex));
}

void ActionAttachPlayer::StartGagAction(IGagActor&, bool&) {
  IAvatarContext* player = PlayerOr("ActionAttachPlayer: No Player in scene.\n");
  SceneNode* avatar = player != nullptr ? player->GetAvatarNode() : nullptr;
  if (avatar == nullptr) return;
  // The node is searched for at run time, by name and without regard to case, so it has to be in
  // the scene when the action runs. If it is not, the player's place and flags stay untouched.
  SceneNode* parent = FindSceneNodeNamed(m_node);
  if (parent == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionAttachPlayer: Could not find SOB '%s' to attach to.\n", m_node);
    return;
  }
  avatar->Attach(*parent, InheritFromParent::All, static_cast<unsigned int>(m_bone));
  // ActionDetachPlayer undoes these three flags one for one; change both together. kFirstLock is
  // the flag ActionLockPlayer also switches, so the order of these actions in a sequence matters.
  player->Enable(PlayerRestriction::kAttached);
  player->Enable(PlayerRestriction::kFirstLock);
  player->Disable(PlayerRestriction::kMovement);
}

CScriptedGagAction* ActionDetachPlayer::Create(TriggerObject&) { return new ActionDetachPlayer; }

void ActionDetachPlayer::StartGagAction(IGagActor&, bool&) {
  IAvatarContext* player = PlayerOr("ActionDetachPlayer: No Player in scene.\n");
  SceneNode* avatar = player != nullptr ? player->GetAvatarNode() : nullptr;
  if (avatar == nullptr) return;
  SceneNode* parent = avatar->GetParent();
  // An avatar directly under the scene root counts as unattached. Returning here leaves the
  // restriction flags alone, so a stray detach does not lift a lock set by another action.
  if (parent == nullptr || parent == &CScene::g_scene.GetRoot()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionDetachPlayer: Player was not attached to anything.\n");
    return;
  }
  avatar->Detach();
  player->Disable(PlayerRestriction::kAttached);
  player->Disable(PlayerRestriction::kFirstLock);
  player->Enable(PlayerRestriction::kMovement);
}

CScriptedGagAction* ActionDetachPlayerFromMMG::Create(TriggerObject&) { return new ActionDetachPlayerFromMMG; }

// Without a player holding a mounted machine gun this returns with carryOn unchanged, and the
// sequence goes on without the delay.
void ActionDetachPlayerFromMMG::StartGagAction(IGagActor& actor, bool& carryOn) {
  IAvatarContext* player = SceneLocalPlayer();
  CWeapon* weapon = player != nullptr ? player->GetCurrentWeapon() : nullptr;
  if (weapon == nullptr || weapon->GetProperties().weaponClass != WeaponClass::kMountedMachineGun) return;
  // Firing stops before the dismount message, while the gun is still the player's current weapon.
  if (weapon->IsFiring()) weapon->StopFiring();
  AI::RuntimeRig::IRigRider* rider = player->AsRigRider();
  if (AI::RuntimeRig::MMGPoint* gun = rider != nullptr ? rider->GetMMGPoint() : nullptr) {
    SimpleEvent dismount(ScriptMessage::kDismount);
    gun->HandleEventOrMessage(dismount);
  }
  // The block and the timed resume belong together: carryOn alone would leave the sequence
  // standing. The delay applies even when no gun point was found to take the message.
  carryOn = false;
  actor.NextActionDelayed(kDismountFrames);
}

CScriptedGagAction* ActionKillPlayer::Create(TriggerObject&) { return new ActionKillPlayer; }

void ActionKillPlayer::StartGagAction(IGagActor&, bool&) {
  // Death comes through the ordinary health change, not a separate kill call.
  if (IAvatarContext* player = PlayerOr("ActionKillPlayer: No Player in scene.\n")) {
    player->ModifyHealth(kKillingHealthChange);
  }
}

CScriptedGagAction* ActionPlayerInvincible::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  // The record holds seconds and a whole percentage, the action frames and a fraction: 25 becomes
  // 0.25.
  return new ActionPlayerInvincible(property.GetBool(kInvincibleOn),
                                    GagSecondsToFrames(property.GetFloat(kInvincibleSeconds)),
                                    static_cast<float>(property.GetInt(kInvincibleDamagePercent)) / 100.0f);
}

void ActionPlayerInvincible::StartGagAction(IGagActor&, bool&) {
  // The god mode cheat wins over the script in both directions, so a sequence that switches
  // invincibility off cannot take it from a cheating player.
  if (g_cheats.flags[SCheatFlags::kGodMode] != 0) return;
  IAvatarContext* player = SceneLocalPlayer();
  if (player == nullptr) return;
  if (m_on) {
    player->SetInvincibility(true, m_frames, m_healthFraction);
  } else {
    player->SetInvincibility(false, 0.0f, 0.0f);
  }
}

CScriptedGagAction* ActionPlayerShellShock::Create(TriggerObject& record) {
  return new ActionPlayerShellShock(static_cast<int32_t>(record.GetEnum(kShellShockKind)));
}

void ActionPlayerShellShock::StartGagAction(IGagActor&, bool&) {
  if (IAvatarContext* player = SceneLocalPlayer()) player->ActivateShellShock(m_kind, 1.0f);
}

CScriptedGagAction* ActionPlayerAirDrop::Create(TriggerObject& record) {
  return new ActionPlayerAirDrop(static_cast<int32_t>(record.GetEnum(kAirDropStage)));
}

void ActionPlayerAirDrop::StartGagAction(IGagActor&, bool&) {
  static constexpr uint32_t kStageEvents[kLastStage + 1] = {ScriptEvent::kAirDropStage0, ScriptEvent::kAirDropStage1,
                                                            ScriptEvent::kAirDropStage2, ScriptEvent::kAirDropStage3,
                                                            ScriptEvent::kParachuteDrop};
  // The stage comes straight from the record and indexes the table, so values outside 0 to
  // kLastStage must stop here.
  if (m_stage < 0 || m_stage > kLastStage) return;
  IAvatarContext* player = SceneLocalPlayer();
  SceneNode* avatar = player != nullptr ? player->GetAvatarNode() : nullptr;
  if (avatar == nullptr) return;
  avatar->TriggerScriptEvent(static_cast<int>(kStageEvents[m_stage]), avatar);
  // The first and last stages also switch the view mode; the stages between leave it as it is.
  if (m_stage == 0 || m_stage == kLastStage) player->SetViewMode(IAvatarContext::kViewLockedFreeLook, true);
}

CScriptedGagAction* ActionPlayerOpenChute::Create(TriggerObject&) { return new ActionPlayerOpenChute; }
CScriptedGagAction* ActionPlayerICS::Create(TriggerObject&) { return new ActionPlayerICS; }

CScriptedGagAction* ActionTeleportToLocation::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionTeleportToLocation(property.GetFloat(kX), property.GetFloat(kY), property.GetFloat(kZ));
}

void ActionTeleportToLocation::StartGagAction(IGagActor&, bool&) {
  IAvatarContext* player = SceneLocalPlayer();
  SceneNode* avatar = player != nullptr ? player->GetAvatarNode() : nullptr;
  if (avatar == nullptr) return;
  // The avatar's current matrix is copied and only its position replaced, so the player keeps the
  // same facing. PlayerTeleported comes last, when the new place is already set.
  CMatrix matrix = avatar->GetTMLocalToWorld();
  matrix.SetPos(CVector3(m_x, m_y, m_z));
  avatar->SetTMLocalToWorld(matrix);
  player->PlayerTeleported();
}

CScriptedGagAction* ActionLookAtTarget::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  // The look and wait switches are read by presence: a record that has the property counts as on,
  // whatever its text says.
  return new ActionLookAtTarget(property.GetString(kLookAt) != nullptr, property.GetString(kLookAtWait) != nullptr,
                                record.GetList(kGroups), GagSecondsToFrames(property.GetFloat(kLookAtFirstSeconds)),
                                GagSecondsToFrames(property.GetFloat(kLookAtHoldSeconds)), property.GetInt(kBoneIndex));
}

void ActionLookAtTarget::StartGagAction(IGagActor& actor, bool& carryOn) {
  CinematicTools::LookAtController* looks = CinematicTools::LookAtController::m_pLookAtController;
  if (looks == nullptr) return;
  if (!m_look) {
    looks->Catch();
    return;
  }
  // A look needs exactly one group. With none or several nothing is requested, and since carryOn
  // is still untouched the sequence does not block, even for a record that waits.
  if (m_groups.GetCount() != 1) return;
  CinematicTools::PitchProperties request;
  request.groups = m_groups;
  request.firstDuration = m_firstFrames;
  request.holdDuration = m_holdFrames;
  request.wait = m_wait;
  request.actor = &actor;
  request.attachPointId = static_cast<uint32_t>(m_bone);
  // Blocks before the request is handed over. The request carries the actor and the wait flag;
  // without the wait the sequence runs on during the look.
  if (m_wait) carryOn = false;
  looks->Pitch(request);
}

CScriptedGagAction* ActionEndTheLevel::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  // Components are meant to be 0 to 255; the cast keeps the low eight bits, so 256 would become 0.
  // Alpha is fixed at opaque.
  const CColor color{static_cast<uint8_t>(property.GetInt(kRed)), static_cast<uint8_t>(property.GetInt(kGreen)),
                     static_cast<uint8_t>(property.GetInt(kBlue)), 255};
  return new ActionEndTheLevel(property.GetBool(kEndSuccess), property.GetFloat(kEndTimer), color,
                               property.GetBool(kEndFadeOut));
}

void ActionEndTheLevel::StartGagAction(IGagActor&, bool&) {
  if (g_GameSettings.IsMultiplayer()) return;
  // The player is optional here: text, level end and fade below run without one.
  if (IAvatarContext* player = SceneLocalPlayer()) {
    // The player's in-context scene, when one runs, shuts down.
    if (AI::RuntimeRig::IRigRider* rider = player->AsRigRider()) {
      SimpleEvent shutDown(ScriptMessage::kShutDown);
      rider->SendToPICSController(shutDown);
    }
    player->SetInvincibility(true, 0.0f, 0.0f);
  }
  const char* text = System::StringTable::Find(m_success ? kSuccessTextId : kFailureTextId);
  // The built-in text stands in when the string table lacks the id.
  if (text == nullptr) text = m_success ? kSuccessText : kFailureText;
  if (auto show = kestrel::script::g_steps.showEndText) show(text, m_seconds);
  const kestrel::game::Services& services = kestrel::game::g_services;
  // Text and level end share the same timer in seconds; the fader below wants frames, hence the
  // conversion there.
  if (services.startDelayedEndLevel != nullptr) services.startDelayedEndLevel(m_success, m_seconds);
  if (m_fadeOut) {
    CFader::FadeOut(m_color, GagSecondsToFrames(m_seconds), true, 0, kEndOfLevelFadeMode);
  } else {
    // Without a fade-out the cross-fade runs from the colour to itself with zero length, so there
    // is no gradual change.
    CFader::CrossFade(m_color, m_color, 0.0f, true, 0, kEndOfLevelFadeMode);
  }
}
