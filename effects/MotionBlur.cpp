#include "effects/MotionBlur.h"

namespace {

bool s_blurring = false;
MotionBlur::FrameBlur s_frameBlur;

}  // namespace

void MotionBlur::Update(float) {}
void MotionBlur::Pause() {}

void MotionBlur::SetFrameBlur(float amount, float rampIn, float rampOut, float duration) {
  s_frameBlur = FrameBlur{amount, rampIn, rampOut, duration};
  s_blurring = true;
}

void MotionBlur::StopFrameBlur() { s_blurring = false; }
bool MotionBlur::IsBlurring() { return s_blurring; }
const MotionBlur::FrameBlur& MotionBlur::GetFrameBlur() { return s_frameBlur; }
