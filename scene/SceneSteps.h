#pragma once
// The steps of the rooms above the scene that the scene's update and draw run at fixed
// places (CScene::Update and CScene::Draw say where). Each room installs its step when
// it comes up and clears it when it goes: the level-of-detail manager while it exists
// (objects/LODManager.h), the global AI once its class is registered (ai/GlobalAI.h),
// the level's physics world while it exists (world/HavokBase.h). An empty step is
// skipped: the scene then updates and draws as it does without that room. dt in frames
// of 1/59.94 s. Main thread only.

class CDrawContext;

namespace kestrel::scene {

struct Steps {
  // First in the update, before the scene locks.
  void (*updateLevelsOfDetail)(float dt) = nullptr;
  // First in every view's draw.
  void (*drawLevelsOfDetail)(CDrawContext& drawContext) = nullptr;
  // After the BeginUpdate pass, before the UpdateAI pass.
  void (*updateGlobalAI)(float dt) = nullptr;
  // Each physics sub-step of the update (seconds).
  void (*stepPhysics)(float seconds) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::scene
