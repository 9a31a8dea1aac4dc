/*
 * Answers the Lua animation scripts' questions about the character whose script is running. A
 * table pairs global names with C functions, and RegisterScriptQueries must put them into a Lua
 * state before its scripts call them. The character queries start from the current client, narrow
 * its character to a soldier, a player part or an avatar body where needed, and push one number,
 * with a fallback when that lookup fails. Bad text arguments raise a Lua error instead. No state
 * is kept here between calls.
 */
#include "anim/ScriptQueries.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <lua.h>
}

#include "anim/Choreographer.h"
#include "anim/LUA.h"
#include "anim/RigType.h"
#include "anim/ScriptCharacter.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "game/Services.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/WeaponClass.h"

namespace {

using ORVO::Anim::Pose::Choreographer;
using ORVO::Anim::Pose::ScriptCharacter;

// Looked up again for each query, so an answer follows whichever client is current at the call.
// Null without a client or without a character behind it.
ScriptCharacter* Character() {
  ORVO::Anim::Pose::ChoreographerClient* client = LUAGetCurrentClient();
  return client != nullptr ? client->GetScriptCharacter() : nullptr;
}

ScriptCharacter* Soldier() {
  ScriptCharacter* character = Character();
  return character != nullptr && character->IsScriptSoldier() ? character : nullptr;
}

Choreographer* CharacterChoreographer() {
  ScriptCharacter* character = Character();
  return character != nullptr ? character->GetScriptChoreographer() : nullptr;
}

// Returns the number of results Lua is to take from the stack, so a query can end with it.
int Push(lua_State* state, double value) {
  lua_pushnumber(state, value);
  return 1;
}

// lua_error jumps out of the query and doesn't return; the int only lets it stand in a return
// statement. The argument checks rely on this to stop before reading a bad argument.
int Raise(lua_State* state, const char* message) {
  lua_pushstring(state, message);
  return lua_error(state);
}

// The one text argument of a query: raises `missing` without an argument, `notText`
// for another type.
const char* TextArgument(lua_State* state, const char* missing, const char* notText) {
  if (lua_gettop(state) < 1) Raise(state, missing);
  // lua_isstring accepts numbers too, and lua_tostring turns them into text: 12 arrives as "12".
  // The pointer belongs to Lua and is good while the argument stays on the stack.
  if (!lua_isstring(state, 1)) Raise(state, notText);
  return lua_tostring(state, 1);
}

// Exactly one text argument.
void CheckOneText(lua_State* state, const char* wrongCount, const char* notText) {
  // Stricter than TextArgument, which lets extra arguments pass.
  if (lua_gettop(state) != 1) Raise(state, wrongCount);
  if (!lua_isstring(state, 1)) Raise(state, notText);
}

int GetWeaponType(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const uint32_t crc = soldier != nullptr ? soldier->GetSlot0WeaponClass() : 0;
  if (crc == WeaponClass::kBurstGun || crc == WeaponClass::kSecondBurstGun) return Push(state, 2);
  return Push(state, crc == WeaponClass::kSingleShotGun ? 1 : 0);
}

// Kinds 2, 6 and 18 to 20 give 1, kinds 3 and 24 give 2, and the rest, or no soldier, give 0.
int GetBulletType(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const int kind = soldier != nullptr ? soldier->GetLastDamage().weaponKind : 0;
  if (kind == 2 || kind == 6 || kind == 18 || kind == 19 || kind == 20) return Push(state, 1);
  return Push(state, kind == 3 || kind == 24 ? 2 : 0);
}

int GetAmmo(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const int clip = soldier != nullptr ? soldier->GetSlot0WeaponClip() : 0;
  // Tells apart empty, last round and more: clips of 0, 1 and 30 give 0, 1 and 2.
  return Push(state, clip > 1 ? 2 : clip);
}

// Shifted up by one to leave 0 for no soldier: a stored location 0 reads as 1, and 3 as 4.
// GetHitDirection and GetHitType shift the same way; intensity and damage don't, so their 0 is
// ambiguous.
int GetHitLocation(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  return Push(state, soldier != nullptr ? soldier->GetLastDamage().hitLocation + 1 : 0);
}
int GetHitIntensity(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  return Push(state, soldier != nullptr ? soldier->GetLastDamage().intensity : 0.0f);
}
int GetHitDamage(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  return Push(state, soldier != nullptr ? soldier->GetLastDamage().amount : 0.0f);
}
int GetHitDirection(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  return Push(state, soldier != nullptr ? soldier->GetLastDamage().hitDirection + 1 : 0);
}
int GetHitType(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  return Push(state, soldier != nullptr ? soldier->GetLastDamage().damageType + 1 : 0);
}

// A fraction, not a percentage: 30 of 120 health gives 0.25. It isn't clamped, so health above the
// maximum gives more than 1.
int GetHealthPercentage(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const float maximum = soldier != nullptr ? soldier->GetMaxHealth() : 0.0f;
  // This test prevents a division by zero and also guards the pointer, as maximum stays 0 without
  // a soldier.
  return Push(state, maximum > 0.0f ? soldier->GetHealth() / maximum : 0.0f);
}
int GetHealthState(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  if (soldier == nullptr) return Push(state, 0);
  // State 1 reads as 2 and the others as 1, leaving 0 for no soldier.
  return Push(state, soldier->GetHealthState() == 1 ? 2 : 1);
}
int GetTargetIsBelow(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  return Push(state, soldier != nullptr ? soldier->GetTargetIsBelow() : 0.0f);
}
int GetIsNemesis(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  return Push(state, soldier != nullptr && soldier->GetIsNemesis() ? 1 : 0);
}

int GetStateVariable(lua_State* state) {
  const char* name = TextArgument(state, "Incorrect argument to function 'GetStateVariable'",
                                  "Parameter passed to 'GetStateVariable' should be string");
  // Asks the client itself, so a client without a script character can answer too.
  ORVO::Anim::Pose::ChoreographerClient* client = LUAGetCurrentClient();
  return Push(state, client != nullptr ? client->GetValue(name) : 0.0f);
}

// Only checks its argument. Returning 0 hands the script no result at all, which is not the same
// as pushing the number 0.
int NPCDescribeBlock(lua_State* state) {
  CheckOneText(state, "Incorrect argument to function 'LUANPCDescribeBlock'",
               "Parameter passed to 'LUANPCDescribeBlock' should be string [name of player block animation]");
  return 0;
}
int NPCDescribeHitReaction(lua_State* state) {
  CheckOneText(state, "Incorrect argument to function 'LUANPCDescribeHitReaction'",
               "Parameter passed to 'LUANPCDescribeHitReaction' should be string [name of player hit reaction "
               "animation]");
  return 0;
}
int RegisterMeleeAnim(lua_State*) { return 0; }

int GetCorePose(lua_State* state) {
  const Choreographer* choreographer = CharacterChoreographer();
  return Push(state, choreographer != nullptr ? choreographer->GetCorePose() : 0);
}
int GetMMGBlendParamX(lua_State* state) {
  const Choreographer* choreographer = CharacterChoreographer();
  return Push(state, choreographer != nullptr ? choreographer->GetCharacterState().GetMMGBlendParamX() : 0.0f);
}
int GetMMGBlendParamY(lua_State* state) {
  const Choreographer* choreographer = CharacterChoreographer();
  return Push(state, choreographer != nullptr ? choreographer->GetCharacterState().GetMMGBlendParamY() : 0.0f);
}

int GetRigHasFullVisibility(lua_State* state) {
  const char* side = TextArgument(state, "Incorrect argument to function 'GetRigHasFullVisibility'",
                                  "Parameter passed to 'GetRigHasFullVisibility' should be string");
  const ScriptCharacter* soldier = Soldier();
  const uint32_t flags = soldier != nullptr ? soldier->GetRigFlags() : 0;
  // Both bits of a side's pair must be set: flags of 0x0800 hold one of the two in 0x1800 and give
  // 0, while 0x1800 gives 1. Letter case is ignored, and other words give 0.
  if (strcasecmp(side, "left") == 0) return Push(state, (flags & 0x1800u) == 0x1800u ? 1 : 0);
  if (strcasecmp(side, "right") == 0) return Push(state, (flags & 0x60000u) == 0x60000u ? 1 : 0);
  return Push(state, 0);
}
// The aircraft door rig gives 0, like any other rig type or no soldier.
int GetAirDropRigType(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const uint32_t type = soldier != nullptr ? soldier->GetRigType() : 0;
  return Push(state, type == RigType::kAircraftSeat ? 1 : (type == RigType::kSecondAirDrop ? 2 : 0));
}

int GetLevelID(lua_State* state) {
  kestrel::game::CurrentLevelInfo info;
  const auto current = kestrel::game::g_services.currentLevel;
  // The fallback is 1 here, not 0, both when no service is set and when it reports no level.
  if (current == nullptr || !current(&info)) return Push(state, 1);
  return Push(state, info.id);
}

// ---- Parts of the player: 0 when the character's parent is no player.

using ORVO::Anim::Pose::ScriptPlayer;

// The field is a template argument, so each instance is a function of its own with the plain
// signature Lua takes, and a new float blend needs just a field and a table entry.
template <float ScriptPlayer::*field>
int PlayerBlend(lua_State* state) {
  ScriptCharacter* character = Character();
  ScriptPlayer player;
  return Push(state, character != nullptr && character->GetScriptPlayer(player) ? player.*field : 0.0f);
}

// ---- Multiplayer avatar bodies: 0 for any other character.

using ORVO::Anim::Pose::ScriptAvatar;

using kestrel::core::kPi;

bool Avatar(ScriptAvatar& avatar) {
  const ScriptCharacter* character = Character();
  return character != nullptr && character->GetScriptAvatar(avatar);
}

// A direction (radians) from full left, 0, to full right, 1, over the half turn ahead.
float HalfTurnBlend(float angle) { return (kPi / 2.0f + std::clamp(angle, -kPi / 2.0f, kPi / 2.0f)) / kPi; }

template <float ScriptAvatar::*field>
int AvatarValue(lua_State* state) {
  ScriptAvatar avatar;
  return Push(state, Avatar(avatar) ? avatar.*field : 0.0f);
}

int GetMPWeaponType(lua_State* state) {
  ScriptAvatar avatar;
  const uint32_t crc = Avatar(avatar) ? avatar.weaponClass : 0;
  // The iron-sights gun counts as 2 here, while GetWeaponType has no case for it.
  if (crc == WeaponClass::kBurstGun || crc == WeaponClass::kIronSightsGun || crc == WeaponClass::kSecondBurstGun)
    return Push(state, 2);
  return Push(state, crc == WeaponClass::kSingleShotGun ? 1 : 0);
}
// Movement along z is left out: a velocity of (0.3, 0.4, 2) counts as 0.5 units a frame before
// scaling.
int GetMPAvatarSpeed(lua_State* state) {
  ScriptAvatar avatar;
  if (!Avatar(avatar)) return Push(state, 0);
  // Units a frame to units a second.
  return Push(state,
              std::sqrt(avatar.velocity.x * avatar.velocity.x + avatar.velocity.y * avatar.velocity.y) * kTicksPerSecond);
}
int GetMPAvatarHitDirection(lua_State* state) {
  ScriptAvatar avatar;
  return Push(state, Avatar(avatar) ? avatar.hitDirection + 1 : 0);
}
// Straight ahead, 0 radians, gives 0.5 and a quarter turn to the right gives 1. Directions further
// round stay at the nearer end.
int GetMPAvatarForwardBlend(lua_State* state) {
  ScriptAvatar avatar;
  return Push(state, Avatar(avatar) ? HalfTurnBlend(avatar.moveDirection) : 0.0f);
}
int GetMPAvatarStrafingDirection(lua_State* state) {
  ScriptAvatar avatar;
  if (!Avatar(avatar)) return Push(state, 0);
  // Spreads the whole turn over 0 to 1, not just the half ahead: -pi gives 0, 0 gives 0.5, pi / 2
  // gives 0.75 and pi gives 1.
  return Push(state, std::clamp(0.5f + avatar.moveDirection / (2.0f * kPi), 0.0f, 1.0f));
}
int GetMPAvatarBckBlend(lua_State* state) {
  ScriptAvatar avatar;
  if (!Avatar(avatar)) return Push(state, 0);
  // The direction seen from behind: a half turn on, brought back into the turn.
  float behind = avatar.moveDirection + kPi;
  // One subtraction is enough for directions from -pi to pi, where the sum is at most 2 pi. A
  // direction of 3 pi / 4 becomes 7 pi / 4, then -pi / 4, and blends to 0.25; straight back, pi,
  // becomes 0 and blends to 0.5.
  if (behind > kPi) behind -= 2.0f * kPi;
  return Push(state, HalfTurnBlend(behind));
}

// ---- First-person weapon models. The five weapon-state names read nothing and answer
// 0.
int PushZero(lua_State* state) { return Push(state, 0); }

// 1 on the weapon's last shot: its clip holds exactly one round.
int GetFireAnimation(lua_State* state) {
  const ScriptCharacter* character = Character();
  return Push(state, character != nullptr && character->GetWeaponModelClip() == 1 ? 1 : 0);
}

// The id of an upgrade named by the one text argument.
uint32_t UpgradeArgument(lua_State* state) {
  if (lua_gettop(state) < 1 || !lua_isstring(state, 1)) Raise(state, "Parameter should be string");
  return ZQ::CRC32::CalcString(lua_tostring(state, 1));
}
int GetPlayerWeaponHasUpgrade(lua_State* state) {
  // Read before the character, so a bad argument raises even when there is no character to ask.
  const uint32_t id = UpgradeArgument(state);
  const ScriptCharacter* character = Character();
  return Push(state, character != nullptr && character->GetWeaponHasUpgrade(id) ? 1 : 0);
}
int GetPlayerAttachingUpgrade(lua_State* state) {
  const uint32_t id = UpgradeArgument(state);
  const ScriptCharacter* character = Character();
  return Push(state, character != nullptr && character->GetAttachingUpgrade(id) ? 1 : 0);
}
// Asking can change the answer, as a part of the player advances its counter with each call. Call
// it once per question; this is also why the character isn't const here.
int GetWeaponSpecialReloadCounter(lua_State* state) {
  ScriptCharacter* character = Character();
  return Push(state, character != nullptr ? character->GetSpecialReloadCounter() : 0);
}

// 1 while the rally mode of the scene's first avatar, a player, is active.
int GetRallyModeActive(lua_State* state) {
  // Asks the scene, not the current client, so the answer doesn't depend on whose script is
  // running.
  const IAvatarContext* player = SceneNodeCast<IAvatarContext>(CScene::g_scene.GetAvatar(0));
  return Push(state, player != nullptr && player->IsPlayer() && player->IsRallyModeActive() ? 1 : 0);
}

int StartScriptDeath(lua_State* state) {
  const char* className = TextArgument(state, "Incorrect argument to function 'StartScriptDeath'",
                                       "Parameter passed to 'StartScriptDeath' should be string");
  // The name is Lua's memory, so an object that needs it after this call must copy it. Without a
  // character the request is dropped silently.
  if (ScriptCharacter* character = Character()) character->StartScriptDeath(className);
  return 0;
}

struct Query {
  const char* name;
  lua_CFunction function;
};

// Scripts find a query by the exact spelling on the left, so renaming an entry breaks those that
// call it. Names may share a function, as GetCorePose and NPCGetCorePose do.
constexpr Query kQueries[] = {
    {"GetWeaponType", GetWeaponType},
    {"GetMPWeaponType", GetMPWeaponType},
    {"GetBulletType", GetBulletType},
    {"GetAmmo", GetAmmo},
    {"GetHitLocation", GetHitLocation},
    {"GetFireAnimation", GetFireAnimation},
    {"GetHitIntensity", GetHitIntensity},
    {"GetHitDamage", GetHitDamage},
    {"GetHitDirection", GetHitDirection},
    {"GetHitType", GetHitType},
    {"GetHealthPercentage", GetHealthPercentage},
    {"GetHealthState", GetHealthState},
    {"GetTargetIsBelow", GetTargetIsBelow},
    {"GetStateVariable", GetStateVariable},
    {"StartScriptDeath", StartScriptDeath},
    {"RegisterMeleeAnim", RegisterMeleeAnim},
    {"NPCDescribeBlock", NPCDescribeBlock},
    {"NPCDescribeHitReaction", NPCDescribeHitReaction},
    {"NPCGetCorePose", GetCorePose},
    {"GetCorePose", GetCorePose},
    {"GetPlayerWeaponState", PushZero},
    {"GetPlayerWeaponCondtion", PushZero},
    {"GetPlayerWeaponHand", PushZero},
    {"GetPlayerWeaponAnimIndex", PushZero},
    {"GetPlayerWeaponIsDualReload", PushZero},
    {"GetPlayerWeaponHasUpgrade", GetPlayerWeaponHasUpgrade},
    {"GetPlayerAttachingUpgrade", GetPlayerAttachingUpgrade},
    {"GetWeaponSpecialReloadCounter", GetWeaponSpecialReloadCounter},
    {"GetMMGBlendParamX", GetMMGBlendParamX},
    {"GetMMGBlendParamY", GetMMGBlendParamY},
    {"GetPlayerSpeed", PlayerBlend<&ScriptPlayer::movementSpeed>},
    {"GetPlayerHeadTurn", PlayerBlend<&ScriptPlayer::headTurn>},
    {"GetPlayerHeadLook", PlayerBlend<&ScriptPlayer::headLook>},
    {"GetPlayerStrafe", PlayerBlend<&ScriptPlayer::strafe>},
    {"GetPlayerTurnSpeed", PlayerBlend<&ScriptPlayer::turnSpeed>},
    {"GetPlayerLookSpeed", PlayerBlend<&ScriptPlayer::lookSpeed>},
    {"GetPlayerHitReactionBlend", PlayerBlend<&ScriptPlayer::hitReactionBlend>},
    {"GetMPAvatarSpeed", GetMPAvatarSpeed},
    {"GetMPAvatarPeek", AvatarValue<&ScriptAvatar::peek>},
    {"GetMPAvatarLean", AvatarValue<&ScriptAvatar::lean>},
    {"GetMPAvatarHitDirection", GetMPAvatarHitDirection},
    {"GetMPAvatarMoveGroupBlend", GetMPAvatarForwardBlend},
    {"GetPlayerMMGControllerX", PlayerBlend<&ScriptPlayer::mountedGunX>},
    {"GetPlayerMMGControllerZ", PlayerBlend<&ScriptPlayer::mountedGunZ>},
    {"GetMPAvatarStrafingDirection", GetMPAvatarStrafingDirection},
    {"GetMPAvatarFwdBckBlend", AvatarValue<&ScriptAvatar::forwardBackBlend>},
    {"GetMPAvatarFwdBlend", GetMPAvatarForwardBlend},
    {"GetMPAvatarBckBlend", GetMPAvatarBckBlend},
    {"GetMPAvatarIdleMvBlend", AvatarValue<&ScriptAvatar::idleMoveBlend>},
    {"GetRigHasFullVisibility", GetRigHasFullVisibility},
    {"GetIsNemesis", GetIsNemesis},
    {"GetRallyModeActive", GetRallyModeActive},
    {"GetAirDropRigType", GetAirDropRigType},
    {"GetLevelID", GetLevelID},
};
// Adding or removing an entry must change this number too, or the build stops.
static_assert(sizeof kQueries / sizeof kQueries[0] == 54);

}  // namespace

// Globals belong to one Lua state, so each new state needs its own call. A global already holding
// one of these names is replaced.
void RegisterScriptQueries(lua_State* state) {
  for (const Query& query : kQueries) {
    lua_pushcfunction(state, query.function);
    lua_setglobal(state, query.name);
  }
}

int ScriptQueryCount() { return static_cast<int>(sizeof kQueries / sizeof kQueries[0]); }
