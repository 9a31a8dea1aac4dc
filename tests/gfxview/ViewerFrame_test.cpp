// gfxview's frames: the sample crate (built from its readable sources) drawn by the
// textured mesh method and lit per vertex, the Gouraud-shaded shape from the render
// bins and the line of text, compared exactly with a picture that was looked at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/RenderContext.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/os/OSInterrupt.h"
#include "platform/vi/FramePresenter.h"
#include "platform/vi/VI.h"
#include "render/CScreenZQGL.h"
#include "tests/support/RgbPng.h"
#include "tools/gfxview/ViewerModel.h"
#include "tools/gfxview/ViewerScene.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

const std::string kSampleFolder = KESTREL_SOURCE_DIR "/tools/gfxview/sample/";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ViewerFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    VIInit();
    kestrel::gx::CommandProcessorWaitIdle();
    kestrel::gx::SetCommandSink(pipeline_.get());
    CScreen::ForgetFlipForTests();
    screen_->SetCurrent();
    BuildSampleFiles();
  }
  void TearDown() override {
    WaitForFrameEnds();
    screen_->Shutdown();
    screen_.reset();
    kestrel::gx::SetCommandSink(nullptr);
    ZQGL::RenderContextExtension::SetVolatileBufferSize(65536);
    ZQGLInternal::RenderContextPrivate::gBeginEndNestLevel = 0;
    g_beginEndNestLevel = 0;
    CScreen::ForgetFlipForTests();
    std::filesystem::remove_all(folder_);
  }

  void BuildSampleFiles() {
    std::filesystem::create_directories(folder_);
    kestrel::tools::ModelSource model;
    std::string error;
    ASSERT_TRUE(kestrel::tools::ParseModelSource(ReadText(kSampleFolder + "crate.model"), model, error)) << error;
    WriteFile(folder_ / "crate.mdl", kestrel::tools::WriteModelFile(model));
    std::vector<kestrel::tools::ShapeEntry> shapes;
    ASSERT_TRUE(kestrel::tools::ParseShapeSource(ReadText(kSampleFolder + "crate.gsh.txt"), shapes, error)) << error;
    WriteFile(folder_ / "crate.gsh", kestrel::tools::WriteShapeFile(shapes));
  }

  static void WaitForFrameEnds() {
    while (!Flag(ZQGLInternal::RenderContextPrivate::gEndFrameProcessed)) VIWaitForRetrace();
    while (!kestrel::gx::CommandProcessorWaitIdle()) VIWaitForRetrace();
  }
  static bool Flag(const bool& flag) {
    const bool enabled = OSDisableInterrupts();
    const bool value = flag;
    OSRestoreInterrupts(enabled);
    return value;
  }

  // Shows the open frame and reads the picture back as RGB.
  std::vector<uint8_t> ShownFrame() {
    screen_->Flip();
    screen_->Wait();
    WaitForFrameEnds();
    void* xfb = nullptr;
    GXRenderModeObj* mode = nullptr;
    screen_->GetRenderContext()->Extension().GetXFBInformation(xfb, mode);
    std::vector<uint8_t> rgb(640 * 448 * 3);
    kestrel::vi::XfbToRgb(static_cast<const uint8_t*>(xfb), 640, 448, rgb.data());
    return rgb;
  }

  // Compares with tests/gfxview/images/<name>.png; with KESTREL_WRITE_IMAGES set,
  // writes the picture there instead.
  static void ExpectPicture(const std::vector<uint8_t>& rgb, const std::string& name) {
    const std::string path = std::string(KESTREL_SOURCE_DIR "/tests/gfxview/images/") + name + ".png";
    std::string error;
    if (std::getenv("KESTREL_WRITE_IMAGES") != nullptr) {
      ASSERT_TRUE(kestrel::vi::WriteRgbPng(path, rgb.data(), 640, 448, &error)) << error;
    }
    std::vector<uint8_t> expected;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(testsupport::ReadRgbPng(path, &expected, &width, &height)) << path;
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 448u);
    EXPECT_TRUE(expected == rgb) << name;
  }

  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("gfxview_test_" + std::to_string(::getpid()));
  std::unique_ptr<kestrel::gx::EmbeddedFrameBuffer> buffer_ = std::make_unique<kestrel::gx::EmbeddedFrameBuffer>();
  std::unique_ptr<kestrel::gx::GpuPipeline> pipeline_ = std::make_unique<kestrel::gx::GpuPipeline>(*buffer_);
  std::unique_ptr<CScreenZQGL> screen_ =
      std::make_unique<CScreenZQGL>(SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1});
};

TEST_F(ViewerFrameTest, DrawsTheSampleCrateTheShapeAndTheTextAsPictured) {
  gfxview::ViewerModel model;
  std::string error;
  ASSERT_TRUE(model.Load((folder_ / "crate.mdl").string(), (folder_ / "crate.gsh").string(), "crate", &error))
      << error;
  gfxview::ViewerScene scene(*screen_, model.Get(), "Kestrel gfxview");
  ASSERT_TRUE(scene.Ready());
  scene.Draw(3);
  ExpectPicture(ShownFrame(), "crate_frame_3");
}

TEST_F(ViewerFrameTest, AModelFileThatIsNotOneIsRefusedWithItsName) {
  WriteFile(folder_ / "broken.mdl", std::vector<uint8_t>(64, 0x5A));
  gfxview::ViewerModel model;
  std::string error;
  EXPECT_FALSE(model.Load((folder_ / "broken.mdl").string(), "", "crate", &error));
  EXPECT_NE(error.find("broken.mdl"), std::string::npos) << error;
}

}  // namespace
