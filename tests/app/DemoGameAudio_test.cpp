// The game's sounds by alias on the demo level, as the program plays them: the input
// file that walks the player to the rifleman and shoots (shoot_input.txt) plays 2_1
// with the audio written to a WAV file. The swing door by the start creaks as it
// starts to swing (its alias plays at the door, on its side of the player), the
// player's footsteps click on the stone floor as he walks, a sentry's bullet whizzes
// past him, the rifle's first shot and the rifleman's cry as a shot hits him are heard
// at their frames, and the vehicles' engines run; each starts through the sound
// manager's schedule. The level's end leaves no sound scheduled and no bank loaded,
// and the level played a second time in the same process gives the same WAV, sample
// for sample, from the output's start to the level's end request.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "audio/BankMan.h"
#include "audio/Music.h"
#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CStaticScreen.h"

namespace demo_game_audio_test {
namespace {

namespace wpad = kestrel::wpad;

constexpr int kFrames = 480;        // past the shot that hits the rifleman
constexpr size_t kAudioFrame = 96;  // samples of an audio frame

// The audio frame (of the run's WAV) at which an alias first started playing; 0: never.
struct HeardAt {
  uint64_t door = 0;
  uint64_t footstep = 0;
  uint64_t shot = 0;
  uint64_t whiz = 0;   // a sentry's bullet past the player
  uint64_t voice = 0;  // the rifleman's cry as the shot hits him
  uint64_t jeep = 0;   // the parked jeep's engine idling
  uint64_t tank = 0;   // the Allied tank's engine moving
};

struct GameAudioRun {
  HeardAt heard;
  uint64_t begun = 0;  // the audio frame at which the level's play began, past its intro movie
  uint64_t played = 0;  // the audio frames up to the level's end request
  kestrel::test::WavChannels wav;
  size_t scheduledAtEnd = 1;
  int banksAtEnd = 1;
};

bool IsFootstep(uint32_t alias) {
  for (const char* name : {"Mvmt_Step_Run", "Mvmt_Step_Walk", "Mvmt_Prone", "Mvmt_Crouch", "Mvmt_Step_Run_Concrete",
                           "Mvmt_Step_Walk_Concrete"}) {
    if (alias == ZQ::CRC32::CalcString(name)) return true;
  }
  return false;
}

void NoteStarted(HeardAt& heard) {
  const uint64_t now = AIGetFrameCount();
  for (const Vantor::SoundEntry* entry : Vantor::SoundMan::m_pScheduler->GetScheduled()) {
    if (entry->GetPlayHandle() < 0) continue;
    const uint32_t alias = entry->GetAliasCRC();
    if (heard.whiz == 0 && alias == ZQ::CRC32::CalcString("WhizBy")) heard.whiz = now;
    if (heard.voice == 0 && alias == ZQ::CRC32::CalcString("GE_OFC_HITS")) heard.voice = now;
    if (heard.jeep == 0 && alias == ZQ::CRC32::CalcString("Veh_Jeep_Idle_LP")) heard.jeep = now;
    if (heard.tank == 0 && alias == ZQ::CRC32::CalcString("Veh_Panzer_Move_LP")) heard.tank = now;
    if (heard.door == 0 && alias == ZQ::CRC32::CalcString("Door_Swing")) heard.door = now;
    if (heard.footstep == 0 && IsFootstep(alias)) heard.footstep = now;
    // His walk to the rifleman crosses the level's sound zone 2, whose aliases his rifle plays.
    if (heard.shot == 0 && (alias == ZQ::CRC32::CalcString("WpnFire_PC_Springfield_Zone2") ||
                            alias == ZQ::CRC32::CalcString("WpnFire_PC_Springfield_IRON_Zone2"))) {
      heard.shot = now;
    }
  }
}

GameAudioRun PlayWithWav(const std::string& path) {
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/shoot_input.txt", &changes, &error)) << error;
  kestrel::test::FramedInputFile remote(std::move(changes));
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Vantor::SoundMan::Instance()->SetSoundDisabled(false);
  GameAudioRun run;
  Gameloop_BeginLevel();
  run.begun = AIGetFrameCount();
  // The level's music (its trigger about the start sends the start event) is muted.
  Music_SetUserVolumes(1.0f, 0.0f);
  Vantor::SoundMan::Instance()->SetSfxVol(1.0f);
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    NoteStarted(run.heard);
  }
  run.played = AIGetFrameCount();
  kestrel::test::EndLevelPlayedFromInput();
  run.scheduledAtEnd = Vantor::SoundMan::m_pScheduler->GetScheduled().size();
  run.banksAtEnd = Vantor::SoundMan::m_pBankMan->GetBankCount();
  AIFlushOutput();
  run.wav = kestrel::test::ReadWavOutput(path);
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  if (std::getenv("KEEP_GAME_AUDIO_WAV") == nullptr) std::filesystem::remove(path);
  return run;
}

double Rms(const std::vector<int16_t>& s, int64_t fromFrame, int64_t frames) {
  return kestrel::test::WavRms(s, static_cast<size_t>(std::max<int64_t>(fromFrame, 0)) * kAudioFrame,
                               static_cast<size_t>(frames) * kAudioFrame);
}

// The loudest `width` audio frames (both sides) starting between two frames.
double PeakRms(const kestrel::test::WavChannels& wav, int64_t from, int64_t to, int64_t width) {
  double peak = 0.0;
  for (int64_t f = std::max<int64_t>(from, 0); f <= to; ++f) {
    peak = std::max(peak, Rms(wav.left, f, width) + Rms(wav.right, f, width));
  }
  return peak;
}

// A sound is noted started after the frame whose audio the output has already made,
// so it is heard up to one video frame (6 audio frames) before the frame noted.
constexpr int64_t kNoteLag = 8;

TEST(DemoGameAudio, DoorFootstepsWhizByShotAndCryAreHeardAtTheirFramesOnTheirSides) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string stem = (std::filesystem::temp_directory_path() / ("demo_game_audio_" + std::to_string(getpid()))).string();
  const GameAudioRun first = PlayWithWav(stem + "_1.wav");
  ASSERT_GT(first.heard.door, 0u) << "the door's creak started";
  ASSERT_GT(first.heard.footstep, 0u) << "a footstep started";
  ASSERT_GT(first.heard.shot, 0u) << "the first shot started";
  const auto door = static_cast<int64_t>(first.heard.door);
  const auto step = static_cast<int64_t>(first.heard.footstep);
  const auto shot = static_cast<int64_t>(first.heard.shot);
  ASSERT_GT(first.wav.left.size(), static_cast<size_t>(shot + 40) * kAudioFrame);
  // The creak (0.3 s) at the start, against the quiet after it; louder on the left,
  // where the door stands.
  const double creakLeft = Rms(first.wav.left, door - kNoteLag, 30);
  const double creakRight = Rms(first.wav.right, door - kNoteLag, 30);
  EXPECT_GT(creakLeft + creakRight, 3.0 * (Rms(first.wav.left, door + 150, 30) + Rms(first.wav.right, door + 150, 30)));
  EXPECT_GT(creakLeft, creakRight * 1.3) << "the door is on the left";
  // A footstep's click (13 audio frames), against the level's quiet stretch before the
  // wind has faded in.
  const auto begun = static_cast<int64_t>(first.begun);
  const double quiet = Rms(first.wav.left, begun + 150, 100) + Rms(first.wav.right, begun + 150, 100);
  EXPECT_GT(PeakRms(first.wav, step - kNoteLag - 20, step + 2, 13), 3.0 * quiet);
  // The shot: on the player, as loud on both sides.
  const double shotLeft = Rms(first.wav.left, shot - kNoteLag, 30);
  const double shotRight = Rms(first.wav.right, shot - kNoteLag, 30);
  EXPECT_GT(shotLeft + shotRight, 3.0 * (Rms(first.wav.left, shot - 45, 30) + Rms(first.wav.right, shot - 45, 30)));
  EXPECT_NEAR(shotLeft, shotRight, 0.1 * shotLeft);
  // A sentry's bullet whizzes past the player: the swept high tone, heard at its frame.
  ASSERT_GT(first.heard.whiz, 0u) << "a whiz-by started";
  const auto whiz = static_cast<int64_t>(first.heard.whiz);
  EXPECT_GT(PeakRms(first.wav, whiz - kNoteLag - 2, whiz + 2, 20), 3.0 * quiet);
  // The rifleman cries out as the player's shot hits him (his voice call, at his place).
  ASSERT_GT(first.heard.voice, 0u) << "the rifleman's voice call started";
  const auto voice = static_cast<int64_t>(first.heard.voice);
  ASSERT_GT(first.wav.left.size(), static_cast<size_t>(voice + 40) * kAudioFrame);
  EXPECT_GT(PeakRms(first.wav, voice - kNoteLag, voice + 2, 30), 3.0 * quiet);
  // The parked jeep's engine idles and the Allied tank's runs from the start, both far
  // beyond hearing from here.
  EXPECT_GT(first.heard.jeep, 0u) << "the jeep's idle loop started";
  EXPECT_GT(first.heard.tank, 0u) << "the tank's moving loop started";
  EXPECT_EQ(first.scheduledAtEnd, 0u) << "the level's end frees every scheduled sound";
  EXPECT_EQ(first.banksAtEnd, 0) << "and removes every bank";

  // Played again in the same process, the level starts its sounds at the same frames
  // and gives the same samples from the output's start to its end request.
  const GameAudioRun second = PlayWithWav(stem + "_2.wav");
  EXPECT_EQ(second.heard.door, first.heard.door);
  EXPECT_EQ(second.heard.footstep, first.heard.footstep);
  EXPECT_EQ(second.heard.shot, first.heard.shot);
  EXPECT_EQ(second.heard.whiz, first.heard.whiz);
  EXPECT_EQ(second.heard.voice, first.heard.voice);
  ASSERT_EQ(second.played, first.played);
  EXPECT_EQ(kestrel::test::FirstDifference(first.wav, second.wav, first.played * kAudioFrame),
            kestrel::test::kNoDifference)
      << "the first sample that differs";
}

}  // namespace
}  // namespace demo_game_audio_test
