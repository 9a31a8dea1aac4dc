#pragma once
// The steps of the rooms above the scene that the scene's update and draw run at fixed
// places (CScene::Update and CScene::Draw say where). Each room installs its step when
// it comes up and clears it when it goes: the level-of-detail manager while it exists
// (objects/LODManager.h), the global AI once its class is registered (ai/GlobalAI.h),
// the level's physics world while it exists (world/HavokBase.h), the sky box and the
// compartments' projector passes once their classes are registered (world/CSkyBox.h,
// world/CCompartment.h), the render-node list's reset with the first node render/ lists
// (render/CSceneDraw.cpp). An empty step is skipped: the scene then updates and draws as
// it does without that room. dt in frames of 1/59.94 s. Main thread only.

class CDrawContext;
class CScene;
class SceneNode;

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
  // In every view's draw, after the levels of detail and before the render nodes: the
  // level's sky box (the scene's sky box node) draws itself.
  void (*drawSkyBox)(SceneNode& skyBox, CDrawContext& drawContext) = nullptr;
  // In every view's draw, after the render nodes and the shadows: the compartments of
  // the level's world object (the scene's world node) queue the projector passes that
  // fall on them.
  void (*drawWorldProjectors)(SceneNode& world, CDrawContext& drawContext) = nullptr;
  // In the reset (CScene::Reset): takes every node off the scene's render-node list and
  // clears its in-scene flag. Only render/ puts nodes on that list, so it installs this
  // with the first; while it is empty the list is too.
  void (*removeRenderNodes)(CScene& scene) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::scene
