// The title movie a cold start shows, played as the start-up plays it: the remote's
// d-pad and pointer move the focus over its two buttons, A chooses the focused one
// (the game hears "title|NAME"), and the movie plays its way out and leaves its level.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/flow/TitleMovie.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/Vyx.h"

namespace {

struct TitleRun {
  std::vector<std::string> focus;     // "focused" at each frame
  std::vector<std::string> commands;  // each new FS command, in order
  int framesOnLevel = 0;
  bool leftItsLevel = false;
};

TitleRun PlayTitle(const std::string& input, int frames) {
  std::vector<kestrel::wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(kestrel::wpad::ParseInputFile("kestrel-input 1\n" + input, "title.txt", &changes, &error)) << error;
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::UiAsTheStartUpLeftIt();
  kestrel::test::FramedInputFile remote(std::move(changes));
  kestrel::wpad::SetChannelSource(0, &remote);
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
  }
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

// Two runs with the same remote give the same focus frame by frame and the same choice.
TEST(TitleMovie, TwoRunsPlayTheSameFrames) {
  const TitleRun first = PlayTitle(kChoosingRemote, kChoosingFrames);
  const TitleRun second = PlayTitle(kChoosingRemote, kChoosingFrames);
  EXPECT_EQ(first.focus, second.focus);
  EXPECT_EQ(first.commands, second.commands);
  EXPECT_EQ(first.framesOnLevel, second.framesOnLevel);
}

}  // namespace
