// The title movie a cold start shows, played as the start-up plays it: its first frame
// has the intro played full screen (a skip press ends it), then the remote's d-pad and
// pointer move the focus over its two buttons, A chooses the focused one (the game
// hears "title|NAME"), and the movie plays its way out and leaves its level. Its first
// frame also has the save memory checked, on a save folder of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/flow/TitleMovie.h"
#include "platform/vi/VI.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/WPAD.h"
#include "platform/wpad/InputFile.h"
#include "save/CMemoryCard.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/SaveFolder.h"
#include "ui/CMoviePlayer.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/Vyx.h"

namespace {

struct TitleRun {
  std::vector<std::string> focus;     // "focused" at each frame
  std::vector<std::string> commands;  // each new FS command, in order
  int framesOnLevel = 0;
  bool leftItsLevel = false;
  std::vector<uint32_t> retraces;  // the video retraces each frame took
  std::string cardChecked;         // the save-memory check's answer, as the title noted it
  bool saveMemoryReady = false;    // the settings' flag once the title had ended
};

// The title played for `frames` frames from its load, the remote answering on channel
// 0; `remoteFrame` (when given) counts the frames for it.
TitleRun PlayTitleWith(kestrel::wpad::InputSource& remote, int frames, int64_t* remoteFrame) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::UiAsTheStartUpLeftIt();
  kestrel::test::SaveFolder folder;
  const SCoreGameSettings settingsBefore = *g_GameSettings.GetCoreSettings();
  const bool readyBefore = g_GameSettings.IsSaveMemoryReady();
  g_GameSettings.SetSaveMemoryReady(false);
  CMemoryCard::ForgetStartupForTests();
  kestrel::wpad::SetChannelSource(0, &remote);
  TitleRun run;
  // The command an earlier run left behind is not this run's.
  const char* earlier = CVyxManager::GetLastFSCommand();
  std::string lastCommand = earlier != nullptr ? earlier : "";
  EXPECT_TRUE(LoadTitleMovie());
  for (int frame = 0; frame < frames; ++frame) {
    if (remoteFrame != nullptr) *remoteFrame = frame;
    const uint32_t retraces = VIGetRetraceCount();
    const bool there = TitleMovieFrame();
    run.retraces.push_back(VIGetRetraceCount() - retraces);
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
  char checked[16] = {};
  VyxGetVariableText(kTitleMovieLevelNumber, "cardChecked", checked, sizeof checked);
  run.cardChecked = checked;
  EndTitleMovie();
  run.saveMemoryReady = g_GameSettings.IsSaveMemoryReady();
  *g_GameSettings.GetCoreSettings() = settingsBefore;
  g_GameSettings.SetSaveMemoryReady(readyBefore);
  kestrel::wpad::SetChannelSource(0, kestrel::wpad::IdleRemoteSource());
  return run;
}

TitleRun PlayTitle(const std::string& input, int frames) {
  std::vector<kestrel::wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(kestrel::wpad::ParseInputFile("kestrel-input 1\n" + input, "title.txt", &changes, &error)) << error;
  kestrel::test::FramedInputFile remote(std::move(changes));
  return PlayTitleWith(remote, frames, &remote.frame);
}

// The frame of a run that took the most retraces.
size_t LongestFrame(const TitleRun& run) {
  return static_cast<size_t>(std::max_element(run.retraces.begin(), run.retraces.end()) - run.retraces.begin());
}

// A player who presses a button while a full-screen movie shows its fifth to seventh
// pictures, and holds nothing otherwise: a movie's pictures all come within one frame
// of the start-up, so no input file can press during one.
class PressDuringTheMovie : public kestrel::wpad::InputSource {
 public:
  explicit PressDuringTheMovie(uint16_t button) : m_button(button) {}
  kestrel::wpad::RemoteSample Sample(int32_t channel, int64_t) override {
    kestrel::wpad::RemoteSample sample;
    sample.connected = channel == 0;
    const uint32_t shown = g_pMoviePlayer != nullptr ? g_pMoviePlayer->FramesDrawn() : 0;
    if (channel == 0 && shown >= 5 && shown < 8) sample.buttons = m_button;
    return sample;
  }

 private:
  uint16_t m_button;
};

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
  // A's press reaches the movie's Key listener, which chooses the focused button;
  // the movie plays its way out and unloads its level.
  EXPECT_EQ(run.commands, (std::vector<std::string>{"title|options", "title|done"}));
  EXPECT_TRUE(run.leftItsLevel);
  EXPECT_LT(run.framesOnLevel, 110);
}

// A cold start checks the save memory from the title's first frame: the start-game
// flow mounts the save memory and the title hears that it is ready.
TEST(TitleMovie, ItsFirstFrameChecksTheSaveMemoryAndHearsItIsReady) {
  const TitleRun run = PlayTitle("", 60);
  EXPECT_EQ(run.cardChecked, "true");
  EXPECT_TRUE(run.saveMemoryReady);
}

TEST(TitleMovie, LeftAloneItTimesOutAndLeaves) {
  const TitleRun run = PlayTitle("", 400);
  EXPECT_EQ(run.commands, (std::vector<std::string>{"title|timeout", "title|done"}));
  EXPECT_TRUE(run.leftItsLevel);
  EXPECT_LT(run.framesOnLevel, 400);
}

// The title's first frame asks for the intro, which plays full screen before anything
// of the title shows: its 20 pictures at 29.97 a second take about 40 retraces.
TEST(TitleMovie, TheIntroPlaysBeforeTheTitlesFirstFrame) {
  const TitleRun run = PlayTitle("", 20);
  const size_t intro = LongestFrame(run);
  EXPECT_LE(intro, 2u) << "the title's first frame asks for it";
  EXPECT_GE(run.retraces[intro], 36u);
  EXPECT_LE(run.retraces[intro], 48u);
  for (size_t frame = 0; frame < intro; ++frame) EXPECT_EQ(run.focus[frame], "") << "frame " << frame;
  EXPECT_EQ(run.focus[intro], "start") << "the title's first frame ran once the intro had ended";
  EXPECT_TRUE(run.commands.empty());
}

// A skip press (A or plus) ends the intro early; the press does not reach the title,
// which goes on as if nothing had been pressed.
TEST(TitleMovie, ASkipPressEndsTheIntroAndTheTitleGoesOn) {
  for (const uint16_t button : {WPAD_BUTTON_PLUS, WPAD_BUTTON_A}) {
    SCOPED_TRACE(button);
    PressDuringTheMovie remote(button);
    const TitleRun run = PlayTitleWith(remote, 60, nullptr);
    const size_t intro = LongestFrame(run);
    EXPECT_LE(intro, 2u);
    EXPECT_GE(run.retraces[intro], 8u) << "five pictures were shown";
    EXPECT_LE(run.retraces[intro], 20u) << "the rest were not";
    EXPECT_EQ(run.focus[59], "start");
    EXPECT_TRUE(run.commands.empty()) << run.commands[0];
    EXPECT_FALSE(run.leftItsLevel);
  }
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
