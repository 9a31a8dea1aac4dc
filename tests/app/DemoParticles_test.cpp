// The demo level's particles as the program runs level 2_1: the player's rifle blows
// up the explosive barrel (its blast starts the fireball, smoke and debris systems), then a
// soldier's rifle (a player's shots ask for no impact) fires into the plaster of the
// east wall and the stone of the floor of the barrel's room, each of which plays its
// material's impact sequence and starts its own particles. The run is played twice and
// gives the same systems and the same picture of the frame after, looking south at
// the wreck and the dust.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "effects/MeshParticleSystem.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "scene/CScene.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"

namespace demo_particles_test {
namespace {

// Live procedural systems by the name of their definition.
std::map<std::string, int> LiveSystems() {
  static const char* const kNames[] = {"RifleSmoke", "StoneDust", "PlasterChips", "BarrelBlast", "BarrelSmoke"};
  std::map<std::string, int> live;
  for (CParticleSystem* system = CParticleSystem::GetFirst(); system != nullptr; system = system->GetNext()) {
    if (!system->IsActive() && !system->IsDying()) continue;
    for (const char* name : kNames)
      if (system->GetCrc() == ZQ::CRC32::CalcString(name)) ++live[name];
  }
  return live;
}

struct Played {
  std::vector<std::map<std::string, int>> frames;  // live systems after each frame
  std::vector<int> debris;                          // mesh particles after each frame
  std::vector<uint8_t> picture;
};

// Where the player stands, 12 north of the barrel at (130, -40), looking south at it
// (the side door's wall stands south of it): impacts show within 25 of him.
const CVector3 kPlayerSpot(130.0f, -28.0f, 0.0f);
constexpr float kPlayerYaw = 180.0f;

Played Play() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Played run;
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  EXPECT_NE(avatar, nullptr);
  const std::vector<CSoldierObject*> soldiers = testsupport::LiveSoldiers();
  EXPECT_FALSE(soldiers.empty());
  auto rifleOf = [](SceneNode* owner) -> CWeapon* {
    if (owner == nullptr) return nullptr;
    CWeapon::InitStruct init;
    init.weaponId = ZQ::CRC32::CalcString("Rifle");
    init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
    init.owner = owner;
    init.initialAmmo = 10;
    return init.properties != nullptr ? CWeapon::Create(init) : nullptr;
  };
  CWeapon* rifle = rifleOf(avatar);
  CWeapon* soldierRifle = rifleOf(soldiers.empty() ? nullptr : soldiers.front());
  EXPECT_NE(rifle, nullptr);
  EXPECT_NE(soldierRifle, nullptr);
  if (avatar != nullptr && rifle != nullptr && soldierRifle != nullptr) {
    // Three shots wreck the barrel; then one into the east wall (x 150) and one into
    // the floor, each from a unit away.
    const struct {
      CWeapon* weapon;
      CVector3 from, direction;
      int frames;
    } shots[] = {{rifle, {130, -38, 0.5f}, {0, -1, 0}, 10},        {rifle, {130, -38, 0.5f}, {0, -1, 0}, 10},
                 {rifle, {130, -38, 0.5f}, {0, -1, 0}, 10},        {soldierRifle, {149, -30, 1.0f}, {1, 0, 0}, 6},
                 {soldierRifle, {133, -35, 1.0f}, {0, -0.2f, -1}, 6}};
    for (const auto& shot : shots) {
      shot.weapon->SetMuzzlePosition(shot.from);
      CVector3 direction = shot.direction;
      direction.SetLength(1.0f);
      shot.weapon->SetFiringDirection(direction);
      shot.weapon->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
      for (int frame = 0; frame < shot.frames; ++frame) {
        kestrel::test::PoseAvatar(*avatar, kPlayerSpot, kPlayerYaw);
        Gameloop_Update(&g_StaticScreen);
        run.frames.push_back(LiveSystems());
        run.debris.push_back(MeshParticleSystem::GetActiveParticleCount());
      }
    }
    kestrel::gx::EmbeddedFrameBuffer frameBuffer;
    kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
    run.picture = kestrel::test::DrawnPicture(pipeline, *avatar, kPlayerSpot, kPlayerYaw);
  }
  for (CWeapon* weapon : {rifle, soldierRifle})
    if (weapon != nullptr) CWeaponFactory::DestroyWeapon(weapon);
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoParticles, ImpactsByMaterialAndTheBarrelsBlastStartTheirParticlesTwiceAlike) {
  const Played first = Play();
  ASSERT_EQ(first.frames.size(), 42u);
  // Nothing burns before the third shot; the blast's two systems start with it and
  // are still going when the picture is taken.
  EXPECT_EQ(first.frames[19].count("BarrelBlast"), 0u);
  int blast = -1;
  for (size_t i = 0; i < first.frames.size(); ++i) {
    if (blast < 0 && first.frames[i].count("BarrelBlast") != 0) blast = static_cast<int>(i);
  }
  ASSERT_GE(blast, 20);
  EXPECT_EQ(first.frames[blast].at("BarrelBlast"), 1);
  EXPECT_EQ(first.frames[blast].at("BarrelSmoke"), 1);
  EXPECT_EQ(first.frames.back().count("BarrelSmoke"), 1u);
  // The blast throws the barrel's chunks: none before it, some from its first frames.
  EXPECT_EQ(first.debris[blast - 1], 0);
  EXPECT_GT(first.debris[blast + 1], 0);
  // The wall's shot raises plaster chips and the floor's stone dust, each its own.
  bool chips = false, dust = false;
  for (size_t i = 30; i < first.frames.size(); ++i) {
    chips = chips || first.frames[i].count("PlasterChips") != 0;
    dust = dust || first.frames[i].count("StoneDust") != 0;
  }
  EXPECT_TRUE(chips);
  EXPECT_TRUE(dust);
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(first.frames[i].count("PlasterChips"), 0u) << i;
  }
  ASSERT_FALSE(first.picture.empty());
  testsupport::ExpectPicture(first.picture, KESTREL_SOURCE_DIR "/tests/app/images/demo_particles.png");

  const Played second = Play();
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.debris, first.debris);
  EXPECT_TRUE(second.picture == first.picture);
}

}  // namespace
}  // namespace demo_particles_test
