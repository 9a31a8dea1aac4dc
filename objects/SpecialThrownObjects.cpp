#include "objects/SpecialThrownObjects.h"

#include "objects/CThrownObject.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CScene.h"

CThrownObject* CreateSpecialThrownObject(uint32_t type) {
  CThrownObject* object = StaticObjectFactory::CreateThrownObject(type);
  if (object == nullptr) return nullptr;
  object->Init();
  CScene::g_scene.Add(*object, nullptr);
  return object;
}
