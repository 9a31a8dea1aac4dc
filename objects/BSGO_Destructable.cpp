/*
 * Makes destructible props and ties each to its trigger and script object through a pooled
 * wrapper. CreateDestructable takes a wrapper, allocates and places the object, gives it collision
 * and adds it to the scene; the wrapper then observes the object and makes its script object. A
 * wrapper's use ends through Destroy, the object's destroyed event or ResetPool, and all of these
 * go through Release, which frees the slot.
 */
#include "objects/BSGO_Destructable.h"

#include "core/CMatrix.h"
#include "core/Print.h"
#include "objects/CStaticObject.h"
#include "objects/ObjectCreation.h"
#include "objects/StaticObjectFactory.h"
#include "render/CStaticMesh.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "world/StaticObjectCollision.h"

namespace {

// The trigger field naming the class of what it made: a destructible prop's object
// goes back to the static-object factory.
constexpr uint32_t kCreatorClassField = 0x511F901E;
// The static-object class of a destructible prop.
constexpr int kDestructableObjectClass = 3;

// The pool is built on the first call. The index is not checked, so callers keep it from 0 to
// kPoolSize - 1.
BSGO_Destructable& Slot(int index) {
  static BSGO_Destructable s_pool[BSGO_Destructable::kPoolSize];
  return s_pool[index];
}

bool IsDestructableClass(uint32_t id) {
  return id == ObjectCreation::kDestructableClass || id == ObjectCreation::kMechanicClass;
}

// The prop's collision: a box from its mesh's centre and basis, density 10, friction
// 0.9, restitution 0.5, not pushed by characters.
void CreateCollision(CStaticObject& object, const CMatrix& placement) {
  Physics::StaticObject::CollisionInstance::Extents extents;
  if (CStaticMesh* mesh = object.GetMesh()) {
    mesh->GetCenter(extents.centre);
    mesh->GetBasis(extents.halfAxes[0], extents.halfAxes[1], extents.halfAxes[2]);
  }
  const Physics::StaticObject::CollisionInstance::Attributes attributes{10.0f, 0.9f, 0.5f, false};
  auto* body = new Physics::StaticObject::CollisionInstance;
  if (body == nullptr) return;
  body->Create(extents, attributes, Physics::StaticObject::CollisionInstance::kBox, placement, 0, &object);
  object.SetCollisionInstance(body);
}

}  // namespace

void BSGO_Destructable::ResetPool() {
  for (int i = 0; i < kPoolSize; ++i) Slot(i).Release();
}

int BSGO_Destructable::GetNumInUse() {
  int used = 0;
  for (int i = 0; i < kPoolSize; ++i) used += Slot(i).InUse() ? 1 : 0;
  return used;
}

BSGO_Destructable* BSGO_Destructable::Take(TriggerObject* trigger) {
  for (int i = 0; i < kPoolSize; ++i) {
    BSGO_Destructable& wrapper = Slot(i);
    if (wrapper.InUse()) continue;
    wrapper.m_inUse = true;
    wrapper.m_trigger = trigger;
    // The integer field is converted to float, so 3 becomes 3.0; a slot taken without a trigger
    // gets 1.0.
    wrapper.m_damageMultiplier =
        trigger != nullptr && trigger->HasField(kDamageMultiplierField)
            ? static_cast<float>(trigger->GetProperty().GetInt(kDamageMultiplierField))
            : 1.0f;
    return &wrapper;
  }
  return nullptr;
}

BSGO_Destructable* BSGO_Destructable::Of(const CStaticObject* object) {
  for (int i = 0; i < kPoolSize; ++i) {
    if (object != nullptr && Slot(i).InUse() && Slot(i).GetObject() == object) return &Slot(i);
  }
  return nullptr;
}

void BSGO_Destructable::SetObject(CStaticObject* object) {
  m_object = object;
  Observe(object);
}

// m_object counts only while a subject is observed, so after Observe(nullptr) this gives null even
// though the pointer is still stored.
CStaticObject* BSGO_Destructable::GetObject() const { return GetObservedSubject() != nullptr ? m_object : nullptr; }

void BSGO_Destructable::MakeScriptObject(CStaticObject& object) {
  if (m_trigger == nullptr || m_trigger->GetChildScript()[0] == '\0') return;
  m_scriptObject = CreateBSObject(m_trigger->GetTheClassName(), m_trigger);
  if (m_scriptObject == nullptr) return;
  object.SetScript(m_scriptObject);
  if (m_scriptObject->GetNumStateMachines() > 0) {
    BSObjectTriggerEvent(m_scriptObject, static_cast<int>(ScriptEvent::kLevelStart), nullptr, nullptr);
  }
}

void BSGO_Destructable::Destroy() {
  // Read before Observe(nullptr), after which GetObject would return null. Observation stops
  // before the object is removed, so that a destroyed event from it can't run Release midway and
  // clear m_trigger, which the factory check below still needs.
  CStaticObject* object = GetObject();
  Observe(nullptr);
  if (object != nullptr) {
    object->SetScript(nullptr);
    CScene::g_scene.Remove(*object);
    if (m_trigger != nullptr && IsDestructableClass(m_trigger->GetEnum(kCreatorClassField))) {
      StaticObjectFactory::DeallocateStaticObject(object);
    }
  }
  Release();
}

void BSGO_Destructable::Release() {
  Observe(nullptr);
  // The fields are cleared and the slot marked free before the script object is destroyed, so
  // anything that destruction runs finds no stale pointers in the wrapper.
  BSObject* script = m_scriptObject;
  m_trigger = nullptr;
  m_object = nullptr;
  m_scriptObject = nullptr;
  m_damageMultiplier = 1.0f;
  m_inUse = false;
  DestroyBSObject(script);
}

void BSGO_Destructable::HandleEvent(ISubject* subject, ESubjectEvent event) {
  // The event is tested as a bit mask, and the subject must be the one observed now, so an event
  // from another subject can't free the slot.
  if ((event & SUBJECT_EVENT_DESTROYED) != 0 && subject == GetObservedSubject()) Release();
}

BSGO_Destructable* CreateDestructable(TriggerObject* trigger, uint32_t type) {
  // The wrapper is taken first, so a full pool is noticed before an object is allocated. If the
  // allocation then fails, the wrapper must be released or its slot would stay taken.
  BSGO_Destructable* wrapper = BSGO_Destructable::Take(trigger);
  if (wrapper == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ERROR: all %d destructible wrappers are in use; type 0x%x not made\n",
                 BSGO_Destructable::kPoolSize, type);
    return nullptr;
  }
  CStaticObject* object =
      StaticObjectFactory::AllocateStaticObject(type, kDestructableObjectClass, 0, nullptr, nullptr, -1);
  if (object == nullptr) {
    wrapper->Release();
    PRINT_string(PRINT_CHANNEL_ALERT, "ERROR: Unable to create mechanic type 0x%x\n. CRP probably not in level file\n",
                 type);
    return nullptr;
  }
  CMatrix placement(true);
  if (trigger != nullptr) trigger->GetMatrix(placement);
  // The object and its collision body get the same matrix, so both start in the same place.
  object->SetTMLocalToWorld(placement);
  object->Init();
  CreateCollision(*object, placement);
  CScene::g_scene.Add(*object, nullptr);
  wrapper->SetObject(object);
  wrapper->MakeScriptObject(*object);
  return wrapper;
}
