// The game's sounds by alias on the demo level, as the program plays them: the input
// file that walks the player to the rifleman and shoots (shoot_input.txt) plays 2_1
// with the audio written to a WAV file. The swing door by the start creaks as it
// starts to swing (its alias plays at the door, on its side of the player), the
// player's footsteps click as he walks, and the rifle's first shot is heard at its
// frame; each starts through the sound manager's schedule. The level's end leaves no
// sound scheduled and no bank loaded, and the level played a second time in the same
// process writes the same samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "audio/BankMan.h"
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

constexpr int kFrames = 260;      // past the first shot
constexpr size_t kAudioFrame = 96;  // samples of an audio frame

// The audio frame (of the run's WAV) at which an alias first started playing; 0: never.
struct HeardAt {
  uint64_t door = 0;
  uint64_t footstep = 0;
  uint64_t shot = 0;
};

struct GameAudioRun {
  HeardAt heard;
  uint64_t levelStart = 0;
  kestrel::test::WavChannels wav;
  size_t scheduledAtEnd = 1;
  int banksAtEnd = 1;
};

bool IsFootstep(uint32_t alias) {
  for (const char* name : {"Mvmt_Step_Run", "Mvmt_Step_Walk", "Mvmt_Prone", "Mvmt_Crouch"}) {
    if (alias == ZQ::CRC32::CalcString(name)) return true;
  }
  return false;
}

void NoteStarted(HeardAt& heard) {
  const uint64_t now = AIGetFrameCount();
  for (const Vantor::SoundEntry* entry : Vantor::SoundMan::m_pScheduler->GetScheduled()) {
    if (entry->GetPlayHandle() < 0) continue;
    const uint32_t alias = entry->GetAliasCRC();
    if (heard.door == 0 && alias == ZQ::CRC32::CalcString("Door_Swing")) heard.door = now;
    if (heard.footstep == 0 && IsFootstep(alias)) heard.footstep = now;
    if (heard.shot == 0 && (alias == ZQ::CRC32::CalcString("WpnFire_PC_Springfield") ||
                            alias == ZQ::CRC32::CalcString("WpnFire_PC_Springfield_IRON"))) {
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
  GameAudioRun run;
  run.levelStart = AIGetFrameCount();
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    NoteStarted(run.heard);
  }
  kestrel::test::EndLevelPlayedFromInput();
  run.scheduledAtEnd = Vantor::SoundMan::m_pScheduler->GetScheduled().size();
  run.banksAtEnd = Vantor::SoundMan::m_pBankMan->GetBankCount();
  AIFlushOutput();
  run.wav = kestrel::test::ReadWavOutput(path);
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);
  return run;
}

double Rms(const std::vector<int16_t>& s, uint64_t audioFrame, int64_t offsetSamples, size_t count) {
  const int64_t from = static_cast<int64_t>(audioFrame * kAudioFrame) + offsetSamples;
  return kestrel::test::WavRms(s, static_cast<size_t>(std::max<int64_t>(from, 0)), count);
}

TEST(DemoGameAudio, DoorFootstepsAndTheFirstShotAreHeardAtTheirFramesAndTheRunRepeats) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string stem = (std::filesystem::temp_directory_path() / ("demo_game_audio_" + std::to_string(getpid()))).string();
  const GameAudioRun first = PlayWithWav(stem + "_1.wav");
  ASSERT_GT(first.heard.door, 0u) << "the door's creak started";
  ASSERT_GT(first.heard.footstep, 0u) << "a footstep started";
  ASSERT_GT(first.heard.shot, 0u) << "the first shot started";
  const std::vector<int16_t>& left = first.wav.left;
  const std::vector<int16_t>& right = first.wav.right;
  ASSERT_GT(left.size(), first.heard.shot * kAudioFrame + 3200);
  // Each is heard: the 50 ms after it starts are louder than the 50 ms before.
  for (const auto& [what, at] : {std::pair{"door", first.heard.door}, std::pair{"footstep", first.heard.footstep},
                                 std::pair{"shot", first.heard.shot}}) {
    const double before = Rms(left, at, -1600, 1600) + Rms(right, at, -1600, 1600);
    const double after = Rms(left, at, 192, 1600) + Rms(right, at, 192, 1600);
    EXPECT_GT(after, before * 1.5 + 50.0) << what << " at audio frame " << at;
  }
  // The door stands ahead and to the left of the start: its creak is louder left; the
  // shot is on the player, even on both sides.
  EXPECT_GT(Rms(left, first.heard.door, 192, 3200), Rms(right, first.heard.door, 192, 3200) * 1.2);
  const double shotLeft = Rms(left, first.heard.shot, 192, 3200);
  const double shotRight = Rms(right, first.heard.shot, 192, 3200);
  EXPECT_NEAR(shotLeft, shotRight, 0.2 * shotLeft);
  EXPECT_EQ(first.scheduledAtEnd, 0u) << "the level's end frees every scheduled sound";
  EXPECT_EQ(first.banksAtEnd, 0) << "and removes every bank";

  const GameAudioRun second = PlayWithWav(stem + "_2.wav");
  EXPECT_EQ(second.heard.door - second.levelStart, first.heard.door - first.levelStart);
  EXPECT_EQ(second.heard.shot - second.levelStart, first.heard.shot - first.levelStart);
  ASSERT_EQ(second.wav.left.size(), first.wav.left.size());
  EXPECT_TRUE(second.wav.left == first.wav.left && second.wav.right == first.wav.right)
      << "the level played again gives the same WAV";
}

}  // namespace
}  // namespace demo_game_audio_test
