#pragma once
// Glare around bright lights far away, such as the sun: a scene node placed by the
// glare script class, with a render node that each view asks to queue its flare. The
// node holds the direction towards the light; the light sits at 0.95 of the view's far
// distance along it. Each frame an occlusion billboard there is counted by the GPU's
// pixel counters, and the count read two frames later sizes and brightens the flare
// drawn over the screen. Glares live in the glare manager's pool; the class lifecycle
// steps run by start-up, the level load, restart and shutdown forward to the manager.
// Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "effects/GlareClass.h"
#include "render/IRenderNode.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObjectClassInfo.h"

class BSObject;
class CCamera;
struct CGlareResource;

class CGlare : public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  // The flares draw in this bin of every view.
  static constexpr int kFlareBin = 25;
  // The light's share of the view's far distance.
  static constexpr float kFarShare = 0.95f;

  static void InitClass();
  static void Init();
  static void Reset();
  static void Shutdown();
  // The frame id glare queries are tagged with; the draw pass advances it each frame.
  static void AdvanceFrameId() { ++s_frameId; }
  static unsigned GetFrameId() { return s_frameId; }

  // The glare class's create callback: a glare of the kind the placed object names,
  // looking along the placed object's position, when the kind exists and the pool
  // has room. True in every case.
  static bool GlareCreator(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);

  // The unit direction towards a placed position. A position of length 0 stays as it
  // is; a coordinate that is not finite, or a length too small for a normal float,
  // gives a zero direction. Lengths beyond a float's range are measured scaled.
  static CVector3 DirectionOf(const CVector3& position);

  // `id` is the glare's pool slot: its index in the in-flight table of queries. The
  // glare of a slot lasts the whole run; it shows a kind while taken.
  explicit CGlare(int id);
  ~CGlare() override;
  // Shows the kind, drawing off until enabled; its render node joins the scene.
  void Take(const CGlareResource& record);
  // Leaves the scene and forgets the kind.
  void Release();

  // Stores the direction towards the light (unit length).
  void SetPosition(const CVector3& direction) override;
  const CVector3& GetDirection() const { return m_direction; }
  int GetId() const { return m_id; }
  const CGlareResource* GetRecord() const { return m_record; }
  IRenderNode& GetRenderNode() { return m_renderNode; }
  void SetDrawEnabled(bool enabled) { m_renderNode.m_drawEnabled = enabled ? 1 : 0; }

  // Where the light sits for the camera.
  CVector3 GlarePoint(const CCamera& camera) const;
  // Drawing enabled and the light's sphere in the view.
  bool IsVisibleIn(CDrawContext& drawContext) const;

  // What the queued command runs (bin 25): the occlusion query and the flare.
  static void ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments);

 private:
  class RenderNode : public CPseudoRenderNode {
   public:
    explicit RenderNode(CGlare& glare) : m_glare(glare) {}
    // Queues the flare command when the glare is visible.
    void Draw(CDrawContext& drawContext) override;
    bool IsRenderNodeVisible(CDrawContext& drawContext) const override { return m_glare.IsVisibleIn(drawContext); }
    CGlare* AsGlare() override { return &m_glare; }
    const CGlare* AsGlare() const override { return &m_glare; }

   private:
    CGlare& m_glare;
  };

  void Render(CDrawContext& drawContext) const;

  static inline unsigned s_frameId = 0;
  int m_id;
  CVector3 m_direction{0.0f, 0.0f, 0.0f};
  const CGlareResource* m_record = nullptr;
  RenderNode m_renderNode;
};
