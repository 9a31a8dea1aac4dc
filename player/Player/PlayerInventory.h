#pragma once
// The player's weapon inventory, owned by the Player: the first-person weapon models
// he holds (it owns them, each definition at most once), the slots pointing into it
// (current, primary, secondary, grenade, map, bazooka) and the slot of the gun to go
// back to, how models are made and given at a level's start, after a checkpoint, by
// pickups and by upgrade stations, and which model a switch request asks the player's
// state machine for. The state machine takes a model in hand when a switch completes.
// Main thread.

#include <cstdint>
#include <memory>

#include "player/weapon/PlayerWeaponObject.h"

class BSObject;
class CMatrix;
class CWeapon;
class Player;

class PlayerInventory {
 public:
  static constexpr int kMaxWeaponModels = 8;
  // The map item's definition, given at every weapon reset.
  static constexpr uint32_t kMapDefinition = 0xD6B65E17u;

  explicit PlayerInventory(Player& player) : m_player(player) {}
  PlayerInventory(const PlayerInventory&) = delete;
  PlayerInventory& operator=(const PlayerInventory&) = delete;

  // ---- the models
  int GetCount() const { return m_count; }
  // Inventory indices (-1: not held) and the model at an index (null outside).
  int GetIndexByCRC(uint32_t crc) const;
  int GetIndex(const PlayerWeaponObject* model) const;
  PlayerWeaponObject* GetByIndex(int index) const;
  PlayerWeaponObject* GetByCRC(uint32_t definitionCrc) const { return GetByIndex(GetIndexByCRC(definitionCrc)); }
  // Appends the model; false (the model is freed) when its definition is held or the
  // inventory is full.
  bool AddModel(PlayerWeaponObject* model);
  // The held model of the weapon type; otherwise a new model bound to it with `ammo`
  // cartridges, appended; null when it cannot be made or the inventory is full.
  PlayerWeaponObject* Add(uint32_t crc, int ammo);
  // The model of the type takes the place of `old`: a new one with `ammo` cartridges
  // at old's place in the inventory, or the held model of the type (old then leaves
  // the inventory); every slot that pointed at old points at it, and old goes with
  // the frame's destructions. Null, with nothing changed, when old is not held or no
  // model can be made.
  PlayerWeaponObject* Replace(PlayerWeaponObject& old, uint32_t crc, int ammo);
  // Every model destroyed, every slot emptied.
  void DestroyAll();
  // Every model lowered out of view and unequipped (a static camera shows the view),
  // or raised and equipped again; their weapons end their firing loops.
  void HideAll(bool hidden);

  // ---- the slots
  PlayerWeaponObject* GetCurrent() const { return m_current; }
  PlayerWeaponObject* GetPrimary() const { return m_primary; }
  PlayerWeaponObject* GetSecondary() const { return m_secondary; }
  PlayerWeaponObject* GetGrenade() const { return m_grenade; }
  PlayerWeaponObject* GetMap() const { return m_map; }
  PlayerWeaponObject* GetBazooka() const { return m_bazooka; }
  // The gun to go back to after a grenade, the map or the bazooka.
  PlayerWeaponObject* GetReturn() const { return m_return; }
  void SetPrimary(PlayerWeaponObject* model) { m_primary = model; }
  void SetSecondary(PlayerWeaponObject* model) { m_secondary = model; }
  void SetGrenade(PlayerWeaponObject* model) { m_grenade = model; }
  void SetMap(PlayerWeaponObject* model) { m_map = model; }
  void SetBazooka(PlayerWeaponObject* model) { m_bazooka = model; }
  void SetReturn(PlayerWeaponObject* model) { m_return = model; }
  // The model is taken in hand: the weapon left stops saving ammunition, a mounted
  // gun's model left goes, a bazooka left tells its trigger, a temporary model left is
  // destroyed, the arms run the new model's script, a model in no slot takes over the
  // gun slot of the one left, the HUD shows its class and rally mode its ammunition.
  void SetCurrent(PlayerWeaponObject* model);
  // The slot's in-world weapon; null for an empty slot.
  static CWeapon* WeaponOf(const PlayerWeaponObject* model) { return model != nullptr ? model->GetWeapon() : nullptr; }

