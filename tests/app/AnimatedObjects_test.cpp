// Animated objects and mesh actors on the demo level, made the way their creators make
// them and run by the program's frames: the door swinging on its recorded track and
// drawn where the track puts it, the lantern mesh actor in the scene with its type's
// mesh, and the marker drawn with its near or far model by the view's distance.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CAnimObject.h"
#include "objects/CStaticObject.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/MeshActorManager.h"
#include "objects/MotionDataSceneNode.h"
#include "objects/StaticObjectFactory.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "render/MotionData.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/EventLog.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"
#include "world/CollisionDefinition.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

// Where the door's hinge stands, in the level's east end.
const CVector3 kHinge(100.0f, 10.0f, 0.0f);

// The door's heading: the angle of its slab (its x axis) from the level's x axis.
float DoorAngle(const CAnimObject& door) {
  const CVector3 right = door.GetTMLocalToWorld().GetRight();
  return std::atan2(right.y, right.x);
}

// Whether a shot across the doorway, a unit inside the hinge's east, meets the door's
// hit box posed where the door stands.
bool ShotThroughTheDoorwayMeetsTheDoor(CAnimObject& door) {
  Physics::Character::CollisionInstance* hitBoxes = door.GetCollisionInstance();
  if (hitBoxes == nullptr) return false;
  hitBoxes->Pose(0, *door.GetSkeleton(), door.GetTMLocalToWorld());
  Physics::Character::CollisionRayCastOutput output;
  const CVector3 from = kHinge + CVector3(2.0f, -5.0f, 3.0f);
  return hitBoxes->CastRay(from, from + CVector3(0.0f, 10.0f, 0.0f), output);
}

