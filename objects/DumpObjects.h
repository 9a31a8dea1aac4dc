#pragma once
// Items left in the world for the player to pick up (dump objects): what a fallen
// soldier drops, what a placed power-up keeps lying in the level. Each is a static
// object of the static-object pool with a record in the one container, which finds
// the record of an item a player touches, keeps which players touched it this frame
// and the frame before, and tells the item's owner script when it goes. Main thread
// only. The container is made on first use and goes at the level's end; it keeps
// its items in the level's checkpoints.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "objects/StaticObjectFactory.h"

class BSObject;
class CMatrix;
class CStaticObject;
class CVector3;
class SceneNode;

// One dropped item.
struct DumpObject {
  CStaticObject* staticObject = nullptr;
  // Shown with the item and going with it: for a dropped weapon, the smart object whose
  // states show it as a weapon or as ammunition. Set by whatever dropped the item.
  SceneNode* attachedObject = nullptr;
  // As the static-object factory fills it for the item's type, then the creator's
  // value (the count) and pickup kind.
  PickupInfo pickupInfo;
  // The script that made the item (told when it goes), or null.
  BSObject* owner = nullptr;
  // Cartridges left in a dropped weapon.
  int32_t remainingAmmo = 0;
  bool keep = false;
  bool inUse = false;
  // One bit per player index: touched this frame, and in the frames before.
  uint32_t collisionFlags = 0;
  uint32_t collisionState = 0;
  // The callers' own flag: kept in checkpoints, not read here.
  bool callersFlag = false;
  uint32_t type = 0;  // the static-object type it was made from
  // As the creator passed them: its value (the count) and pickup kind.
  int32_t value = 0;
  int32_t powerupType = 0;
  bool phantom = false;
  bool physics = false;
  DumpObject* next = nullptr;
  DumpObject* previous = nullptr;
};

class CDumpObjectContainer : public ICheckpointable {
  CORE_CLASS_ALLOCATION(0)

 public:
  // A level's dropped-item capacity when its data gives none, and the most a level may
  // ask for (the records are one fixed array).
  static constexpr int kCapacity = 25;
  static constexpr int kMaxCapacity = 64;
  static constexpr uint32_t kRestoreHandlerId = NameCrc("CDumpObjectContainer");

  // Start-up: the checkpoint's restore handler.
  static void InitClass();
  // Made on first use, registered with the checkpoints.
  static CDumpObjectContainer& GetSingleton();
  // Level end: the container and its records go (the scene gives the items back).
  static void Destroy();
  // The dropped-weapon smart object's two looks.
  static constexpr uint32_t kDroppedWeaponSmartObject = 0x9B6EE3F6;
  static constexpr uint32_t kAmmunitionStateName = 0xBE927287;
  // The kind of pickup that is a weapon.
  static constexpr int32_t kWeaponPickup = 4;

  // Level load, before the level start's Reset: the level's dropped-item capacity, 0
  // for kCapacity. The level load has already refused a value outside 0 to
  // kMaxCapacity. It holds until the container goes at the level's end; a restart
  // keeps it.
  void SetCapacity(int levelCapacity) { m_capacity = levelCapacity != 0 ? levelCapacity : kCapacity; }
  // Level start and restart: no records; the looks' state numbers from the level's
  // dropped-weapon smart object (ammunition first when its first state is named so).
  void Reset();
  int GetCapacity() const { return m_capacity; }
  DumpObject* GetFirstDumpObject() const { return m_head; }
  int GetCount() const { return m_count; }
  // Every record's this-frame flags are cleared; with `refresh` (the player's weapons
  // changed) every dropped weapon's look is set first.
  void UpdateDumpObjectFlags(bool refresh, uint32_t primaryCrc, uint32_t secondaryCrc);
  // A dropped weapon shown by a smart object of more than one state shows ammunition
  // when the player carries one of its type, else the weapon.
  void UpdateWeaponAmmoSOB(DumpObject* record, uint32_t primaryCrc, uint32_t secondaryCrc);
  int GetWeaponLookState() const { return m_weaponLookState; }
  int GetAmmunitionLookState() const { return m_ammunitionLookState; }
  // Every record's earlier-frames state takes the player's bit from its this-frame
  // flags.
  void RecordLastCollisionState(int playerIndex);
  // A free record for the item, appended as the newest; null when all are in use.
  DumpObject* Add(CStaticObject* object);
  // Unlinks and frees the record; its static object is not touched.
  void DeleteDumpObject(DumpObject* record);
  DumpObject* Find(const CStaticObject* object);
  // Makes room before the container or the static-object pool runs out: the oldest item
  // that is neither kept nor already fading starts a fade-out of three seconds (with
  // what is shown with it); its record goes when the fade ends. The walk stops at an
  // item drawn without a rigid render node, which is then the one asked to fade.
  void FadeOldest();
  // Whether a new item would find the container at three quarters of its capacity or
  // more, where creating one first fades the oldest.
  bool IsNearlyFull() const { return m_count * 4 >= m_capacity * 3; }

  // Checkpoints: the items lying, oldest first, with their type, flags, creator's
  // values and matrix. A restore makes again the items no script owns (a script makes
  // its own again on its restore).
  void SaveState() override;
  void RestoreState(const Command& command) override;

 private:
  CDumpObjectContainer() = default;
  static CDumpObjectContainer* s_container;
  // Only the first m_capacity records are used.
  DumpObject m_records[kMaxCapacity];
  int m_capacity = kCapacity;
  DumpObject* m_head = nullptr;
  DumpObject* m_tail = nullptr;
  int m_count = 0;
  int m_weaponLookState = 0;
  int m_ammunitionLookState = 1;
};

// A dump object of the static-object type at the matrix, added to the scene with a
// pickup phantom (when `phantom`), or null when the type has no definition, the pool
// or the container is full, or when the game is played at difficulty 3 and the type
// is a health or ammunition drop (dump kinds 1 and 2). The count (when not 0) and
// the pickup kind (when not 0) replace the type's; the owner script object hears when
// it is taken or goes. `flag3` is the callers' own, kept in checkpoints.
CStaticObject* CreateDumpObject(const CMatrix& matrix, uint32_t type, bool keep, bool physics, BSObject* owner,
                                int32_t count, int32_t pickupKind, bool flag3, const CVector3* velocity, bool phantom,
                                int32_t value);
// The record of the object with a copy of its pickup info; null (the info zeroed) for
// an object without one.
DumpObject* HitDumpObject(CStaticObject* object, PickupInfo* info);
// The item goes: its static object and what is shown with it are marked for
// destruction, its owner told (event 0x806FA3E2) and its record freed.
void MarkDumpObjectForDestruction(DumpObject* record);
// The static object is going: its record (when it has one) is freed.
void DestroyDumpObject(CStaticObject* object);
// Makes room in the static-object pool for later: the oldest item not marked keep goes
// as MarkDumpObjectForDestruction has it go (its static object is freed at the
// scene's next destruction pass); nothing when there is no item or every one is kept.
void DestroyOldestDumpObject();
