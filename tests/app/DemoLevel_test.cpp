// The demo level as the program loads it from the disc the build made from its level
// source: room compartments with their floor and wall models streamed around the view, the base
// compartment with the level's collision (floors, walls), the shared compartment with
// the crates' collision, the props' object types with their meshes, the bullet-hole decal type, and the level as the
// frame loop draws it from fixed places.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ResourceManager.h"
#include "core/Serialize.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "gfxlib/Model.h"
#include "gfxlib/TAR.h"
#include "input/CInputManager.h"
#include "input/PointerProcessing.h"
#include "objects/CStaticObject.h"
#include "render/CDecalManagerPrivate.h"
#include "scene/GameObjectFactory.h"
#include "objects/StaticObjectFactory.h"
#include "platform/gx/GpuPipeline.h"
#include "render/CDecalManager.h"
#include "render/CProjector.h"
#include "render/CSkinnedRenderNode.h"
#include "scene/CScene.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/MaterialAnim.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"
#include "world/CCompartment.h"
#include "world/CSurfaceType.h"
#include "world/CWorldObject.h"
#include "world/HavokBase.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

// The columns of the 6 x 3 grid whose rooms the world holds.
std::string HeldColumns() {
  std::string columns;
  for (int32_t x = 0; x < 6; ++x) {
    int held = 0;
    for (int32_t y = 0; y < 3; ++y) held += g_pWorld->GetDetailCompartment(x, y) != nullptr ? 1 : 0;
    columns += held == 3 ? 'x' : held == 0 ? '.' : '?';
  }
  return columns;
}

// The rooms around the view, each with its floor and wall model: the level start loads
// the 3 x 3 cells around it, play holds the 5 x 5; with the avatar at one end of the
// grid the rooms at the other go and those at its own end come in.
TEST(DemoLevel, RoomsStreamInWithTheirModelsAndOutAsTheAvatarMoves) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  ASSERT_NE(g_pWorld, nullptr);
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  const CVector3 start = avatar->GetPosition();
  EXPECT_EQ(HeldColumns(), "..xxx.");  // the level start loads the 3 x 3 cells around the view
  for (const auto& detail : g_pWorld->GetDetailCompartments()) {
    ASSERT_EQ(detail.compartment->GetNumModels(), 1) << detail.x << "," << detail.y;
    EXPECT_NE(detail.compartment->GetModel(0), nullptr) << detail.x << "," << detail.y;
  }
  auto walkTo = [&](const CVector3& position, const std::string& wanted) {
    for (int frame = 0; frame < 600 && HeldColumns() != wanted; ++frame) {
      avatar->SetPosition(position);
      Gameloop_Update(&g_StaticScreen);
    }
    EXPECT_EQ(HeldColumns(), wanted) << position.x;
  };
  walkTo(CVector3(-140, 0, 1), "xxx...");
  walkTo(CVector3(140, 0, 1), "...xxx");
  walkTo(start, ".xxxxx");  // in play, the 5 x 5 cells
  kestrel::test::EndLevelByChangeRequest();
}

// Rays of the world's group meet the floors, the outer walls and a crate where the
// level source put them, and pass where nothing stands.
TEST(DemoLevel, TheBaseCompartmentCarriesTheLevelsCollision) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  ASSERT_NE(g_pWorld, nullptr);
  const CCompartment* base = g_pWorld->GetCompartmentInSlot(0);
  ASSERT_NE(base, nullptr);
  EXPECT_NE(base->GetCollisionBody(), 0u);
  struct Case {
    const char* what;
    CVector3 from, to;
    bool hit;
    float fraction;
  };
  const Case cases[] = {
      {"the floor of a corner room", {-60, -40, 5}, {-60, -40, -5}, true, 0.5f},
      {"the floor of the middle room", {3, -4, 1}, {3, -4, -1}, true, 0.5f},
      {"the west outer wall", {-135, 0, 5}, {-155, 0, 5}, true, 0.75f},
      {"the north outer wall", {120, 65, 5}, {120, 85, 5}, true, 0.5f},
      {"open air between the rooms", {-90, 0, 5}, {90, 0, 5}, false, 1.0f},
      {"above the walls", {-135, 0, 15}, {-155, 0, 15}, false, 1.0f},
  };
  for (const Case& c : cases) {
    float fraction = 1.0f;
    EXPECT_EQ(Physics::CastRay(c.from, c.to, fraction, 0x4001), c.hit) << c.what;
    if (c.hit) {
      EXPECT_NEAR(fraction, c.fraction, 1e-3f) << c.what;
    }
  }
  kestrel::test::EndLevelByChangeRequest();
}

