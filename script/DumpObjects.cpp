#include "script/DumpObjects.h"

#include "core/CMatrix.h"
#include "objects/CStaticObject.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CScene.h"

// What a pickup gives comes from its type's definition when the player takes it.
CStaticObject* CreateDumpObject(const CMatrix& matrix, uint32_t type, bool, bool, BSObject* script, int32_t, int32_t,
                                bool, const CVector3*, bool, int32_t) {
  CStaticObject* object = StaticObjectFactory::AllocateStaticObject(type, 0, -1, nullptr, script, -1);
  if (object == nullptr) return nullptr;
  object->Init();
  object->SetDumpObject(true);
  object->SetTMLocalToWorld(matrix);
  CScene::g_scene.Add(*object, nullptr);
  return object;
}
