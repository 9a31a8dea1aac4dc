// gfxview: draws a model file, a Gouraud-shaded shape and a line of bitmap-font text
// through the graphics library, a camera, a viewport and a draw context with its
// render bins, and writes each frame the video output shows as a PNG. Its level mode
// draws the level of a disc through the game itself along a camera path.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/os/OSExit.h"
#include "platform/startup/PlatformStartup.h"
#include "platform/vi/FramePresenter.h"
#include "render/CScreenZQGL.h"
#include "tools/gfxview/CameraPath.h"
#include "tools/gfxview/LevelView.h"
#include "tools/gfxview/ViewerModel.h"
#include "tools/gfxview/ViewerOptions.h"
#include "tools/gfxview/ViewerScene.h"

namespace {

CScreenZQGL g_viewerScreen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};

int Run(const gfxview::ViewerOptions& options) {
  g_viewerScreen.SetCurrent();
  int status = 0;
  {
    gfxview::ViewerModel model;
    std::string error;
    if (!options.model.empty() && !model.Load(options.model, options.shapes, options.modelName, &error)) {
      std::fprintf(stderr, "gfxview: %s\n", error.c_str());
      status = 1;
    }
    gfxview::ViewerScene scene(g_viewerScreen, model.Get(), options.text);
    if (status == 0 && !scene.Ready()) {
      std::fprintf(stderr, "gfxview: no draw context\n");
      status = 1;
    }
    for (int frame = 0; status == 0 && frame < options.frames; ++frame) {
      scene.Draw(frame);
      g_viewerScreen.Flip();
      g_viewerScreen.Wait();
    }
  }
  g_viewerScreen.Shutdown();
  return status;
}

// The level mode ends as the game ends, through its exit chain, which stops the
// game's threads and writes the frames still queued.
[[noreturn]] void RunLevelMode(const gfxview::ViewerOptions& options) {
  std::vector<gfxview::CameraStop> path;
  std::string error;
  if (!gfxview::ReadCameraPath(options.cameraPath, &path, &error) || !gfxview::BeginLevel(&error)) {
    std::fprintf(stderr, "gfxview: %s\n", error.c_str());
    OSExitProgram(1);
  }
  // Only the path's frames are written: writing starts once the screen shows the
  // level from the first stop, not the loading screens before it.
  gfxview::ShowView(path.front());
  kestrel::vi::PresenterStart(options.outputFolder, false);
  gfxview::RunCameraPath(path, options.steps);
  if (options.navigation) {
    const CVector3 destination(options.pathTo[0], options.pathTo[1], options.pathTo[2]);
    const std::string file = options.outputFolder + "/navigation.png";
    if (!gfxview::WriteNavigationPicture(file, &destination, &error)) {
      std::fprintf(stderr, "gfxview: %s\n", error.c_str());
      OSExitProgram(1);
    }
  }
  OSExitProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  gfxview::ViewerOptions options;
  std::string error;
  if (!gfxview::ParseViewerOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "gfxview: %s\n%s", error.c_str(), gfxview::ViewerUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(gfxview::ViewerUsage(), stdout);
    return 0;
  }
  kestrel::host::HostOptions host;
  if (options.cameraPath.empty()) {
    host.dumpFrames = options.outputFolder;
  } else {
    host.disc = options.disc;
  }
  kestrel::StartPlatform(host);
  static kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  static kestrel::gx::GpuPipeline pipeline(frameBuffer, kestrel::host::GpuThreadCount(host));
  kestrel::gx::SetCommandSink(&pipeline);
  if (!options.cameraPath.empty()) RunLevelMode(options);
  const int status = Run(options);
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(nullptr);
  kestrel::StopPlatform();
  return status;
}
