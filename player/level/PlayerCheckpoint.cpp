/*
 * Turns the first local player's state into a plain record and that record back into state. Fill
 * reads the player, his guns and the level's modifier and voice-call marks; Apply runs Check over
 * the whole record and, once it passes, writes those values back in a fixed order. The inventory
 * is emptied and rebuilt first, then come place, health and modifiers, and the weapon in hand
 * comes last because it is looked up among the rebuilt weapons. The weapon slots are matched by
 * their index in the array, so Fill, Check and Apply must agree on the slot numbers.
 */
#include "player/level/PlayerCheckpoint.h"

#include <cmath>
#include <cstdio>

#include "core/Print.h"
#include "game/CheckpointMgr.h"
#include "objects/CWeapon.h"
#include "objects/EncounterManager.h"
#include "objects/WeaponProperties.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "world/CWorldObject.h"

namespace PlayerCheckpoint {

namespace {

const char* const kSlotNames[4] = {"primary weapon", "secondary weapon", "grenade", "parachute"};

// The scene's first local player; null for none.
Player* LocalPlayer() {
  // Null entries and avatars that do not answer the Player kind are passed over, so the result is
  // the first match in avatar order.
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    if (Player* player = avatar != nullptr ? SceneNodeCast<Player>(avatar) : nullptr) return player;
  }
  return nullptr;
}

// The gun a slot keeps: under the canopy the parachute holds the slot of the gun the
// drop put away, and the checkpoint keeps that gun there (the parachute has its own).
const PlayerWeaponObject* GunOfSlot(const Player& player, const PlayerWeaponObject* slot) {
  // An empty slot and an ordinary gun come back as they are. For a slot holding the parachute the
  // player state's outgoing model is taken instead; without a state, or without such a model, the
  // result is null and the slot is stored as empty.
  if (slot == nullptr || slot->GetDefinitionCrc() != kParachuteWeapon) return slot;
  const PlayerState* state = PlayerState::Of(player);
  return state != nullptr ? state->GetOutgoingModel() : nullptr;
}

// The view: the player's heading and pitch as the rows of a matrix at his position.
CMatrix ViewOf(const Player& player) {
  // The three rows are unit length and at right angles for every yaw and pitch. At yaw 0 and pitch
  // 0, right is (1, 0, 0), front is (0, 1, 0) and their cross product gives up as (0, 0, 1). Right
  // has no z part, so the view never carries roll.
  const float yaw = player.GetYaw();
  const float pitch = player.GetPitch();
  const CVector3 right(std::cos(yaw), std::sin(yaw), 0.0f);
  const CVector3 front(-std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch));
  CMatrix view(true);
  view.SetRight(right);
  view.SetFront(front);
  view.SetUp(right.Cross(front));
  view.SetPos(player.GetPosition());
  return view;
}

// The slot is cleared before the null test, so a missing model leaves an empty slot and not what
// the record held before.
void FillWeapon(const PlayerWeaponObject* model, SCheckpointPlayerDetails::Weapon& weapon) {
  weapon = SCheckpointPlayerDetails::Weapon{};
  if (model == nullptr) return;
  weapon.id = model->GetDefinitionCrc();
  weapon.ammunition[0] = model->GetClip();
  weapon.ammunition[1] = model->GetReserve();
}

// One NaN or infinite component is enough to fail the whole vector.
bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns false for every message, which lets Check write the reason and leave in one statement.
// The text is cut to fit `size`.
template <class... Values>
bool Refuse(char* why, size_t size, const char* format, Values... values) {
  std::snprintf(why, size, format, values...);
  return false;
}

}  // namespace

// Without a local player or a record nothing is written and the answer is false.
bool StorePlayerDetails(SCheckpointPlayerDetails* details) {
  const Player* player = LocalPlayer();
  if (player == nullptr || details == nullptr) return false;
  Fill(*player, *details);
  return true;
}

