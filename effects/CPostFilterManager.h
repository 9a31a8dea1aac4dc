#pragma once
// The post chain of every view: the manager is a scene node, stepped each frame, with a
// render node that each drawn view asks to queue its work. It keeps two ordered lists
// of filters: those applied before the first-person hands and weapon are drawn (render
// bin 32) and those applied after them (bin 36). Each drawn view first lets every
// filter queue its own preparation (alpha clears and glow set-up, bin 27). A bloom
// filter whose apply-last word is 1 runs after the rest of its list. The manager and
// its lists exist from the level load (Init) to the level end (Shutdown). Main thread
// only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "effects/CFilter.h"
#include "render/IRenderNode.h"
#include "scene/SceneNode.h"

class CPostFilterManager : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum EApplicationTime : int32_t { kBeforeHands = 0, kAfterHands = 1 };
  static constexpr int kBeforeHandsBin = 32;
  static constexpr int kAfterHandsBin = 36;
  // Filters a list holds at most (the game adds three to each).
  static constexpr int kListCapacity = 8;

  static void InitClass() {}
  // Level load: makes the manager and the filters, then Startup.
  static void Init();
  // Puts the manager in the scene.
  static void Startup();
  // Appends a filter to the list of its time; other times add nothing.
  static void AddPostFilter(CFilter* filter, EApplicationTime time);
  static void ClearPostFilters();
  // Level restart: every filter's Reset, then the manager back into the scene.
  static void Reset();
  // Level end: out of the scene, lists emptied, filters shut down, manager destroyed.
  static void Shutdown();

  static CPostFilterManager* m_pSingleton;

  // Updates the filters of the first list, then of the second.
  void BeginUpdate(float dt) override;
  // The destructor queue's end of the manager.
  void Destroy() override;

  int GetFilterCount(EApplicationTime time) const;
  CFilter* GetFilter(EApplicationTime time, int index) const;
  // The render node's drawing switch: off, no filter is prepared or applied.
  void SetDrawEnabled(bool enabled) { m_renderNode.m_drawEnabled = enabled ? 1 : 0; }

  // What the queued commands run.
  static void ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments);
  static void ExecuteDrawPostHands(CDrawContext* drawContext, uint32_t* arguments);

 private:
  class RenderNode : public CPseudoRenderNode {
   public:
    explicit RenderNode(CPostFilterManager& manager) : m_manager(manager) {}
    // Queues the two chain commands and lets every filter prepare.
    void Draw(CDrawContext& drawContext) override;
    bool IsRenderNodeVisible(CDrawContext&) const override { return true; }
    CPostFilterManager* AsPostFilterManager() override { return &m_manager; }

   private:
    CPostFilterManager& m_manager;
  };

  struct FilterList {
    CFilter* filters[kListCapacity] = {};
    int count = 0;
  };

  CPostFilterManager() : m_renderNode(*this) {}
  ~CPostFilterManager() override = default;

  void ApplyBeforeHands(CDrawContext& drawContext);
  void ApplyAfterHands(CDrawContext& drawContext);

  FilterList m_lists[2];
  RenderNode m_renderNode;
};