  // ---- giving weapons
  // Level start and respawn: the inventory rebuilt with the player variant's starting
  // weapons and the map; event 1 follows.
  void Reset();
  void SetInitialWeapons(uint32_t definition, int clip, int reserve, bool equip);
  // The model becomes the current, primary and return weapon, equipped.
  void EquipInitial(PlayerWeaponObject& model);
  void SetInitialGrenades(uint32_t definition, int count);
  void SetParachuteWeapon(uint32_t definition);
  void SetInitialMap(uint32_t definition);
  // After a checkpoint restore: the placement's weapons the inventory lacks are added.
  void ResetAfterRestore();
  // The ammunition display of the current weapon's class on the camera's HUD.
  void ConfigHUDForCurrent();

  // ---- switch requests
  // The definition the next switch goes to (0: none).
  void SetRequested(uint32_t definitionCrc) { m_requested = definitionCrc; }
  uint32_t GetRequested() const { return m_requested; }
  // Asks the state machine to switch to the next weapon: the requested one, else
  // primary to secondary and back (the grenade in the cycle when it holds one). The
  // request is refused while an upgrade is fitted, on a mounted gun, unarmed, dead or
  // sprinting. Event 6 names the model (103 while a checkpoint is restored).
  void Switch();
  // A switch to the weapon given in place of the one in hand.
  void SwitchForced(uint32_t definitionCrc);
  // Asks the state machine for the grenade (or back from it).
  void SwitchGrenade();
  // A bazooka trigger hands out the bazooka model (or it is put back at once).
  void SwitchBazooka(BSObject* trigger);
  void PutBack(PlayerWeaponObject* model);
  BSObject* GetBazookaTrigger() const { return m_bazookaTrigger; }
  // Gives and equips a weapon (a pickup or a prompt), dropping the gun it replaces at
  // `dropAt` when two guns are held and `dropAt` is not null.
  void ForceEquip(uint32_t crc, int ammo, const CMatrix* dropAt);
  // A switch to a weapon given in place of the one in hand is under way (cleared when
  // the new weapon is taken in hand).
  bool IsForcedEquip() const { return m_forcedEquip; }
  void SetForcedEquip(bool forced) { m_forcedEquip = forced; }
  // The model in hand is destroyed when the player switches away from it.
  void SetTemporary(bool temporary) { m_temporary = temporary; }
  bool IsTemporary() const { return m_temporary; }
  // An upgrade station brings the weapon of the id into the player's hands: a gun he
  // carries in a slot is switched to; otherwise he is given one with 100 rounds (and
  // what the gun it replaces held, which is thrown down). True when it is in his hands
  // at once.
  bool BringForUpgrade(uint32_t weaponId);

 private:
  // A new model of the type bound to the player with `ammo` cartridges; null when it
  // cannot be made.
  PlayerWeaponObject* Make(uint32_t crc, int ammo);
  // Destroys the temporary model being switched away from.
  void RemoveTemporary(PlayerWeaponObject& model);
  // A gun given up for an upgrade: thrown down with its rounds; the rounds it held.
  int DropGunForUpgrade(PlayerWeaponObject* gun);

  Player& m_player;
  std::unique_ptr<PlayerWeaponObject> m_models[kMaxWeaponModels];
  int m_count = 0;
  PlayerWeaponObject* m_current = nullptr;
  PlayerWeaponObject* m_primary = nullptr;
  PlayerWeaponObject* m_secondary = nullptr;
  PlayerWeaponObject* m_grenade = nullptr;
  PlayerWeaponObject* m_map = nullptr;
  PlayerWeaponObject* m_bazooka = nullptr;
  PlayerWeaponObject* m_return = nullptr;
  BSObject* m_bazookaTrigger = nullptr;
  bool m_forcedEquip = false;
  bool m_temporary = false;
  uint32_t m_levelPrimaryCrc = 0;  // read once from the placement by a restore
  uint32_t m_levelSecondaryCrc = 0;
  uint32_t m_requested = 0;
};