// The result of Apply is dropped here: a refusal has already been printed, and the restart goes on
// either way.
void RestorePlayerDetails(const SCheckpointPlayerDetails& details) {
  if (Player* player = LocalPlayer()) Apply(*player, details);
}

void Fill(const Player& player, SCheckpointPlayerDetails& details) {
  // Starting from a default record gives the fields set under a condition below, the jump flags
  // and the compartments, a defined value when their condition is false.
  details = SCheckpointPlayerDetails{};
  if (Player::IsJumpLevel()) {
    details.jumpFlags[0] = player.IsDropSequenceDone() ? 1 : 0;
    details.jumpFlags[1] = player.IsDropSequenceEnded() ? 1 : 0;
  }
  details.position = player.GetPosition();
  details.view = ViewOf(player);
  details.health = player.GetHealth();
  details.stateWords[0] = player.GetFlags();
  details.stateWords[1] = static_cast<uint32_t>(player.GetStance());
  if (g_pWorld != nullptr) {
    details.compartments[0] = g_pWorld->GetIdOfCompartmentInSlot(1);
    details.compartments[1] = g_pWorld->GetIdOfCompartmentInSlot(2);
  }
  // Both gun slots go through GunOfSlot because either may hold the parachute during a drop. The
  // parachute itself is stored once, in its own slot, which keeps its id from appearing twice and
  // failing Check.
  FillWeapon(GunOfSlot(player, player.Inventory().GetPrimary()), details.weapons[kPrimarySlot]);
  FillWeapon(GunOfSlot(player, player.Inventory().GetSecondary()), details.weapons[kSecondarySlot]);
  FillWeapon(player.GetGrenadePlayerWeapon(), details.weapons[kGrenadeSlot]);
  FillWeapon(player.Inventory().GetByCRC(kParachuteWeapon), details.weapons[kParachuteSlot]);
  const PlayerWeaponObject* current = player.GetCurrentPlayerWeapon();
  // Zero stands for empty hands. Under the canopy this is the parachute's id, the value by which
  // Apply knows that a drop has to go on.
  details.currentWeapon = current != nullptr ? current->GetDefinitionCrc() : 0;
  for (int i = 0; i < Player::kMaxAcquiredModifiers; ++i) {
    details.modifierIds[i] = player.GetAcquiredModifierCRCByIndex(i);
    // The parts-shown mark is read from the level's modifier found by id, not from the player, and
    // Apply writes it back to the modifier found the same way.
    const WeaponModifier* modifier = details.modifierIds[i] != 0 ? CWeapon::FindModifier(details.modifierIds[i]) : nullptr;
    details.modifierPartsShown[i] = modifier != nullptr && modifier->m_attached ? 1 : 0;
  }
  details.scopeEnabled = player.IsScopeEnabled();
  details.alliedDialogueOff = AI::EncounterManager::IsAlliedAIDDisabled();
  details.axisDialogueOff = AI::EncounterManager::IsAxisAIDDisabled();
}

