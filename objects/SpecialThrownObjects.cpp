/*
 * Puts heap-made thrown objects into the scene and takes them out again, with a destructible
 * wrapper tied to those whose trigger names a child script.
 */
#include "objects/SpecialThrownObjects.h"

#include "objects/BSGO_Destructable.h"
#include "objects/CThrownObject.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/TriggerObject.h"

CThrownObject* CreateSpecialThrownObject(TriggerObject* trigger, uint32_t type) {
  CThrownObject* object = StaticObjectFactory::CreateThrownObject(type);
  if (object == nullptr) return nullptr;
  object->Init();
  object->SetCollisionId(CLSN_ID_ENVIRONMENT_ONLY);
  CScene::g_scene.Add(*object, nullptr);
  if (trigger == nullptr || trigger->GetChildScript()[0] == '\0') return object;
  if (BSGO_Destructable* wrapper = BSGO_Destructable::Take(trigger)) {
    wrapper->SetObject(object);
    wrapper->MakeScriptObject(*object);
  }
  return object;
}

void DeleteSpecialThrownObject(CThrownObject* object) {
  if (object == nullptr) return;
  CScene::g_scene.Remove(*object);
  if (BSGO_Destructable* wrapper = BSGO_Destructable::Of(object)) {
    // The object's script link is cleared before the wrapper is released, so the object does not
    // keep pointing at a script whose wrapper has gone.
    object->SetScript(nullptr);
    wrapper->Release();
  }
  StaticObjectFactory::DeallocateStaticObject(object);
}
