#pragma once
// Screen refraction: the entry points through which the drawing asks for a screen copy
// for refracting materials and for the per-frame set-up of distortion particles. No
// refraction pass is made, so each has nothing to do, and callers rely on no result.

class CDrawContext;

class CRefraction {
 public:
  static void InitClass();
  static void Update(float dt);
  // Asked before something that refracts the screen draws in the view.
  static void GetScreenThisFrame(CDrawContext& drawContext);
  // Asked before the view's distortion particles draw.
  static void SetupDistortionParticlesThisFrame(CDrawContext& drawContext);
};
