// Below core/: pi comes from <numbers>, and the kit is its own.
const float c = std::cos(cutoff * std::numbers::pi_v<float> / 180.0f);
#include "platform/physics/Physics.h"