// The level data names the shared compartment's image and collision file: its image
// has no models, its collision holds the crates' boxes, whose surfaces name the
// level's materials.
TEST(DemoLevel, TheSharedCompartmentCarriesTheCratesCollision) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CCompartment& shared = CCompartment::GetShared();
  ASSERT_NE(shared.GetImage(), nullptr);
  EXPECT_EQ(shared.GetNumModels(), 0);
  ASSERT_NE(shared.GetCollisionBody(), 0u);
  EXPECT_NE(CSurfaceType::GetTable(), nullptr);
  float fraction = 1.0f;
  EXPECT_TRUE(Physics::CastRay({10, 10, 5}, {10, 10, -5}, fraction, 0x4001));  // the top of the small crate
  EXPECT_NEAR(fraction, 0.3f, 1e-3f);
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(shared.GetImage(), nullptr);  // the level's end unloads it
}

TEST(DemoLevel, ThePropsAreObjectTypesWithMeshesAndTheWallsTakeBulletHoles) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  // The props' types (the gate's, the rifle's muzzle flash's and clip's, the two
  // pickups', the map marker's, the elimination mode's bazooka pick-up's and the two
  // capture-the-flag flags, the single-flag modes' flag, the scavenger hunt's item and
  // the demolition charge's two models among them), the mounted gun's two models, which
  // its point has made, the muzzle flashes of the six riflemen's rifles, the flash of
  // the player's first-person rifle and the charge's two models, which it has made.
  EXPECT_EQ(StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetNumDefinitions(), 22);
  const int madeByTheLevel = StaticObjectFactory::GetStaticObjectPool().GetUsed();
  EXPECT_EQ(madeByTheLevel, 11);
  for (const char* name : {"Crate", "BigCrate", "Target"}) {
    PickupInfo pickup;
    CStaticObject* prop =
        StaticObjectFactory::CreateStaticObject(Vantor::ResourceManager::Id(name).GetValue(), 0, &pickup, nullptr, -1);
    ASSERT_NE(prop, nullptr) << name;
    ASSERT_NE(prop->GetRenderNode(), nullptr) << name;
    const CStaticMesh* mesh = prop->GetRenderNode()->GetMesh();
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_NE(mesh->GetModel(0), nullptr) << name;
    StaticObjectFactory::DeallocateStaticObject(prop);
  }
  EXPECT_EQ(StaticObjectFactory::GetStaticObjectPool().GetUsed(), madeByTheLevel);

  CDecalManagerPrivate* decals = CDecalManager::GetSingleton();
  ASSERT_NE(decals, nullptr);
  int bulletHoles = 0;
  for (int i = 0; i < decals->GetSetCount(); ++i) {
    if (decals->GetSet(i).identifier != Vantor::ResourceManager::Id("BulletHole").GetValue()) continue;
    ++bulletHoles;
    EXPECT_NE(decals->GetSet(i).texture, nullptr);
  }
  EXPECT_EQ(bulletHoles, 1);
  kestrel::test::EndLevelByChangeRequest();
}

// Three places, each frame drawn by the software GPU with one thread and compared with
// a picture someone has looked at: the start of the level (floors across the rooms,
// both crates, the far north wall and the sky), the north-east corner where the outer
// walls meet under the sky, and the big crate in the next room, across the line where
// two rooms' floors meet. The GPU draws only the frames that are compared: the frames
// before them stream the rooms around the place in.
// The pool ahead of the start (cell 2, 1) has a flip-book floor: the compartment plays
// it, and the floor's texture shows another frame of the book after each frame of the
// program (frames of two ticks, the book at 30 a second).
TEST(DemoLevel, ThePoolsWaterChangesBetweenTwoFramesOfTheProgram) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  CCompartment* pool = g_pWorld->GetDetailCompartment(2, 1);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->GetNumAnimShapes(), 1);
  ASSERT_EQ(pool->GetAnimShape(0).GetFrameCount(), 3);
  ASSERT_NE(pool->GetModel(0), nullptr);
  const ZQGL::TAR* water = pool->GetModel(0)->GetTARList("wat0").At(0);
  ASSERT_NE(water, nullptr);
  std::vector<const void*> shown;
  for (int frame = 0; frame < 3; ++frame) {
    kestrel::test::PoseAvatar(*avatar, {-25, -20, 0}, 0);
    Gameloop_Update(&g_StaticScreen);
    shown.push_back(water->GetShape());
  }
  EXPECT_NE(shown[1], shown[0]);
  EXPECT_NE(shown[2], shown[1]);
  kestrel::test::EndLevelByChangeRequest();
}

// The room south of the start (cell 2, 0) has a drifting floor: its compartment plays
// a material animation that drives the floor's texture matrix, which moves after each
// frame of the program.
TEST(DemoLevel, TheDriftingFloorsTextureMatrixMovesBetweenTwoFramesOfTheProgram) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  CCompartment* room = g_pWorld->GetDetailCompartment(2, 0);
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->GetNumMaterialAnims(), 1);
  const MaterialAnimVariables* list = room->GetMaterialAnim(0).record->variables.get();
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->Count(), 1u);
  const auto* floor = kestrel::ToHost<Serialize::Matrix>(list->At(0));  // geometry 0, the floor
  ASSERT_NE(floor, nullptr);
  std::vector<CMatrix> shown;
  for (int frame = 0; frame < 3; ++frame) {
    kestrel::test::PoseAvatar(*avatar, {-25, -20, 0}, 0);
    Gameloop_Update(&g_StaticScreen);
    shown.push_back(floor->Get());
  }
  for (int frame = 1; frame < 3; ++frame) {
    EXPECT_GT(shown[frame].m[3][0], shown[frame - 1].m[3][0]) << "frame " << frame;
    EXPECT_GT(shown[frame].m[3][1], shown[frame - 1].m[3][1]) << "frame " << frame;
  }
  kestrel::test::EndLevelByChangeRequest();
}

