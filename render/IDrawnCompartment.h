#pragma once
// A level compartment as its world render node (render/CWorldRenderNode.h) culls and
// draws it: world/'s compartment (world/CCompartment.h) fills it in, so render/ never
// includes world/. Every call is one of the compartment's own. Main thread only.

#include <cstdint>

class CDrawContext;
class CVolFrustum;
class IRenderNode;
namespace ZQGL {
class Model;
}

class IDrawnCompartment {
 public:
  // Every plane of a view volume; the six of a projector's volume.
  static constexpr uint32_t kAllPlanes = 0x3FF;
  static constexpr uint32_t kProjectorPlanes = 0x3F;

  // Whether the compartment's image has a partition tree (nothing is drawn without).
  virtual bool HasPartitionTree() const = 0;
  // The distance fade's end, and the offset a narrowed view pushes the fade out by.
  virtual float GetFadeEnd() const = 0;
  virtual void SetFadeOffset(float offset) = 0;
  // Loads the view's planes as the compartment's culling frustum; then whether the
  // partition tree's root box lies outside one of the masked planes (`straddled` gains
  // the planes it straddles). A compartment without a tree is culled.
  virtual void SetCullingFrustum(CDrawContext& drawContext) = 0;
  virtual bool CullsRoot(uint32_t planeMask, uint32_t& straddled) const = 0;
  // Builds the view's occluder anti-frustums, which every compartment shares.
  virtual void SetViewAntiFrustum(CDrawContext& drawContext) = 0;
  virtual void RebindTextures(CDrawContext& drawContext) = 0;
  virtual void CacheLights(CDrawContext& drawContext) = 0;
  virtual int GetNumModels() const = 0;
  virtual ZQGL::Model* GetModel(int index) const = 0;
  // Drawing one of its models: the graphics frame it is drawn in, its cached lights
  // published, its fade parameters written.
  virtual void SetLastDrawnFrame(uint32_t frame) = 0;
  virtual void PublishCachedLights() const = 0;
  virtual void CommitFadeParameters() const = 0;
  // Marks the tree's nodes a projector's volume reaches for projector pass `pass`;
  // how many it marked.
  virtual int CullProjection(const CVolFrustum& volume, int pass, uint32_t planeMask) = 0;
  // Before the projector passes: the projection computation chosen over the tree for
  // the passes of the mask.
  virtual void PrepareProjectorPasses(int projectorMask) = 0;

 protected:
  ~IDrawnCompartment() = default;
};

// What a compartment asks of its render node (one of the world kind of
// render/RenderNodeFactory.h; a node of another kind ignores both): bind it to the
// compartment, which puts it in the scene, and queue the projector passes over the
// compartment for the view.
void BindWorldRenderNode(IRenderNode& node, IDrawnCompartment& compartment);
void DrawWorldNodeProjectors(IRenderNode& node, CDrawContext& drawContext, IDrawnCompartment& compartment);
