// The scene's per-frame step. Time is in frames of 1/59.94 s; the physics world is
// stepped in seconds.

#include "core/GameTicks.h"
#include "scene/CBullet.h"
#include "scene/CScene.h"
#include "scene/SceneSteps.h"

constinit kestrel::scene::Steps kestrel::scene::g_steps;

namespace {

constexpr float kMaxFrameStep = 6.0f;
constexpr float kNormalizeInterval = 0.33333334f;

float (*s_gameTimeSource)() = nullptr;
int32_t (*s_frameCountSource)() = nullptr;

void BeginUpdateOf(SceneNode& node, float dt) { node.BeginUpdate(dt); }
void UpdateAIOf(SceneNode& node, float dt) { node.UpdateAI(dt); }
void PostUpdateUnlessBullet(SceneNode& node, float dt) {
  if (node.AsBullet() == nullptr) node.PostUpdate(dt);
}
void PostUpdateIfBullet(SceneNode& node, float dt) {
  if (node.AsBullet() != nullptr) node.PostUpdate(dt);
}
void FlyBullet(SceneNode& node, float dt) {
  if (CBullet* bullet = node.AsBullet()) bullet->UpdateFlight(dt);
}

}  // namespace

void CScene::SetGameTimeSource(float (*source)()) { s_gameTimeSource = source; }

float CScene::GetGameTime() { return s_gameTimeSource != nullptr ? s_gameTimeSource() : 0.0f; }
void CScene::SetFrameCountSource(int32_t (*source)()) { s_frameCountSource = source; }
int32_t CScene::GetGameFrameCount() { return s_frameCountSource != nullptr ? s_frameCountSource() : 0; }

int CScene::GetNumPhysicsSteps(float dt) {
  // The negated test makes NaN give 0 as well. The division below is on integers: dt 1.9 gives 1 /
  // 2 + 1 = 1, 3.9 gives 3 / 2 + 1 = 2, and the cap of 6 gives 4.
  if (!(dt > 0.0f)) return 0;
  if (dt > kMaxFrameStep) dt = kMaxFrameStep;
  return static_cast<int>(dt) / 2 + 1;
}

void CScene::WalkPreOrder(void (*visit)(SceneNode&, float), float dt) {
  // Update holds the lock during these walks, so tree changes the visits ask for are queued and
  // the iterator's links stay put.
  for (CSceneTreeNodeIter it(&m_rootNode); it; ++it) visit(*it, dt);
}

void CScene::VisitCamerasOutsideTree(void (*visit)(SceneNode&, float), float dt) {
  for (int i = 0; i < m_numCameras; ++i) {
    if (m_cameras[i] != nullptr && !IsNodeInScene(*m_cameras[i])) visit(*m_cameras[i], dt);
  }
}

void CScene::Update(float dt) {
  const float now = GetGameTime();
  SceneNode::s_normalizeThisFrame = false;
  // Raises the flag for a single Update, at most about three times per second of game time.
  // Without a time source, now stays 0 and the flag is never raised.
  if (now - m_lastNormalizeTime >= kNormalizeInterval) {
    SceneNode::s_normalizeThisFrame = true;
    m_lastNormalizeTime = now;
  }
  // A frame of no time (or a negative one, which the loop never passes) updates
  // nothing.
  if (!(dt > 0.0f)) return;
  if (dt > kMaxFrameStep) dt = kMaxFrameStep;
  const kestrel::scene::Steps& steps = kestrel::scene::g_steps;
  // Called before the lock, so tree changes it makes through the scene take effect at once.
  if (steps.updateLevelsOfDetail != nullptr) steps.updateLevelsOfDetail(dt);
  Lock();
  WalkPreOrder(&BeginUpdateOf, dt);
  // The sky box is not in the tree.
  if (m_skyBoxNode != nullptr) m_skyBoxNode->BeginUpdate(dt);
  VisitCamerasOutsideTree(&BeginUpdateOf, dt);
  if (steps.updateGlobalAI != nullptr) steps.updateGlobalAI(dt);
  WalkPreOrder(&UpdateAIOf, dt);
  if (steps.stepPhysics != nullptr) {
    const int subSteps = GetNumPhysicsSteps(dt);
    // The sub-steps share the frame evenly: dt 4 gives 3 steps of 4/3 frame each, converted to
    // seconds.
    for (int step = 0; step < subSteps; ++step) steps.stepPhysics(dt * kSecondsPerTick / static_cast<float>(subSteps));
  }
  // Unlocking between phases applies the queued changes, so a node added during the walks above
  // gets its PostUpdate this frame without having had a BeginUpdate.
  Unlock();
  Lock();
  WalkPreOrder(&PostUpdateUnlessBullet, dt);
  VisitCamerasOutsideTree(&PostUpdateUnlessBullet, dt);
  Unlock();
  Lock();
  // Bullets fly once the other nodes have finished their PostUpdate, and get their own after the
  // flight.
  WalkPreOrder(&FlyBullet, dt);
  Unlock();
  Lock();
  WalkPreOrder(&PostUpdateIfBullet, dt);
  Unlock();
}
