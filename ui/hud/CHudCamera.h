#pragma once
// The camera of a player's view (and the frame loop's global camera): a camera with
// its view's heads-up display embedded, which it sets up for its layout when it is
// initialised. The screen's 2D camera is a plain one and has no display. Main thread
// only.

#include "render/CCamera.h"
#include "ui/hud/CHeadsUpDisplay.h"

class CHudCamera : public CCamera {
 public:
  CHudCamera() = default;
  static constexpr SceneNodeKind kSceneNodeKind{"CHudCamera"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : CCamera::AsKind(kind);
  }

  // Sets up the display for the layout, then the camera.
  void Initialize(int layout) override;

  CHeadsUpDisplay& GetHUD() { return m_hud; }

 private:
  CHeadsUpDisplay m_hud;
};

// The heads-up display of a camera's view; null for a camera without one.
CHeadsUpDisplay* HudOf(CCamera* camera);
