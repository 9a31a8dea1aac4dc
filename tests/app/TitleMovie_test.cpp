// The title movie a cold start shows, played as the start-up plays it: the remote's
// d-pad and pointer move the focus over its two buttons, A chooses the focused one
// (the game hears "title|NAME"), and the movie plays its way out and leaves its level.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/flow/TitleMovie.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/RgbPng.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/Vyx.h"

namespace {

struct TitleRun {
  std::vector<std::string> focus;     // "focused" at each frame
  std::vector<std::string> commands;  // each new FS command, in order
  int framesOnLevel = 0;
  bool leftItsLevel = false;
  std::vector<uint8_t> pictureAt[2];
};

constexpr int kPictureFrames[2] = {46, 66};

TitleRun PlayTitle(const std::string& input, int frames) {
  std::vector<kestrel::wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(kestrel::wpad::ParseInputFile("kestrel-input 1\n" + input, "title.txt", &changes, &error)) << error;
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(std::move(changes));
  kestrel::wpad::SetChannelSource(0, &remote);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(&pipeline);
  TitleRun run;
  // The command an earlier run left behind is not this run's.
  const char* earlier = CVyxManager::GetLastFSCommand();
  std::string lastCommand = earlier != nullptr ? earlier : "";
  EXPECT_TRUE(LoadTitleMovie());
  for (remote.frame = 0; remote.frame < frames; ++remote.frame) {
    const bool there = TitleMovieFrame();
    run.framesOnLevel += there ? 1 : 0;
    char text[64] = {};
    VyxGetVariableText(kTitleMovieLevelNumber, "focused", text, sizeof text);
    run.focus.push_back(text);

    const char* command = CVyxManager::GetLastFSCommand();
    if (command != nullptr && command != lastCommand && std::string(command).rfind("title|", 0) == 0) {
      lastCommand = command;
      run.commands.push_back(command);
    }
    for (int p = 0; p < 2; ++p) {
      if (remote.frame == kPictureFrames[p]) run.pictureAt[p] = kestrel::test::PresentedPicture();
    }
  }
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(nullptr);
  run.leftItsLevel = VyxDebugIsPlaying(kTitleMovieLevelNumber) < 0;
  EndTitleMovie();
  kestrel::wpad::SetChannelSource(0, kestrel::wpad::IdleRemoteSource());
  return run;
}

// The player's remote: the d-pad right then left, the pointer onto "OPTIONS", then A.
constexpr const char* kChoosingRemote =
    "40 0 buttons=right\n44 0 buttons=none\n50 0 buttons=left\n54 0 buttons=none\n"
    "60 0 pointer=478,420\n70 0 buttons=A\n73 0 buttons=none\n";
constexpr int kChoosingFrames = 140;

TEST(TitleMovie, ThePadAndThePointerMoveTheFocusAndAChoosesTheFocusedButton) {
  const TitleRun run = PlayTitle(kChoosingRemote, kChoosingFrames);
  ASSERT_EQ(run.focus.size(), static_cast<size_t>(kChoosingFrames));
  EXPECT_EQ(run.focus[38], "start");    // the buttons are in; the movie starts on START
  EXPECT_EQ(run.focus[46], "options");  // right: along the grid's first number
  EXPECT_EQ(run.focus[56], "start");    // left
  EXPECT_EQ(run.focus[66], "options");  // the pointer over OPTIONS focuses it
  // A's release reaches the movie's Key listener, which chooses the focused button;
  // the movie plays its way out and unloads its level.
  EXPECT_EQ(run.commands, (std::vector<std::string>{"title|options", "title|done"}));
  EXPECT_TRUE(run.leftItsLevel);
  EXPECT_LT(run.framesOnLevel, 110);
}

TEST(TitleMovie, LeftAloneItTimesOutAndLeaves) {
  const TitleRun run = PlayTitle("", 400);
  EXPECT_EQ(run.commands, (std::vector<std::string>{"title|timeout", "title|done"}));
  EXPECT_TRUE(run.leftItsLevel);
  EXPECT_LT(run.framesOnLevel, 400);
}

// Looked at: frame 46, OPTIONS lit under the title on its band with the star turning;
// frame 66, the pointer over OPTIONS. Two runs draw the same frames.
TEST(TitleMovie, TwoRunsDrawTheSameFrames) {
  const TitleRun first = PlayTitle(kChoosingRemote, 70);
  const TitleRun second = PlayTitle(kChoosingRemote, 70);
  for (int p = 0; p < 2; ++p) {
    ASSERT_FALSE(first.pictureAt[p].empty());
    EXPECT_TRUE(first.pictureAt[p] == second.pictureAt[p]) << kPictureFrames[p];
  }
  testsupport::ExpectPicture(first.pictureAt[0], KESTREL_SOURCE_DIR "/tests/app/images/title_options_focused.png");
  testsupport::ExpectPicture(first.pictureAt[1], KESTREL_SOURCE_DIR "/tests/app/images/title_pointer_on_options.png");
}

}  // namespace
