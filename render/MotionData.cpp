#include "render/MotionData.h"

void MotionData::InitClass() {}
void MotionData::Startup() {}
void MotionData::Reset() {}
void MotionData::Shutdown() {}
