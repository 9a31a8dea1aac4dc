/*
 * Keeps the items dropped in the world as records in a fixed array, with the ones in use linked
 * from oldest to newest. CreateDumpObject makes a static object, gives it a record and puts it in
 * the scene; MarkDumpObjectForDestruction and DestroyDumpObject take the record out again. The
 * container does not own the static objects: freeing a record only unlinks and blanks it. Touches
 * are kept as bits that RecordLastCollisionState copies before UpdateDumpObjectFlags clears them.
 * A checkpoint walks the same list through SavedItem, and a restore sends each unowned item back
 * through CreateDumpObject.
 */
#include "objects/DumpObjects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CMatrix.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/CStaticObject.h"
#include "objects/ObjectSteps.h"
#include "objects/StaticObjectFactory.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSUtil.h"
#include "world/StaticObjectCollision.h"

namespace {

constexpr float kPickupPhantomRadius = 0.5f;
constexpr int kDestroyNow = 0;
// How long a faded-out item takes to go, in seconds, and the fade's starting fraction.
constexpr float kFadeOutSeconds = 3.0f;
constexpr float kFadeOutStart = 0.0f;
// The difficulty at which health and ammunition drops (dump kinds 1 and 2) are not made.
constexpr int32_t kNoDropsDifficulty = 3;
constexpr int32_t kHealthDumpKind = 1;
constexpr int32_t kAmmunitionDumpKind = 2;

// All sixteen elements are tested, because a single NaN or infinity would be enough to spoil the
// placement of a restored item.
bool IsFinite(const CMatrix& matrix) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      if (!std::isfinite(matrix.m[row][column])) return false;
    }
  }
  return true;
}

// One dropped item as a checkpoint keeps it, in the stream's order; the same walk
// writes it on a save and reads it on a restore.
struct SavedItem {
  uint32_t type = 0, flags = 0, state = 0;
  int value = 0, powerupType = 0;
  bool callersFlag = false, inUse = false, keep = false, phantom = false, physics = false, owned = false;
  CMatrix matrix{true};

  // The order and widths here are the checkpoint's format. SaveState fills the fields before the
  // call, RestoreState uses them after it, so a field added or moved here changes both sides at
  // once.
  void Serialize() {
    g_GameSettings.SerializeValue(type, 32);
    g_GameSettings.SerializeValue(callersFlag);
    g_GameSettings.SerializeValue(flags, 32);
    g_GameSettings.SerializeValue(inUse);
    g_GameSettings.SerializeValue(state, 32);
    g_GameSettings.SerializeValue(keep);
    g_GameSettings.SerializeValue(value, 32);
    g_GameSettings.SerializeValue(powerupType, 32);
    g_GameSettings.SerializeValue(phantom);
    g_GameSettings.SerializeValue(physics);
    g_GameSettings.SerializeValue(matrix);
    g_GameSettings.SerializeValue(owned);
  }
};

// There is one container, so only index 0 is answered; it is the index SaveState puts in its
// command.
ICheckpointable* FindContainer(int32_t index) {
  return index == 0 ? &CDumpObjectContainer::GetSingleton() : nullptr;
}

}  // namespace

CDumpObjectContainer* CDumpObjectContainer::s_container = nullptr;

void CDumpObjectContainer::InitClass() { CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindContainer); }

CDumpObjectContainer& CDumpObjectContainer::GetSingleton() {
  if (s_container == nullptr) s_container = new CDumpObjectContainer;
  if (s_container == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CDumpObjectContainer: no memory for the dropped items\n");
    std::abort();
  }
  return *s_container;
}

// The next GetSingleton makes a new container with the default capacity, so SetCapacity has to be
// called again after this.
void CDumpObjectContainer::Destroy() {
  delete s_container;
  s_container = nullptr;
}

