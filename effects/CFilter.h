#pragma once
// The base of every full-screen post filter: each view's post chain (CPostFilterManager)
// lets a filter queue its preparation work before the view's render bins run
// (Prepare), draw its effect when its bin comes (Apply), step once a frame (Update)
// and go back to its start at a level restart (Reset). Main thread only.

#include <cstdint>

#include "render/CDrawContext.h"

class CBloomFilter;

class CFilter {
 public:
  // The split-screen layouts' players, by viewport index: 0 | 0, 1 | 0, 1 | 0, 1, 2 |
  // 0, 1, 2, 3 (one layout for one player, two for two, one for three, one for four).
  static constexpr int kViewportCount = 12;
  static constexpr int8_t s_viewportToPlayerIndex[kViewportCount] = {0, 0, 1, 0, 1, 0, 1, 2, 0, 1, 2, 3};
  static constexpr int kMaxPlayers = 4;

  CFilter() = default;
  CFilter(const CFilter&) = delete;
  CFilter& operator=(const CFilter&) = delete;
  virtual ~CFilter() = default;

  // Draws the filter's effect into the view being drawn.
  virtual void Apply(CDrawContext& drawContext) = 0;
  // Once per drawn view before its render bins run; may queue draw commands.
  virtual void Prepare(CDrawContext& drawContext) = 0;
  // Once a frame; dt in frame ticks.
  virtual void Update(float dt) = 0;
  // Back to the start of the level.
  virtual void Reset() = 0;
  virtual CBloomFilter* AsBloomFilter() { return nullptr; }

  // The player whose settings apply to the view a draw context draws (0 for a
  // viewport index outside the table).
  static int PlayerOfView(const CDrawContext& drawContext);

 protected:
  // Queues `execute` with `argument` (a console address) into a render bin of the view;
  // false, with nothing queued, when the context's command pool is used up.
  static bool QueueCommand(CDrawContext& drawContext, int bin, CDrawContext::ExecuteFunction execute,
                           uint32_t argument);
};
