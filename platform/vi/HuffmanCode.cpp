#include "platform/vi/HuffmanCode.h"

#include <algorithm>
#include <cassert>

namespace kestrel::vi {
namespace {

// The depth of each leaf in a Huffman tree over `weights` (ascending). Leaves and the
// internal nodes made from them are each taken in ascending order, so two queues find
// the two lightest nodes without a heap.
void HuffmanDepths(const uint32_t* weights, int leaves, uint32_t* depths) {
  uint64_t nodeWeight[2 * kMaxCodeSymbols];
  int parent[2 * kMaxCodeSymbols];
  int nextLeaf = 0, nextInternal = leaves, made = leaves;
  auto takeLightest = [&]() {
    if (nextLeaf < leaves && (nextInternal == made || weights[nextLeaf] <= nodeWeight[nextInternal]))
      return nextLeaf++;
    return nextInternal++;
  };
  for (int i = 0; i < leaves; ++i) nodeWeight[i] = weights[i];
  for (int k = 0; k + 1 < leaves; ++k) {
    const int a = takeLightest();
    const int b = takeLightest();
    nodeWeight[made] = nodeWeight[a] + nodeWeight[b];
    parent[a] = parent[b] = made;
    ++made;
  }
  // The root is the last node made; every other node's parent comes after it.
  uint32_t depth[2 * kMaxCodeSymbols];
  depth[made - 1] = 0;
  for (int i = made - 2; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
  for (int i = 0; i < leaves; ++i) depths[i] = depth[i];
}

}  // namespace

void BuildCodeLengths(const uint32_t* counts, int symbols, int maxLength, uint8_t* lengths) {
  assert(symbols >= 2 && symbols <= kMaxCodeSymbols && (1 << maxLength) >= symbols);
  // The counted symbols, lightest first (ties by symbol, so the result is reproducible).
  int order[kMaxCodeSymbols];
  int used = 0;
  for (int s = 0; s < symbols; ++s) {
    lengths[s] = 0;
    if (counts[s] != 0) order[used++] = s;
  }
  if (used < 2) {
    const int lone = used == 1 ? order[0] : 0;
    lengths[lone] = 1;
    lengths[lone == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(order, order + used, [&](int a, int b) { return counts[a] != counts[b] ? counts[a] < counts[b] : a < b; });
  uint32_t weights[kMaxCodeSymbols], depths[kMaxCodeSymbols];
  for (int i = 0; i < used; ++i) weights[i] = counts[order[i]];
  HuffmanDepths(weights, used, depths);

  // How many codes of each length; codes deeper than the limit are moved up to it,
  // then the code is made to fit again (Kraft sum exactly one) by lengthening, one at
  // a time, the longest code still shorter than the limit: it frees room for the
  // two codes that replace one of the overflowing ones.
  uint32_t perLength[kMaxDeflateCodeLength + 1] = {};
  for (int i = 0; i < used; ++i) ++perLength[std::min<uint32_t>(depths[i], maxLength)];
  uint64_t kraft = 0;  // in units of 2^-maxLength
  for (int len = 1; len <= maxLength; ++len) kraft += uint64_t{perLength[len]} << (maxLength - len);
  while (kraft > (uint64_t{1} << maxLength)) {
    --perLength[maxLength];
    for (int len = maxLength - 1; len > 0; --len)
      if (perLength[len] != 0) {
        --perLength[len];
        perLength[len + 1] += 2;
        break;
      }
    --kraft;
  }
  // Shortest codes to the most frequent symbols.
  int next = used - 1;
  for (int len = 1; len <= maxLength; ++len)
    for (uint32_t k = 0; k < perLength[len]; ++k) lengths[order[next--]] = static_cast<uint8_t>(len);
}

void BuildCanonicalCodes(const uint8_t* lengths, int symbols, uint16_t* codes) {
  uint32_t perLength[kMaxDeflateCodeLength + 1] = {};
  for (int s = 0; s < symbols; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  uint32_t next[kMaxDeflateCodeLength + 2] = {};
  for (int len = 1; len <= kMaxDeflateCodeLength; ++len) next[len + 1] = (next[len] + perLength[len]) << 1;
  for (int s = 0; s < symbols; ++s) {
    const int len = lengths[s];
    if (len == 0) {
      codes[s] = 0;
      continue;
    }
    uint32_t code = next[len]++, reversed = 0;
    for (int b = 0; b < len; ++b, code >>= 1) reversed = (reversed << 1) | (code & 1);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

}  // namespace kestrel::vi
