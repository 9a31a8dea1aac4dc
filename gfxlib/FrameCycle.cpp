// The screen context's frame cycle between the CPU, the GPU and the video interface.
// The CPU builds frame N+1 while the GPU still draws frame N. At the end of each
// frame the CPU queues a breakpoint in the command FIFO just before the copy of the
// frame into the single external frame buffer; the GPU stops there and is released
// at the next retrace (or at once without retrace sync), so the copy happens right
// after a retrace. The CPU may end a frame only after the previous frame's end has
// been processed: one message on a one-slot queue per processed frame end.
//
// Threads: BeginFrame, EndFrame and the volatile buffers belong to the main thread.
// The retrace callback runs on the clock's thread, the draw-sync and breakpoint
// callbacks on the command processor's thread, all holding the interrupt lock, which
// also guards the frame-end flags, the black-frame countdown and the breakpoint queue.

#include "gfxlib/Device.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/Profiler.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"

namespace {

// Draw-sync tokens: the frame end, visibility tests (plus the test id, 0-4095) and
// debug tokens (0x8001-0xDFFF).
constexpr uint16_t kEndOfFrameToken = 0x8000;
constexpr uint16_t kVisibilityToken = 0x4000;
constexpr uint16_t kLastDebugToken = 0xDFFF;

}  // namespace

namespace ZQGLInternal {

GPBreakPoint RenderContextPrivate::gGPBreaklist[kBreakPoints];
int RenderContextPrivate::gGPBreakPointHead = 0;
int RenderContextPrivate::gGPBreakPointTail = 0;
OSMessageQueue RenderContextPrivate::gMessageQueue{};
OSMessage RenderContextPrivate::gMessages[1] = {};
bool RenderContextPrivate::gUseVSyncCallback = false;
bool RenderContextPrivate::gDrawsDone = false;
bool RenderContextPrivate::gEndFrameProcessed = true;
bool RenderContextPrivate::gWaitingForEndFrameToken = false;
int RenderContextPrivate::gFlipRate = 1;
int64_t RenderContextPrivate::gFrameCycles = -1;
int64_t RenderContextPrivate::gLastCycleCount = 0;
int RenderContextPrivate::gBeginEndNestLevel = 0;
uint16_t RenderContextPrivate::gLastToken = 0;
uint16_t RenderContextPrivate::gPixPassedZTest[kVisibilityTests] = {};
uint16_t RenderContextPrivate::gPixSubmitted[kVisibilityTests] = {};
bool RenderContextPrivate::gVisibilityValid[kVisibilityTests] = {};
uint16_t RenderContextPrivate::gCurrentToken = 0x8000;
uint16_t RenderContextPrivate::gBreakToken = 0;
int RenderContextPrivate::gBreakTokenCount = 1;

namespace GPBreak {
bool gBreakSet = false;  // a breakpoint is armed in the GPU
}

namespace {

// The main thread waits here for a free breakpoint slot; the advance wakes it.
OSThreadQueue g_freeSlotQueue{};
int g_retracesSinceFrameEnd = 0;

}  // namespace

void RenderContextPrivate::InstallCallbacks() {
  const bool enabled = OSDisableInterrupts();
  // A new FIFO: nothing queued refers to it yet.
  for (GPBreakPoint& entry : gGPBreaklist) entry = GPBreakPoint{};
  gGPBreakPointHead = gGPBreakPointTail = 0;
  GPBreak::gBreakSet = false;
  gDrawsDone = false;
  gEndFrameProcessed = true;
  g_retracesSinceFrameEnd = 0;
  OSRestoreInterrupts(enabled);
  VISetPostRetraceCallback(VSyncCallback);
  GXSetDrawSyncCallback(ReceiveToken);
  GXSetBreakPtCallback(ProcessGPBreakPoint);
  if (gVSyncCallbackRefCount == 0) {
    OSInitMessageQueue(&gMessageQueue, gMessages, 1);
    OSSendMessage(&gMessageQueue, nullptr, OS_MESSAGE_NOBLOCK);  // the first frame end does not wait
  }
  ++gVSyncCallbackRefCount;
}

// ---- The breakpoint queue -----------------------------------------------------------

void RenderContextPrivate::PushBreakPoint(void (*callback)(uint32_t), uint32_t argument) {
  GPBreakPoint& slot = gGPBreaklist[gGPBreakPointHead];
  GXFlush();
  void* address = nullptr;
  GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &address);
  const bool enabled = OSDisableInterrupts();
  // The GPU has not yet passed the breakpoint that last used this slot.
  while (slot.address != nullptr) OSSleepThread(&g_freeSlotQueue);
  slot.argument = argument;
  slot.callback = callback;
  slot.address = address;
  if (!GPBreak::gBreakSet) {
    GXEnableBreakPt(address);
    GPBreak::gBreakSet = true;
  }
  OSRestoreInterrupts(enabled);
  gGPBreakPointHead = (gGPBreakPointHead + 1) % kBreakPoints;
}

