// Grenade cooking under the letterbox: while a cinematic's letterbox is open the
// player cannot throw, so a grenade held with its pin pulled is put back rather than
// left to go off in his hand. A grenade is known by its script, the only one that can
// cook, whatever its definition or weapon class.
#include "player/Player/IGrenadeCooking.h"
#include "player/Player/Player.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "game/EventReceivers.h"
#include "scriptobjects/BSObject.h"

void Player::CheckForCookingGrenade() {
  CCamera* camera = GetCamera();
  if (camera == nullptr) return;
  const auto letterBoxOpen = kestrel::player::g_steps.letterBoxOpen;
  if (letterBoxOpen != nullptr && letterBoxOpen(*camera)) StopCookingGrenade();
}

void Player::StopCookingGrenade() {
  const PlayerWeaponObject* model = GetCurrentPlayerWeapon();
  if (model == nullptr) return;
  BSObject* script = model->GetScriptObject();
  auto* grenade = script != nullptr ? dynamic_cast<IGrenadeCooking*>(script->GetStateMachine(0)) : nullptr;
  if (grenade != nullptr && grenade->IsCooking()) grenade->StopCooking();
}
