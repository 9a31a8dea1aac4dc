#pragma once
// Refraction. Class lifecycle steps run by start-up, the level load, restart and
// shutdown. The class keeps no class-wide state, so each step has nothing to create,
// clear or free. Drawing code asks for a screen copy and for the frame's set-up of
// distortion particles at its points of the frame; no refraction pass is drawn, so
// both ask for nothing, and callers rely on no result.

class CDrawContext;

class CRefraction {
 public:
  static void InitClass();
  static void Update(float dt);
  static void GetScreenThisFrame(CDrawContext& drawContext);
  static void SetupDistortionParticlesThisFrame(CDrawContext& drawContext);
};
