/*
 * Holds the single instance of three view filters, queues the alpha clear they share and runs the
 * timed change between colour and grey. Prepare must run before the view's bin 27 is drawn, since
 * that is where its clear is queued. Setup starts a transition, Update moves the level along with
 * time, and Apply draws the view grey by whatever level was set last.
 */
#include "effects/CScreenFilters.h"

#include "core/GameTicks.h"
#include "effects/GreyPicture.h"

namespace {

constinit CEndOfLevelFilter s_endOfLevel;
constinit CSniperScopeFilter s_sniperScope;
constinit CBlackAndWhiteFilter s_blackAndWhite;

constexpr int kAlphaClearBin = 27;
constexpr int kOpaque = 255;

// Queues the view's alpha clear unless the view already has one this frame: the
// filters that need the alpha buffer opaque share one clear.
void QueueAlphaClear(CDrawContext& drawContext, CDrawContext::ExecuteFunction clear) {
  // A queued clear is recognised by its function's address, so filters share one only when they
  // pass the same function.
  for (const CDrawContext::DrawCommandElement* queued = drawContext.GetBin(kAlphaClearBin).first; queued != nullptr;
       queued = queued->next) {
    if (queued->execute == clear) return;
  }
  CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
  if (command == nullptr) return;
  command->execute = clear;
  drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(kAlphaClearBin), command);
}

}  // namespace

CEndOfLevelFilter* CEndOfLevelFilter::GetSingleton() { return &s_endOfLevel; }

void CEndOfLevelFilter::ClearAlphaBuffer(CDrawContext* drawContext, uint32_t*) {
  if (drawContext != nullptr) drawContext->ClearAlphaBuffer(kOpaque);
}

void CEndOfLevelFilter::Prepare(CDrawContext& drawContext) {
  if (m_BlurLevel > 0.0f) QueueAlphaClear(drawContext, &ClearAlphaBuffer);
}

CSniperScopeFilter* CSniperScopeFilter::GetSingleton() { return &s_sniperScope; }

void CSniperScopeFilter::TurnOn(const void* maskTexture, int viewportId) {
  m_pMaskTar = maskTexture;
  m_viewPortID = viewportId;
}

void CSniperScopeFilter::TurnOff() {
  m_pMaskTar = nullptr;
  m_viewPortID = 0;
}

void CSniperScopeFilter::Prepare(CDrawContext& drawContext) {
  // ClearAlphaBuffer is inherited from CEndOfLevelFilter, so a clear queued by either filter
  // serves both.
  if (IsOn()) QueueAlphaClear(drawContext, &ClearAlphaBuffer);
}

CBlackAndWhiteFilter* CBlackAndWhiteFilter::GetSingleton() { return &s_blackAndWhite; }

void CBlackAndWhiteFilter::Shutdown() {
  CBlackAndWhiteFilter& filter = s_blackAndWhite;
  filter.m_transitionTime = 0.0f;
  filter.m_toGrey = true;
  filter.m_timeLeft = -1.0f;
  filter.m_level = 0;
  m_bActive = false;
  FreeGreyPicture();
}

void CBlackAndWhiteFilter::Apply(CDrawContext&) {
  if (m_level > 0) DrawViewGrey(static_cast<float>(m_level) / static_cast<float>(kGrey));
}

void CBlackAndWhiteFilter::Setup(bool toGrey, float seconds) {
  m_bActive = true;
  m_timeLeft = seconds;
  m_transitionTime = seconds;
  m_toGrey = toGrey;
  // The level jumps to the end being left, 0 or 128, whatever it was before.
  m_level = toGrey ? 0 : kGrey;
}

void CBlackAndWhiteFilter::Prepare(CDrawContext& drawContext) {
  if (m_bActive || m_level > 0) QueueAlphaClear(drawContext, &CEndOfLevelFilter::ClearAlphaBuffer);
}

void CBlackAndWhiteFilter::Update(float dt) {
  if (!m_bActive || m_timeLeft < 0.0f) return;
  m_timeLeft -= dt * kSecondsPerTick;
  // A finished change to grey stays active with 0 seconds left, so later updates come back here
  // and hold the level at 128. A transition of 0 seconds also ends here, before the division
  // below.
  if (m_timeLeft <= 0.0f) {
    m_timeLeft = 0.0f;
    if (m_toGrey) {
      m_level = kGrey;
    } else {
      m_bActive = false;
    }
    return;
  }
  // With 0.5 of 2 seconds gone, done is 0.25: the level is 32 on the way to grey and 96 on the way
  // back.
  const float done = (m_transitionTime - m_timeLeft) / m_transitionTime;
  m_level = static_cast<int32_t>(128.0f * (m_toGrey ? done : 1.0f - done));
}