// Blanks every record of the array, not just those within the capacity, which itself is kept. The
// two look states are always 0 and 1 in some order: ammunition first gives weapon 1 and ammunition
// 0, while weapon first, or no step installed, gives weapon 0 and ammunition 1.
void CDumpObjectContainer::Reset() {
  for (DumpObject& record : m_records) record = DumpObject{};
  m_head = m_tail = nullptr;
  m_count = 0;
  const auto ammunitionFirst = kestrel::objects::g_steps.droppedWeaponAmmunitionLookFirst;
  const bool swapped = ammunitionFirst != nullptr && ammunitionFirst();
  m_weaponLookState = swapped ? 1 : 0;
  m_ammunitionLookState = swapped ? 0 : 1;
}

void CDumpObjectContainer::UpdateDumpObjectFlags(bool refresh, uint32_t primaryCrc, uint32_t secondaryCrc) {
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    if (refresh) UpdateWeaponAmmoSOB(record, primaryCrc, secondaryCrc);
    // The touches of the frame are lost here, so RecordLastCollisionState has to run before this
    // to carry them over.
    record->collisionFlags = 0;
  }
}

void CDumpObjectContainer::UpdateWeaponAmmoSOB(DumpObject* record, uint32_t primaryCrc, uint32_t secondaryCrc) {
  const kestrel::objects::Steps& steps = kestrel::objects::g_steps;
  if (record == nullptr || record->attachedObject == nullptr || record->pickupInfo.kind != kWeaponPickup) return;
  if (steps.smartObjectStateCount == nullptr || steps.enterSmartObjectState == nullptr) return;
  // An object with a single state has no second look to switch to.
  if (steps.smartObjectStateCount(*record->attachedObject) <= 1) return;
  // The cast lets the item id be compared with the unsigned name CRCs as the same 32 bits.
  const uint32_t item = static_cast<uint32_t>(record->pickupInfo.itemId);
  const bool carried = item == primaryCrc || item == secondaryCrc;
  steps.enterSmartObjectState(*record->attachedObject, carried ? m_ammunitionLookState : m_weaponLookState);
}

void CDumpObjectContainer::RecordLastCollisionState(int playerIndex) {
  // Player 2 gives the mask 4. An index outside 0 to 31 gives an empty mask, because shifting a
  // 32-bit value by a negative count or by 32 and more is undefined.
  const uint32_t bit = playerIndex >= 0 && playerIndex < 32 ? 1u << playerIndex : 0u;
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    record->collisionState = (record->collisionState & ~bit) | record->collisionFlags;
  }
}

// Takes the first free slot but links it at the tail, so age is told by the list and not by the
// array index: a freed slot 0 that is used again holds the newest item.
DumpObject* CDumpObjectContainer::Add(CStaticObject* object) {
  for (int i = 0; i < m_capacity; ++i) {
    DumpObject& record = m_records[i];
    if (record.inUse) continue;
    record = DumpObject{};
    record.inUse = true;
    record.staticObject = object;
    record.previous = m_tail;
    if (m_tail != nullptr) m_tail->next = &record;
    else m_head = &record;
    m_tail = &record;
    ++m_count;
    return &record;
  }
  return nullptr;
}

// Blanking the record also clears inUse, so a second call for it does nothing. Its next pointer is
// gone as well: a loop that deletes must read next beforehand or stop, as DestroyOldestDumpObject
// does.
void CDumpObjectContainer::DeleteDumpObject(DumpObject* record) {
  if (record == nullptr || !record->inUse) return;
  if (record->previous != nullptr) record->previous->next = record->next;
  else m_head = record->next;
  if (record->next != nullptr) record->next->previous = record->previous;
  else m_tail = record->previous;
  *record = DumpObject{};
  --m_count;
}