// The door from its "AnimObjectType", carried by a motion node that plays its
// "DoorSwing" track back and forth: the slab turns from shut to a quarter turn open
// and back as the track says, its render node drawing it and its hit box blocking the
// doorway where it stands, and the track's ends reach the receiver its creator gave.
TEST(AnimatedObjects, TheDoorSwingsOnItsTrackAndIsDrawnWhereItStands) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  CAnimObject* door = factory->AllocateObject(Id("Door"), IAnimObjectFactory::kAnim, nullptr);
  ASSERT_NE(door, nullptr);
  ASSERT_NE(door->GetRenderNode(), nullptr);
  ASSERT_NE(door->GetLODMesh(0), nullptr);
  EXPECT_NE(door->GetLODMesh(0)->GetModel(0), nullptr);
  EXPECT_EQ(door->GetRenderNode()->GetMesh(), door->GetLODMesh(0));
  EXPECT_EQ(door->GetSkeleton()->GetNumJoints(), 2);
  ASSERT_NE(door->GetCollisionInstance(), nullptr);

  uint32_t size = 0;
  auto* block = static_cast<unsigned char*>(Loading::ResourceManager::DefaultType::FindAsset(Id("DoorSwing"), &size));
  ASSERT_NE(block, nullptr);
  MotionData* swing = MotionData::CreateMotionData(block, size, "DoorSwing");
  ASSERT_NE(swing, nullptr);
  ASSERT_EQ(swing->GetNumFrames(), 60);

  // As a creator starts recorded motion: the node where the object stands, the track
  // relative to that place, the object carried beneath it.
  CMatrix placement(true);
  placement.SetPos(kHinge);
  auto* carrier = new MotionDataSceneNode;
  ASSERT_NE(carrier, nullptr);
  carrier->SetTMLocalToWorld(placement);
  carrier->SetStartingLocalToParent(placement);
  MotionDataPlayer& player = carrier->GetMotionPlayer();
  player.SetMotion(swing);
  player.SetMode(MotionDataPlayer::PingPong);
  testsupport::EventLog log;  // stands for the script object the creator hands the notifications to
  player.SetEventReceiver(&log);
  CScene::g_scene.Add(*carrier, nullptr);
  CScene::g_scene.Add(*door, carrier);

  const float quarterTurn = 3.14159265f / 2.0f;
  float widest = 0.0f;
  float previousTime = player.GetTime();
  for (int frames = 0; frames < 200 && log.ids.size() < 2; ++frames) {
    const size_t events = log.ids.size();
    Gameloop_Update(&g_StaticScreen);
    const float time = player.GetTime();
    // A notification comes on the step that first passes an end, and only then.
    if (log.ids.size() != events) {
      EXPECT_TRUE(events == 0 ? previousTime <= 60.0f && time > 60.0f : previousTime >= 0.0f && time < 0.0f)
          << previousTime << " to " << time;
    }
    previousTime = time;
    const float expected = quarterTurn * std::fmin(std::fmax(time, 0.0f), 60.0f) / 60.0f;
    ASSERT_NEAR(DoorAngle(*door), expected, 1e-4f) << "time " << time;
    const CVector3 at = door->GetPosition();
    ASSERT_NEAR(at.x, kHinge.x, 1e-4f);
    ASSERT_NEAR(at.y, kHinge.y, 1e-4f);
    ASSERT_NEAR(door->GetTMLocalToWorld().GetUp().z, 1.0f, 1e-5f);
    // The render node draws the level-0 mesh on the door's world matrix.
    const CMatrix& drawn = door->GetRenderNode()->m_transform;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 3; ++column)
        ASSERT_FLOAT_EQ(drawn.m[row][column], door->GetTMLocalToWorld().m[row][column]);
    // The hit box and the phantom go with the slab: the doorway is shut, then clear.
    const float angle = DoorAngle(*door);
    if (angle < 0.3f || angle > 1.2f) {
      ASSERT_EQ(ShotThroughTheDoorwayMeetsTheDoor(*door), angle < 0.3f) << "time " << time;
    }
    CVector3 phantom;
    door->GetCollisionInstance()->GetPhantomCenter(phantom);
    ASSERT_NEAR(phantom.x, kHinge.x + 2.0f * std::cos(angle), 1e-3f) << "time " << time;
    ASSERT_NEAR(phantom.y, kHinge.y + 2.0f * std::sin(angle), 1e-3f) << "time " << time;
    ASSERT_NEAR(phantom.z, 3.0f, 1e-3f);
    widest = std::fmax(widest, angle);
  }
  // Open at the track's end, then back to shut: one notification at each end.
  EXPECT_NEAR(widest, quarterTurn, 1e-4f);
  EXPECT_EQ(log.ids,
            (std::vector<uint32_t>{MotionDataPlayer::kEventPingPongEnd, MotionDataPlayer::kEventPingPongStart}));
  EXPECT_NEAR(DoorAngle(*door), 0.0f, 1e-4f);

  // The level's end takes the door, its carrier and the track.
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(MotionData::GetNumCachedTracks(), 0);
  EXPECT_EQ(factory->GetAvatarBodyPool().GetUsed(), 0);
}

// The gate's type names the door's track: the gate follows a path, and once its motion
// starts a motion node placed where it stood carries it, in the running program,
// turning about that place as the track plays.
TEST(AnimatedObjects, TheGateRidesTheDoorsTrackOnceItsMotionStarts) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CStaticObject* gate = StaticObjectFactory::CreateStaticObject(Id("Gate"), 0, nullptr, nullptr, -1);
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(gate->IsFollowingPath());
  CMatrix placement(true);
  placement.SetPos(kHinge);
  gate->SetTMLocalToWorld(placement);
  CScene::g_scene.Add(*gate, nullptr);
  gate->StartMotionPlayback();
  Gameloop_Update(&g_StaticScreen);
  auto* carrier = dynamic_cast<MotionDataSceneNode*>(gate->GetParent());
  ASSERT_NE(carrier, nullptr);
  const auto angle = [&] {
    const CVector3 right = gate->GetTMLocalToWorld().GetRight();
    return std::atan2(right.y, right.x);
  };
  float previous = angle();
  // Short of the track's end, where the carrier would go.
  for (int frame = 0; frame < 20; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    EXPECT_GE(angle(), previous - 1e-5f);
    previous = angle();
    EXPECT_NEAR(gate->GetPosition().x, kHinge.x, 1e-4f);
    EXPECT_NEAR(gate->GetPosition().y, kHinge.y, 1e-4f);
  }
  EXPECT_GT(angle(), 0.3f);
  EXPECT_LT(angle(), 3.14159265f / 2.0f);
  kestrel::test::EndLevelByChangeRequest();
}