// Interrupt lock held.
void RenderContextPrivate::AdvanceBreakPoint() {
  GPBreakPoint& tail = gGPBreaklist[gGPBreakPointTail];
  if (tail.address == nullptr) return;
  const int next = (gGPBreakPointTail + 1) % kBreakPoints;
  if (gGPBreaklist[next].address != nullptr) {
    GXEnableBreakPt(gGPBreaklist[next].address);
    GPBreak::gBreakSet = true;
  } else {
    GXDisableBreakPt();
    GPBreak::gBreakSet = false;
  }
  tail.address = nullptr;
  gGPBreakPointTail = next;
  OSWakeupThread(&g_freeSlotQueue);
}

void RenderContextPrivate::ProcessGPBreakPoint() {
  const GPBreakPoint& tail = gGPBreaklist[gGPBreakPointTail];
  if (tail.callback != nullptr) tail.callback(tail.argument);
}

void RenderContextPrivate::VisibilityTestCallback(uint32_t) {}

// ---- Frame ends ----------------------------------------------------------------------

void RenderContextPrivate::BreakPtCallback(uint32_t) {
  if (gUseVSyncCallback) {
    gDrawsDone = true;  // the GPU waits before the display copy for a retrace
    return;
  }
  gWaitingForEndFrameToken = false;
  ProcessEndFrame();
}

void RenderContextPrivate::VSyncCallback(uint32_t) {
  ++g_retracesSinceFrameEnd;
  if (!gDrawsDone || g_retracesSinceFrameEnd < gFlipRate) return;
  if (!(gEndFrameProcessed && gUseVSyncCallback)) ProcessEndFrame();
  g_retracesSinceFrameEnd = 0;
}

// Interrupt lock held.
void RenderContextPrivate::ProcessEndFrame() {
  gDrawsDone = false;
  AdvanceBreakPoint();  // the GPU resumes with the display copy
  ZQGL::Device* device = ZQGL::Device::Get();
  ZQGL::RenderContext* context = device != nullptr ? device->GetCurrentRenderContext() : nullptr;
  if (context != nullptr && context->Private().mBlackFrameCountdown > 0) {
    if (--context->Private().mBlackFrameCountdown == 0) {
      VISetBlack(false);
      VIFlush();
    }
  }
  const int64_t now = OSGetTime() * 12;  // processor cycles
  gFrameCycles = now - gLastCycleCount;
  gLastCycleCount = now;
  gEndFrameProcessed = true;
  OSSendMessage(&gMessageQueue, nullptr, OS_MESSAGE_NOBLOCK);
}

void RenderContextPrivate::ReceiveToken(uint16_t token) {
  if (token == kEndOfFrameToken) {
    gWaitingForEndFrameToken = false;
    return;
  }
  gLastToken = token;
  if ((token & 0xF000) != kVisibilityToken) return;
  const int id = token & 0x0FFF;
  uint32_t topIn = 0, topOut = 0, bottomIn = 0, bottomOut = 0;
  GXReadPixMetric(&topIn, &topOut, &bottomIn, &bottomOut, nullptr, nullptr);
  gPixPassedZTest[id] = static_cast<uint16_t>(topOut + bottomOut);
  gPixSubmitted[id] = static_cast<uint16_t>(topIn + bottomIn);
  gVisibilityValid[id] = true;
  AdvanceBreakPoint();  // releases the GPU stopped behind the test
}

}  // namespace ZQGLInternal

