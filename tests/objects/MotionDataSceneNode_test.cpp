// Motion-data playback: the player's loop, ping-pong and once modes with their
// events, and the scene node that follows a track and goes when its cargo or its
// once-track has ended.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AnimObjectSupport.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "objects/MotionDataSceneNode.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "render/MotionData.h"
#include "tools/writers/MotionWriter.h"

namespace {

using anim_test::EventLog;

// Something for the motion node to carry: a node without a child marks itself for destruction on
// its first update.
class Cargo : public SceneNode {};

// A track of `keyFrames` frames along x (frame k at x = k), 32-bit frames.
class Track {
 public:
  // Writes keyFrames + 4 frames: the pivot, one frame before the start, frames 0 to keyFrames, and
  // one after the end. With 10 that is 14 frames. The outer two give a curve through four points a
  // neighbour at both ends.
  explicit Track(int keyFrames, uint8_t flags = 0, float pivotX = 0.0f) {
    kestrel::tools::MotionSource source;
    source.flags = flags;
    for (int i = -2; i <= keyFrames + 1; ++i) {
      kestrel::tools::MotionFrame frame;
      frame.position[0] = i == -2 ? pivotX : static_cast<float>(i);
      source.frames.push_back(frame);
    }
    const std::vector<uint8_t> bytes = kestrel::tools::WriteMotionBlock(source);
    m_block = static_cast<unsigned char*>(VOP_alloc("motion test", static_cast<uint32_t>(bytes.size()), 0));
    std::memcpy(m_block, bytes.data(), bytes.size());
    motion = MotionData::CreateMotionData(m_block, static_cast<uint32_t>(bytes.size()));
  }
  // The motion data goes before the block it was created from.
  ~Track() {
    MotionData::Shutdown();
    VOP_free(m_block);
  }
  MotionData* motion;

 private:
  unsigned char* m_block;
};

class MotionPlaybackTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
  }
};

// Looping keeps the remainder: 99.5 + 1 passes 100 by 0.5, and the time becomes 0.5 with a single
// event.
TEST_F(MotionPlaybackTest, LoopWrapsWithOneEventAndPingPongReverses) {
  Track track(100);
  ASSERT_NE(track.motion, nullptr);
  EventLog log;
  MotionDataPlayer player;
  player.SetMotion(track.motion);
  EXPECT_EQ(player.SetEventReceiver(&log), nullptr);
  player.SetMode(MotionDataPlayer::Loop);
  player.Play(99.5f);
  EXPECT_TRUE(log.ids.empty());
  player.Play(1.0f);
  EXPECT_FLOAT_EQ(player.GetTime(), 0.5f);
  EXPECT_EQ(log.ids, std::vector<uint32_t>{MotionDataPlayer::kEventLoop});

  log.ids.clear();
  player.Stop();
  player.SetMode(MotionDataPlayer::PingPong);
  // Stop put the time back to 0, so this step ends at 101, past the last frame. The player turns
  // round there, and the next step of 1 leads down to 100.
  player.Play(101.0f);
  EXPECT_FLOAT_EQ(player.GetTime(), 101.0f);  // not clamped
  player.Play(1.0f);
  EXPECT_FLOAT_EQ(player.GetTime(), 100.0f);
  // 100 less 100.5 runs past the start, which turns the player forward again; hence the positive
  // rate below.
  player.Play(100.5f);
  player.Play(1.0f);
  EXPECT_EQ(log.ids, (std::vector<uint32_t>{MotionDataPlayer::kEventPingPongEnd, MotionDataPlayer::kEventPingPongStart}));
  EXPECT_GT(player.GetRate(), 0.0f);
  // Setting a receiver hands back the one before it.
  EXPECT_EQ(player.SetEventReceiver(nullptr), &log);

  // A block that gave no track leaves the player with nothing to play.
  log.ids.clear();
  player.SetEventReceiver(&log);
  player.SetMotion(nullptr);
  player.Play(500.0f);
  EXPECT_EQ(player.GetTime(), 0.0f);
  EXPECT_TRUE(log.ids.empty());
}

