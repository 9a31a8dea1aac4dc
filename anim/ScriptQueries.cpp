#include "anim/ScriptQueries.h"

#include <strings.h>

extern "C" {
#include <lua.h>
}

#include "anim/Choreographer.h"
#include "anim/LUA.h"
#include "anim/ScriptCharacter.h"
#include "core/CRC32.h"
#include "game/Services.h"

namespace {

using ORVO::Anim::Pose::Choreographer;
using ORVO::Anim::Pose::ScriptCharacter;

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

int Push(lua_State* state, double value) {
  lua_pushnumber(state, value);
  return 1;
}

int Raise(lua_State* state, const char* message) {
  lua_pushstring(state, message);
  return lua_error(state);
}

// The one text argument of a query: raises `missing` without an argument, `notText`
// for another type.
const char* TextArgument(lua_State* state, const char* missing, const char* notText) {
  if (lua_gettop(state) < 1) Raise(state, missing);
  if (!lua_isstring(state, 1)) Raise(state, notText);
  return lua_tostring(state, 1);
}

// Exactly one text argument.
void CheckOneText(lua_State* state, const char* wrongCount, const char* notText) {
  if (lua_gettop(state) != 1) Raise(state, wrongCount);
  if (!lua_isstring(state, 1)) Raise(state, notText);
}

int GetWeaponType(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const uint32_t crc = soldier != nullptr ? soldier->GetSlot0WeaponClass() : 0;
  if (crc == 0x985ed31cu || crc == 0x8f243751u) return Push(state, 2);
  return Push(state, crc == 0x51ce3554u ? 1 : 0);
}

int GetBulletType(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const int kind = soldier != nullptr ? soldier->GetLastDamage().weaponKind : 0;
  if (kind == 2 || kind == 6 || kind == 18 || kind == 19 || kind == 20) return Push(state, 1);
  return Push(state, kind == 3 || kind == 24 ? 2 : 0);
}

int GetAmmo(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const int clip = soldier != nullptr ? soldier->GetSlot0WeaponClip() : 0;
  return Push(state, clip > 1 ? 2 : clip);
}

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

int GetHealthPercentage(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const float maximum = soldier != nullptr ? soldier->GetMaxHealth() : 0.0f;
  return Push(state, maximum > 0.0f ? soldier->GetHealth() / maximum : 0.0f);
}
int GetHealthState(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  if (soldier == nullptr) return Push(state, 0);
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
  ORVO::Anim::Pose::ChoreographerClient* client = LUAGetCurrentClient();
  return Push(state, client != nullptr ? client->GetValue(name) : 0.0f);
}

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
  if (strcasecmp(side, "left") == 0) return Push(state, (flags & 0x1800u) == 0x1800u ? 1 : 0);
  if (strcasecmp(side, "right") == 0) return Push(state, (flags & 0x60000u) == 0x60000u ? 1 : 0);
  return Push(state, 0);
}
int GetAirDropRigType(lua_State* state) {
  const ScriptCharacter* soldier = Soldier();
  const uint32_t type = soldier != nullptr ? soldier->GetRigType() : 0;
  return Push(state, type == 0xa1c898ceu ? 1 : (type == 0xa2a77435u ? 2 : 0));
}

int GetLevelID(lua_State* state) {
  kestrel::game::CurrentLevelInfo info;
  const auto current = kestrel::game::g_services.currentLevel;
  if (current == nullptr || !current(&info)) return Push(state, 1);
  return Push(state, info.id);
}

// The queries of characters that only player parts, weapon models and avatar bodies
// are: no animated object of those kinds answers through ScriptCharacter, so each
// pushes 0 (the answer for a character of another kind).
int PushZero(lua_State* state) { return Push(state, 0); }
int TextThenZero(lua_State* state) {
  if (lua_gettop(state) < 1 || !lua_isstring(state, 1)) return Raise(state, "Parameter should be string");
  return Push(state, 0);
}
int StartScriptDeath(lua_State* state) {
  TextArgument(state, "Incorrect argument to function 'StartScriptDeath'",
               "Parameter passed to 'StartScriptDeath' should be string");
  return 0;
}

struct Query {
  const char* name;
  lua_CFunction function;
};

constexpr Query kQueries[] = {
    {"GetWeaponType", GetWeaponType},
    {"GetMPWeaponType", PushZero},
    {"GetBulletType", GetBulletType},
    {"GetAmmo", GetAmmo},
    {"GetHitLocation", GetHitLocation},
    {"GetFireAnimation", PushZero},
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
    {"GetPlayerWeaponHasUpgrade", TextThenZero},
    {"GetPlayerAttachingUpgrade", TextThenZero},
    {"GetWeaponSpecialReloadCounter", PushZero},
    {"GetMMGBlendParamX", GetMMGBlendParamX},
    {"GetMMGBlendParamY", GetMMGBlendParamY},
    {"GetPlayerSpeed", PushZero},
    {"GetPlayerHeadTurn", PushZero},
    {"GetPlayerHeadLook", PushZero},
    {"GetPlayerStrafe", PushZero},
    {"GetPlayerTurnSpeed", PushZero},
    {"GetPlayerLookSpeed", PushZero},
    {"GetPlayerHitReactionBlend", PushZero},
    {"GetMPAvatarSpeed", PushZero},
    {"GetMPAvatarPeek", PushZero},
    {"GetMPAvatarLean", PushZero},
    {"GetMPAvatarHitDirection", PushZero},
    {"GetMPAvatarMoveGroupBlend", PushZero},
    {"GetPlayerMMGControllerX", PushZero},
    {"GetPlayerMMGControllerZ", PushZero},
    {"GetMPAvatarStrafingDirection", PushZero},
    {"GetMPAvatarFwdBckBlend", PushZero},
    {"GetMPAvatarFwdBlend", PushZero},
    {"GetMPAvatarBckBlend", PushZero},
    {"GetMPAvatarIdleMvBlend", PushZero},
    {"GetRigHasFullVisibility", GetRigHasFullVisibility},
    {"GetIsNemesis", GetIsNemesis},
    {"GetRallyModeActive", PushZero},
    {"GetAirDropRigType", GetAirDropRigType},
    {"GetLevelID", GetLevelID},
};
static_assert(sizeof kQueries / sizeof kQueries[0] == 54);

}  // namespace

void RegisterScriptQueries(lua_State* state) {
  for (const Query& query : kQueries) {
    lua_pushcfunction(state, query.function);
    lua_setglobal(state, query.name);
  }
}

int ScriptQueryCount() { return static_cast<int>(sizeof kQueries / sizeof kQueries[0]); }
