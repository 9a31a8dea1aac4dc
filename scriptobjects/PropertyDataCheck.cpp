/*
 * Tests the offsets and counts of a BPD block against the block's size, so that a reader can
 * follow them without leaving it. CheckBPDHeader has to pass first, because the other checks read
 * the header with no size test of their own. A check stops at its first failure and leaves the
 * reason in the error object. Ranges passed through Reads also push the block's readEnd forward,
 * while offsets that are merely compared with the size do not.
 */
#include "scriptobjects/PropertyDataCheck.h"

#include <cstring>


#include "scriptobjects/PropertyDataFormat.h"

namespace propertydata {

using namespace PropertyDataFormat;

namespace {

const BPDHeader& Header(const BlockView& block) { return *reinterpret_cast<const BPDHeader*>(block.data); }

// Tests nothing itself: the caller must already have had the range accepted by Reads.
template <typename T>
const T& At(const BlockView& block, uint32_t offset) {
  return *reinterpret_cast<const T*>(block.data + offset);
}

}  // namespace

bool CheckBPDHeader(const BlockView& block, PropertyDataError& error) {
  // Has to come before the header is touched; success also moves readEnd to at least 112.
  if (block.data == nullptr || !block.Reads(0, sizeof(BPDHeader)))
    return error.Refuse("the block of %u bytes is shorter than its %zu-byte header", block.size, sizeof(BPDHeader));
  const BPDHeader& header = Header(block);
  if (header.version != kAreaNetworkVersion && header.version != kVersionWithoutNetwork)
    return error.Refuse("version %u is none the reader knows (%u or %u)", uint32_t{header.version},
                        kVersionWithoutNetwork, kAreaNetworkVersion);
  // Offsets the program keeps without reading behind them must still lie in the block.
  const struct {
    uint32_t offset;
    const char* what;
  } kept[] = {{header.polyPaths, "poly-path"},        {header.pathFindingNodes, "path-finding node"},
              {header.rawPropertyData, "raw data"},   {header.textures, "texture table"},
              {header.lightVolumes, "light volume"},  {header.classes, "class"},
              {header.properties, "property record"}, {header.stringTable, "string table"}};
  // Only the start of each part is tested here, not its length. An offset of 0 passes, since it
  // means the part is absent; the tests below refuse it where the part is needed.
  for (const auto& entry : kept) {
    if (entry.offset >= block.size)
      return error.Refuse("the %s offset 0x%x lies past the block's %u bytes", entry.what, entry.offset, block.size);
  }
  if (header.stringTable == 0) return error.Refuse("the block has no string table");
  if (header.numClasses != 0 && header.classes == 0) return error.Refuse("%u classes without an offset", uint32_t{header.numClasses});
  if (header.numProperties != 0 && header.properties == 0)
    return error.Refuse("%u property records without an offset", uint32_t{header.numProperties});
  return true;
}

bool CheckTextures(const BlockView& block, PropertyDataError& error) {
  const BPDHeader& header = Header(block);
  const uint32_t count = header.numTextures;
  if (count == 0) return true;
  // The product is taken in 64 bits: 0x40000000 entries times 4 would wrap to 0 in 32 bits and
  // seem to fit.
  if (header.textures == 0 || !block.Reads(header.textures, uint64_t{count} * 4))
    return error.Refuse("the texture table of %u entries does not fit in the block", count);
  for (uint32_t i = 0; i < count; ++i) {
    // This 32-bit sum cannot wrap, because the whole table was just found to lie inside a block
    // whose size is a 32-bit number.
    const uint32_t offset = At<le_u32>(block, header.textures + 4 * i);
    if (offset >= block.size) return error.Refuse("texture reference %u points past the block (0x%x)", i, offset);
  }
  return true;
}

bool CheckLightVolumes(const BlockView& block, PropertyDataError& error) {
  const BPDHeader& header = Header(block);
  const uint32_t count = header.numLightVolumes;
  if (count == 0) return true;
  if (count > 0xffff) return error.Refuse("%u light volumes, more than a 16-bit count holds", count);
  if (header.lightVolumes == 0 || !block.Reads(header.lightVolumes, uint64_t{count} * sizeof(BPDIrradianceVolume)))
    return error.Refuse("the %u light volumes do not fit in the block", count);
  for (uint32_t v = 0; v < count; ++v) {
    const auto& volume = At<BPDIrradianceVolume>(block, header.lightVolumes + v * sizeof(BPDIrradianceVolume));
    const uint32_t numNodes = volume.numNodes;
    // Without nodes the volume's node offset means nothing, so it is left untested.
    if (numNodes == 0) continue;
    if (numNodes > kMaxLightVolumeNodes)
      return error.Refuse("light volume %u has %u nodes, more than %u", v, numNodes, kMaxLightVolumeNodes);
    const uint32_t first = volume.nodes;
    const uint64_t bytes = uint64_t{numNodes} * sizeof(BPDIrradianceNode);
    if (first == 0 || !block.Reads(first, bytes)) return error.Refuse("light volume %u's nodes do not fit in the block", v);
    for (uint32_t n = 0; n < numNodes; ++n) {
      const auto& node = At<BPDIrradianceNode>(block, first + n * sizeof(BPDIrradianceNode));
      // A value of 0, for no array, passes. The array's length is not known here, so only its
      // start is tested.
      if (node.bytes >= block.size) return error.Refuse("light volume %u node %u: byte array past the block", v, n);
      for (const le_u32& child : node.children) {
        const uint32_t offset = child;
        if (offset == 0) continue;
        // A child must start exactly on a node of this volume's array. With first at 0x1000 and 3
        // nodes (480 bytes), 0x10a0 is 160 bytes in and is node 1; 0x10b0 leaves a remainder of 16
        // and is refused. Testing for offset < first before the subtraction matters, as the
        // unsigned difference would wrap.
        if (offset < first || offset - first >= bytes || (offset - first) % sizeof(BPDIrradianceNode) != 0)
          return error.Refuse("light volume %u node %u: child 0x%x is not a node of its volume", v, n, offset);
      }
    }
  }
  return true;
}

bool CheckStringTable(const BlockView& block, uint32_t& count, PropertyDataError& error) {
  const uint32_t table = Header(block).stringTable;
  if (!block.Reads(table, 4)) return error.Refuse("the string table's count lies past the block");
  count = At<le_u32>(block, table);
  // The 64-bit 4 keeps the sum from wrapping when the table starts near the top of the 32-bit
  // range.
  if (!block.Reads(table + 4ull, uint64_t{count} * 4))
    return error.Refuse("the string table's %u offsets do not fit in the block", count);
  // A text is terminated when a zero byte follows it: when it starts at or before the
  // block's last zero byte.
  uint64_t lastZero = block.size;
  // One backward scan serves all the strings, instead of a search to the block's end for each. If
  // no zero is found, lastZero keeps the block's size, which is no valid index and so marks that
  // case.
  for (uint32_t i = block.size; i > 0; --i) {
    if (block.data[i - 1] == 0) {
      lastZero = i - 1;
      break;
    }
  }
  // Entry 0 is tested like the others, although id 0 stands for no text.
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t text = uint64_t{table} + At<le_u32>(block, table + 4 + 4 * i);
    if (text >= block.size) return error.Refuse("string %u lies past the block", i);
    // In a block of 200 bytes whose last zero is at 197, a text at 197 passes as an empty string
    // and one at 198 is refused.
    if (lastZero == block.size || text > lastZero)
      return error.Refuse("string %u runs to the block's end without a terminating zero", i);
    // The search cannot come back null: its range includes lastZero, and text is at or before it.
    const auto* terminator = static_cast<const uint8_t*>(std::memchr(block.data + text, 0, lastZero + 1 - text));
    // Called for its effect on readEnd, which moves past the terminator; the range is known to
    // fit, so the answer is not needed.
    block.Reads(text, static_cast<uint64_t>(terminator - (block.data + text)) + 1);
  }
  return true;
}

}  // namespace propertydata
