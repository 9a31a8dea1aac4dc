// The weapon scripts, by the weapon classes they run (player/weapon/WeaponScriptKinds.h):
// a model tries them in this order, the ordinary guns' script last.
#include "player/weapon/WeaponScriptKinds.h"

#include <iterator>

#include "player/scripts/GrenadeScript.h"
#include "player/scripts/InventoryScript.h"
#include "player/scripts/MMGScript.h"
#include "player/scripts/ParachuteScript.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/scripts/TankMainGunScript.h"
#include "player/scripts/ToolsScript.h"
#include "player/scripts/WeaponScript.h"

namespace {

template <class Script>
bool RunsClassOf(uint32_t weaponClass) {
  return weaponClass == Script::kWeaponClass;
}

// The script learns the model and the arms of the player holding it (none without a
// player).
template <class Script>
void SetOwnersOf(BSObject* object, PlayerWeaponObject& model) {
  Script* script = Script::Of(object);
  if (script == nullptr) return;
  const Player* owner = model.GetOwningPlayer();
  script->SetOwners(&model, owner != nullptr ? owner->GetArms() : nullptr);
}

constexpr WeaponScriptKind kKinds[] = {
    {&RunsClassOf<ParachuteScript>, ParachuteScript::kClassName, false, &SetOwnersOf<ParachuteScript>},
    // A multiplayer game's items have no script.
    {&RunsClassOf<InventoryScript>, InventoryScript::kClassName, true, &SetOwnersOf<InventoryScript>},
    {&RunsClassOf<ToolsScript>, ToolsScript::kClassName, false, &SetOwnersOf<ToolsScript>},
    {&GrenadeScript::RunsWeaponClass, GrenadeScript::kClassName, false, &SetOwnersOf<GrenadeScript>},
    {&RunsClassOf<MMGScript>, MMGScript::kClassName, false, &SetOwnersOf<MMGScript>},
    {&RunsClassOf<TankMainGunScript>, TankMainGunScript::kClassName, false, &SetOwnersOf<TankMainGunScript>},
    {&WeaponScript::RunsWeaponClass, WeaponScript::kClassName, false, &SetOwnersOf<WeaponScript>},
};

void InitClasses() {
  WeaponScript::InitClass();
  GrenadeScript::InitClass();
  MMGScript::InitClass();
  TankMainGunScript::InitClass();
  ParachuteScript::InitClass();
  InventoryScript::InitClass();
  ToolsScript::InitClass();
}

}  // namespace

constinit const WeaponScriptList g_weaponScripts{std::span<const WeaponScriptKind>(kKinds), &InitClasses};
