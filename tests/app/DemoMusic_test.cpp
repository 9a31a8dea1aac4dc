// The first level's music as the program plays it: the level start loads mus_ctrl.mpf
// and starts the music track on mus_str.mus; the start event (game music event 0, as
// the level's music trigger sends it) plays the calm loop of one-bar segments; a raised
// music level (as the soldiers' voice calls raise it in a fight) turns it to the combat
// loop on a bar line, and back once the level falls. Heard in the run's WAV file; the
// level played again in the same process gives the same WAV, sample for sample, from
// the output's start.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/AmbientTrack.h"
#include "audio/Music.h"
#include "audio/Sound.h"
#include "game/CheckpointMgr.h"
#include "game/flow/Game.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CStaticScreen.h"

namespace demo_music_test {
namespace {

constexpr int kFrameSamples = 96;
constexpr size_t kBeatSamples = 8000;   // a combat beat, 250 ms: the grid every onset lies on
constexpr size_t kBarSamples = 64000;   // every segment is one bar of two seconds
constexpr size_t kWindow = 160;         // 5 ms

void RunMusicFrames(int frames) {
  for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
}

struct MusicRun {
  kestrel::test::WavChannels wav;
  uint64_t startFrame = 0;   // audio frame at the start event
  uint64_t raisedFrame = 0;  // audio frame at the raised level
  uint64_t heardFrames = 0;  // audio frames up to the level's end request
  int eventAfterStart = -2;
  float volumeAfterStart = -1.0f;
};

// Plays 2_1 for the music: the start event at once, the level raised after 8 seconds
// for 6 seconds, then 10 more seconds.
MusicRun PlayLevelMusic(const std::string& path) {
  MusicRun run;
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();
  Gameloop_BeginLevel();
  // The user's volumes as the play loop applies them: effects muted, music full; the
  // ambience is let go below, so that the music alone is heard.
  SoundSetVolumes(0.0f, 1.0f);
  EXPECT_EQ(MUSIC_GetLatency(), 750) << "the level has music: its track is made";
  int frames = 0;
  while (AmbientTrack_GetState().alias.empty() && frames < 120) {
    RunMusicFrames(1);
    ++frames;
  }
  AmbientTrack_Select("", 0, 0);
  RunMusicFrames(1);

  run.startFrame = AIGetFrameCount();
  EXPECT_EQ(MUSIC_SendEvent(0), 1);
  MUSIC_GetParametersForCheckpoint(run.eventAfterStart, run.volumeAfterStart);
  RunMusicFrames(480);
  EXPECT_TRUE(Music_IsPlaying());
  run.raisedFrame = AIGetFrameCount();
  MUSIC_SustainLevel(64, 6.0f);
  EXPECT_EQ(MUSIC_GetLevel(), 64);
  RunMusicFrames(360);
  EXPECT_EQ(MUSIC_GetLevel(), 0) << "the sustain ran out";
  RunMusicFrames(600);
  run.heardFrames = AIGetFrameCount();
  AIFlushOutput();
  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(MUSIC_GetLatency(), -1) << "the level's end took the music with it";
  AIStopOutput();
  options.wav.clear();
  kestrel::host::SetHostOptions(options);
  run.wav = kestrel::test::ReadWavOutput(path);
  std::filesystem::remove(path);
  return run;
}

// The starts of the notes: 5 ms windows far louder than the one before.
std::vector<size_t> Onsets(const std::vector<int16_t>& s, size_t from, size_t to) {
  std::vector<size_t> onsets;
  double before = kestrel::test::WavRms(s, from, kWindow);
  for (size_t at = from + kWindow; at + kWindow <= to && at + kWindow <= s.size(); at += kWindow) {
    const double level = kestrel::test::WavRms(s, at, kWindow);
    if (level > 400.0 && level > 3.0 * before && (onsets.empty() || at >= onsets.back() + 4 * kWindow)) {
      onsets.push_back(at);
    }
    before = level;
  }
  return onsets;
}

TEST(DemoMusic, CalmTurnsToCombatOnABarLineAndBackTheSameEveryRun) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string base = (std::filesystem::temp_directory_path() / ("demo_music_" + std::to_string(getpid()))).string();
  const MusicRun first = PlayLevelMusic(base + "_1.wav");
  EXPECT_EQ(first.eventAfterStart, 0) << "a checkpoint keeps the start event";
  EXPECT_FLOAT_EQ(first.volumeAfterStart, 1.0f);

