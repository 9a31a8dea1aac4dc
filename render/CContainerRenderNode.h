#pragma once
// Draws another render node (in practice a rigid one) at the container's transform
// and opacity: effects that show one mesh in several places. Containers come from the
// container pool and are in the scene's render-node list for their life. Main thread
// only.

#include "core/CMatrix.h"
#include "render/IRenderNode.h"
#include "scene/GameObjectFactory.h"

class CContainerRenderNode : public IRenderNode, public IGameObject {
 public:
  CContainerRenderNode();
  ~CContainerRenderNode() override;

  // The node to draw (not owned), the container's transform and its opacity.
  void Update(IRenderNode* target, const CMatrix& transform, float opacity);
  IRenderNode* GetTarget() const { return m_target; }
  float GetOpacity() const { return m_opacity; }

  CContainerRenderNode* AsContainerRenderNode() override { return this; }
  const CContainerRenderNode* AsContainerRenderNode() const override { return this; }
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override { return _IsVisible(drawContext); }
  bool _IsVisible(const CDrawContext&) const { return m_drawEnabled != 0 && m_target != nullptr; }

 private:
  IRenderNode* m_target = nullptr;
  float m_opacity = 1.0f;
};