TEST_F(MotionPlaybackTest, NodeFollowsTheTrackAndGoesOnTheUpdateAfterItsOnceTrackEnded) {
  Track track(10);
  ASSERT_NE(track.motion, nullptr);
  EventLog log;
  // Made on the heap because it ends on the destructor queue; the test never deletes it itself.
  auto* node = new MotionDataSceneNode;
  ASSERT_NE(node, nullptr);
  Cargo cargo;
  CScene::g_scene.Add(*node, nullptr);
  CScene::g_scene.Add(cargo, node);
  node->GetMotionPlayer().SetMotion(track.motion);
  node->GetMotionPlayer().SetEventReceiver(&log);
  // No mode was set, so the track plays once. Time 4.5 lies between frames 4 and 5, and the cargo,
  // with no offset of its own, lands on the same x.
  node->BeginUpdate(4.5f);
  EXPECT_FLOAT_EQ(node->GetTMLocalToParent().GetPos().x, 4.5f);
  EXPECT_FLOAT_EQ(cargo.GetTMLocalToWorld().GetPos().x, 4.5f);
  // 4.5 + 6 passes the end at 10: the event is sent now, but the node is marked only on its next
  // update.
  node->BeginUpdate(6.0f);
  EXPECT_EQ(log.ids, std::vector<uint32_t>{MotionDataPlayer::kEventEnd});
  EXPECT_FALSE(CDestructorQueue::IsQueued(node));
  node->BeginUpdate(1.0f);
  EXPECT_EQ(log.ids.size(), 1u);  // marked without playing
  EXPECT_TRUE(CDestructorQueue::IsQueued(node));
  // The cargo is a local, so it leaves the scene before the queue destroys its parent.
  CScene::g_scene.Remove(cargo);
  CDestructorQueue::Reset();
}

TEST_F(MotionPlaybackTest, NodeWithoutCargoMarksItselfAndRelativeTracksApplyPivotAndStart) {
  auto* lonely = new MotionDataSceneNode;
  ASSERT_NE(lonely, nullptr);
  CScene::g_scene.Add(*lonely, nullptr);
  // It has neither cargo nor motion, and one update is enough to mark it.
  lonely->BeginUpdate(1.0f);
  EXPECT_TRUE(CDestructorQueue::IsQueued(lonely));

  // Relative with a pivot at x = 3: inverse pivot x frame x pivot x start, a pure
  // translation here, leaves frame + start.
  Track track(10, MotionData::kFlagRelative | MotionData::kFlagPivot, 3.0f);
  ASSERT_NE(track.motion, nullptr);
  MotionDataSceneNode node;
  Cargo cargo;
  CScene::g_scene.Add(node, nullptr);
  CScene::g_scene.Add(cargo, &node);
  CMatrix start(true);
  start.SetPos(CVector3(0.0f, 5.0f, 0.0f));
  node.SetStartingLocalToParent(start);
  node.GetMotionPlayer().SetMotion(track.motion);
  // The frames are evenly spaced on a straight line, so the curve gives the same positions as
  // linear steps would.
  node.GetMotionPlayer().SetMethod(MotionDataPlayer::CatmullRom);
  EXPECT_FLOAT_EQ(node.GetMotionPlayer().GetPivot().GetPos().x, 3.0f);
  // In x the pivot cancels out: -3 + 2 + 3 + 0 = 2. In y only the start adds anything, 5.
  node.BeginUpdate(2.0f);
  EXPECT_FLOAT_EQ(node.GetTMLocalToParent().GetPos().x, 2.0f);
  EXPECT_FLOAT_EQ(node.GetTMLocalToParent().GetPos().y, 5.0f);
  // Both nodes are locals and must be out of the scene before they go out of scope.
  CScene::g_scene.Remove(cargo);
  CScene::g_scene.Remove(node);
  CDestructorQueue::Reset();
}

}  // namespace
