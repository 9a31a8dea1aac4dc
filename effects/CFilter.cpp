/*
 * Helpers for the post filters: one finds which player's settings a view uses, the other queues a
 * callback with one argument.
 */
#include "effects/CFilter.h"

#include "render/CViewport.h"

int CFilter::PlayerOfView(const CDrawContext& drawContext) {
  const CViewport* viewport = drawContext.GetViewport();
  // A context without a viewport counts as index 0, hence player 0.
  const int index = viewport != nullptr ? viewport->Index() : 0;
  return index >= 0 && index < kViewportCount ? s_viewportToPlayerIndex[index] : 0;
}

bool CFilter::QueueCommand(CDrawContext& drawContext, int bin, CDrawContext::ExecuteFunction execute,
                           uint32_t argument) {
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return false;
  command->execute = execute;
  command->args[0] = argument;
  drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(bin), command);
  return true;
}
