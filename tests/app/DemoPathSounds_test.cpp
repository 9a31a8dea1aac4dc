// The first level's sound zone, ambience and mix bus triggers as `make demo` plays them:
// the demo's own input, after the restart from the checkpoint, walks the player into the
// zone trigger where he shoots the guard, so his rifle plays its zone 2 alias; on his way
// north to the marker the bus trigger puts the OpenGround mix in force, which softens his
// footsteps, and on his last steps east into it the ambience trigger cross-fades the wind
// into the hum.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/AmbientStream.h"
#include "audio/AmbientTrack.h"
#include "audio/AudioBus.h"
#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "script/presentation/SoundMixTriggers.h"
#include "tests/app/Mission21Start.h"
#include "ui/CStaticScreen.h"

namespace demo_path_sounds_test {
namespace {

constexpr int kMostFrames = 1100;
// The bus's fade of the footsteps, frames (audio.bus.txt's OpenGround row).
constexpr int kBusFadeFrames = 60;

struct Heard {
  std::vector<int> plainShots, zoneShots;  // frames a shot of the player's rifle is scheduled
  std::vector<std::pair<int, float>> steps;  // frames and bus volumes of his footsteps
  int zoneFrame = -1, restartFrame = -1, humFrame = -1, busFrame = -1, endFrame = -1;
  int fadingAtHum = -1, windChannel = -1;
};

Heard PlayTheDemosFirstLevel() {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/demo/demo_input.txt");
  kestrel::test::BeginMission21(remote);
  const uint32_t plain = ZQ::CRC32::CalcString("WpnFire_PC_Springfield");
  const uint32_t zoned = ZQ::CRC32::CalcString("WpnFire_PC_Springfield_Zone2");
  const uint32_t step = ZQ::CRC32::CalcString("Mvmt_Step_Walk_Concrete");
  Heard heard;
  for (int frame = 0; frame < kMostFrames; ++frame) {
    const int windChannel = AmbientStream_Channel();
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    for (const Vantor::SoundEntry* entry : Vantor::SoundMan::m_pScheduler->GetScheduled()) {
      if (entry->GetAliasCRC() == plain) heard.plainShots.push_back(frame);
      if (entry->GetAliasCRC() == zoned) heard.zoneShots.push_back(frame);
      if (entry->GetAliasCRC() == step) heard.steps.emplace_back(frame, entry->GetBusVolume());
    }
    if (heard.zoneFrame < 0 && Vantor::SoundMan::Instance()->GetCurrentSoundZone() == 2) heard.zoneFrame = frame;
    if (heard.humFrame < 0 && AmbientTrack_GetState().alias == "amb_hum") {
      heard.humFrame = frame;
      heard.windChannel = windChannel;
      heard.fadingAtHum = AmbientStream_FadingChannel();
    }
    if (heard.busFrame < 0 && GetActiveBus(kSoundBusTriggerSlot) == ZQ::CRC32::CalcString("OpenGround")) {
      heard.busFrame = frame;
    }
    if (Game::s_Game.gameFlow.levelFinished && Game::s_Game.gameFlow.restartFromCheckpoint) {
      heard.restartFrame = frame;
      Gameloop_RestartLevel();
      Game::s_Game.gameFlow.inPlay = 1;
      continue;
    }
    if (Game::s_Game.gameFlow.levelFinished || Game::s_Game.gameFlow.changeRequested) {
      heard.endFrame = frame;
      break;
    }
  }
  kestrel::test::EndLevelPlayedFromInput();
  return heard;
}

TEST(DemoPathSounds, TheDemosWalkSetsTheZoneCrossFadesTheAmbienceAndPutsTheBusInForce) {
  const Heard heard = PlayTheDemosFirstLevel();
  ASSERT_GT(heard.restartFrame, 0);
  ASSERT_GT(heard.endFrame, heard.restartFrame) << "the level ends by its script";

  // The zone: set where he stands after the restart, before his shots at the guard.
  EXPECT_GT(heard.zoneFrame, heard.restartFrame);
  ASSERT_FALSE(heard.zoneShots.empty()) << "his rifle plays its zone 2 alias";
  EXPECT_GT(heard.zoneShots.front(), heard.zoneFrame);
  ASSERT_FALSE(heard.plainShots.empty()) << "his shot before the zone";
  EXPECT_LT(heard.plainShots.back(), heard.zoneFrame) << "in the zone the plain alias is not played";

  // The bus: on the way north, after the guard, the footsteps fade to the bus's volume.
  ASSERT_GT(heard.busFrame, heard.zoneShots.back());
  float before = 0.0f, after = 1.0f;
  for (const auto& [frame, volume] : heard.steps) {
    if (frame < heard.busFrame) before = std::max(before, volume);
    if (frame > heard.busFrame + kBusFadeFrames) after = std::min(after, volume);
  }
  EXPECT_FLOAT_EQ(before, 1.0f);
  EXPECT_NEAR(after, 0.6f, 0.05f) << "OpenGround's Foley row: -40";

  // The ambience: the wind fades on its channel while the hum comes in on another.
  ASSERT_GT(heard.humFrame, heard.busFrame) << "on the last steps east";
  ASSERT_LT(heard.humFrame, heard.endFrame);
  EXPECT_GE(heard.windChannel, 0);
  EXPECT_EQ(heard.fadingAtHum, heard.windChannel) << "a cross-fade, not a cut";
}

}  // namespace
}  // namespace demo_path_sounds_test
