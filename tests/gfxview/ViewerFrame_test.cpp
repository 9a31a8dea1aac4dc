// gfxview's frames: the sample crate (built from its readable sources) drawn by the
// textured mesh method and lit per vertex, the Gouraud-shaded shape from the render
// bins and the line of text, compared exactly with a picture that was looked at.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/CurrentScreen.h"
#include "tools/gfxview/SampleFiles.h"
#include "tools/gfxview/ViewerModel.h"
#include "tools/gfxview/ViewerScene.h"

namespace {

class ViewerFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    current_.Start();
    std::string error;
    ASSERT_TRUE(gfxview::WriteSampleFiles(KESTREL_SOURCE_DIR "/tools/gfxview/sample", folder_.string(), 1, &error))
        << error;
  }
  void TearDown() override {
    current_.Stop();
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("gfxview_test_" + std::to_string(::getpid()));
  testsupport::CurrentScreen current_;
};

TEST_F(ViewerFrameTest, DrawsTheSampleCrateTheShapeAndTheTextAsPictured) {
  gfxview::ViewerModel model;
  std::string error;
  ASSERT_TRUE(model.Load((folder_ / "crate.mdl").string(), (folder_ / "crate.gsh").string(), "crate", &error))
      << error;
  gfxview::ViewerScene scene(current_.Screen(), model.Get(), "Kestrel gfxview");
  ASSERT_TRUE(scene.Ready());
  scene.Draw(3);
  current_.ExpectPicture(current_.ShownFrame(), KESTREL_SOURCE_DIR "/tests/gfxview/images/crate_frame_3.png");
}

// Every other sample: the same crate drawn by another render method, through the
// model draw as the game runs it.
TEST_F(ViewerFrameTest, EachMethodsSampleCrateDrawsAsPictured) {
  for (const std::string& name : gfxview::SampleModelNames(KESTREL_SOURCE_DIR "/tools/gfxview/sample")) {
    if (name == "crate") continue;
    std::string error;
    ASSERT_TRUE(gfxview::WriteSampleModel(KESTREL_SOURCE_DIR "/tools/gfxview/sample", folder_.string(), name, 1,
                                          &error))
        << error;
    gfxview::ViewerModel model;
    ASSERT_TRUE(model.Load((folder_ / (name + ".mdl")).string(), (folder_ / "crate.gsh").string(), "crate", &error))
        << error;
    gfxview::ViewerScene scene(current_.Screen(), model.Get(), name);
    ASSERT_TRUE(scene.Ready()) << name;
    scene.Draw(3);
    current_.ExpectPicture(current_.ShownFrame(),
                           KESTREL_SOURCE_DIR "/tests/gfxview/images/" + name + "_frame_3.png");
  }
}

TEST_F(ViewerFrameTest, AModelFileThatIsNotOneIsRefusedWithItsName) {
  std::ofstream(folder_ / "broken.mdl", std::ios::binary) << std::string(64, 'Z');
  gfxview::ViewerModel model;
  std::string error;
  EXPECT_FALSE(model.Load((folder_ / "broken.mdl").string(), "", "crate", &error));
  EXPECT_NE(error.find("broken.mdl"), std::string::npos) << error;
}

}  // namespace
