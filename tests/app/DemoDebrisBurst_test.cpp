// Level 2_1's debris burst as the game loop plays it: the player, set down in the
// trigger east of the teleporting doorway, sets off the mesh emitter 5 north of it,
// which throws three of the barrel's debris pieces northwards from head height; they
// fly, fall and come to rest on the floor. The trigger fires once. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CMatrix.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownObject.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_debris_burst_test {
namespace {

constexpr int kFrames = 150;
// The trigger and the emitter (level.txt).
const CVector3 kTrigger(85.0f, 15.0f, 0.0f);
const CVector3 kEmitter(85.0f, 20.0f, 1.5f);

// The thrown objects in the scene each frame, in tree order.
std::vector<CVector3> ThrownPositions() {
  std::vector<CVector3> positions;
  for (SceneNode* node = CScene::g_scene.GetRoot().GetFirstChild(); node != nullptr; node = node->GetNextSibling()) {
    CStaticObject* object = SceneNodeCast<CStaticObject>(node);
    if (object != nullptr && object->AsThrownObject() != nullptr) positions.push_back(object->GetPosition());
  }
  return positions;
}

std::vector<std::vector<CVector3>> PlayTheBurst() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<std::vector<CVector3>> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == 2) {
      CMatrix placed = player->GetTMLocalToWorld();
      placed.SetPos(kTrigger);
      player->SetTMLocalToWorld(placed);
      player->PlayerTeleported();
    }
    Gameloop_Update(&g_StaticScreen);
    frames.push_back(ThrownPositions());
  }
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

TEST(DemoDebrisBurst, TheTriggerThrowsThreePiecesNorthOnceAndTheyComeToRest) {
  const std::vector<std::vector<CVector3>> frames = PlayTheBurst();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(frames[1].empty()) << "nothing thrown before the player arrives";
  int thrown = -1;
  for (int frame = 2; frame < kFrames && thrown < 0; ++frame) {
    if (!frames[frame].empty()) thrown = frame;
  }
  ASSERT_GE(thrown, 2);
  EXPECT_LE(thrown, 6);
  // Three pieces from the box about the emitter, and never more: the trigger fired once.
  for (int frame = thrown; frame < kFrames; ++frame) ASSERT_EQ(frames[frame].size(), 3u) << frame;
  for (const CVector3& piece : frames[thrown]) {
    EXPECT_LE(std::abs(piece.x - kEmitter.x), 0.6f);
    EXPECT_LE(std::abs(piece.y - kEmitter.y), 0.6f);
  }
  // Thrown within 20 degrees of north, each came to rest north of where it was made,
  // more north than east or west, on the floor, and still.
  const std::vector<CVector3>& first = frames[thrown];
  const std::vector<CVector3>& last = frames[kFrames - 1];
  const std::vector<CVector3>& before = frames[kFrames - 11];
  for (size_t piece = 0; piece < last.size(); ++piece) {
    const CVector3 flown = last[piece] - first[piece];
    EXPECT_GT(flown.y, 0.4f) << piece;
    EXPECT_LT(std::abs(flown.x), flown.y) << piece;
    EXPECT_LT(last[piece].z, 0.5f) << piece;
    EXPECT_LT((last[piece] - before[piece]).Length(), 0.01f) << "at rest, piece " << piece;
  }

  EXPECT_EQ(PlayTheBurst(), frames) << "a second run differs";
}

}  // namespace
}  // namespace demo_debris_burst_test
