#include "objects/DumpObjects.h"

#include <cstring>

#include "core/CMatrix.h"
#include "objects/CStaticObject.h"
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

}  // namespace

CDumpObjectContainer& CDumpObjectContainer::GetSingleton() {
  static CDumpObjectContainer container;
  return container;
}

void CDumpObjectContainer::Reset() {
  for (DumpObject& record : m_records) record = DumpObject{};
  m_head = m_tail = nullptr;
  m_count = 0;
}

void CDumpObjectContainer::UpdateDumpObjectFlags(bool, uint32_t, uint32_t) {
  for (DumpObject* record = m_head; record != nullptr; record = record->next) record->collisionFlags = 0;
}

void CDumpObjectContainer::RecordLastCollisionState(int playerIndex) {
  const uint32_t bit = playerIndex >= 0 && playerIndex < 32 ? 1u << playerIndex : 0u;
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    record->collisionState = (record->collisionState & ~bit) | record->collisionFlags;
  }
}

DumpObject* CDumpObjectContainer::Add(CStaticObject* object) {
  for (DumpObject& record : m_records) {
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

void CDumpObjectContainer::DeleteDumpObject(DumpObject* record) {
  if (record == nullptr || !record->inUse) return;
  if (record->previous != nullptr) record->previous->next = record->next;
  else m_head = record->next;
  if (record->next != nullptr) record->next->previous = record->previous;
  else m_tail = record->previous;
  *record = DumpObject{};
  --m_count;
}

void CDumpObjectContainer::FadeOldest() {
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    CStaticObject* object = record->staticObject;
    CRigidRenderNode* node = object != nullptr ? object->GetRenderNode() : nullptr;
    if (node != nullptr && (record->keep || node->GetFader().WillFade())) continue;
    if (object != nullptr) object->FadeOut(kFadeOutSeconds, kFadeOutStart);
    return;
  }
}

DumpObject* CDumpObjectContainer::Find(const CStaticObject* object) {
  for (DumpObject* record = m_head; record != nullptr; record = record->next) {
    if (object != nullptr && record->staticObject == object) return record;
  }
  return nullptr;
}

CStaticObject* CreateDumpObject(const CMatrix& matrix, uint32_t type, bool keep, bool, BSObject* owner, int32_t count,
                                int32_t pickupKind, bool, const CVector3*, bool phantom, int32_t) {
  CDumpObjectContainer& container = CDumpObjectContainer::GetSingleton();
  if (container.IsNearlyFull()) container.FadeOldest();
  PickupInfo info;
  CStaticObject* object = StaticObjectFactory::AllocateStaticObject(type, 0, -1, &info, nullptr, -1);
  if (object == nullptr) return nullptr;
  DumpObject* record = container.Add(object);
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
  if (count != 0) info.amount = count;
  if (pickupKind != 0) info.kind = pickupKind;
  record->pickupInfo = info;
  record->owner = owner;
  record->remainingAmmo = info.amount;
  record->keep = keep;
  record->type = type;
  return object;
}

DumpObject* HitDumpObject(CStaticObject* object, PickupInfo* info) {
  DumpObject* record = CDumpObjectContainer::GetSingleton().Find(object);
  if (info != nullptr) *info = record != nullptr ? record->pickupInfo : PickupInfo{};
  return record;
}

void MarkDumpObjectForDestruction(DumpObject* record) {
  if (record == nullptr || !record->inUse) return;
  if (record->staticObject != nullptr) record->staticObject->MarkForDestruction(kDestroyNow);
  if (BSObject* owner = record->owner) {
    record->owner = nullptr;
    BSObjectTriggerEvent(owner, static_cast<int>(ScriptMessage::kItemGone), nullptr, nullptr);
  }
  CDumpObjectContainer::GetSingleton().DeleteDumpObject(record);
}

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
