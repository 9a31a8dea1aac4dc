// Level 2_1's forge, as the game loop runs the level: the player, set down in the
// forge's trigger east of the start, switches on its effects package, whose sequence
// gives it the lantern's box as its mesh, lights a lamp on it, starts a smoke on it and
// throws two debris pieces up out of it, which fall to the floor; half a second later
// the smoke ends and the lamp goes out, while the thrown pieces stay in the world.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "game/flow/GameLoop.h"
#include "objects/CStaticObject.h"
#include "objects/IGagActor.h"
#include "scene/CScene.h"
#include "script/sequences/EffectsPackage.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/LiveLights.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/FirstFrame.h"
#include "ui/CStaticScreen.h"

namespace demo_forge_test {
namespace {

constexpr int kPoseFrame = 5;
constexpr int kFrames = 80;
// The forge's trigger, on the floor under its package (level.txt).
const CVector3 kForge(105.0f, 20.0f, 0.0f);

struct Frame {
  bool meshBound = false;
  int glowLights = 0;      // live lights of the gate lamp's definition
  int smokeSystems = 0;    // live particle systems the package holds
  int thrownPieces = 0;    // thrown objects the package holds
  float highestPiece = 0.0f;
  std::string state;
};

const Gag::EffectsPackage* Forge() {
  for (TriggerObject* const* at = GetTriggersBegin(); at != GetTriggersEnd(); ++at) {
    if (std::string((*at)->GetName()) == "Forge") return Gag::EffectsPackage::Of((*at)->GetBSObject());
  }
  return nullptr;
}

Frame Sample(const Gag::EffectsPackage& forge) {
  Frame sample;
  sample.meshBound = forge.GetMesh() != nullptr;
  sample.glowLights = kestrel::test::LiveLightsOf("GateLampLight");
  sample.state = forge.GetStateName();
  for (const RegistryInstance* entry = forge.GetFirstRegistered(); entry != nullptr; entry = entry->GetNext()) {
    if (entry->GetParticleSystem() != nullptr) ++sample.smokeSystems;
    if (const CStaticObject* piece = entry->GetStaticObject()) {
      ++sample.thrownPieces;
      sample.highestPiece = std::max(sample.highestPiece, piece->GetTMLocalToWorld().GetPos().z);
    }
  }
  return sample;
}

TEST(DemoForge, TheForgeTakesItsMeshLightsAndSmokesThrowsTwoPiecesUpThenEndsSmokeAndLight) {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  std::vector<Frame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(0);
    const Gag::EffectsPackage* forge = Forge();
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(forge, nullptr);
    if (frame >= kPoseFrame) kestrel::test::PoseAvatar(*avatar, kForge, 0.0f);
    Gameloop_Update(&g_StaticScreen);
    frames.push_back(Sample(*forge));
  }
  kestrel::test::EndLevelByChangeRequest();

  const Frame& before = frames[kPoseFrame - 1];
  EXPECT_EQ(before.state, "Inactive");
  EXPECT_FALSE(before.meshBound);
  EXPECT_EQ(before.smokeSystems, 0);
  EXPECT_EQ(before.thrownPieces, 0);
  const int started = testsupport::FirstFrame(frames, kPoseFrame, [](const Frame& f) { return f.meshBound; });
  ASSERT_GE(started, kPoseFrame);
  EXPECT_LE(started, kPoseFrame + 3);
  // Every action up to the wait runs in the frame the package is switched on.
  EXPECT_EQ(frames[started].glowLights, before.glowLights + 1);
  EXPECT_EQ(frames[started].smokeSystems, 1);
  EXPECT_EQ(frames[started].thrownPieces, 2);
  // The pieces fly up out of the package, then fall to the floor below it.
  float highest = 0.0f;
  for (const Frame& frame : frames) highest = std::max(highest, frame.highestPiece);
  EXPECT_GT(highest, frames[started].highestPiece + 0.1f);
  EXPECT_LT(frames.back().highestPiece, kForge.z + 1.0f);
  // Half a second (15 frames of the game loop's 30 a second) on, the smoke ends and the
  // light goes out together; the box and the pieces stay.
  const int ended = testsupport::FirstFrame(frames, started, [](const Frame& f) { return f.smokeSystems == 0; });
  ASSERT_GT(ended, started);
  EXPECT_NEAR(ended - started, 15, 1);
  EXPECT_EQ(frames[ended - 1].glowLights, before.glowLights + 1);
  EXPECT_EQ(frames[ended].glowLights, before.glowLights);
  EXPECT_TRUE(frames.back().meshBound);
  EXPECT_EQ(frames.back().smokeSystems, 0);
  EXPECT_EQ(frames.back().glowLights, before.glowLights);
  EXPECT_EQ(frames.back().thrownPieces, 2);
}

}  // namespace
}  // namespace demo_forge_test
