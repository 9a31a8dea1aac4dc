#include "render/CContainerRenderNode.h"

#include "render/CObjectFadeManager.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"

namespace {

// The fader of a node drawn in a container; null for a kind without one.
CObjectFadeManager* FaderOf(IRenderNode& node) {
  if (CRigidRenderNode* rigid = node.AsRigidRenderNode()) return &rigid->GetFader();
  return nullptr;
}

}  // namespace

CContainerRenderNode::CContainerRenderNode() { CScene::g_scene.Add(*this); }

CContainerRenderNode::~CContainerRenderNode() { CScene::g_scene.Remove(*this); }

void CContainerRenderNode::Update(IRenderNode* target, const CMatrix& transform, float opacity) {
  m_target = target;
  m_transform = transform;
  m_opacity = opacity;
}

void CContainerRenderNode::Draw(CDrawContext& drawContext) {
  if (m_target == nullptr || !_IsVisible(drawContext)) return;
  if (CObjectFadeManager* fader = FaderOf(*m_target)) {
    // A fade-out of one frame advanced by 1 - opacity leaves the fade value at the
    // opacity.
    fader->StartFadeOut(1.0f, 0.0f);
    fader->Update(1.0f - m_opacity);
  }
  m_target->m_transform = m_transform;
  m_target->Draw(drawContext);
}
