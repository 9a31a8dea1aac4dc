// Level 2_1's mission played from its input file as the game loop plays it
// (mission21_input.txt), read from the player's heads-up display: the health bar sinks
// with the fire's burns; the ammunition panel counts his shots; the crosshair's arms
// sit where the player's accuracy puts them, red while the sights rest on the guard;
// the bead of the second objective stands on the compass at the bearing of the marker
// from where he faces; the objectives overlay checks the first objective's line when
// the guard falls and lists the marker's. The notification line says the checkpoint
// was reached, and the restart from it leaves its timed message. A frame with the
// widgets is drawn; two runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathFun.h"
#include "core/StringTable.h"
#include "objects/CWeapon.h"
#include "game/CheckpointMgr.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/Mission21Start.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/RgbPng.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/Compass.h"
#include "ui/hud/DynamicCrosshair.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudNotificationText.h"
#include "ui/hud/HudObjectivesOverlay.h"
#include "ui/hud/Meters.h"
#include "ui/hud/SpriteObject.h"
#include "ui/hud/TextMessageHandler.h"

namespace demo_hud_widgets_test {
namespace {

constexpr int kMostFrames = 1200;
// A frame after the guard's fall, the second objective's bead on the compass: drawn.
constexpr int kFramesAfterGuard = 4;

const void* ExitBeadId() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == "ExitBead") return (*trigger)->GetBSObject()->GetTrigger();
  }
  return nullptr;
}

// One frame as the widgets show it.
struct Frame {
  float health = 0.0f, healthMax = 0.0f;
  float barTarget = -1.0f, barShown = -1.0f;  // the health bar's fill
  float accuracy = 0.0f, armRadius = 0.0f;    // the player's, and the crosshair's right arm
  uint8_t crosshairAlpha = 0;
  bool beadShown = false;
  float beadX = 0.0f, beadY = 0.0f;  // the exit bead's offset from the compass centre
  float expectedX = 0.0f, expectedY = 0.0f;  // where the bearing puts it
  float roseTurn = 0.0f;
  int objectiveLines = 0;
  bool firstChecked = false, secondChecked = false;
  std::string firstLine;
  std::vector<std::string> lines;  // the overlay's lines
  std::string notification;        // the notification line's text while one shows
  int notificationType = -1;
  std::string lastMessage;         // the view's newest timed message
  int lastMessageType = -1;
  bool restoredShown = false;      // an active line says the checkpoint was restored
  float gameTicks = 0.0f;          // ticks played since the level (re)started
  std::string ammoText;            // the ammunition panel's text
  int clip = 0, reserve = 0;       // the current weapon's
  bool operator==(const Frame&) const = default;
};

struct HudRun {
  std::vector<Frame> frames;
  std::vector<uint8_t> picture;
  int guardFrame = -1;  // the frame the first objective's line was checked
  int restartFrame = -1;  // the first restart from the checkpoint
  std::string checkpointText;  // the strings' text of a reached checkpoint
};

// Where the compass puts a bead at `target` seen from the player, by the bearing rule:
// ahead above the centre, to the left on the left, in towards the centre within 20.
void ExpectedOffset(const Player& player, const CVector3& target, float rim, float& x, float& y) {
  CVector3 forward;
  player.GetForward(forward);
  const float heading = std::atan2(forward.y, forward.x);
  const CVector3 toward = target - player.GetPosition();
  const float bearing = std::atan2(toward.y, toward.x) - heading;
  const float distance = std::hypot(toward.x, toward.y);
  const float radius = distance < hud::Compass::kRimDistance ? rim * distance / hud::Compass::kRimDistance : rim;
  x = -radius * std::sin(bearing);
  y = -radius * std::cos(bearing);
}

