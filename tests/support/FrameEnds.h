#pragma once
// Waiting, retrace by retrace, until the frames a test ended have been shown and the
// software GPU has drawn everything queued.

#include "gfxlib/RenderContext.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/os/OSInterrupt.h"
#include "platform/vi/VI.h"

namespace testsupport {

// A flag the retrace and GPU callbacks write, read under the interrupt lock.
inline bool ReadFlag(const bool& flag) {
  const bool enabled = OSDisableInterrupts();
  const bool value = flag;
  OSRestoreInterrupts(enabled);
  return value;
}

inline void WaitForFrameEnds() {
  while (!ZQGL::RenderContext::IsEndFrameProcessed()) VIWaitForRetrace();
  while (!kestrel::gx::CommandProcessorWaitIdle()) VIWaitForRetrace();
}

}  // namespace testsupport
