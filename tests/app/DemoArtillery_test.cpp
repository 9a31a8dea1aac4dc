// The artillery battery of level 2_1 as the game loop runs the level (still_input.txt:
// the player stands at the start): switched on by the message Activate to its group, the
// mortar lobs its shells at the far post, the nearest switched-on target in its cone;
// once the near post is switched on, the shells after the next retarget fall on it.
// Each shell goes off where it strikes, within a unit of the post it was aimed at. Two
// runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "game/flow/GameLoop.h"
#include "objects/CBulletFactory.h"
#include "scene/CBullet.h"
#include "scene/GameObjectFactory.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/PoolObjects.h"
#include "ui/CStaticScreen.h"

namespace demo_artillery_test {
namespace {

constexpr int kSwitchOnFrame = 30;
constexpr int kNearPostFrame = 600;
constexpr int kFrames = 1200;
const CVector3 kFarPost(-145.0f, -5.0f, 0.0f);
const CVector3 kNearPost(-138.0f, -10.0f, 0.0f);
// A shell falls within a unit of the post it was lobbed at.
constexpr float kOnTarget = 1.0f;

struct Impact {
  int frame = 0;
  CVector3 position{0.0f, 0.0f, 0.0f};
};

// The live shells by their object, with their positions.
std::map<const void*, CVector3> LiveShells() {
  std::map<const void*, CVector3> shells;
  for (IGameObject* object : testsupport::LiveObjects(CBulletFactory::GetThrownPool())) {
    shells[object] = static_cast<CBullet*>(object)->GetPosition();
  }
  return shells;
}

// Where each shell was last seen before it went.
std::vector<Impact> Bombard() {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<Impact> impacts;
  std::map<const void*, CVector3> seen;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (kestrel::test::LocalPlayerOfPort(0) == nullptr) break;
    if (frame == kSwitchOnFrame) {
      BSSendMessageToGroup(NameCrc("ArtilleryBattery"), ScriptMessage::kActivate, nullptr, nullptr, nullptr, nullptr);
    }
    if (frame == kNearPostFrame) {
      BSSendMessageToGroup(NameCrc("NearPost"), ScriptMessage::kActivate, nullptr, nullptr, nullptr, nullptr);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const std::map<const void*, CVector3> now = LiveShells();
    for (const auto& [shell, position] : seen) {
      if (now.count(shell) == 0) impacts.push_back({frame, position});
    }
    seen = now;
  }
  kestrel::test::EndLevelPlayedFromInput();
  return impacts;
}

float HorizontalDistance(const CVector3& a, const CVector3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

TEST(DemoArtillery, ShellsFallOnTheSwitchedOnPostsAndTwoRunsAgree) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<Impact> first = Bombard();
  const std::vector<Impact> second = Bombard();

  ASSERT_GE(first.size(), 6u);
  int onFar = 0;
  int onNear = 0;
  for (const Impact& impact : first) {
    EXPECT_GT(impact.frame, kSwitchOnFrame);
    const bool far = HorizontalDistance(impact.position, kFarPost) <= kOnTarget;
    const bool near = HorizontalDistance(impact.position, kNearPost) <= kOnTarget;
    EXPECT_TRUE(far || near) << "frame " << impact.frame << " at " << impact.position.x << ", "
                             << impact.position.y << ", " << impact.position.z;
    // A shell lands about 3 seconds after it is fired; those fired after the near post
    // came on and its next retarget fall there.
    if (impact.frame < kNearPostFrame) {
      EXPECT_TRUE(far) << "frame " << impact.frame;
    }
    onFar += far ? 1 : 0;
    onNear += near ? 1 : 0;
  }
  EXPECT_GT(onFar, 0);
  EXPECT_GT(onNear, 0);

  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].frame, second[i].frame) << i;
    EXPECT_EQ(first[i].position.x, second[i].position.x) << i;
    EXPECT_EQ(first[i].position.y, second[i].position.y) << i;
  }
}

}  // namespace
}  // namespace demo_artillery_test