// The lantern from its "MeshActorType": linked to its type's mesh, added to the scene
// when executed, and gone with the level.
TEST(AnimatedObjects, TheLanternMeshActorTakesItsTypesMeshAndJoinsTheScene) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  EXPECT_EQ(MeshActor::Manager::GetNumDefinitions(), 1);
  CStaticMesh* mesh = MeshActor::Manager::GetStaticMesh(Id("Lantern"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(mesh->GetModel(0), nullptr);

  MeshActor::GameObjectInstance* lantern =
      MeshActor::Manager::AllocateMeshActor(0, MeshActor::kKeep, MeshActor::kAddToScene);
  ASSERT_NE(lantern, nullptr);
  lantern->Link(Id("Lantern"));
  EXPECT_EQ(lantern->GetMesh(), mesh);
  lantern->Link(Id("NoSuchActor"));  // an unknown type keeps the mesh
  EXPECT_EQ(lantern->GetMesh(), mesh);
  lantern->SetPosition(CVector3(120.0f, -20.0f, 0.0f));
  lantern->Execute();
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(lantern->GetParent(), &CScene::g_scene.GetRoot());
  EXPECT_FLOAT_EQ(lantern->GetPosition().x, 120.0f);
  CMatrix untouched(true);
  EXPECT_FALSE(lantern->GetAttachPointMatrix(Id("JO_none"), untouched));  // the box has no attach points

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(MeshActor::Manager::GetNumDefinitions(), 0);
  EXPECT_EQ(MeshActor::Manager::GetPool()->GetUsed(), 0);
}

// The marker from its "AnimObjectType" (red at level 0, blue at level 1) under a
// level-of-detail controller: the manager's half-second update and each view's draw
// step choose its model by the camera's distance, the render node drawing the chosen
// one, seen in the frames drawn near and far. The avatar carries the camera; the
// marker stands ahead of it.
TEST(AnimatedObjects, TheMarkersModelFollowsTheCamerasDistance) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  CAnimObject* marker =
      IAnimObjectFactory::GetSingleton()->AllocateObject(Id("Marker"), IAnimObjectFactory::kAnim, nullptr);
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(marker->GetRenderNode(), nullptr);
  ASSERT_NE(marker->GetLODMesh(0), nullptr);
  ASSERT_NE(marker->GetLODMesh(1), nullptr);
  const CVector3 markerAt(100.0f, 40.0f, 0.0f);
  marker->SetPosition(markerAt);
  CScene::g_scene.Add(*marker, nullptr);
  auto* controller = new AvatarLODController(*marker);
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(LODManager::GetInstance(), nullptr);
  ASSERT_TRUE(LODManager::GetInstance()->Register(controller));
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  const struct {
    float distance;
    int level;
    const char* picture;
  } cases[] = {{5.0f, 0, "marker_near.png"}, {12.0f, 1, "marker_far.png"}, {6.0f, 0, nullptr}};
  for (const auto& c : cases) {
    // Facing the marker along +y; long enough for a full update (every half second)
    // and the draw after it.
    const CVector3 standing = markerAt - CVector3(0.0f, c.distance, 0.0f);
    for (int frame = 0; frame < 40; ++frame) {
      kestrel::test::PoseAvatar(*avatar, standing, 0.0f);
      Gameloop_Update(&g_StaticScreen);
    }
    EXPECT_EQ(marker->GetSelectedMeshLOD(), c.level) << c.distance;
    EXPECT_EQ(marker->GetRenderNode()->GetMesh(), marker->GetLODMesh(c.level)) << c.distance;
    if (c.picture != nullptr) {
      const std::vector<uint8_t> picture = kestrel::test::DrawnPicture(pipeline, *avatar, standing, 0.0f);
      ASSERT_FALSE(picture.empty());
      testsupport::ExpectPicture(picture, std::string(KESTREL_SOURCE_DIR "/tests/app/images/") + c.picture);
    }
  }

  LODManager::GetInstance()->Unregister(controller);
  delete controller;
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