// The record stays linked and counted while its item fades. Skipping items already fading makes
// repeated calls move on to the next oldest instead of restarting the same fade.
void CDumpObjectContainer::FadeOldest() {
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    CStaticObject* object = record->staticObject;
    CRigidRenderNode* node = object != nullptr ? object->GetRenderNode() : nullptr;
    if (node != nullptr && (record->keep || node->GetFader().WillFade())) continue;
    if (object != nullptr) object->FadeOut(kFadeOutSeconds, kFadeOutStart);
    return;
  }
}

// A null object matches nothing, not even a record whose own object pointer is null.
DumpObject* CDumpObjectContainer::Find(const CStaticObject* object) {
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    if (object != nullptr && record->staticObject == object) return record;
  }
  return nullptr;
}

CStaticObject* CreateDumpObject(const CMatrix& matrix, uint32_t type, bool keep, bool physics, BSObject* owner,
                                int32_t count, int32_t pickupKind, bool flag3, const CVector3*, bool phantom, int32_t) {
  // Tested before anything is faded or allocated, so a refused drop leaves the container as it
  // was.
  if (g_GameSettings.GetDifficulty() == kNoDropsDifficulty) {
    const int32_t dumpKind = StaticObjectFactory::GetDumpTypeFromStaticObjectDef(type);
    if (dumpKind == kHealthDumpKind || dumpKind == kAmmunitionDumpKind) return nullptr;
  }
  CDumpObjectContainer& container = CDumpObjectContainer::GetSingleton();
  // With a capacity of 25 the fade starts at 19 items: 19 * 4 = 76 reaches 25 * 3 = 75, while 18 *
  // 4 = 72 does not.
  if (container.IsNearlyFull()) container.FadeOldest();
  PickupInfo info;
  CStaticObject* object = StaticObjectFactory::AllocateStaticObject(type, 0, -1, &info, nullptr, -1);
  if (object == nullptr) return nullptr;
  DumpObject* record = container.Add(object);
  // The object was taken from the pool before a record was found, so it has to be given back here
  // or its pool slot would be lost.
  if (record == nullptr) {
    StaticObjectFactory::DeallocateStaticObject(object);
    return nullptr;
  }
  object->SetTMLocalToWorld(matrix);
  object->SetCollisionId(CLSN_ID_PICKUP);
  if (phantom) {
    auto* pickupPhantom = new Physics::StaticObject::PhantomInstance;
    if (pickupPhantom != nullptr) {
      pickupPhantom->Create(kPickupPhantomRadius, matrix, object);
      object->SetPhantomInstance(pickupPhantom, CVector3(0.0f, 0.0f, 0.0f));
    }
  }
  object->Init();
  object->SetDumpObject(true);
  CScene::g_scene.Add(*object, nullptr);
  // Zero means that the type's own value stands. For a type with amount 8, a count of 0 leaves 8
  // and a count of 5 gives 5. The record's value and powerupType below keep the arguments as
  // passed, zeros included, so a restore can pass them again with the same result.
  if (count != 0) info.amount = count;
  if (pickupKind != 0) info.kind = pickupKind;
  record->pickupInfo = info;
  record->owner = owner;
  record->remainingAmmo = info.amount;
  record->keep = keep;
  record->type = type;
  record->callersFlag = flag3;
  record->value = count;
  record->powerupType = pickupKind;
  record->phantom = phantom;
  record->physics = physics;
  return object;
}

void CDumpObjectContainer::SaveState() {
  // The command comes first in the stream: its handler id and index lead the restore back to this
  // container through FindContainer.
  Command command{kRestoreHandlerId, 0};
  command.SerializeValue(g_GameSettings);
  int count = m_count, weaponLook = m_weaponLookState, ammunitionLook = m_ammunitionLookState;
  g_GameSettings.SerializeValue(count, 32);
  g_GameSettings.SerializeValue(weaponLook, 32);
  g_GameSettings.SerializeValue(ammunitionLook, 32);
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    SavedItem item;
    item.type = record->type;
    item.flags = record->collisionFlags;
    item.state = record->collisionState;
    item.value = record->value;
    item.powerupType = record->powerupType;
    item.callersFlag = record->callersFlag;
    item.inUse = record->inUse;
    item.keep = record->keep;
    item.phantom = record->phantom;
    item.physics = record->physics;
    // Only the fact of an owner is saved, since a pointer would mean nothing after a load;
    // RestoreState uses it to pass over script-made items.
    item.owned = record->owner != nullptr;
    if (record->staticObject != nullptr) item.matrix = record->staticObject->GetTMLocalToWorld();
    item.Serialize();
  }
}

