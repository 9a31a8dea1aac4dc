// The loading screen: its bar's extent, the crash meter's twelve frames in turn, and
// the bar and meter files read from the disc at the start of a load (a disc without
// them leaves the screen without them, drawing nothing).

#include <gtest/gtest.h>

#include <string>

#include "effects/CSprite.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tools/writers/PictureWriter.h"
#include "ui/CStaticScreen.h"

namespace loading_screen_test {
namespace {

std::vector<uint8_t> LoadingScreenPicture(const char* source) {
  kestrel::tools::Picture picture;
  std::string error;
  EXPECT_TRUE(kestrel::tools::DrawPictureSource(source, ".", picture, error)) << error;
  return kestrel::tools::WritePictureShapeFile(picture);
}

TEST(LoadingScreen, BarGrowsFromItsLeftEdge) {
  float x0 = 0.0f;
  float x1 = 0.0f;
  CStaticScreen::LoadBarExtent(0.5f, x0, x1);
  EXPECT_FLOAT_EQ(x0, 69.0f);
  EXPECT_FLOAT_EQ(x1, 287.5f);
  CStaticScreen::LoadBarExtent(1.0f, x0, x1);
  EXPECT_FLOAT_EQ(x1, 506.0f);
}

TEST(LoadingScreen, ReadsItsBarAndMeterAndPlaysTwelveMeterFrames) {
  kestrel::test::TestDisc disc;
  CStaticScreen screen;
  screen.Init(nullptr);
  screen.StartLoading();
  EXPECT_FALSE(screen.HasLoadBar()) << "no files: nothing to draw";
  screen.DrawLoadingProgress(0.5f);
  screen.StopLoading();

  disc.Write("data/loading/loadbar.gsh", LoadingScreenPicture("picture ldbr 8 8\nfill C87820\n"));
  disc.Write("data/loading/crashmtr.gsh", LoadingScreenPicture("picture crmt 16 16\nfill 202830\n"));
  screen.StartLoading();
  EXPECT_TRUE(screen.HasLoadBar());
  EXPECT_STREQ(screen.GetImagePrefix(), "us/loadimg");
  for (int frame = 0; frame < CStaticScreen::kMeterFrames - 1; ++frame) screen.DrawLoadingProgress(0.25f);
  EXPECT_EQ(screen.GetCrashMeterFrame(), CStaticScreen::kMeterFrames - 1);
  screen.DrawLoadingProgress(0.25f);
  EXPECT_EQ(screen.GetCrashMeterFrame(), 0);
  screen.StopLoading();
  EXPECT_FALSE(screen.HasLoadBar());
}

}  // namespace
}  // namespace loading_screen_test
