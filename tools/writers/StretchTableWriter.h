#pragma once
// Builds time-stretch tables (sound/SFilterTimeStretch.h) for a channel's samples:
// for each window of W = 2H frames, the overlap offset off = d + H (d = 0..H) at which
// the signal ahead matches the window best (normalised cross-correlation), so that
// repeating or dropping `off` frames under the cross-fade is least audible.

#include <cstdint>
#include <vector>

namespace kestrel::tools {

// The table over all the samples (one action byte per whole window), half window 1..255.
std::vector<uint8_t> WriteStretchTable(const std::vector<int16_t>& samples, int half);

}  // namespace kestrel::tools
