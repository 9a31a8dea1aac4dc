// The scene's draw and its render-node list: render/ draws what the scene holds
// (scene/CScene.h). Main thread only.

#include "scene/CScene.h"

#include "core/Print.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CFog.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "render/CShadowManager.h"
#include "render/IRenderNode.h"
#include "render/InstalledRenderBins.h"
#include "render/RenderNodeFactory.h"
#include "scene/GameObjectFactory.h"
#include "scene/SceneSteps.h"

// ---- cameras -------------------------------------------------------------------------

CCamera* CScene::GetCamera(int index) const {
  if (index < 0 || index >= kMaxLocalPlayers || m_cameras[index] == nullptr) return nullptr;
  return SceneNodeCast<CCamera>(m_cameras[index]);
}

// ---- render nodes --------------------------------------------------------------------

void CScene::Add(IRenderNode& node) {
  node.m_inScene = 1;
  if (node.AsRigidRenderNode() != nullptr || node.AsSkinnedRenderNode() != nullptr) return;
  // A listed node is not appended twice: that would tie the list into a loop.
  if (IsNodeInScene(node)) return;
  AddRenderNode_now(node);
}

void CScene::Remove(IRenderNode& node) {
  node.m_inScene = 0;
  if (node.AsRigidRenderNode() != nullptr || node.AsSkinnedRenderNode() != nullptr) return;
  RemoveRenderNode_now(node);
}

void CScene::RemoveRenderNodes(CScene& scene) {
  while (scene.m_renderNodeHead != nullptr) scene.Remove(*scene.m_renderNodeHead);
}

bool CScene::IsNodeInScene(const IRenderNode& node) const {
  return &node == m_renderNodeHead || &node == m_renderNodeTail || node.m_next != nullptr ||
         node.m_previous != nullptr;
}

void CScene::AddRenderNode_now(IRenderNode& node) {
  kestrel::scene::g_steps.removeRenderNodes = &CScene::RemoveRenderNodes;
  node.m_previous = m_renderNodeTail;
  node.m_next = nullptr;
  if (m_renderNodeTail != nullptr) {
    m_renderNodeTail->m_next = &node;
  } else {
    m_renderNodeHead = &node;
  }
  m_renderNodeTail = &node;
  ++m_numRenderNodes;
}

void CScene::RemoveRenderNode_now(IRenderNode& node) {
  if (!IsNodeInScene(node)) return;
  if (node.m_previous != nullptr) {
    node.m_previous->m_next = node.m_next;
  } else {
    m_renderNodeHead = node.m_next;
  }
  if (node.m_next != nullptr) {
    node.m_next->m_previous = node.m_previous;
  } else {
    m_renderNodeTail = node.m_previous;
  }
  node.m_next = node.m_previous = nullptr;
  --m_numRenderNodes;
}

// ---- draw ----------------------------------------------------------------------------

void GlowRenderbinInitFunc(void*) {}
void GlowRenderbinCleanup(void*) {}

namespace {

constexpr ERenderBins kSceneGlowBin = static_cast<ERenderBins>(28);
constexpr ERenderBins kGlowOverlayBin = static_cast<ERenderBins>(29);

// Appends to a visible list, which holds at most CScene::kMaxVisible entries and ends
// at a null entry when it holds fewer; what does not fit is left out with a message.
template <typename T>
void AppendVisible(T* entry, T** list, int& count, const char* what) {
  if (count >= CScene::kMaxVisible) {
    if (count == CScene::kMaxVisible) SysPrintMsg("CScene::Draw - more than %d %s in view\n", CScene::kMaxVisible, what);
    return;
  }
  list[count++] = entry;
  if (count < CScene::kMaxVisible) list[count] = nullptr;
}

// The pooled render nodes the scene holds, drawn slot by slot; the walk ends at the
// pool's last live node (a pool that was shut down has none).
void DrawPooledRenderNodes(const GameObjectFactory& pool, CDrawContext& drawContext) {
  GameObjectFactory::Cursor cursor = pool.Begin();
  int32_t live = pool.GetUsed();
  for (int32_t slot = 0; live > 0 && slot < pool.GetCapacity(); ++slot, cursor.Next()) {
    IGameObject* object = cursor.Header()->object;
    if (object == nullptr) continue;
    --live;
    auto* node = dynamic_cast<IRenderNode*>(object);
    if (node != nullptr && node->m_inScene != 0) node->Draw(drawContext);
  }
}

}  // namespace

