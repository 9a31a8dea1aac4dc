// Arbitrary bytes as a level resource stream read by the weapon, weapon-modifier,
// projectile-bullet and thrown-bullet handlers, then a weapon made from every weapon
// record and made to fire, and a bullet made of every bullet type: more records than
// announced, repeated type entries, odd field sizes and wild values must neither
// crash nor overrun.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/support/LevelStreamInput.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "world/HavokBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The physics world is made once: the bullets an input fires leave it with the
  // scene's reset and the pools' shutdown.
  static const bool registered = (CWeapon::InitClass(), CProjectileBullet::InitClass(nullptr),
                                  CThrownBullet::InitClass(), CreateHavokWorld(), true);
  (void)registered;
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);

  CWeaponFactory::Init();
  CBulletFactory::Init();
  const ResourceManager::EnemyWeaponHandler& weapons = *CWeapon::GetEnemyWeaponHandler();
  for (int i = 0; i < weapons.GetFinished() && i < 8; ++i) {
    const ResourceManager::EnemyWeaponDefStruct* record = weapons.GetRecord(i);
    CWeapon::InitStruct init;
    init.weaponId = record->id;
    init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(record->id));
    init.initialAmmo = 50;
    CWeapon* weapon = CWeapon::Create(init);
    if (weapon == nullptr) continue;
    if (WeaponModifier* modifier = CWeapon::FindModifier(record->properties.bulletType)) weapon->AddModifier(*modifier);
    weapon->SetFiringDirection(CVector3(1, 0, 0));
    weapon->Shoot(CWeapon::kAutomatic, 0.5f, 10.0f);
    for (int frame = 0; frame < 3; ++frame) weapon->PostUpdate(1.0f);
    weapon->AddAmo(7, false);
    weapon->StartReloading();
    weapon->DoneReloading();
  }
  for (int i = 0; i < CBulletFactory::GetNumProjectileDefs() && i < 8; ++i) {
    CBulletFactory::CreateBullet(CBulletFactory::GetProjectileDef(i)->id, 0, true, CVector3(0, 0, 0),
                                 CVector3(0, 1, 0), 2.0f, 5, 0.0f, nullptr, 0);
  }
  for (int i = 0; i < CBulletFactory::GetNumThrownDefs() && i < 8; ++i) {
    CBulletFactory::CreateBullet(CBulletFactory::GetThrownDef(i)->id, 0, false, CVector3(0, 0, 0), CVector3(0, 1, 0),
                                 2.0f, 10, 0.5f, nullptr, 0);
  }
  for (int frame = 0; frame < 4; ++frame) CScene::g_scene.Update(1.0f);
  CScene::g_scene.Reset();
  CDestructorQueue::Reset();
  CBulletFactory::Shutdown();
  CWeaponFactory::Shutdown();
  return 0;
}
