// The demo level's hoist as the program runs it, every step a statement of its
// definition: the player stepping onto it fires its trigger; its carrying stage carries
// him, hangs itself on the cart (both go to the cart's place), keeps its steam, its hum
// and its lamp under their keys, lets its gun ride it and switches the gun on, and arms
// its timer; two seconds later its setting-down stage lets him go where he stands,
// comes off the cart where it stands, stops the steam and the hum, puts the lamp out,
// switches the gun off, holds its deck's drifting texture after a step and fades out;
// its timer, armed again, leads to the stage that fades it in. Two rides agree frame
// by frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "effects/CBillboardManager.h"
#include "game/EventReceivers.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "render/CRigidRenderNode.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CStaticMesh.h"
#include "render/MaterialAnim.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/ordnance/ProjectileGenerator.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/PrintChannelOn.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SmartObjectRegistry.h"

namespace demo_hoist_test {
namespace {

SmartObject::Instance* Named(const char* name) {
  return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString(name));
}

// The hoist's middle, inside its trigger's cylinder.
const CVector3 kHoistSpot(122.0f, -50.0f, 0.0f);
constexpr int kBoarded = 1, kSetDown = 2, kBack = 3;  // the stages, after the standing state

struct Frame {
  int stage = -1;
  bool carried = false;   // the player hangs from the hoist
  bool frozen = false;    // his own movement stopped
  bool onCart = false;    // the hoist hangs from the cart
  bool humming = false;   // a sound kept under the key Hum
  bool steaming = false;  // a particle system kept under the key Steam
  bool lit = false;       // a billboard kept under the key Lamp
  int billboards = 0;     // in the level
  CVector3 lamp;          // where the kept billboard's system stands
  bool gunActive = false;        // the hoist's gun switched on
  uint32_t gunShot = 0;          // the collision id of its last shot (0 before the first)
  CVector3 gun;                  // where it fires from
  CObjectFadeManager::EState fade = CObjectFadeManager::kNone;
  float ticks = 0.0f;  // game ticks at the frame's end
  bool driftHeld = false;      // the deck's material animation
  float driftPosition = 0.0f;  // in keys
  std::vector<uint8_t> deckMatrix;  // the texture matrix it drives, as the method reads it
  CVector3 hoist, player, cart;
};

bool operator==(const Frame& a, const Frame& b) {
  return a.stage == b.stage && a.carried == b.carried && a.frozen == b.frozen && a.onCart == b.onCart &&
         a.humming == b.humming && a.steaming == b.steaming && a.lit == b.lit && a.billboards == b.billboards &&
         a.lamp == b.lamp && a.gunActive == b.gunActive && a.gunShot == b.gunShot && a.gun == b.gun &&
         a.fade == b.fade && a.ticks == b.ticks && a.driftHeld == b.driftHeld &&
         a.driftPosition == b.driftPosition && a.deckMatrix == b.deckMatrix && a.hoist == b.hoist &&
         a.player == b.player && a.cart == b.cart;
}

// The hoist's gun: the projectile generator of the group HoistGun.
ProjectileGenerator* HoistGun() {
  static ProjectileGenerator* s_found = nullptr;
  s_found = nullptr;
  EventReceivers::IterateOnGroupObjects(NameCrc("HoistGun"), [](BSObject* object) {
    if (ProjectileGenerator* generator = ProjectileGenerator::Of(object)) s_found = generator;
  });
  return s_found;
}

// One ride from the level's start: the player stands on the hoist until it carries
// him; what each of 360 frames shows, and what was printed.
std::vector<Frame> Ride(std::string& printed) {
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  SmartObject::Instance* hoist = Named("Hoist");
  SmartObject::Instance* cart = Named("Cart");
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  IAvatarContext* player = avatar != nullptr ? PlayerContextOf(avatar) : nullptr;
  ProjectileGenerator* gun = HoistGun();
  std::vector<Frame> run;
  if (hoist == nullptr || cart == nullptr || player == nullptr || gun == nullptr) return run;
  {
    const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 360; ++frame) {
      if (hoist->GetDefinition()->IndexOf(hoist->GetState()) == 0) avatar->SetPosition(kHoistSpot);
      Gameloop_Update(&g_StaticScreen);
      Frame seen;
      seen.stage = hoist->GetDefinition()->IndexOf(hoist->GetState());
      seen.carried = avatar->GetParent() == hoist;
      seen.frozen = player->IsEnabled(IAvatarContext::kPhysicsFrozenFlag);
      seen.onCart = hoist->GetParent() == cart;
      seen.humming = SmartObject::Registry::SoundExists(ZQ::CRC32::CalcString("Hum"), *hoist);
      seen.steaming = SmartObject::Registry::ParticleExists(ZQ::CRC32::CalcString("Steam"), *hoist);
      seen.lit = SmartObject::Registry::BillboardExists(ZQ::CRC32::CalcString("Lamp"), *hoist);
      seen.billboards = CBillboardManager::GetSingleton()->GetCount();
      if (seen.lit) {
        const CBillboard* lamp = SmartObject::Registry::Billboard(ZQ::CRC32::CalcString("Lamp"), *hoist);
        if (lamp->GetSceneNode() != nullptr) seen.lamp = lamp->GetSceneNode()->GetTMLocalToWorld().GetPos();
      }
      seen.gunActive = gun->GetState() == &ProjectileGenerator::s_state_Active;
      seen.gunShot = gun->GetLastCollisionId();
      seen.gun = gun->GetMatrix().GetPos();
      seen.fade = hoist->GetRenderNode()->GetFader().GetState();
      seen.ticks = g_GameTicks;
      if (CStaticMesh* mesh = hoist->GetStaticMesh(); mesh != nullptr && mesh->GetMaterialAnimStateCount() == 1) {
        seen.driftHeld = mesh->GetMaterialAnimState(0).hold;
        seen.driftPosition = mesh->GetMaterialAnimState(0).position;
        const MaterialAnimVariables* driven = CStaticMesh::GetMaterialAnim(mesh->GetImage(), 0)->variables.get();
        if (driven != nullptr && driven->Count() == 1) {
          const uint8_t* matrix = kestrel::ToHost<uint8_t>(driven->At(0));
          seen.deckMatrix.assign(matrix, matrix + 64);
        }
      }
      seen.hoist = hoist->GetPosition();
      seen.player = avatar->GetPosition();
      seen.cart = cart->GetPosition();
      run.push_back(seen);
    }
    printed = testing::internal::GetCapturedStdout();
  }
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(DemoHoist, TheHoistCarriesThePlayerToTheCartAndSetsHimDownByItsStatements) {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  SmartObject::Instance* hoist = Named("Hoist");
  ASSERT_NE(hoist, nullptr);
  ASSERT_NE(Named("Cart"), nullptr);
  ASSERT_NE(CScene::g_scene.GetAvatar(0), nullptr);
  ASSERT_NE(PlayerContextOf(CScene::g_scene.GetAvatar(0)), nullptr);
  ASSERT_NE(HoistGun(), nullptr);
  ASSERT_NE(hoist->GetRenderNode(), nullptr);
  ASSERT_NE(hoist->GetStaticMesh(), nullptr);
  ASSERT_EQ(hoist->GetStaticMesh()->GetMaterialAnimStateCount(), 1u);
  ASSERT_EQ(hoist->GetDefinition()->GetNumberOfStates(), 4);
  EXPECT_NEAR(hoist->GetPosition().Distance(kHoistSpot), 0.0f, 1e-3f);
  // Before it carries: the level's own billboards only, the gun switched off and never
  // fired.
  const int placedBillboards = CBillboardManager::GetSingleton()->GetCount();
  EXPECT_NE(HoistGun()->GetState(), &ProjectileGenerator::s_state_Active);
  EXPECT_EQ(HoistGun()->GetLastCollisionId(), 0u);
  kestrel::test::EndLevelByChangeRequest();

  std::string printed, printedAgain;
  const std::vector<Frame> run = Ride(printed);
  ASSERT_EQ(run.size(), 360u);
  EXPECT_TRUE(Ride(printedAgain) == run);
  const auto first = [&](int stage) {
    for (size_t i = 0; i < run.size(); ++i) {
      if (run[i].stage == stage) return static_cast<int>(i);
    }
    return -1;
  };
  const int boarded = first(kBoarded), setDown = first(kSetDown), back = first(kBack);

  // Carried: he and the hoist stand at the cart's place, the hoist hanging from it, his
  // own movement stopped, the steam, the hum and the lamp kept; the lamp shines from
  // the hoist, and the gun, switched on, fires from it (every shot harmless).
  ASSERT_GE(boarded, 0);
  const Frame& carrying = run[boarded];
  const CVector3 cartPlace = carrying.cart;
  EXPECT_TRUE(carrying.carried);
  EXPECT_TRUE(carrying.frozen);
  EXPECT_TRUE(carrying.onCart);
  EXPECT_TRUE(carrying.humming);
  EXPECT_TRUE(carrying.steaming);
  EXPECT_TRUE(carrying.lit);
  EXPECT_EQ(carrying.billboards, placedBillboards + 1);  // the lamp
  EXPECT_NEAR(carrying.lamp.Distance(cartPlace), 0.0f, 1e-3f);
  EXPECT_NEAR(carrying.hoist.Distance(cartPlace), 0.0f, 1e-3f);
  EXPECT_NEAR(carrying.player.Distance(cartPlace), 0.0f, 1e-3f);
  int shotFrame = -1;
  for (int i = boarded; i < static_cast<int>(run.size()) && shotFrame < 0; ++i) {
    if (run[i].gunShot != 0) shotFrame = i;
  }
  ASSERT_GE(shotFrame, 0);
  EXPECT_LE(shotFrame, boarded + 2);  // switched on after the shortest wait
  EXPECT_TRUE(run[shotFrame].gunActive);
  EXPECT_EQ(run[shotFrame].gunShot, static_cast<uint32_t>(ProjectileGenerator::kHarmlessCollisionId));
  EXPECT_NEAR(run[shotFrame].gun.Distance(run[shotFrame].hoist), 0.0f, 1e-3f);
  // The deck's texture drifts.
  EXPECT_FALSE(carrying.driftHeld);
  EXPECT_GT(run[boarded + 1].driftPosition, carrying.driftPosition);
  ASSERT_EQ(carrying.deckMatrix.size(), 64u);  // the deck's method reads one matrix
  EXPECT_NE(run[boarded + 1].deckMatrix, carrying.deckMatrix);

  // Two seconds later, set down where the cart stands: let go, off the cart, quiet,
  // fading out; a second and a half after, the stage that fades it in.
  ASSERT_GT(setDown, boarded);
  EXPECT_NEAR(run[setDown].ticks - run[boarded].ticks, 2.0f * kTicksPerSecond, 2.5f);
  const Frame& down = run[setDown];
  EXPECT_FALSE(down.carried);
  EXPECT_FALSE(down.frozen);
  EXPECT_FALSE(down.onCart);
  EXPECT_FALSE(down.humming);
  EXPECT_FALSE(down.steaming);
  EXPECT_FALSE(down.lit);
  EXPECT_EQ(down.billboards, placedBillboards);
  EXPECT_FALSE(down.gunActive);
  EXPECT_NEAR(down.hoist.Distance(cartPlace), 0.0f, 1e-3f);
  EXPECT_NEAR(down.player.Distance(cartPlace), 0.0f, 0.05f);
  EXPECT_EQ(down.fade, CObjectFadeManager::kFadingOut);
  // The drift held, stepped on a key, and still from then on.
  EXPECT_TRUE(down.driftHeld);
  EXPECT_NE(down.driftPosition, run[setDown - 1].driftPosition);
  EXPECT_EQ(run[setDown + 10].driftPosition, down.driftPosition);
  EXPECT_EQ(run[setDown + 10].deckMatrix, down.deckMatrix);
  EXPECT_EQ(printed.find("non-existent"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("duplicate"), std::string::npos) << printed;
  ASSERT_GT(back, setDown);
  EXPECT_NEAR(run[back].ticks - run[setDown].ticks, 1.5f * kTicksPerSecond, 2.5f);
  EXPECT_EQ(run[back].fade, CObjectFadeManager::kFadingIn);
  EXPECT_EQ(run.back().stage, kBack);
  EXPECT_FALSE(run.back().onCart);
}

}  // namespace
}  // namespace demo_hoist_test
