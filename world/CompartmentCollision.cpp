#include "world/CompartmentCollision.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "audio/ImpactSound.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "scene/WeaponClass.h"
#include "scene/CBullet.h"
#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/physics/Physics.h"
#include "scene/CCollision.h"
#include "render/CDecalManager.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "world/CSurfaceType.h"
#include "world/CdbForHavok.h"
#include "world/HavokBase.h"
#include "world/WorldSteps.h"

constinit kestrel::world::Steps kestrel::world::g_steps;

namespace CompartmentCollision {

namespace kit = kestrel::physics;

namespace {


// The mounted machine gun's impact counter: effects come one hit in four. Lives for
// the program.
int s_mountedGunCountdown = 3;

// Checks that the array of `count` elements of `elementBytes` at `offset` lies inside
// the file; an empty array needs no offset.
bool ArrayFits(uint32_t offset, int32_t count, uint32_t elementBytes, uint32_t size) {
  if (count == 0) return true;
  if (offset < sizeof(CdbForHavok) || offset > size) return false;
  return static_cast<uint64_t>(count) * elementBytes <= size - offset;
}

bool Refuse(const char* fileName, const char* what) {
  PRINT_string(PRINT_CHANNEL_ALERT, "ERROR: collision file %s refused: %s\n", fileName, what);
  return false;
}

// A non-zero offset lies past the header and inside the file, whatever its count.
bool OffsetInside(uint32_t offset, uint32_t size) { return offset == 0 || (offset >= sizeof(CdbForHavok) && offset < size); }

bool CheckFile(const CdbForHavok& file, uint32_t size, const char* fileName) {
  for (uint32_t offset : {file.vertices.get(), file.triangles.get(), file.materialIndices.get(), file.materials.get()}) {
    if (!OffsetInside(offset, size)) return Refuse(fileName, "an array offset lies outside the file");
  }
  if (!OffsetInside(file.treeCode, size)) return Refuse(fileName, "the tree code lies outside the file");
  const int32_t vertexCount = file.vertexCount;
  const int32_t triangleCount = file.triangleCount;
  const int32_t materialCount = file.materialCount;
  if (vertexCount < 0 || triangleCount < 0 || materialCount < 0) return Refuse(fileName, "a count is negative");
  if (!ArrayFits(file.vertices, vertexCount, sizeof(CDBVector), size))
    return Refuse(fileName, "the vertex array lies outside the file");
  if (!ArrayFits(file.triangles, triangleCount, sizeof(CDBTriForHavok), size))
    return Refuse(fileName, "the triangle array lies outside the file");
  if (materialCount > 0) {
    if (!ArrayFits(file.materialIndices, triangleCount, sizeof(CDBMaterialIndex), size))
      return Refuse(fileName, "the material index array lies outside the file");
    if (!ArrayFits(file.materials, materialCount, sizeof(CDBMaterial), size))
      return Refuse(fileName, "the surface material table lies outside the file");
  }
  if (vertexCount == 0 || triangleCount == 0) return true;

  const auto* base = reinterpret_cast<const uint8_t*>(&file);
  const auto* vertices = reinterpret_cast<const CDBVector*>(base + file.vertices);
  for (int32_t i = 0; i < vertexCount; ++i) {
    if (!std::isfinite(vertices[i].x.get()) || !std::isfinite(vertices[i].y.get()) ||
        !std::isfinite(vertices[i].z.get())) {
      return Refuse(fileName, "a vertex is not a finite number");
    }
  }
  const auto* triangles = reinterpret_cast<const CDBTriForHavok*>(base + file.triangles);
  for (int32_t i = 0; i < triangleCount; ++i) {
    for (int corner = 0; corner < 3; ++corner) {
      if (triangles[i].vertices[corner] >= static_cast<uint32_t>(vertexCount))
        return Refuse(fileName, "a triangle names a vertex past the vertex count");
    }
  }
  return true;
}

// A non-zero offset becomes the console address of base + offset.
void OffsetPtr(kestrel::be_u32& field, const uint8_t* base) {
  if (field != 0) field = kestrel::ToConsole(base + field);
}

}  // namespace

CdbForHavok* FixUp(void* bytes, uint32_t size, const char* fileName) {
  if (fileName == nullptr) fileName = "(unnamed)";
  if (bytes == nullptr) return Refuse(fileName, "nothing was loaded"), nullptr;
  if (size < sizeof(CdbForHavok)) return Refuse(fileName, "shorter than its header"), nullptr;
  auto* file = static_cast<CdbForHavok*>(bytes);
  if (!CheckFile(*file, size, fileName)) return nullptr;
  const auto* base = static_cast<const uint8_t*>(bytes);
  OffsetPtr(file->vertices, base);
  OffsetPtr(file->triangles, base);
  OffsetPtr(file->materialIndices, base);
  OffsetPtr(file->materials, base);
  OffsetPtr(file->treeCode, base);
  return file;
}

Body InitCollision(void* bytes, uint32_t size, const char* fileName, SceneNode* owner) {
  CdbForHavok* file = FixUp(bytes, size, fileName);
  if (file == nullptr) return {};
  const int32_t vertexCount = file->vertexCount;
  const int32_t triangleCount = file->triangleCount;
  if (vertexCount <= 0 || triangleCount <= 0) return {};
  if (Physics::g_phkWorld == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ERROR: collision file %s: no physics world to put its body in\n", fileName);
    return {};
  }

  // The kit copies the mesh into its own tree; the file keeps the triangles that hits
  // are reported against.
  const auto* vertices = kestrel::ToHost<const CDBVector>(file->vertices);
  const auto* triangles = kestrel::ToHost<const CDBTriForHavok>(file->triangles);
  std::vector<kit::Vec3> points(static_cast<size_t>(vertexCount));
  for (int32_t i = 0; i < vertexCount; ++i) points[i] = {vertices[i].x, vertices[i].y, vertices[i].z};
  std::vector<uint32_t> indices(static_cast<size_t>(triangleCount) * 3);
  for (int32_t i = 0; i < triangleCount; ++i) {
    for (int corner = 0; corner < 3; ++corner) indices[3 * i + corner] = triangles[i].vertices[corner];
  }
  const kit::ShapeId shape = kit::CreateMeshShape(points.data(), vertexCount, indices.data(), triangleCount);
  if (shape == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ERROR: collision file %s: its mesh could not be built\n", fileName);
    return {};
  }

  kit::RigidBodyCinfo cinfo;
  cinfo.shape = shape;
  cinfo.motionType = kit::MOTION_FIXED;
  cinfo.collisionFilterInfo = CLSN_ID_WORLD;
  Body body;
  body.body = kit::CreateRigidBody(cinfo);
  kit::RemoveShapeReference(shape);
  if (body.body == 0) return {};
  kit::AddProperty(body.body, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
  kit::AddProperty(body.body, Physics::kPropertyMaterialTable, reinterpret_cast<uintptr_t>(triangles));
  kit::AddEntity(Physics::g_phkWorld, body.body);
  body.world = Physics::g_phkWorld;
  body.triangles = reinterpret_cast<uintptr_t>(triangles);
  return body;
}

void DeInitCollision(Body& body) {
  // The world takes its bodies with it; the handle of a body that went may have been
  // given to another body since.
  if (body.body != 0 && body.world == Physics::g_phkWorld && kit::GetObjectWorld(body.body) == body.world &&
      kit::HasProperty(body.body, Physics::kPropertyMaterialTable) &&
      kit::GetProperty(body.body, Physics::kPropertyMaterialTable) == body.triangles) {
    kit::RemoveEntity(body.body);
  }
  body = {};
}

unsigned ContactMaterial(const CCollision& collision) {
  const SClsnContact* contact = collision.GetContact(0);
  unsigned material = 0;
  // A body without a triangle array reports its plain shape key, which is no address.
  if (contact == nullptr || !CSurfaceType::GetContactMaterial(contact->surfaceKey, material)) return 0;
  return material;
}

namespace {

// The weapon classes whose impact effects are sized by the shooter's weapon: the
// hand-held guns and the mounted machine gun.
bool IsSizedClass(uint32_t weaponClass) {
  for (uint32_t gun : WeaponClass::kHandGuns) {
    if (gun == weaponClass) return true;
  }
  return weaponClass == WeaponClass::kMountedMachineGun;
}

// The least impact-effect size the shooter's weapon asks for; false when the shooter
// gives no effect. The first-person weapon exposes no impact size, so a player's shot
// gives none; a soldier has no weapon in its current slot and asks for 1.
bool ShooterEffectSize(const SceneNode& shooter, unsigned& minimumSize) {
  if (shooter.IsPlayerRole()) return false;
  if (shooter.GetRole() == SceneRole::Soldier) {
    minimumSize = 1;
    return true;
  }
  return false;
}

uint32_t ChooseImpactEffect(CBullet& bullet, bool projectile, unsigned material) {
  if (!IsSizedClass(bullet.GetWeaponClass())) return CSurfaceType::GetParticleCRC(material, 1);
  const SceneNode* shooter = bullet.GetFiredBy();
  unsigned minimumSize = 0;
  if (!projectile || shooter == nullptr || !ShooterEffectSize(*shooter, minimumSize)) return 0;
  return CSurfaceType::GetParticleCRC(material, minimumSize);
}

bool WithinEffectRange(const CCollision& collision) {
  if (g_GameSettings.IsMultiplayer()) return true;
  const SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  const SClsnContact* contact = collision.GetContact(0);
  if (avatar == nullptr || contact == nullptr) return false;
  return avatar->GetPosition().DistanceSquared(contact->point) < kSinglePlayerEffectRangeSquared;
}

// The mounted machine gun's effects come one hit in four: the first three of its hits
// that reach here show none, the fourth does.
bool MountedGunCounterAllows(uint32_t weaponClass) {
  if (weaponClass != WeaponClass::kMountedMachineGun) return true;
  if (s_mountedGunCountdown != 0) {
    --s_mountedGunCountdown;
    return false;
  }
  s_mountedGunCountdown = 3;
  return true;
}

bool IsImpactEffect(uint32_t effect) {
  return kestrel::world::g_steps.isImpactEffect != nullptr && kestrel::world::g_steps.isImpactEffect(effect);
}

// The impact effect at the collision's impact matrix (world/WorldSteps.h).
void SpawnImpactEffect(uint32_t effect, const CCollision& collision) {
  if (kestrel::world::g_steps.spawnImpactEffect == nullptr) return;
  CMatrix impact(true);
  collision.BuildImpactMatrix(impact, 0);
  kestrel::world::g_steps.spawnImpactEffect(effect, impact);
}

bool DecalFlag(CBullet& bullet, const CCollision& collision) {
  const SClsnContact* contact = collision.GetContact(0);
  if (contact == nullptr) return false;
  CVector3 forward;
  bullet.GetForward(forward);
  return contact->normal.Dot(forward) > 0.0001f;
}

}  // namespace

void HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  const unsigned material = ContactMaterial(collision);
  const bool projectile = bullet.AsProjectile() != nullptr;
  const bool shootThrough = CSurfaceType::IsShootThru(material);
  const uint16_t sound = CSurfaceType::GetSoundIndex(material);

  // Impact effects are scripted gags, played by mesh actors.
  const uint32_t effect = ChooseImpactEffect(bullet, projectile, material);
  if (effect != 0 && projectile && WithinEffectRange(collision) && IsImpactEffect(effect) &&
      MountedGunCounterAllows(bullet.GetWeaponClass())) {
    SpawnImpactEffect(effect, collision);
  }
  if (projectile) CDecalManager::AddBulletDecal(collision, DecalFlag(bullet, collision));
  if (sound != 0) PlayBackgroundImpactSound(&bullet, sound);
  if (shootThrough && projectile) bullet.Penetrate(collision);
}

void HandleWorldBulletCollision(CBullet& bullet, const CCollision& collision) {
  const unsigned material = ContactMaterial(collision);
  const bool projectile = bullet.AsProjectile() != nullptr;
  const bool shootThrough = CSurfaceType::IsShootThru(material);
  // The effect is a scripted gag, as above, with no distance limit or counter.
  if (projectile || shootThrough) {
    const uint32_t effect = CSurfaceType::GetParticleCRC(material, 0);
    if (effect != 0 && IsImpactEffect(effect)) SpawnImpactEffect(effect, collision);
  }
  if (projectile) CDecalManager::AddBulletDecal(collision, false);
  PlayBackgroundImpactSound(&bullet, CSurfaceType::GetSoundIndex(material));
  if (shootThrough) bullet.Penetrate(collision);
}

}  // namespace CompartmentCollision
