// The demo level's swing door as the program runs it: the level's "SmartObject"
// spawner makes the door at level start where it stands, shut; the player at the start
// fires the trigger whose Push leads the door to its moving state, which plays the
// door's track, a quarter turn about its hinge, frame by frame in the running
// program, and at the track's end the door rests open in its last state, where the
// track left it. A restart from a checkpoint taken mid-swing brings back the one door
// at the swing's stored place. A frame from the start shows it mid-swing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "game/CheckpointMgr.h"
#include "game/flow/Game.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "objects/MotionDataSceneNode.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "render/CRigidRenderNode.h"
#include "render/MotionData.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SpawnSmartObject.h"

namespace demo_swing_door_test {

// The spawner's place in the level source: the door's hinge.
constexpr float kHingeX = -10.0f;
constexpr float kHingeY = 20.0f;
constexpr float kQuarterTurn = 1.5707963f;

SmartObject::Instance* Door() { return SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("SwingDoor")); }

// The live instances of the door's type.
int Doors() {
  int doors = 0;
  for (const SmartObject::Instance* instance : *SmartObject::Manager::GetInstancesPtr()) {
    doors += std::string(instance->GetName()) == "SwingDoor" ? 1 : 0;
  }
  return doors;
}

// The door's turn about its hinge: the angle of its slab's length (its x axis) from
// east, in radians.
float Angle(const SmartObject::Instance& door) {
  const CVector3 right = door.GetTMLocalToWorld().GetRight();
  return std::atan2(right.y, right.x);
}

SpawnSmartObject* Spawner() {
  for (TriggerObject* const* t = GetTriggersBegin(); t != GetTriggersEnd(); ++t) {
    if (SpawnSmartObject* spawner = SpawnSmartObject::Of((*t)->GetBSObject())) return spawner;
  }
  return nullptr;
}

TEST(DemoSwingDoor, TheSpawnerMakesTheDoorAtLevelStartAndItSwingsOpenFrameByFrame) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SpawnSmartObject* spawner = Spawner();
  ASSERT_NE(spawner, nullptr);
  EXPECT_STREQ(spawner->GetName(), "DoorSpawner");
  EXPECT_STREQ(spawner->GetStateName(), "Empty");
  SmartObject::Instance* door = Door();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetSpawner(), spawner);
  const SmartObject::Definition* definition = door->GetDefinition();
  ASSERT_NE(definition, nullptr);
  ASSERT_EQ(definition->GetNumberOfStates(), 3);
  EXPECT_EQ(door->GetState(), definition->GetState(0));
  EXPECT_EQ(definition->GetState(0)->properties.motion, nullptr);
  ASSERT_NE(definition->GetState(1)->properties.motion, nullptr);
  EXPECT_EQ(definition->GetState(2)->properties.motion, nullptr);
  ASSERT_NE(door->GetRenderNode(), nullptr);
  // Shut until the trigger at the start sends Push.
  EXPECT_EQ(door->GetMotionNode(), nullptr);
  EXPECT_NEAR(Angle(*door), 0.0f, 1e-3f);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(door->GetState(), definition->GetState(1));
  MotionDataSceneNode* node = door->GetMotionNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(door->GetParent(), node);
  const int frames = node->GetMotionPlayer().GetMotion()->GetNumFrames();

  // The track advances by the game frames each update runs (one track frame a game
  // frame), turning the door further each update about its hinge, which stays where
  // the spawner stands.
  float previousTime = node->GetMotionPlayer().GetTime();
  float previousTurn = std::fabs(Angle(*door));
  int framesRun = 0;
  for (; framesRun < 200 && door->GetMotionNode() != nullptr; ++framesRun) {
    Gameloop_Update(&g_StaticScreen);
    if (door->GetMotionNode() == nullptr) break;
    const float time = node->GetMotionPlayer().GetTime();
    EXPECT_NEAR(time - previousTime, g_frameDel.load(), 1e-4f) << framesRun;
    const float turn = std::fabs(Angle(*door));
    if (time > 2.0f) {
      EXPECT_GT(turn, previousTurn) << framesRun;
    }
    previousTime = time;
    previousTurn = turn;
    EXPECT_NEAR(door->GetPosition().x, kHingeX, 1e-3f) << framesRun;
    EXPECT_NEAR(door->GetPosition().y, kHingeY, 1e-3f) << framesRun;
    EXPECT_NEAR(door->GetRenderNode()->m_transform.GetPos().x, kHingeX, 1e-3f) << framesRun;
  }
  EXPECT_GT(framesRun, 10);
  EXPECT_GE(previousTime + 2.0f * g_frameDel.load(), static_cast<float>(frames));

  // Open: a quarter turn, at rest in its last state, and it stays so once the motion
  // node has gone.
  EXPECT_EQ(door->GetMotionNode(), nullptr);
  EXPECT_EQ(door->GetState(), definition->GetState(2));
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(dynamic_cast<MotionDataSceneNode*>(door->GetParent()), nullptr);
  EXPECT_NEAR(std::fabs(Angle(*door)), kQuarterTurn, 1e-3f);
  EXPECT_NEAR(door->GetPosition().x, kHingeX, 1e-3f);
  EXPECT_NEAR(door->GetPosition().y, kHingeY, 1e-3f);
  EXPECT_EQ(Door(), door);
  kestrel::test::EndLevelByChangeRequest();
}