// The items lying at the checkpoint that no script owns are made again with their
// flags. A count outside the container's capacity or a matrix that is not a number
// comes from a damaged stream: the count is limited and such an item is not made.
void CDumpObjectContainer::RestoreState(const Command&) {
  // The two look states must be read although they are not applied, because the items follow them
  // in the stream.
  int count = 0, weaponLook = 0, ammunitionLook = 0;
  g_GameSettings.SerializeValue(count, 32);
  g_GameSettings.SerializeValue(weaponLook, 32);
  g_GameSettings.SerializeValue(ammunitionLook, 32);
  // With a capacity of 25, a count of 70 becomes 25 and a count of -3 becomes 0.
  if (count < 0 || count > m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CDumpObjectContainer: checkpoint holds %d dropped items; %d read\n", count,
                 count < 0 ? 0 : m_capacity);
    count = count < 0 ? 0 : m_capacity;
  }
  for (int i = 0; i < count; ++i) {
    SavedItem item;
    // Read before the tests below, so that an item passed over still uses up its part of the
    // stream and the next one starts in the right place.
    item.Serialize();
    if (item.type == 0 || item.owned || !IsFinite(item.matrix)) continue;
    CStaticObject* object = CreateDumpObject(item.matrix, item.type, item.keep, item.physics, nullptr, item.value,
                                             item.powerupType, item.callersFlag, nullptr, item.phantom, -1);
    DumpObject* record = object != nullptr ? Find(object) : nullptr;
    if (record == nullptr) continue;
    // Set only now, because Add starts each record with both flag words at zero.
    record->collisionFlags = item.flags;
    record->collisionState = item.state;
    object->SetTMLocalToWorld(item.matrix);
  }
}

DumpObject* HitDumpObject(CStaticObject* object, PickupInfo* info) {
  DumpObject* record = CDumpObjectContainer::GetSingleton().Find(object);
  if (info != nullptr) *info = record != nullptr ? record->pickupInfo : PickupInfo{};
  return record;
}

void MarkDumpObjectForDestruction(DumpObject* record) {
  if (record == nullptr || !record->inUse) return;
  if (record->attachedObject != nullptr) {
    record->attachedObject->MarkForDestruction(kDestroyNow);
    record->attachedObject = nullptr;
  }
  if (record->staticObject != nullptr) record->staticObject->MarkForDestruction(kDestroyNow);
  // The owner is cleared before it is told, so a handler that leads back here for the same record
  // does not get the event twice. The record is freed last and is still in use during the event.
  if (BSObject* owner = record->owner) {
    record->owner = nullptr;
    BSObjectTriggerEvent(owner, static_cast<int>(ScriptMessage::kItemGone), nullptr, nullptr);
  }
  CDumpObjectContainer::GetSingleton().DeleteDumpObject(record);
}

// Frees the record only: the owner is not told and nothing is marked for destruction. An object
// without a record is fine, as DeleteDumpObject accepts the null that Find returns.
void DestroyDumpObject(CStaticObject* object) {
  CDumpObjectContainer& container = CDumpObjectContainer::GetSingleton();
  container.DeleteDumpObject(container.Find(object));
}

void DestroyOldestDumpObject() {
  for (DumpObject* record = CDumpObjectContainer::GetSingleton().GetFirstDumpObject(); record != nullptr;
       record = record->next) {
    if (record->keep) continue;
    MarkDumpObjectForDestruction(record);
    return;
  }
}
