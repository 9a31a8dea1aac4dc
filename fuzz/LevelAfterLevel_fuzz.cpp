// Arbitrary bytes as two level resource streams fed one after the other through one
// process, as the outer level loop loads levels: each is read by the record handlers
// (weapons, bullets, static-object types, animated-object types, mesh actors), its
// static meshes built and looked at as the level's load does, and the level ended as
// the program ends one. Nothing a level made may be read after its end: an image of
// the second level at the address of one of the first is read afresh.
//
// Input: a 32-bit little-endian length n, the first stream's n bytes, the second's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "anim/Skeleton.h"
#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceTypeHandlers.h"
#include "fuzz/support/LevelStreamInput.h"
#include "fuzz/support/ModelLinking.h"
#include "gfxlib/ZQGLLoader.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "objects/WeaponProperties.h"
#include "platform/arena/ByteSwap.h"
#include "render/CStaticMesh.h"

namespace {

// The level's start, once per process.
bool StartHandlers() {
  kestrel::fuzz::StartModelLinking();
  System::Registry::Manager::InitClass();
  System::AssetTable::InitClass();
  Loading::ResourceManager::DefaultType::InitClass();
  CStaticMesh::InitClass(nullptr);
  StaticObjectFactory::InitClass();
  CWeapon::InitClass();
  CProjectileBullet::InitClass(nullptr);
  CThrownBullet::InitClass();
  IAnimObjectFactory::InitClass();
  MeshActor::Manager::InitClass();
  return true;
}

// What the level's load phases and first frames ask of a mesh.
void LookAt(CStaticMesh* mesh) {
  if (mesh == nullptr) return;
  CVector3 right, front, up;
  mesh->GetBasis(right, front, up);
  mesh->Update(1.0f);
  StaticMesh* image = mesh->GetImage();
  for (uint32_t a = 0; a < CStaticMesh::GetMaterialAnimCount(image); ++a) (void)CStaticMesh::GetMaterialAnim(image, a);
}

void PlayLevel(const uint8_t* data, size_t size) {
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);
  StaticObjectFactory::Init(StaticObjectFactory::Counts{2, 2, 2});
  IAnimObjectFactory::GetSingleton()->Init(IAnimObjectFactory::Counts{2, 2, 0});
  MeshActor::Manager::PostInit();

  const ResourceManager::EnemyWeaponHandler& weapons = *CWeapon::GetEnemyWeaponHandler();
  for (int i = 0; i < weapons.GetFinished(); ++i) LookAt(weapons.GetRecord(i)->mesh);
  StaticObjectFactory::StaticObjectHandler& types = *StaticObjectFactory::StaticObjectHandler::GetSingleton();
  for (int i = 0; i < types.GetNumDefinitions(); ++i) LookAt(types.GetDefinition(i)->mesh);
  AnimObjHandler& animated = *IAnimObjectFactory::GetHandler();
  for (int i = 0; i < animated.GetNumDefinitions(); ++i) {
    for (auto& group : animated.GetDefinition(i)->meshes) {
      for (CStaticMesh* mesh : group) LookAt(mesh);
    }
  }
  for (int i = 0; i < MeshActor::Manager::GetNumDefinitions(); ++i) {
    LookAt(MeshActor::Manager::GetStaticMesh(MeshActor::Manager::GetDefinitionId(i)));
  }

  // The level's end, in the program's order.
  IAnimObjectFactory::GetSingleton()->Shutdown();
  CBulletFactory::Shutdown();
  CWeaponFactory::Shutdown();
  StaticObjectFactory::Shutdown();
  MeshActor::Manager::Shutdown();
  CStaticMesh::ReleaseAllImages();
  ORVO::ZQGLLoader::ReleaseDynamicLoaders();
  ORVO::Character::Skeleton::Shutdown();
  Loading::ResourceManager::DefaultType::GetSingleton()->Shutdown();
  System::AssetTable::Shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartHandlers();
  (void)started;
  if (size < 4 || size > (1u << 20)) return 0;
  const size_t first = std::min<size_t>(kestrel::LoadLE32(data), size - 4);
  PlayLevel(data + 4, first);
  PlayLevel(data + 4 + first, size - 4 - first);
  return 0;
}