HudRun PlayTheMission() {
  HudRun run;
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/mission21_input.txt");
  kestrel::test::BeginMission21(remote);
  if (const char* text = System::StringTable::Find(CheckpointMgr::kCheckpointReachedText)) run.checkpointText = text;
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  for (int frame = 0; frame < kMostFrames; ++frame) {
    const bool drawn = run.guardFrame >= 0 && frame == run.guardFrame + kFramesAfterGuard;
    kestrel::test::PlayFrame(pipeline, drawn, &run.picture);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
    if (player == nullptr || hud == nullptr) break;
    Frame seen;
    seen.health = player->GetHealth();
    seen.healthMax = player->GetHealthMax();
    HudManager& main = hud->GetMainManager();
    if (auto* holder = dynamic_cast<hud::HealthMeter*>(main.GetObject(static_cast<int>(ZQ::CRC32::CalcString("HealthMeter"))))) {
      if (const hud::Meter* bar = holder->GetMeter()) {
        seen.barTarget = bar->m_targetProgress;
        seen.barShown = bar->m_shownProgress;
      }
    }
    seen.accuracy = player->GetAccuracy();
    if (!hud->GetCrosshairs().empty() && hud->GetCrosshairs()[0]->m_arms[3] != nullptr) {
      seen.armRadius = hud->GetCrosshairs()[0]->m_arms[3]->m_offset.x;
      seen.crosshairAlpha = hud->GetCrosshairs()[0]->m_arms[3]->m_color.a;
    }
    if (hud::Compass* compass = hud->GetCompass()) {
      if (const hud::Compass::Bead* bead = compass->FindBead(ExitBeadId())) {
        seen.beadShown = bead->object != nullptr && bead->object->m_bVisible;
        seen.beadX = bead->screenOffset.x;
        seen.beadY = bead->screenOffset.y;
        const float beadWidth = bead->object != nullptr ? bead->object->m_width : 0.0f;
        ExpectedOffset(*player, bead->position, 0.5f * (compass->m_width - 0.5f * beadWidth), seen.expectedX,
                       seen.expectedY);
      }
      if (compass->m_pRose != nullptr) seen.roseTurn = compass->m_pRose->m_rotation;
    }
    if (const hud::HudObjectivesOverlay* overlay = hud->GetObjectivesOverlay()) {
      seen.objectiveLines = overlay->GetNumLines();
      seen.firstLine = overlay->GetText(0);
      seen.firstChecked = overlay->IsComplete(0);
      seen.secondChecked = overlay->IsComplete(1);
      for (int slot = 0; slot < overlay->GetNumLines(); ++slot) seen.lines.emplace_back(overlay->GetText(slot));
    }
    if (const hud::HudNotificationText* line = hud->GetNotificationText()) {
      if (line->GetState() != hud::HudNotificationText::kIdle) {
        const hud::HudNotificationText::NotificationText& record = line->GetRecord(line->GetCurrentIndex());
        seen.notification = record.text;
        seen.notificationType = record.type;
      }
    }
    const TextMessageHandler& messages = hud->GetTextMessageHandler();
    if (messages.GetNumAdded() > 0) {
      seen.lastMessage = messages.GetLastText();
      seen.lastMessageType = messages.GetLastType();
    }
    for (int entry = 0; entry < TextMessageHandler::kNumMessages; ++entry) {
      const TextMessageHandler::Message& line = messages.GetMessage(entry);
      seen.restoredShown = seen.restoredShown || (line.active && std::string(line.text) == "Checkpoint Restored");
    }
    seen.gameTicks = g_GameTicks;
    if (const CWeapon* weapon = player->GetCurrentWeapon()) {
      seen.clip = weapon->GetClip();
      seen.reserve = weapon->GetReserve();
    }
    if (HudObject* object = main.GetObject(static_cast<int>(ZQ::CRC32::CalcString("AmmoCount")))) {
      if (const FontObject* text = object->AsFontObject()) {
        for (const unsigned short* c = text->GetText(); c != nullptr && *c != 0; ++c) seen.ammoText.push_back(static_cast<char>(*c));
      }
    }
    if (run.guardFrame < 0 && seen.firstChecked) run.guardFrame = frame;
    run.frames.push_back(seen);
    if (Game::s_Game.gameFlow.levelFinished && Game::s_Game.gameFlow.restartFromCheckpoint) {
      if (run.restartFrame < 0) run.restartFrame = frame;
      Gameloop_RestartLevel();
      Game::s_Game.gameFlow.inPlay = 1;
      continue;
    }
    if (Game::s_Game.gameFlow.levelFinished) break;
  }
  if (!Game::s_Game.gameFlow.levelFinished) Game::s_Game.gameFlow.changeRequested = 1;
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoHudWidgets, TheWidgetsFollowThePlayerAndTheMissionAcrossItsObjectives) {
  const HudRun run = PlayTheMission();
  ASSERT_GT(run.frames.size(), 600u);

  // The health bar: full at the start, its target the health the fire leaves him, the
  // fill following it down.
  EXPECT_FLOAT_EQ(run.frames[10].barShown, 1.0f);
  int burnt = -1;
  for (int frame = 1; frame < static_cast<int>(run.frames.size()); ++frame) {
    const Frame& f = run.frames[frame];
    ASSERT_GT(f.healthMax, 0.0f);
    // The display reads the health before the player's own update changes it in the
    // frame: this frame's health or the last one's.
    const Frame& last = run.frames[frame - 1];
    const bool now = std::fabs(f.barTarget - f.health / f.healthMax) < 1e-5f;
    const bool before = std::fabs(f.barTarget - last.health / last.healthMax) < 1e-5f;
    EXPECT_TRUE(now || before) << frame << ": " << f.barTarget;
    if (burnt < 0 && f.health < f.healthMax) burnt = frame;
  }
  ASSERT_GT(burnt, 0);
  EXPECT_LT(run.frames[burnt + 30].barShown, 1.0f) << "the bar follows the burns";
  EXPECT_GE(run.frames[burnt + 30].barShown, run.frames[burnt + 30].barTarget);

  // The ammunition panel: the current weapon's clip and reserve, of this frame or the
  // last (the display reads them before the player's update); a shot takes one off.
  int shots = 0;
  for (size_t frame = 1; frame < run.frames.size(); ++frame) {
    const Frame& f = run.frames[frame];
    const Frame& last = run.frames[frame - 1];
    const std::string now = std::to_string(f.clip) + "/" + std::to_string(f.reserve);
    const std::string before = std::to_string(last.clip) + "/" + std::to_string(last.reserve);
    EXPECT_TRUE(f.ammoText == now || f.ammoText == before) << frame << ": " << f.ammoText;
    if (f.clip == last.clip - 1 && f.reserve == last.reserve) ++shots;
  }
  EXPECT_GT(shots, 0) << "he fires at the guard";

  // The crosshair: its arms where the accuracy puts them (radius 4 to 16), at the
  // normal alpha (127 of 255), or opaque red while the sights rest on the living guard.
  int hostileFrames = 0;
  for (size_t frame = 1; frame < run.frames.size(); ++frame) {
    const Frame& f = run.frames[frame];
    EXPECT_NEAR(f.armRadius, MathFunClamp(4.0f + 12.0f * f.accuracy, 4.0f, 16.0f), 1e-3f) << frame;
    EXPECT_TRUE(f.crosshairAlpha == 127 || f.crosshairAlpha == 255) << frame;
    if (f.crosshairAlpha == 255) ++hostileFrames;
  }
  EXPECT_GT(hostileFrames, 0) << "aimed at the guard";

  // The compass: no exit bead until the guard falls; then it stands at the marker's
  // bearing from where he faces, from the first compass update after it was given.
  ASSERT_GT(run.guardFrame, 0);
  EXPECT_FALSE(run.frames[run.guardFrame - 1].beadShown);
  int beadFrames = 0;
  for (size_t frame = run.guardFrame + 1; frame < run.frames.size(); ++frame) {
    const Frame& f = run.frames[frame];
    if (!f.beadShown) continue;
    ++beadFrames;
    EXPECT_NEAR(f.beadX, f.expectedX, 0.05f) << frame;
    EXPECT_NEAR(f.beadY, f.expectedY, 0.05f) << frame;
  }
  EXPECT_GT(beadFrames, 0);

  // The overlay: the first objective's line, checked when the guard falls, with the
  // second's line given then and not checked.
  EXPECT_FALSE(run.frames[run.guardFrame - 1].firstChecked);
  EXPECT_FALSE(run.frames[run.guardFrame - 1].firstLine.empty());
  // Three objectives by then: the sentry's (checked), the barrel's, and the marker's,
  // given as the guard falls; none listed twice.
  EXPECT_EQ(run.frames[run.guardFrame].objectiveLines, 3);
  EXPECT_FALSE(run.frames[run.guardFrame].secondChecked);
  EXPECT_EQ(run.frames[run.guardFrame].lines.size(), std::set<std::string>(run.frames[run.guardFrame].lines.begin(), run.frames[run.guardFrame].lines.end()).size());

  // The checkpoint: its notification line with the checkpoint's icon type, before the
  // restart; after the restart from it, the view's message that it was restored, shown
  // from then for its life of four seconds (239.76 frames) and gone after.
  ASSERT_GT(run.restartFrame, 0);
  ASSERT_FALSE(run.checkpointText.empty()) << "the demo's strings have the checkpoint's text";
  int reached = -1;
  for (int frame = 0; frame < run.restartFrame && reached < 0; ++frame) {
    if (run.frames[frame].notification == run.checkpointText) reached = frame;
  }
  ASSERT_GE(reached, 0) << "no checkpoint notification";
  EXPECT_EQ(run.frames[reached].notificationType, hud::HudNotificationText::kCheckpoint);
  int restoredFrom = -1, restoredTo = -1;
  for (int frame = run.restartFrame; frame < static_cast<int>(run.frames.size()); ++frame) {
    if (!run.frames[frame].restoredShown) continue;
    if (restoredFrom < 0) restoredFrom = frame;
    restoredTo = frame;
  }
  ASSERT_GE(restoredFrom, run.restartFrame) << "no restored message";
  EXPECT_LE(restoredFrom, run.restartFrame + 1);
  EXPECT_EQ(run.frames[restoredFrom].lastMessage, "Checkpoint Restored");
  EXPECT_EQ(run.frames[restoredFrom].lastMessageType, 3);
  ASSERT_LT(restoredTo + 1, static_cast<int>(run.frames.size())) << "still shown when the run ended";
  // Its life is in ticks: shown through the last frame before it ran out, gone in the
  // first after, give or take the frame it came in (a frame is up to 3 ticks).
  constexpr float kFrameTicks = 3.0f;
  const float shownTicks = run.frames[restoredTo].gameTicks - run.frames[restoredFrom].gameTicks;
  const float goneTicks = run.frames[restoredTo + 1].gameTicks - run.frames[restoredFrom].gameTicks;
  EXPECT_LE(shownTicks, TextMessageHandler::kMessageLifetime + kFrameTicks);
  EXPECT_GE(goneTicks, TextMessageHandler::kMessageLifetime - kFrameTicks);

  ASSERT_FALSE(run.picture.empty());
  testsupport::ExpectPicture(run.picture, KESTREL_SOURCE_DIR "/tests/app/images/hud_widgets_mission.png");
}

TEST(DemoHudWidgets, TwoRunsShowTheSameWidgets) {
  const HudRun first = PlayTheMission();
  const HudRun second = PlayTheMission();
  ASSERT_FALSE(first.frames.empty());
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_TRUE(first.picture == second.picture);
}

}  // namespace
}  // namespace demo_hud_widgets_test