void CScene::SetUpShadows(CDrawContext& drawContext) {
  drawContext.SetFog(&g_fog[0]);
  drawContext.SetVisibleLights(m_visibleLights);
  drawContext.SetVisibleProjectors(m_visibleProjectors);
  CShadowManager::GetSingleton()->Clear();
}

// One view: levels of detail, the lights and projectors in view, then every drawable
// files its commands into the context's bins, which run in order at the end. The
// scene stays locked meanwhile, so tree changes made by drawables wait for the end.
void CScene::Draw(CDrawContext& drawContext, CFog& fog) {
  drawContext.SetFog(&fog);
  drawContext.SetVisibleLights(m_visibleLights);
  drawContext.SetVisibleProjectors(m_visibleProjectors);
  m_numVisibleLights = 0;
  m_numVisibleProjectors = 0;
  m_visibleLights[0] = nullptr;
  m_visibleProjectors[0] = nullptr;
  if (kestrel::scene::g_steps.drawLevelsOfDetail != nullptr) kestrel::scene::g_steps.drawLevelsOfDetail(drawContext);
  SetUpShadows(drawContext);
  drawContext.SetFog(&fog);

  for (SceneNode* node = m_lightHead; node != nullptr; node = node->m_sceneListNext) {
    CLight* light = SceneNodeCast<CLight>(node);
    if (light != nullptr && light->IsVisible(drawContext)) {
      AppendVisible(light, m_visibleLights, m_numVisibleLights, "lights");
    }
  }
  for (SceneNode* node = m_projectorHead; node != nullptr; node = node->m_sceneListNext) {
    CProjector* projector = SceneNodeCast<CProjector>(node);
    if (projector == nullptr) continue;
    projector->SetShadowTexture(nullptr);
    if (projector->IsVisible(drawContext)) {
      AppendVisible(projector, m_visibleProjectors, m_numVisibleProjectors, "projectors");
    }
  }

  Lock();
  drawContext.InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  drawContext.SetBinCallbacks(kSceneGlowBin, {&GlowRenderbinInitFunc, &GlowRenderbinCleanup, nullptr, nullptr});
  drawContext.SetBinCallbacks(kGlowOverlayBin, {&GlowRenderbinInitFunc, &GlowRenderbinCleanup, nullptr, nullptr});
  kestrel::render::SetInstalledBinCallbacks(drawContext);
  const kestrel::scene::Steps& steps = kestrel::scene::g_steps;
  if (m_skyBoxNode != nullptr && steps.drawSkyBox != nullptr) steps.drawSkyBox(*m_skyBoxNode, drawContext);
  DrawPooledRenderNodes(RenderNodeFactory::GetRigidRenderNodeFactory(), drawContext);
  DrawPooledRenderNodes(RenderNodeFactory::GetSkinnedRenderNodeFactory(), drawContext);
  // A node may leave the list while it draws: its successor is read first.
  for (IRenderNode* node = m_renderNodeHead; node != nullptr;) {
    IRenderNode* next = node->m_next;
    node->Draw(drawContext);
    node = next;
  }
  CShadowManager::GetSingleton()->DrawShadows(drawContext);
  if (m_worldNode != nullptr && steps.drawWorldProjectors != nullptr) steps.drawWorldProjectors(*m_worldNode, drawContext);
  drawContext.ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  Unlock();
}
