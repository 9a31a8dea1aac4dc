#include "effects/MotionBlur.h"

#include <algorithm>

#include "gfxlib/RenderContext.h"
#include "render/CScreenZQGL.h"

float MotionBlur::gAmount = 0.0f;
float MotionBlur::gRampIn = 0.0f;
float MotionBlur::gRampOut = 0.0f;
float MotionBlur::gDuration = 0.0f;
float MotionBlur::gCurrentAmount = 0.0f;
float MotionBlur::gDeltaAmount = 0.0f;
float MotionBlur::gTransitionTimer = 0.0f;
int32_t MotionBlur::gState = MotionBlur::kIdle;

namespace {

MotionBlur::FrameBlur s_frameBlur;
// A rate that carries any amount past its peak in one update.
constexpr float kUnboundedRate = 1.0e30f;

// The screen's render context, or null before the screen exists (tests without one).
ZQGL::RenderContext* ScreenRenderContext() {
  auto* screen = dynamic_cast<CScreenZQGL*>(CScreen::m_spScreen);
  return screen != nullptr ? screen->GetRenderContext() : nullptr;
}

// Shows the amount through the render context's blur, making its image if need be.
void ShowAmount(float amount) {
  if (ZQGL::RenderContext* context = ScreenRenderContext()) context->Extension().EnableMotionBlur(amount, true);
}

// No blur, and its image is freed until a blur is set again.
void FreeBlur() {
  if (ZQGL::RenderContext* context = ScreenRenderContext()) context->Extension().DisableMotionBlur();
}

void StepRampIn(float dt) {
  MotionBlur::gCurrentAmount += MotionBlur::gDeltaAmount * dt;
  // The hold starts at the peak (0 included), or at the largest amount shown when the
  // peak is above it: the shown amount is clamped each update and would never pass it.
  if (MotionBlur::gCurrentAmount < std::min(MotionBlur::gAmount, MotionBlur::kMaxAmount)) return;
  MotionBlur::gState = MotionBlur::kHolding;
  MotionBlur::gTransitionTimer = MotionBlur::gDuration;
  MotionBlur::gDeltaAmount = 0.0f;
  MotionBlur::gCurrentAmount = MotionBlur::gAmount;
  // No hold and no ramp out: the amount stays until the blur is stopped.
  if (MotionBlur::gDuration == 0.0f && MotionBlur::gRampOut == 0.0f) MotionBlur::gState = MotionBlur::kIdle;
}

void StepHold(float dt) {
  MotionBlur::gTransitionTimer -= dt;
  if (MotionBlur::gTransitionTimer > 0.0f) return;
  MotionBlur::gState = MotionBlur::kRampingOut;
  MotionBlur::gTransitionTimer = MotionBlur::gRampOut;
  MotionBlur::gDeltaAmount =
      MotionBlur::gRampOut == 0.0f ? -MotionBlur::gAmount : -MotionBlur::gAmount / MotionBlur::gRampOut;
}

void StepRampOut(float dt) {
  MotionBlur::gCurrentAmount += MotionBlur::gDeltaAmount * dt;
  if (MotionBlur::gCurrentAmount < 0.0f) MotionBlur::gState = MotionBlur::kIdle;
}

}  // namespace

void MotionBlur::SetFrameBlur(float amount, float rampIn, float rampOut, float duration) {
  s_frameBlur = FrameBlur{amount, rampIn, rampOut, duration};
  if (rampIn + rampOut > duration) duration = 1.0f + rampIn + rampOut;
  gAmount = amount;
  gRampIn = rampIn;
  gRampOut = rampOut;
  gDuration = duration;
  gCurrentAmount = 0.0f;
  gState = kRampingIn;
  gTransitionTimer = rampIn;
  gDeltaAmount = rampIn == 0.0f ? amount : amount / rampIn;
  if (duration != 0.0f || rampOut != 0.0f) return;
  // No ramps and no hold: amount 0 stops the blur; any other amount reaches its peak
  // in the first update (an unbounded rate) and holds it until stopped.
  if (amount == 0.0f) {
    gState = kIdle;
    gTransitionTimer = 0.0f;
    gDeltaAmount = 0.0f;
  } else {
    gDeltaAmount = amount * kUnboundedRate;
  }
}

void MotionBlur::Update(float dt) {
  gCurrentAmount = std::clamp(gCurrentAmount, 0.0f, kMaxAmount);
  if (IsBlurring())
    ShowAmount(gCurrentAmount);
  else
    FreeBlur();
  switch (gState) {
    case kRampingIn: StepRampIn(dt); break;
    case kHolding: StepHold(dt); break;
    case kRampingOut: StepRampOut(dt); break;
    default: break;
  }
}

void MotionBlur::Pause() { ShowAmount(0.0f); }

void MotionBlur::StopFrameBlur() {
  gState = kIdle;
  gCurrentAmount = 0.0f;
  FreeBlur();
}

bool MotionBlur::IsBlurring() { return gState != kIdle || gCurrentAmount > 0.0f; }
const MotionBlur::FrameBlur& MotionBlur::GetFrameBlur() { return s_frameBlur; }
