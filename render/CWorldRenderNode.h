#pragma once
// The render node of a level compartment: taken from the world pool when the
// compartment becomes visual, in the scene's render-node list until it goes back.
// Each view it culls the compartment, chooses the lights that reach it and queues one
// draw command per compartment model (model 0 into bin 3, the others into bin 9); after
// the render nodes, DrawProjectors chooses the texture projectors that fall on the
// compartment (at most kMaxProjectorPasses, nearest the camera first) and queues their
// passes over model 0 (bins 11 and 12). Main thread only.

#include <cstdint>
#include <vector>

#include "core/CVector3.h"
#include "scene/GameObjectFactory.h"
#include "render/IRenderNode.h"

class IDrawnCompartment;
class CProjector;

// Orders projectors nearest the camera first (squared distance of their positions).
struct CProjectorSortPredicate {
  CVector3 camera;
  bool operator()(const CProjector* a, const CProjector* b) const;
};

class CWorldRenderNode : public IRenderNode, public IGameObject {
 public:
  static constexpr int kMaxProjectorPasses = 5;
  static constexpr ERenderBins kMainModelBin = static_cast<ERenderBins>(3);
  static constexpr ERenderBins kOtherModelBin = static_cast<ERenderBins>(9);
  static constexpr ERenderBins kProjectorSetupBin = static_cast<ERenderBins>(11);
  static constexpr ERenderBins kProjectorPassBin = static_cast<ERenderBins>(12);
  // A projector is considered only within this height of the first avatar.
  static constexpr float kProjectorHeightReach = 2.5f;
  // The radius of the probe around a projector's centre tested against the view.
  static constexpr float kProjectorProbeRadius = 0.01f;
  // A narrowed field of view pushes the compartment's fade out by up to this many
  // fade ends.
  static constexpr float kZoomFadeScale = 2.5f;

  CWorldRenderNode();
  // Leaves the scene.
  ~CWorldRenderNode() override;

  // Binds the compartment drawn and enters the scene.
  void Init(IDrawnCompartment* compartment);
  IDrawnCompartment* GetCompartment() const { return m_compartment; }

  CWorldRenderNode* AsWorldRenderNode() override { return this; }
  const CWorldRenderNode* AsWorldRenderNode() const override { return this; }
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override { return _IsVisible(drawContext); }
  // Drawing enabled, a compartment with a partition tree, and the tree's root box in
  // the view (culled at the compartment's fade distance).
  bool _IsVisible(CDrawContext& drawContext) const;
  // Queues the projector passes over the compartment (its own) for this view.
  void DrawProjectors(CDrawContext& drawContext, IDrawnCompartment* compartment);
  // The projectors kept by the last DrawProjectors, pass 1 first.
  int GetProjectorPassCount() const { return m_passCount; }
  CProjector* GetProjectorOfPass(int pass) const;

  static void DrawCompartment(CDrawContext* drawContext, uint32_t* arguments);
  static void SetupExecuteDrawProjectors(CDrawContext* drawContext, uint32_t* arguments);
  static void ExecuteDrawProjectors(CDrawContext* drawContext, uint32_t* arguments);

 private:
  // Sets the compartment's fade offset from the camera's zoom.
  void ApplyZoomFadeOffset(const CDrawContext& drawContext) const;

  IDrawnCompartment* m_compartment = nullptr;
  std::vector<CProjector*> m_projectors;
  int m_passCount = 0;
};