// Stops at the first failure, so `why` names one fault and stays untouched on success. It only
// reads the record and the level's definitions, which is what lets Apply call it before changing
// anything.
bool Check(const SCheckpointPlayerDetails& details, char* why, size_t size) {
  for (int i = 0; i < 2; ++i) {
    if (details.jumpFlags[i] > 1) return Refuse(why, size, "jump flag %d is %d, not 0 or 1", i, details.jumpFlags[i]);
  }
  if (!IsFinite(details.position)) return Refuse(why, size, "the %s is not finite", "position");
  const CVector3 rows[4] = {details.view.GetRight(), details.view.GetFront(), details.view.GetUp(),
                            details.view.GetPos()};
  for (int row = 0; row < 4; ++row) {
    if (!IsFinite(rows[row])) return Refuse(why, size, "row %d of the view is not finite", row);
  }
  // The finite test is needed beside the comparison: NaN <= 0 is false, so a NaN health would pass
  // the second half alone.
  if (!std::isfinite(details.health) || details.health <= 0.0f)
    return Refuse(why, size, "the health %g is not a living player's", static_cast<double>(details.health));
  for (int i = 0; i < Player::kMaxAcquiredModifiers; ++i) {
    const uint32_t modifier = details.modifierIds[i];
    if (details.modifierPartsShown[i] > 1)
      return Refuse(why, size, "modifier %d's parts-shown mark is %d, not 0 or 1", i, details.modifierPartsShown[i]);
    // Empty modifier slots may stand anywhere, also between filled ones, but must not carry a
    // parts-shown mark.
    if (modifier == 0) {
      if (details.modifierPartsShown[i] != 0) return Refuse(why, size, "the empty modifier slot %d shows parts", i);
      continue;
    }
    if (CWeapon::FindModifier(modifier) == nullptr)
      return Refuse(why, size, "modifier %d, 0x%08X, is no weapon modifier of the level", i, modifier);
    // Comparing with the earlier slots alone covers each pair once. A repeated id would bring two
    // marks for one modifier, and in Apply the later one would win.
    for (int other = 0; other < i; ++other) {
      if (details.modifierIds[other] == modifier)
        return Refuse(why, size, "modifier %d, 0x%08X, is stored twice", i, modifier);
    }
  }
  // True from the start when nothing was in hand; otherwise one of the filled slots below has to
  // carry the same id.
  bool currentHeld = details.currentWeapon == 0;
  for (int slot = 0; slot < 4; ++slot) {
    const SCheckpointPlayerDetails::Weapon& weapon = details.weapons[slot];
    if (weapon.id == 0) {
      if (weapon.ammunition[0] != 0 || weapon.ammunition[1] != 0)
        return Refuse(why, size, "the empty %s slot holds ammunition", kSlotNames[slot]);
      continue;
    }
    if (PlayerWeaponObject::FindDefinition(weapon.id) == nullptr)
      return Refuse(why, size, "the %s 0x%08X is no weapon of the level", kSlotNames[slot], weapon.id);
    if (slot == kParachuteSlot && weapon.id != kParachuteWeapon)
      return Refuse(why, size, "the %s slot holds the weapon 0x%08X", kSlotNames[slot], weapon.id);
    for (int32_t count : weapon.ammunition) {
      if (count < 0 || count > kMaxAmmunition)
        return Refuse(why, size, "the %s's ammunition count %d is out of range", kSlotNames[slot], count);
    }
    // Ids must be unique because the weapon in hand is stored by id alone: with the same id in
    // slots 0 and 1 it could not be told which was meant. That case is refused at slot 1.
    for (int other = 0; other < slot; ++other) {
      if (details.weapons[other].id == weapon.id)
        return Refuse(why, size, "the %s 0x%08X is stored twice", kSlotNames[slot], weapon.id);
    }
    currentHeld = currentHeld || details.currentWeapon == weapon.id;
  }
  if (!currentHeld)
    return Refuse(why, size, "the current weapon 0x%08X is none of the stored weapons", details.currentWeapon);
  return true;
}