  // The music's first note: where every bar is counted from.
  const size_t sent = static_cast<size_t>(first.startFrame) * kFrameSamples;
  const std::vector<int16_t>& left = first.wav.left;
  const std::vector<size_t> onsets = Onsets(left, sent, left.size());
  ASSERT_FALSE(onsets.empty()) << "the music is heard";
  const size_t origin = onsets.front();
  EXPECT_LT(origin - sent, static_cast<size_t>(32000)) << "within a second of the start event";

  // Every note falls on the beat grid: no segment ever starts mid-beat.
  for (size_t at : onsets) {
    const size_t off = (at - origin) % kBeatSamples;
    EXPECT_TRUE(off <= 2 * kWindow || off >= kBeatSamples - 2 * kWindow) << "onset " << at - origin << " off the grid";
  }
  // Each bar is calm (4 notes) or combat (8): a change falls on a bar line.
  std::vector<int> notes;
  for (size_t bar = origin; bar + kBarSamples <= left.size(); bar += kBarSamples) {
    int count = 0;
    for (size_t at : onsets) count += at + kWindow >= bar && at + kWindow < bar + kBarSamples;
    notes.push_back(count);
  }
  ASSERT_GE(notes.size(), 10u);
  const size_t raisedBar = (static_cast<size_t>(first.raisedFrame) * kFrameSamples - origin) / kBarSamples;
  for (size_t b = 0; b < notes.size(); ++b) {
    EXPECT_TRUE(notes[b] == 4 || notes[b] == 8 || b + 1 == notes.size()) << "bar " << b << ": " << notes[b];
    if (b <= raisedBar) {
      EXPECT_EQ(notes[b], 4) << "calm before the fight, bar " << b;
    }
  }
  size_t combatBar = notes.size();
  for (size_t b = 0; b < notes.size() && combatBar == notes.size(); ++b) {
    if (notes[b] == 8) combatBar = b;
  }
  ASSERT_LT(combatBar, notes.size()) << "the fight is heard";
  EXPECT_LE(combatBar, raisedBar + 2) << "at the next bar line, or the one after when it was already asked for";
  EXPECT_EQ(notes[notes.size() - 2], 4) << "calm again after the fight";

  // Played again, the whole span heard up to the level's end request is the same on
  // both sides: the level's load, the calm bars, both changes and the calm after.
  const MusicRun second = PlayLevelMusic(base + "_2.wav");
  EXPECT_EQ(second.startFrame, first.startFrame);
  EXPECT_EQ(second.raisedFrame, first.raisedFrame);
  ASSERT_EQ(second.heardFrames, first.heardFrames);
  EXPECT_EQ(kestrel::test::FirstDifference(first.wav, second.wav, first.heardFrames * kFrameSamples),
            kestrel::test::kNoDifference)
      << "the first sample that differs";
}

// A checkpoint stored in the fight keeps the music's event and volume; the restart
// from it stops the music and the restore sends the event again and fades back.
TEST(DemoMusic, ACheckpointRestoreBringsBackTheEventAndVolume) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  SoundSetVolumes(0.0f, 1.0f);
  CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton();
  ASSERT_NE(checkpoints, nullptr);
  MUSIC_SendEvent(0);
  MUSIC_SetLevel(64);
  MUSIC_Fade(0.5f, 0);
  RunMusicFrames(120);
  ASSERT_TRUE(Music_IsPlaying());
  checkpoints->StoreCheckpoint();

  MUSIC_Fade(0.1f, 0);
  MUSIC_Stop();
  RunMusicFrames(10);
  int event = -2;
  float volume = -1.0f;
  MUSIC_GetParametersForCheckpoint(event, volume);
  EXPECT_EQ(event, -1) << "stopped";

  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  EXPECT_TRUE(Gameloop_RestartLevel());
  RunMusicFrames(30);
  MUSIC_GetParametersForCheckpoint(event, volume);
  EXPECT_EQ(event, 0) << "the stored event was sent again";
  EXPECT_FLOAT_EQ(volume, 0.5f);
  EXPECT_TRUE(Music_IsPlaying()) << "the music plays again after the restart";
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_music_test