namespace ZQGL {

using ZQGLInternal::RenderContextPrivate;

int RenderContext::gCurrentFrameNumber = 0;
uint32_t RenderContextExtension::gVolatileBufferSize = 65536;
GCBuffer* RenderContextExtension::gVolatileBuffers[2] = {nullptr, nullptr};
int RenderContextExtension::gCurrentVolatileBuffer = 0;
bool RenderContextExtension::gDoScreenClear = true;
bool RenderContextExtension::gDataStuffing = false;
bool RenderContextExtension::gIsDebugTokenEnabled = false;
bool RenderContextExtensionBase::gVisibilityTestStarted = false;

void RenderContext::BeginFrame() {
  ++RenderContextPrivate::gBeginEndNestLevel;
  GXInvalidateVtxCache();
  GXInvalidateTexAll();
  const bool enabled = OSDisableInterrupts();
  ZQGLInternal::DevicePrivate::SetCurrentRenderContext(this);
  OSRestoreInterrupts(enabled);
  mPrivate.SetRenderContextStates();
  ViewPortExtension::gpFirstViewPort = nullptr;
}

void RenderContext::EndFrame() {
  ZQGL::Profiler::ProcessProfile();
  mPrivate.RefreshMotionBlur();
  GXSetZMode(true, GX_LEQUAL, true);
  GXSetColorUpdate(true);
  bool enabled = OSDisableInterrupts();
  RenderContextPrivate::gUseVSyncCallback = mPrivate.mSyncToRetrace;
  OSRestoreInterrupts(enabled);
  OSReceiveMessage(&RenderContextPrivate::gMessageQueue, nullptr, OS_MESSAGE_BLOCK);
  enabled = OSDisableInterrupts();
  RenderContextPrivate::gEndFrameProcessed = false;
  RenderContextPrivate::gWaitingForEndFrameToken = true;
  OSRestoreInterrupts(enabled);
  GXSetDrawSync(0x8000);
  RenderContextPrivate::PushBreakPoint(RenderContextPrivate::BreakPtCallback, 0);
  GXCopyDisp(mPrivate.mpXFB, RenderContextExtension::gDoScreenClear);
  GXFlush();
  RenderContextExtension::gCurrentVolatileBuffer ^= 1;
  if (GCBuffer* buffer = RenderContextExtension::GetCurrentVolatileBuffer()) buffer->Rewind();
  --RenderContextPrivate::gBeginEndNestLevel;
  ++gCurrentFrameNumber;
}

int RenderContext::GetBeginEndNestLevel() { return RenderContextPrivate::gBeginEndNestLevel; }

bool RenderContext::IsEndFrameProcessed() {
  const bool enabled = OSDisableInterrupts();
  const bool processed = RenderContextPrivate::gEndFrameProcessed;
  OSRestoreInterrupts(enabled);
  return processed;
}

void RenderContext::ForgetBegunFramesForTests() { RenderContextPrivate::gBeginEndNestLevel = 0; }

// ---- Volatile buffers and data stuffing -----------------------------------------------

void RenderContextExtension::WaitForDrawsToComplete() {
  GXDrawDone();
  RenderContext::gCurrentFrameNumber += 5;
}

GCBuffer* RenderContextExtension::GetCurrentVolatileBuffer() {
  return gVolatileBuffers[1] != nullptr ? gVolatileBuffers[gCurrentVolatileBuffer & 1] : gVolatileBuffers[0];
}

uint8_t* RenderContextExtension::ReserveVolatile(uint32_t bytes) {
  GCBuffer* buffer = GetCurrentVolatileBuffer();
  if (buffer == nullptr || buffer->mbegin == nullptr) return nullptr;
  const uint32_t aligned = (buffer->Used() + 31u) & ~31u;
  const uint32_t limit = buffer->mcapacity > kVolatileReserve ? buffer->mcapacity - kVolatileReserve : 0;
  uint32_t offset = aligned;
  if (aligned > limit) {
    WaitForDrawsToComplete();
    offset = 0;
  }
  if (bytes > buffer->mcapacity - offset) return nullptr;
  buffer->mcurrent = buffer->mbegin + offset + bytes;
  return buffer->mbegin + offset;
}

void RenderContextExtension::StartDataStuffing(void* destination, uint32_t bytes) {
  if (gDataStuffing) GXRestoreWriteGatherPipe();
  gDataStuffing = true;
  GXRedirectWriteGatherPipe(destination, bytes);
}

void RenderContextExtension::StuffData(const void* source, uint32_t bytes) { GXWriteBytes(source, bytes); }

uint32_t RenderContextExtension::StopDataStuffing() {
  gDataStuffing = false;
  return GXRestoreWriteGatherPipe();
}

void RenderContextExtension::SendDebugToken() {
  uint16_t& token = RenderContextPrivate::gCurrentToken;
  if (token == kLastDebugToken) token = kEndOfFrameToken;
  ++token;
  GXSetDrawSync(token);
  if (token == RenderContextPrivate::gBreakToken && --RenderContextPrivate::gBreakTokenCount <= 0)
    PrintMessage(0, "ZQGL::RenderContextExtension::SendDebugToken -- Your token breakpoint has been reached.\n");
}

// ---- Visibility tests -------------------------------------------------------------------

void RenderContextExtensionBase::StartVisibilityTest() {
  gVisibilityTestStarted = true;
  GXClearPixMetric();
}

bool RenderContextExtensionBase::StopVisibilityTest(int id) {
  if (!gVisibilityTestStarted || id < 0 || id >= RenderContextPrivate::kVisibilityTests) return false;
  gVisibilityTestStarted = false;
  GXPixModeSync();
  // The token and its breakpoint go in together: the token's callback releases the
  // breakpoint, so it must not run before the breakpoint is queued.
  const bool enabled = OSDisableInterrupts();
  RenderContextPrivate::gVisibilityValid[id] = false;
  GXSetDrawSync(static_cast<uint16_t>(0x4000 | id));
  RenderContextPrivate::PushBreakPoint(RenderContextPrivate::VisibilityTestCallback, static_cast<uint32_t>(id));
  OSRestoreInterrupts(enabled);
  return true;
}

bool RenderContextExtensionBase::GetVisibilityTestResult(int id, uint16_t& passed, uint16_t& submitted) {
  passed = submitted = 0;
  if (id < 0 || id >= RenderContextPrivate::kVisibilityTests) return false;
  const bool enabled = OSDisableInterrupts();
  const bool valid = RenderContextPrivate::gVisibilityValid[id];
  if (valid) {
    passed = RenderContextPrivate::gPixPassedZTest[id];
    submitted = RenderContextPrivate::gPixSubmitted[id];
  }
  OSRestoreInterrupts(enabled);
  return valid;
}

}  // namespace ZQGL
