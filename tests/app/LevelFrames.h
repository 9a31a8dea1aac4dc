#pragma once
// Frames of a level as the program draws them, for tests that compare them with
// pictures someone has looked at: the avatar posed at a place, and the picture the
// software GPU draws there with one thread. The frames before stream the level in
// without drawing; the GPU draws only the frames that are read.

#include <cstdint>
#include <vector>

#include "core/CVector3.h"
#include "effects/CFader.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/StartUp.h"
#include "gfxlib/RenderContext.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/vi/FramePresenter.h"
#include "render/CScreenZQGL.h"
#include "scene/SceneNode.h"
#include "tests/support/FrameEnds.h"
#include "tools/gfxview/ViewPose.h"
#include "ui/CStaticScreen.h"

namespace kestrel::test {

// The seed a level run starts the program's random generator from (the level draws
// from it: the parachuting sentry's descent speed among others), so what the run sees
// does not depend on the levels played before it in this process.
inline constexpr uint32_t kLevelRunSeed = 0x2545F491;
// The frames `make demo` plays its first level, 2_1, for: its mission from the start
// until the level's script ends it. demo/demo_input.txt's second level begins at this
// frame.
inline constexpr int kDemoFirstLevelFrames = 989;

// The avatar standing at `position`, turned `yaw` degrees left of +y; the camera
// hangs under it at the standing eye height.
inline void PoseAvatar(SceneNode& avatar, const CVector3& position, float yaw) {
  avatar.SetTMLocalToWorld(gfxview::ViewPlacement(position, yaw));
}

// The picture of the last frame drawn, once its end has been presented, as RGB; empty
// when the screen has no frame buffer.
inline std::vector<uint8_t> PresentedPicture() {
  testsupport::WaitForFrameEnds();
  void* xfb = nullptr;
  GXRenderModeObj* mode = nullptr;
  g_screen.GetRenderContext()->Extension().GetXFBInformation(xfb, mode);
  if (xfb == nullptr || mode == nullptr) return {};
  std::vector<uint8_t> rgb(size_t{mode->fbWidth} * mode->xfbHeight * 3);
  vi::XfbToRgb(static_cast<const uint8_t*>(xfb), mode->fbWidth, mode->xfbHeight, rgb.data());
  return rgb;
}

// One pass of the frame loop; when `drawn`, the pipeline draws it and `picture` gets
// what was presented. The other frames stream on without drawing.
inline void PlayFrame(gx::GpuPipeline& pipeline, bool drawn, std::vector<uint8_t>* picture) {
  if (drawn) {
    gx::CommandProcessorWaitIdle();
    gx::SetCommandSink(&pipeline);
  }
  Gameloop_Update(&g_StaticScreen);
  if (drawn) {
    *picture = PresentedPicture();
    gx::SetCommandSink(nullptr);
  }
}

// Two frames with the avatar posed there, drawn by the pipeline (the first lays down
// the GPU state the frames before left undrawn); the second's picture as RGB, empty
// when the screen has no frame buffer.
inline std::vector<uint8_t> DrawnPicture(gx::GpuPipeline& pipeline, SceneNode& avatar, const CVector3& position,
                                         float yaw) {
  gx::CommandProcessorWaitIdle();
  gx::SetCommandSink(&pipeline);
  // The picture shows the place: a fade the level started is taken off first.
  CFader::Reset();
  for (int frame = 0; frame < 2; ++frame) {
    PoseAvatar(avatar, position, yaw);
    Gameloop_Update(&g_StaticScreen);
  }
  std::vector<uint8_t> rgb = PresentedPicture();
  gx::SetCommandSink(nullptr);
  return rgb;
}

}  // namespace kestrel::test