// The checkpoint is stored a few frames into the swing; the swing goes on, then the
// level restarts from the checkpoint as the main loop restarts it: the level's start
// makes no door, the restore makes the one door again through its spawner, turned as
// far as it was, and it swings on from there.
TEST(DemoSwingDoor, ARestartFromACheckpointTakenMidSwingBringsTheOneDoorBackWhereItWas) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < 5; ++frame) Gameloop_Update(&g_StaticScreen);
  SmartObject::Instance* door = Door();
  ASSERT_NE(door, nullptr);
  ASSERT_NE(door->GetMotionNode(), nullptr);
  const float storedTime = door->GetMotionNode()->GetMotionPlayer().GetTime();
  const float storedAngle = Angle(*door);
  ASSERT_GT(std::fabs(storedAngle), 0.05f);
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  for (int frame = 0; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_GT(std::fabs(Angle(*door)), std::fabs(storedAngle) + 0.05f);

  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  ASSERT_TRUE(Gameloop_RestartLevel());
  ASSERT_EQ(Doors(), 1);
  door = Door();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetSpawner(), Spawner());
  EXPECT_STREQ(Spawner()->GetStateName(), "Empty");
  EXPECT_EQ(door->GetState(), door->GetDefinition()->GetState(1));
  MotionDataSceneNode* node = door->GetMotionNode();
  ASSERT_NE(node, nullptr);
  EXPECT_FLOAT_EQ(node->GetMotionPlayer().GetTime(), storedTime);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_GT(std::fabs(Angle(*door)), std::fabs(storedAngle));
  EXPECT_LT(std::fabs(Angle(*door)), std::fabs(storedAngle) + 0.2f);
  EXPECT_NEAR(door->GetPosition().x, kHingeX, 1e-3f);
  EXPECT_NEAR(door->GetPosition().y, kHingeY, 1e-3f);
  Game::s_Game.gameFlow.inPlay = 0;
  kestrel::test::EndLevelByChangeRequest();
}

// From the player's start, looking north, half way through the swing: the door stands
// turned about its hinge, left of the view's centre.
TEST(DemoSwingDoor, TheStartShowsTheDoorMidSwing) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  SmartObject::Instance* door = Door();
  ASSERT_NE(door, nullptr);
  const CVector3 start(0, 0, 0);
  kestrel::test::PoseAvatar(*avatar, start, 0);
  Gameloop_Update(&g_StaticScreen);
  MotionDataSceneNode* node = door->GetMotionNode();
  ASSERT_NE(node, nullptr);
  // DrawnPicture runs two more frames: the picture shows the track's frame 30.
  for (int frame = 0; frame < 100 && door->GetMotionNode() == node && node->GetMotionPlayer().GetTime() < 28.0f;
       ++frame) {
    kestrel::test::PoseAvatar(*avatar, start, 0);
    Gameloop_Update(&g_StaticScreen);
  }
  ASSERT_EQ(door->GetMotionNode(), node);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  const std::vector<uint8_t> rgb = kestrel::test::DrawnPicture(pipeline, *avatar, start, 0);
  ASSERT_FALSE(rgb.empty());
  EXPECT_NEAR(std::fabs(Angle(*door)), kQuarterTurn / 2.0f, 0.1f);
  testsupport::ExpectPicture(rgb, KESTREL_SOURCE_DIR "/tests/app/images/swing_door_mid_swing.png");
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace demo_swing_door_test
