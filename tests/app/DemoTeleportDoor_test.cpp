// Level 2_1's teleporting doorway as the game loop plays it: the player, set down in
// the sequence trigger's volume in the empty room east of the start, sets off its
// sequence; the screen's cover rises to black over half a second and stays black for
// another half, the player is moved 10 units south, and the cover falls again over half
// a second. With the cover the HUD's black-out panel rises, holds and falls; with the
// move the localised arrival text fades in and out on the HUD. The trigger runs once.
// Two runs give the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "effects/CFader.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "player/Player/Player.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/CStaticScreen.h"

namespace demo_teleport_door_test {
namespace {

constexpr int kFrames = 120;
// The trigger's cylinder about (75, 15) and where the sequence moves the player
// (level.txt).
const CVector3 kDoorway(75.0f, 15.0f, 0.0f);
const CVector3 kDestination(75.0f, 5.0f, 0.0f);

struct Frame {
  float x = 0.0f;
  float y = 0.0f;
  int cover = 0;  // the fader's cover alpha
  int panel = -1;  // the black-out panel's alpha while it shows
  int text = -1;   // the arrival text's alpha while it shows
  std::string words;  // what the arrival text says while it shows
  bool operator==(const Frame&) const = default;
};

// The narrative objects: the black-out panel and the arrival text, keyed by the
// sequence's own text (level.txt).
const uint32_t kPanel = CHeadsUpDisplay::kBlackOutPanelId;
const uint32_t kArrivalText = ZQ::CRC32::CalcString("$TeleportArrival");

int ShowingAlpha(uint32_t id) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  const HudObject* object = hud != nullptr ? hud->GetNarrativeManager().GetObject(static_cast<int>(id)) : nullptr;
  return object != nullptr && object->m_bVisible ? object->m_color.a : -1;
}

std::string ShownWords(uint32_t id) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  const hud::NarrativeText* text = hud != nullptr ? hud->GetNarrativeText(id) : nullptr;
  return text != nullptr && ShowingAlpha(id) >= 0 ? text->text : "";
}

// The first and last frames in which the object shows, and its highest alpha.
struct Showing {
  int first = -1;
  int last = -1;
  int highest = -1;
};
Showing ShowingOf(const std::vector<Frame>& frames, int Frame::*alpha) {
  Showing showing;
  for (int frame = 0; frame < static_cast<int>(frames.size()); ++frame) {
    const int value = frames[frame].*alpha;
    if (value < 0) continue;
    if (showing.first < 0) showing.first = frame;
    showing.last = frame;
    showing.highest = std::max(showing.highest, value);
  }
  return showing;
}

std::vector<Frame> PlayTheDoorway() {
  kestrel::test::StartProgramOnDemoDisc();
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  // The fader as a fresh program has it: these frames do not run the level flow's own
  // fade from black at the start of play.
  CFader::Reset();
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<Frame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == 2) {
      CMatrix placed = player->GetTMLocalToWorld();
      placed.SetPos(kDoorway);
      player->SetTMLocalToWorld(placed);
      player->PlayerTeleported();
    }
    Gameloop_Update(&g_StaticScreen);
    frames.push_back({player->GetPosition().x, player->GetPosition().y, CFader::GetCover().a, ShowingAlpha(kPanel),
                      ShowingAlpha(kArrivalText), ShownWords(kArrivalText)});
  }
  kestrel::test::EndLevelPlayedFromInput();
  CFader::Reset();
  return frames;
}

float Distance(const Frame& frame, const CVector3& place) { return std::hypot(frame.x - place.x, frame.y - place.y); }

TEST(DemoTeleportDoor, TheDoorwaysSequenceFadesOutMovesThePlayerWhileBlackAndFadesIn) {
  const std::vector<Frame> frames = PlayTheDoorway();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));

  // The cover starts rising within a frame or two of the player's arrival.
  int rising = -1;
  for (int frame = 2; frame < kFrames && rising < 0; ++frame) {
    if (frames[frame].cover > 0 && frames[frame].cover < 255) rising = frame;
  }
  ASSERT_GE(rising, 2);
  EXPECT_LE(rising, 6);
  EXPECT_LT(Distance(frames[rising], kDoorway), 1.5f);
  // Half a second (about 30 ticks, 15 frames of two ticks) to black, never falling.
  int black = -1;
  for (int frame = rising; frame < kFrames && black < 0; ++frame) {
    EXPECT_GE(frames[frame].cover, frames[frame - 1].cover) << "frame " << frame;
    if (frames[frame].cover == 255) black = frame;
  }
  ASSERT_GT(black, rising);
  EXPECT_NEAR(black - rising, 15, 2);
  // Black for half a second; then the move, and the fade in starts in the same frame.
  int moved = -1;
  for (int frame = black; frame < kFrames && moved < 0; ++frame) {
    if (Distance(frames[frame], kDestination) < 0.5f) moved = frame;
  }
  ASSERT_GT(moved, black);
  EXPECT_NEAR(moved - black, 15, 2);
  for (int frame = black; frame < moved; ++frame) EXPECT_EQ(frames[frame].cover, 255) << "frame " << frame;
  EXPECT_GT(frames[moved].cover, 200);
  for (int frame = rising; frame < moved; ++frame) EXPECT_LT(Distance(frames[frame], kDoorway), 1.5f) << frame;
  // Then the cover falls to nothing over half a second and stays off; the player stays
  // where he was moved (the trigger ran once).
  int clear = -1;
  for (int frame = moved; frame < kFrames && clear < 0; ++frame) {
    EXPECT_LE(frames[frame].cover, frames[frame - 1].cover) << "frame " << frame;
    if (frames[frame].cover == 0) clear = frame;
  }
  ASSERT_GT(clear, moved);
  EXPECT_NEAR(clear - moved, 15, 2);
  for (int frame = clear; frame < kFrames; ++frame) {
    EXPECT_EQ(frames[frame].cover, 0) << "frame " << frame;
    EXPECT_LT(Distance(frames[frame], kDestination), 0.5f) << "frame " << frame;
  }

  // The panel shows from the cover's rise for its quarter, half and half second (75
  // ticks, about 37 frames), black at its height; the text from the move for its two
  // seconds (about 60 frames), fully drawn at its height.
  const Showing panel = ShowingOf(frames, &Frame::panel);
  EXPECT_NEAR(panel.first, rising, 1);
  EXPECT_NEAR(panel.last - panel.first, 37, 2);
  EXPECT_EQ(panel.highest, 255);
  const Showing text = ShowingOf(frames, &Frame::text);
  EXPECT_NEAR(text.first, moved, 1);
  EXPECT_NEAR(text.last - text.first, 60, 2);
  EXPECT_EQ(text.highest, 255);
  ASSERT_GE(text.first, 0);
  EXPECT_EQ(frames[text.first].words, "Sous le vieux moulin") << "the localised text (the test program plays in French)";

  EXPECT_EQ(PlayTheDoorway(), frames) << "a second run differs";
}

}  // namespace
}  // namespace demo_teleport_door_test
