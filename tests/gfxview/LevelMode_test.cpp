// gfxview's level mode, run as a user runs it: the program starts the game on the
// demo disc the build made, loads its level and writes a frame for each place along a
// short camera path through three rooms; the pictures change as the view moves.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RgbPng.h"

namespace {

struct ViewerRun {
  int status = -1;
  std::string output;
};

// Runs gfxview with the arguments (each quoted for the shell) and collects what it
// prints.
ViewerRun RunViewer(const std::vector<std::string>& arguments) {
  std::string command = "'" GFXVIEW_PROGRAM "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>&1";
  ViewerRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, read);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class LevelModeTest : public testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("gfxview_level_" + std::to_string(::getpid()));
};

// Three stops a room apart along the middle row, two frames between stops: five
// places. The frame dump writes a picture only when it differs from the one before,
// so five pictures or more (rooms streamed in or faded at the end add to them) say
// that each place showed a new picture: the level, not just the sky, is drawn.
TEST_F(LevelModeTest, WritesAFrameForEachPlaceAlongThePathAndThePicturesChange) {
  std::filesystem::create_directories(folder_);
  const std::filesystem::path path = folder_ / "walk.txt";
  std::ofstream(path) << "# west room to east room\n-50 0 0 90\n0 0 0 90\n50 0 0 90\n";
  const std::filesystem::path frames = folder_ / "frames";
  const ViewerRun run = RunViewer(
      {"--out", frames.string(), "--level", path.string(), "--steps", "2", "--disc", KESTREL_DEMO_DISC});
  ASSERT_EQ(run.status, 0) << run.output;

  std::vector<std::vector<uint8_t>> pictures;
  for (int frame = 0;; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
    if (!testsupport::ReadRgbPng((frames / name).string(), &rgb, &width, &height)) break;
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 448u);
    pictures.push_back(std::move(rgb));
  }
  ASSERT_GE(pictures.size(), 5u) << run.output;
  EXPECT_NE(pictures.front(), pictures.back());
}

// With --path-to the level mode also writes the last place's picture with the level's
// navigation areas (green where areas meet) and the path to the destination (yellow)
// drawn over it: the sample view over the demo level's doorway, ramp and platform.
TEST_F(LevelModeTest, ThePathToADestinationIsDrawnOverTheNavigationAreas) {
  const std::filesystem::path frames = folder_ / "frames";
  const ViewerRun run = RunViewer({"--out", frames.string(), "--level",
                                   KESTREL_SOURCE_DIR "/tools/gfxview/sample/navigation_path.txt", "--steps", "2",
                                   "--disc", KESTREL_DEMO_DISC, "--path-to", "25,-66,2"});
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<uint8_t> rgb;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(testsupport::ReadRgbPng((frames / "navigation.png").string(), &rgb, &width, &height)) << run.output;
  ASSERT_EQ(rgb.size(), size_t{width} * height * 3);
  int path = 0, links = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    path += rgb[i] == 255 && rgb[i + 1] == 230 && rgb[i + 2] == 0;
    links += rgb[i] == 40 && rgb[i + 1] == 220 && rgb[i + 2] == 60;
  }
  EXPECT_GT(path, 300);
  EXPECT_GT(links, 300);

  const ViewerRun nowhere = RunViewer({"--out", frames.string(), "--level",
                                       KESTREL_SOURCE_DIR "/tools/gfxview/sample/navigation_path.txt", "--steps", "1",
                                       "--disc", KESTREL_DEMO_DISC, "--path-to", "500,500,0"});
  EXPECT_EQ(nowhere.status, 0) << nowhere.output;  // the path goes as far as the network does
}

TEST_F(LevelModeTest, ABadPathOrAMissingDiscIsReportedAndNoFrameIsWritten) {
  std::filesystem::create_directories(folder_);
  const std::filesystem::path path = folder_ / "walk.txt";
  std::ofstream(path) << "0 0 0 90\n0 0 zero 90\n";
  const std::filesystem::path frames = folder_ / "frames";
  const ViewerRun bad =
      RunViewer({"--out", frames.string(), "--level", path.string(), "--disc", KESTREL_DEMO_DISC});
  EXPECT_EQ(bad.status, 1) << bad.output;
  EXPECT_NE(bad.output.find(path.string() + ":2: \"zero\" is not a number"), std::string::npos) << bad.output;

  std::ofstream(path) << "0 0 0 90\n";
  const ViewerRun noDisc =
      RunViewer({"--out", frames.string(), "--level", path.string(), "--disc", (folder_ / "no-disc").string()});
  EXPECT_EQ(noDisc.status, 1) << noDisc.output;
  EXPECT_NE(noDisc.output.find("no disc found"), std::string::npos) << noDisc.output;
  EXPECT_FALSE(std::filesystem::exists(frames));
}

}  // namespace
