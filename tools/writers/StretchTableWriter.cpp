/*
 * Scores each whole window of the signal against the frames H to 2H ahead and stores the
 * best-matching offset as a byte behind a six-byte header.
 */
#include "tools/writers/StretchTableWriter.h"

#include <algorithm>
#include <cmath>

#include "platform/arena/ByteSwap.h"

namespace kestrel::tools {

std::vector<uint8_t> WriteStretchTable(const std::vector<int16_t>& samples, int half) {
  half = std::clamp(half, 1, 255);
  const size_t w = 2 * static_cast<size_t>(half);
  const size_t frames = samples.size();
  std::vector<uint8_t> table(6, 0);
  table[1] = static_cast<uint8_t>(half);
  StoreBE32(table.data() + 2, static_cast<uint32_t>(frames));
  // A last partial window gets no byte: 1000 samples with half 100 give five windows and an
  // 11-byte table.
  for (size_t start = 0; start + w <= frames; start += w) {
    int best = half;
    // Lies below any correlation, so d = 0 is always taken first, and ties keep the smallest d.
    double bestScore = -2.0;
    for (int d = 0; d <= half; ++d) {
      const size_t off = static_cast<size_t>(d + half);
      double cross = 0.0;
      double ea = 0.0;
      double eb = 0.0;
      // Near the end fewer pairs are compared, and silence or no pairs score 0.
      for (size_t k = 0; k < w && start + off + k < frames; ++k) {
        const double a = samples[start + k];
        const double b = samples[start + off + k];
        cross += a * b;
        ea += a * a;
        eb += b * b;
      }
      const double score = ea > 0.0 && eb > 0.0 ? cross / std::sqrt(ea * eb) : 0.0;
      if (score > bestScore) {
        bestScore = score;
        best = d;
      }
    }
    table.push_back(static_cast<uint8_t>(best));
  }
  return table;
}

}  // namespace kestrel::tools