// The rifleman casts his shadow: the frame of him with it is darker on the floor by his
// feet than the same frame without it.
TEST(DemoLevel, TheRiflemanCastsHisShadowOnTheFloor) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  CSoldierObject* rifleman = testsupport::SoldierHolding("Rifle");
  ASSERT_NE(rifleman, nullptr);
  CSkinnedRenderNode* body = rifleman->GetBodyRenderNode();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->GetCharacterShadow().IsEnabled());
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  const CVector3 place{4, 8, 0};
  const std::vector<uint8_t> shadowed = kestrel::test::DrawnPicture(pipeline, *avatar, place, 0);
  const CProjector* projector = body->GetCharacterShadow().GetProjector();
  ASSERT_NE(projector, nullptr);
  EXPECT_TRUE(projector->IsEnabled());
  body->SetShadowMode(CSkinnedRenderNode::SHADOW_NONE);
  const std::vector<uint8_t> plain = kestrel::test::DrawnPicture(pipeline, *avatar, place, 0);
  body->SetShadowMode(CSkinnedRenderNode::SHADOW_CHARACTER);
  ASSERT_EQ(shadowed.size(), plain.size());
  ASSERT_FALSE(plain.empty());
  // The floor just beyond his feet, ten units ahead of the view (rows 272 to 300,
  // columns 270 to 370 of the 640 x 448 picture).
  int darker = 0, brighter = 0;
  for (size_t row = 272; row < 300; ++row) {
    for (size_t i = (row * 640 + 270) * 3; i < (row * 640 + 370) * 3; ++i) {
      darker += shadowed[i] + 8 < plain[i] ? 1 : 0;
      brighter += shadowed[i] > plain[i] + 8 ? 1 : 0;
    }
  }
  EXPECT_GT(darker, 150);
  EXPECT_EQ(brighter, 0);
  kestrel::test::EndLevelByChangeRequest();
}

// A test before this one played with the remote aimed at the screen's corner and ended
// as the tests that play end: the frame of a posed avatar, which no input update aims,
// is the one a fresh program draws.
TEST(DemoLevel, APosedFrameDoesNotKeepThePointerAnEarlierTestMoved) {
  StartProgramOnDemoDisc();
  g_inputMgr.SetPointerCoords(0, CVector2(0.0f, 0.0f));
  resetPointerRecovery();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  const CVector3 start(0, -20, 0);
  for (int frame = 0; frame < 600 && HeldColumns() != ".xxxxx"; ++frame) {
    kestrel::test::PoseAvatar(*avatar, start, 0);
    Gameloop_Update(&g_StaticScreen);
  }
  EXPECT_FALSE(g_inputMgr.IsPointerPlaced(0));
  const std::vector<uint8_t> rgb = kestrel::test::DrawnPicture(pipeline, *avatar, start, 0);
  ASSERT_FALSE(rgb.empty());
  testsupport::ExpectPicture(rgb, KESTREL_SOURCE_DIR "/tests/app/images/demo_level_start.png");
  kestrel::test::EndLevelByChangeRequest();
}

TEST(DemoLevel, FramesFromFixedPlacesShowTheRoomsThePropsAndTheSky) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  struct Place {
    const char* picture;
    CVector3 position;
    float yaw;
    const char* heldColumns;  // the rooms around it, once streamed in
  };
  const Place places[] = {
      {"demo_level_start.png", {0, -20, 0}, 0, ".xxxxx"},
      {"demo_level_corner.png", {115, 35, 0}, -45, "...xxx"},
      {"demo_level_crate.png", {-14, 18, 0}, 30, "xxxxx."},
  };
  for (const Place& place : places) {
    int frame = 0;
    for (; frame < 600 && HeldColumns() != place.heldColumns; ++frame) {
      kestrel::test::PoseAvatar(*avatar, place.position, place.yaw);
      Gameloop_Update(&g_StaticScreen);
    }
    EXPECT_EQ(HeldColumns(), place.heldColumns) << place.picture;
    const std::vector<uint8_t> rgb = kestrel::test::DrawnPicture(pipeline, *avatar, place.position, place.yaw);
    ASSERT_FALSE(rgb.empty());
    testsupport::ExpectPicture(rgb, std::string(KESTREL_SOURCE_DIR "/tests/app/images/") + place.picture);
  }
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
