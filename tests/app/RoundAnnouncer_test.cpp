// The announcer is heard in a split-screen round of the demo level's team deathmatch
// (map variation 2): two players stand still on a clock started two thirds of a second
// over the last minute; when it passes the minute the announcer's line for the
// one-minute callout is printed and, in that frame, its alias (the spoken vowel, on
// no emitter) starts in the run's WAV file, where the frames before were silent.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/GameTicks.h"
#include "platform/ai/AI.h"
#include "platform/host/HostOptions.h"
#include "script/match/MultiPlayerNarrator.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/SplitScreenRound.h"
#include "tests/app/WavOutput.h"

namespace round_announcer {

constexpr size_t kSamplesPerAudioFrame = 96;
// A game frame mixes about eleven audio frames.
constexpr size_t kSamplesPerGameFrame = 11 * kSamplesPerAudioFrame;
constexpr uint8_t kTeamDeathmatchVariation = 2;
constexpr int32_t kOneMinuteLeft = 4;
constexpr float kClockSeconds = 61.66f;
constexpr int kFrames = 24;

struct AnnouncedRound {
  int lineFrame = -1;         // the game frame the callout's line was printed in
  uint64_t lineAudioEnd = 0;  // the audio frames mixed by that game frame's end
  std::vector<int32_t> general;
  std::vector<uint32_t> aliases;
};

AnnouncedRound PlayRound() {
  AnnouncedRound run;
  {
    kestrel::test::SplitScreenRound round({kTeamDeathmatchVariation,
                                           {kestrel::test::kStillInput, kestrel::test::kStillInput},
                                           {},
                                           kClockSeconds * kTicksPerSecond});
    for (int frame = 0; frame < kFrames; ++frame) {
      round.PlayFrame();
      if (run.lineFrame < 0 && !MultiPlayerNarrator::GetAnnouncedAliases().empty()) {
        run.lineFrame = frame;
        run.lineAudioEnd = AIGetFrameCount();
      }
    }
    run.general = MultiPlayerNarrator::GetAnnouncedGeneralMessages();
    run.aliases = MultiPlayerNarrator::GetAnnouncedAliases();
  }
  AIFlushOutput();
  return run;
}

TEST(RoundAnnouncer, TheOneMinuteCalloutIsHeardInTheFrameItsLineIsPrinted) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("round_announcer_" + std::to_string(getpid()) + ".wav")).string();
  kestrel::host::HostOptions options = kestrel::host::GetHostOptions();
  const std::string savedWav = options.wav;
  options.wav = path;
  kestrel::host::SetHostOptions(options);
  AIStopOutput();

  const AnnouncedRound run = PlayRound();
  const std::vector<int16_t> left = kestrel::test::ReadWavOutput(path).left;
  AIStopOutput();
  options.wav = savedWav;
  kestrel::host::SetHostOptions(options);
  std::filesystem::remove(path);

  EXPECT_EQ(run.general, (std::vector<int32_t>{kOneMinuteLeft}));
  EXPECT_EQ(run.aliases, (std::vector<uint32_t>{MultiPlayerNarrator::GeneralAlias(kOneMinuteLeft)}));
  ASSERT_GT(run.lineFrame, 10) << "two thirds of a second in";
  const size_t lineEnd = static_cast<size_t>(run.lineAudioEnd) * kSamplesPerAudioFrame;
  ASSERT_GT(left.size(), lineEnd + 2 * kSamplesPerGameFrame);

  // The two game frames before the line's are silent; the callout's voice sounds in
  // the line's frame and goes on into the next.
  EXPECT_EQ(kestrel::test::WavRms(left, lineEnd - 3 * kSamplesPerGameFrame, 2 * kSamplesPerGameFrame), 0.0)
      << "the still round is silent before the callout";
  EXPECT_GT(kestrel::test::WavRms(left, lineEnd - kSamplesPerGameFrame, kSamplesPerGameFrame), 300.0)
      << "the callout starts in the frame its line is printed";
  EXPECT_GT(kestrel::test::WavRms(left, lineEnd, kSamplesPerGameFrame), 300.0) << "and goes on";
}

}  // namespace round_announcer
