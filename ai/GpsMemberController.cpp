#include "ai/GpsMemberController.h"

float GpsMemberController::GetProperty(int property) const {
  switch (property) {
    case kMicroObjectiveThreshold: return kDefaultThreshold;
    case kFineThreshold: return kDefaultThreshold < 0.25f ? kDefaultThreshold : 0.25f;
    case kProperty2: return 15.0f;
    default: return -1.0f;
  }
}
