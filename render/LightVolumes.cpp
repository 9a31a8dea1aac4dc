/*
 * Turns light-volume data into linked volumes, nodes and triangle lists that no longer refer to
 * the source bytes. Loading takes two passes over the same records: the first checks each volume
 * and adds up the sizes, the second copies into a single block and turns file offsets into
 * pointers. The second pass does no checks of its own, so whatever it reads or follows must have
 * been covered by the first. A file with a header and records embedded in other data share this
 * path and differ only in where the records start.
 */
#include "render/LightVolumes.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/BigEndian.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"

namespace {
// The level's set is never destroyed: a level still loaded when the program exits
// keeps its volumes, and static destruction must not hand their block back to a
// memory library that has already shut down. Level end frees them.
union LevelLightVolumes {
  // Being constexpr, this lets the constinit global below exist before any dynamic initialiser
  // runs, so start-up code in other files can already use the set.
  constexpr LevelLightVolumes() : set() {}
  ~LevelLightVolumes() {}
  LightVolumeSet set;
};
constinit LevelLightVolumes g_levelLightVolumes;
}  // namespace

LightVolumeSet& g_LightVolumes = g_levelLightVolumes.set;

// clang-format off
const BPDIrradianceNode g_DefaultIrradianceNode = {
    0.0f, 0.0f,
    {0.66269f, 0.66285f, 0.66354f, 0.098203f, 0.098225f, 0.09832f, 0.269067f, 0.268963f, 0.268522f,
     0.41964f, 0.419849f, 0.420737f, 0.636586f, 0.636616f, 0.636741f, 0.680259f, 0.680293f, 0.680441f,
     0.399568f, 0.399415f, 0.398774f, 0.55302f, 0.552836f, 0.552057f, 0.254618f, 0.254584f, 0.254441f},
    {0.0f, 0.0f, -1.0f},
    {0, 0, 0, 0},
    nullptr, 0, 0, nullptr, nullptr};
// clang-format on
const BPDIrradianceVolume g_DefaultLightVolume = {&g_DefaultIrradianceNode, 1, 0, 0, 0.5f};

namespace {

using kestrel::LoadLE16;
using kestrel::LoadLE32;
using kestrel::LoadLEFloat;

// Node field offsets in the file.
constexpr uint32_t kNodeCoefficients = 8;
constexpr uint32_t kNodeShadowDir = 116;
constexpr uint32_t kNodeShadowColor = 128;
constexpr uint32_t kNodeTriangles = 132;
constexpr uint32_t kNodeTriangleCount = 136;
constexpr uint32_t kNodeWord = 140;
constexpr uint32_t kNodeLow = 144;
constexpr uint32_t kNodeHigh = 148;

// Bounds-checks reads of the source bytes and reports the first fault found. It borrows the data
// and the name, so both must outlive it.
class Checker {
 public:
  Checker(const uint8_t* data, size_t size, uint64_t records, const char* fileName)
      : mData(data), mSize(size), mRecords(records), mName(fileName) {}

  // The result is false in every case, so a caller can report and refuse in one return statement.
  bool Fail(const char* what, uint32_t volume, uint32_t value) const {
    PRINT_string(PRINT_CHANNEL_ALERT, "Light volumes: %s: volume %u: %s (%u)\n", mName, volume, what, value);
    return false;
  }
  // The offset is compared first so that the subtraction cannot wrap. With 100 bytes, offset 90
  // and 20 bytes wanted, 20 exceeds the remaining 10 and the range is refused.
  bool Fits(uint64_t offset, uint64_t bytes) const { return offset <= mSize && bytes <= mSize - offset; }
  const uint8_t* At(uint64_t offset) const { return mData + offset; }

