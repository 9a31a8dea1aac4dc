#include "effects/MotionBlur.h"

void MotionBlur::Update(float) {}
void MotionBlur::Pause() {}
void MotionBlur::StopFrameBlur() {}
