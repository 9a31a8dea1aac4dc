#pragma once
// The screen a drawing benchmark shows its frames on: console memory and the video
// interface started, a 640-wide screen made current that waits one vertical blank a
// flip, and a perspective camera (a 35-degree view from 0.1 to 100 units) whose place
// the benchmark sets. Made once a program and never shut down.

#include "core/VOP.h"
#include "platform/vi/VI.h"
#include "render/CCamera.h"
#include "render/CScreenZQGL.h"

namespace benchsupport {

struct BenchScreen {
  BenchScreen() {
    VOP_startmemory();
    VIInit();
    CScreen::m_VblanksToWait = 1;
    screen.SetCurrent();
    camera.SetNearPlane(0.1f);
    camera.SetFarPlane(100.0f);
    camera.CalculateAndSetPerspective(0.6108652f);
  }

  // The frame drawn is shown, and its vertical blank waited for.
  void Show() {
    screen.Flip();
    screen.Wait();
  }

  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  CCamera camera;
};

}  // namespace benchsupport