  // Checks one volume; adds its triangle bytes to `triangleBytes`.
  bool CheckVolume(uint32_t v, uint64_t& triangleBytes) const {
    const uint8_t* record = At(mRecords + uint64_t{kLightVolumeRecordBytes} * v);
    const uint32_t nodes = LoadLE32(record);
    const uint32_t count = LoadLE16(record + 4);
    const uint32_t root = LoadLE16(record + 6);
    if (count == 0) return Fail("no nodes", v, 0);
    // The product is 64-bit, and this test must come before the loop below, which reads nodes
    // without further bounds checks.
    if (!Fits(nodes, uint64_t{count} * kLightVolumeNodeBytes)) return Fail("node array outside the file", v, nodes);
    if (root >= count) return Fail("k-d root outside the node array", v, root);
    const float transition = LoadLEFloat(record + 12);
    if (!std::isfinite(transition) || transition < 0.0f) return Fail("transition time negative or not a number", v, 0);
    for (uint32_t n = 0; n < count; ++n) {
      const uint8_t* node = At(nodes + uint64_t{n} * kLightVolumeNodeBytes);
      if (!std::isfinite(LoadLEFloat(node)) || !std::isfinite(LoadLEFloat(node + 4)))
        return Fail("node position not a number, node", v, n);
      const uint32_t triangles = LoadLE32(node + kNodeTriangles);
      const uint32_t triangleCount = LoadLE32(node + kNodeTriangleCount);
      // Three times a 32-bit count can pass 32 bits, hence the 64-bit arithmetic here and in the
      // loop counter.
      if (!Fits(triangles, uint64_t{triangleCount} * 3)) return Fail("triangle list outside the file, node", v, n);
      for (uint64_t i = 0; i < uint64_t{triangleCount} * 3; ++i)
        if (At(triangles)[i] >= count) return Fail("triangle index outside the node array, node", v, n);
      // Lists are counted per node, even where two nodes name the same bytes, because the build
      // gives each node its own copy.
      triangleBytes += uint64_t{triangleCount} * 3;
      for (uint32_t side : {kNodeLow, kNodeHigh}) {
        const uint32_t child = LoadLE32(node + side);
        if (child != 0 && ChildIndex(nodes, count, child) < 0) return Fail("k-d child is not a node of the volume, node", v, n);
      }
    }
    // The walk comes last because it uses child offsets as indices unchecked; the loop above has
    // verified them for all nodes, reachable or not.
    return CheckTree(v, nodes, count, root);
  }

  // Converts a child's file offset to its index in the volume, or -1 when it is not the start of
  // one of its nodes. With nodes at 1000 and a count of 3, offset 1320 gives 2, while 1100 (inside
  // a node) and 1480 (index 3) give -1.
  static int64_t ChildIndex(uint32_t nodes, uint32_t count, uint32_t child) {
    if (child < nodes || (child - nodes) % kLightVolumeNodeBytes != 0) return -1;
    const uint32_t index = (child - nodes) / kLightVolumeNodeBytes;
    return index < count ? int64_t{index} : -1;
  }

 private:
  // Walks the k-d tree from the root: a node reached twice (a cycle, or two parents)
  // is refused.
  bool CheckTree(uint32_t v, uint32_t nodes, uint32_t count, uint32_t root) const {
    // Main thread only: the walk's marks and stack are kept off the stack.
    static uint8_t seen[65536 / 8];
    // Node counts are 16-bit, so indices stay below 65536 and fit both arrays.
    static uint16_t stack[65536];
    std::memset(seen, 0, sizeof seen);
    int depth = 0;
    stack[depth++] = uint16_t(root);
    while (depth > 0) {
      const uint32_t n = stack[--depth];
      // One bit per node: node 13 is bit 5 of byte 1. Nodes that the walk never reaches are not an
      // error.
      if ((seen[n / 8] >> (n % 8)) & 1) return Fail("k-d tree reaches a node twice, node", v, n);
      seen[n / 8] |= uint8_t(1u << (n % 8));
      const uint8_t* node = At(nodes + uint64_t{n} * kLightVolumeNodeBytes);
      for (uint32_t side : {kNodeLow, kNodeHigh}) {
        const uint32_t child = LoadLE32(node + side);
        if (child == 0) continue;
        // A stack already holding `count` entries, plus the node just taken off, makes more
        // entries than there are nodes, so one must be a repeat. Refusing here also keeps the
        // stack within bounds.
        if (depth == int(count)) return Fail("k-d tree reaches a node twice, node", v, n);
        stack[depth++] = uint16_t(ChildIndex(nodes, count, child));
      }
    }
    return true;
  }

  const uint8_t* mData;
  size_t mSize;
  uint64_t mRecords;  // where the volume records start
  const char* mName;
};

// Copies only the fields that mean the same in memory as in the file. The triangle and child
// pointers are left to the caller, which knows where their targets land.
void BuildNode(const uint8_t* from, BPDIrradianceNode& to) {
  to.x = LoadLEFloat(from);
  to.y = LoadLEFloat(from + 4);
  for (int i = 0; i < 27; ++i) to.coefficients[i] = LoadLEFloat(from + kNodeCoefficients + 4 * i);
  for (int i = 0; i < 3; ++i) to.shadowDir[i] = LoadLEFloat(from + kNodeShadowDir + 4 * i);
  std::memcpy(to.shadowColor, from + kNodeShadowColor, 4);
  to.triangleCount = LoadLE32(from + kNodeTriangleCount);
  to.word = LoadLE32(from + kNodeWord);
}

}  // namespace