bool Apply(Player& player, const SCheckpointPlayerDetails& details) {
  char why[128] = {};
  // Must stay ahead of every other step: the inventory is destroyed further down, and a refusal
  // after that would leave the player without the restart's weapons.
  if (!Check(details, why, sizeof why)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "checkpoint: the player's details are refused (%s); he keeps the restart's\n",
                 why);
    return false;
  }
  player.SetViewMode(Player::kViewFirstPerson);
  player.ResetDefaultTurnLimitX();
  player.ResetDefaultTurnLimitZ();
  CCamera* camera = player.GetCamera();
  // The hook may be empty when no display is installed, so it is tested before the call.
  const auto setHudDrawEnabled = kestrel::player::g_steps.setHudDrawEnabled;
  if (camera != nullptr && setHudDrawEnabled != nullptr) setHudDrawEnabled(*camera, true);
  player.Inventory().DestroyAll();
  const SCheckpointPlayerDetails::Weapon* weapons = details.weapons;
  // Grenades are handed over as one total, while the record keeps two counts: 1 and 3 give 4.
  // Check limits each count to 32767, so the sum is at most 65534 and cannot overflow.
  player.Inventory().SetInitialGrenades(weapons[kGrenadeSlot].id, weapons[kGrenadeSlot].ammunition[0] + weapons[kGrenadeSlot].ammunition[1]);
  player.Inventory().SetParachuteWeapon(weapons[kParachuteSlot].id);
  // The last argument tells the primary slot (true) from the secondary (false).
  player.Inventory().SetInitialWeapons(weapons[kPrimarySlot].id, weapons[kPrimarySlot].ammunition[0],
                           weapons[kPrimarySlot].ammunition[1], true);
  player.Inventory().SetInitialWeapons(weapons[kSecondarySlot].id, weapons[kSecondarySlot].ammunition[0],
                           weapons[kSecondarySlot].ammunition[1], false);
  player.Inventory().ResetAfterRestore();
  player.ResetOnRestore();
  // The drop flags, the place and the health follow the two resets, so the stored values have the
  // last word over whatever the resets set.
  if (Player::IsJumpLevel()) player.SetDropSequenceFlags(details.jumpFlags[0] != 0, details.jumpFlags[1] != 0);
  // The matrix carries the position as well as the heading and pitch, since ViewOf put it there,
  // so one call restores both.
  player.SetTMLocalToWorld(details.view);
  player.Health().Set(details.health);
  player.PlayerTeleported();
  for (const uint32_t modifier : details.modifierIds) {
    // Modifiers the player still holds are skipped, so none is added a second time.
    if (modifier != 0 && !player.HasAcquiredModifier(modifier)) player.AddAcquiredModifierCRC(modifier);
  }
  player.RestoreWeaponModifiers();
  // Runs after RestoreWeaponModifiers so that the stored marks are the final ones. Both values are
  // written, since a mark may have to be cleared as well as set.
  for (int i = 0; i < Player::kMaxAcquiredModifiers; ++i) {
    if (WeaponModifier* modifier = details.modifierIds[i] != 0 ? CWeapon::FindModifier(details.modifierIds[i]) : nullptr)
      modifier->m_attached = details.modifierPartsShown[i] != 0;
  }
  if (details.scopeEnabled) {
    player.SetScopeEnabled();
  } else {
    player.SetScopeDisabled();
  }
  if (details.currentWeapon == kParachuteWeapon) {
    // Taken under the canopy: the fall goes on from where it was, the parachute in hand.
    if (PlayerWeaponObject* parachute = player.Inventory().GetByCRC(kParachuteWeapon)) {
      // The parachute becomes current before the event is sent, so the handlers already find it in
      // hand. Without a parachute in the inventory no event goes out.
      player.Inventory().SetCurrent(parachute);
      player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventParachuteDropFromCheckpoint), &player);
    }
  } else if (details.currentWeapon != 0 && player.GetCurrentPlayerWeapon() != nullptr &&
             player.GetCurrentPlayerWeapon()->GetDefinitionCrc() != details.currentWeapon) {
    // The request comes first because Switch takes no argument of its own. This is reached only
    // when a weapon is in hand and differs from the stored one.
    player.Inventory().SetRequested(details.currentWeapon);
    player.Inventory().Switch();
  }
  // These switches are not part of the player, so both directions are written; setting only the
  // off case would leave a side silenced before the restart still silent.
  if (details.alliedDialogueOff) {
    AI::EncounterManager::DisableAlliedAID();
  } else {
    AI::EncounterManager::EnableAlliedAID();
  }
  if (details.axisDialogueOff) {
    AI::EncounterManager::DisableAxisAID();
  } else {
    AI::EncounterManager::EnableAxisAID();
  }
  return true;
}

}  // namespace PlayerCheckpoint
