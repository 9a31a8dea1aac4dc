// gfxview: draws a model file, a Gouraud-shaded shape and a line of bitmap-font text
// through the graphics library, a camera, a viewport and a draw context with its
// render bins, and writes each frame the video output shows as a PNG.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/startup/PlatformStartup.h"
#include "render/CScreenZQGL.h"
#include "tools/gfxview/ViewerOptions.h"
#include "tools/gfxview/ViewerScene.h"

namespace {

CScreenZQGL g_viewerScreen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};

int Run(const gfxview::ViewerOptions& options) {
  g_viewerScreen.SetCurrent();
  int status = 0;
  {
    gfxview::ViewerScene scene(g_viewerScreen, nullptr, options.text);
    if (!scene.Ready()) {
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

}  // namespace

int main(int argc, char** argv) {
  gfxview::ViewerOptions options;
  std::string error;
  if (!gfxview::ParseViewerOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "gfxview: %s\n%s", error.c_str(), gfxview::ViewerUsage());
    return 2;
  }
  kestrel::host::HostOptions host;
  host.dumpFrames = options.outputFolder;
  kestrel::StartPlatform(host);
  static kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  static kestrel::gx::GpuPipeline pipeline(frameBuffer);
  kestrel::gx::SetCommandSink(&pipeline);
  const int status = Run(options);
  kestrel::gx::CommandProcessorWaitIdle();
  kestrel::gx::SetCommandSink(nullptr);
  kestrel::StopPlatform();
  return status;
}