void LightVolumeSet::Free() {
  // Volumes, nodes and triangles share this block, so one call releases them all, and pointers
  // obtained from GetVolume are invalid afterwards.
  VOP_free(m_block);
  m_block = nullptr;
  m_volumes = nullptr;
  m_count = 0;
}

bool LightVolumeSet::Load(const void* data, size_t size, const char* fileName) {
  Free();
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The null and size tests must precede the signature read, which needs the first four bytes.
  if (bytes == nullptr || size < kLightVolumeHeaderBytes || LoadLE32(bytes) != kLightVolumeSignature)
    return Checker(bytes, size, 0, fileName).Fail("not a light-volume file", 0, uint32_t(size));
  return LoadRecords(data, size, kLightVolumeHeaderBytes, LoadLE32(bytes + 4), fileName);
}

bool LightVolumeSet::LoadRecords(const void* data, size_t size, uint32_t records, uint32_t count, const char* fileName) {
  // Emptying the set first means that every failure below leaves it holding nothing.
  Free();
  const auto* bytes = static_cast<const uint8_t*>(data);
  Checker check(bytes, size, records, fileName);
  // Decided before the data is looked at, so a null pointer with no records succeeds.
  if (count == 0) return true;
  if (bytes == nullptr || !check.Fits(records, uint64_t{count} * kLightVolumeRecordBytes))
    return check.Fail("volume table runs past the end of the file, volumes", 0, count);
  uint64_t nodeTotal = 0;
  uint64_t triangleBytes = 0;
  for (uint32_t v = 0; v < count; ++v) {
    if (!check.CheckVolume(v, triangleBytes)) return false;
    nodeTotal += LoadLE16(bytes + records + uint64_t{kLightVolumeRecordBytes} * v + 4);
  }
  // Block layout: volumes, then nodes, then triangle bytes. The bytes go last because they need no
  // alignment, whereas the nodes hold pointers.
  const uint64_t total =
      uint64_t{count} * sizeof(BPDIrradianceVolume) + nodeTotal * sizeof(BPDIrradianceNode) + triangleBytes;
  // The allocator takes a signed 32-bit size, so a larger total would not survive the cast.
  if (total > 0x7FFFFFFF) return check.Fail("too large to hold", 0, count);
  auto* block = static_cast<uint8_t*>(VOP_alloc("LightVolumes", int32_t(total > 0 ? total : 1), 0));
  if (block == nullptr) return check.Fail("no memory for the volumes", 0, uint32_t(total));
  auto* volumes = new (block) BPDIrradianceVolume[count];
  auto* nodes = new (block + count * sizeof(BPDIrradianceVolume)) BPDIrradianceNode[nodeTotal];
  uint8_t* triangles = block + count * sizeof(BPDIrradianceVolume) + nodeTotal * sizeof(BPDIrradianceNode);
  for (uint32_t v = 0; v < count; ++v) {
    const uint8_t* record = bytes + records + uint64_t{kLightVolumeRecordBytes} * v;
    const uint32_t first = LoadLE32(record);
    const uint32_t nodeCount = LoadLE16(record + 4);
    volumes[v] = BPDIrradianceVolume{nodes, uint16_t(nodeCount), LoadLE16(record + 6), LoadLE32(record + 8),
                                     LoadLEFloat(record + 12)};
    for (uint32_t n = 0; n < nodeCount; ++n) {
      const uint8_t* from = bytes + first + n * kLightVolumeNodeBytes;
      BPDIrradianceNode& node = nodes[n];
      BuildNode(from, node);
      const size_t length = size_t(node.triangleCount) * 3;
      std::memcpy(triangles, bytes + LoadLE32(from + kNodeTriangles), length);
      node.triangles = triangles;
      triangles += length;
      const uint32_t low = LoadLE32(from + kNodeLow);
      const uint32_t high = LoadLE32(from + kNodeHigh);
      // ChildIndex cannot give -1 here, since the check pass refused such children. Indices count
      // from this volume's first node, so `nodes` may move on only after the whole volume is
      // built.
      node.low = low != 0 ? &nodes[Checker::ChildIndex(first, nodeCount, low)] : nullptr;
      node.high = high != 0 ? &nodes[Checker::ChildIndex(first, nodeCount, high)] : nullptr;
    }
    nodes += nodeCount;
  }
  // The members are set only once everything is linked, so the set never shows a half-built
  // volume.
  m_block = block;
  m_volumes = volumes;
  m_count = count;
  return true;
}
