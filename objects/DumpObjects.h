#pragma once
// Items left in the world for the player to pick up (dump objects): what a fallen
// soldier drops, what a placed power-up keeps lying in the level. Each is a static
// object of the static-object pool with a record in the one container, which finds
// the record of an item a player touches, keeps which players touched it this frame
// and the frame before, and tells the item's owner script when it goes. Main thread
// only.

#include <cstdint>

#include "objects/StaticObjectFactory.h"

class BSObject;
class CMatrix;
class CStaticObject;
class CVector3;

// One dropped item.
struct DumpObject {
  CStaticObject* staticObject = nullptr;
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
  uint32_t type = 0;  // the static-object type it was made from
  DumpObject* next = nullptr;
  DumpObject* previous = nullptr;
};

class CDumpObjectContainer {
 public:
  // A level's dropped-item capacity when its data gives none.
  static constexpr int kCapacity = 25;

  static CDumpObjectContainer& GetSingleton();
  // Level start and restart: no records.
  void Reset();
  DumpObject* GetFirstDumpObject() const { return m_head; }
  int GetCount() const { return m_count; }
  // Every record's this-frame flags are cleared (the weapon look of dropped weapons is
  // the smart objects' and not shown).
  void UpdateDumpObjectFlags(bool refresh, uint32_t primaryCrc, uint32_t secondaryCrc);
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
  bool IsNearlyFull() const { return m_count * 4 >= kCapacity * 3; }

 private:
  DumpObject m_records[kCapacity];
  DumpObject* m_head = nullptr;
  DumpObject* m_tail = nullptr;
  int m_count = 0;
};

// A dump object of the static-object type at the matrix, added to the scene with a
// pickup phantom (when `phantom`), or null when the type has no definition, the pool
// or the container is full. The count (when not 0) and the pickup kind (when not 0)
// replace the type's; the owner script object hears when it is taken or goes. The
// other flags are the callers' own.
CStaticObject* CreateDumpObject(const CMatrix& matrix, uint32_t type, bool keep, bool physics, BSObject* owner,
                                int32_t count, int32_t pickupKind, bool flag3, const CVector3* velocity, bool phantom,
                                int32_t value);
// The record of the object with a copy of its pickup info; null (the info zeroed) for
// an object without one.
DumpObject* HitDumpObject(CStaticObject* object, PickupInfo* info);
// The item goes: its static object is marked for destruction, its owner told (event
// 0x806FA3E2) and its record freed.
void MarkDumpObjectForDestruction(DumpObject* record);
// The static object is going: its record (when it has one) is freed.
void DestroyDumpObject(CStaticObject* object);
// Makes room in the static-object pool for later: the oldest item not marked keep goes
// as MarkDumpObjectForDestruction has it go (its static object is freed at the
// scene's next destruction pass); nothing when there is no item or every one is kept.
void DestroyOldestDumpObject();
