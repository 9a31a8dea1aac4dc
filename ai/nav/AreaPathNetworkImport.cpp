// The import of a level's path-finding block: the block is outside input, so every
// count, offset and index is checked against its bytes before the offsets become
// addresses in place.

#include <cmath>
#include <new>
#include <vector>

#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/IAreaPathNodeObject.h"
#include "core/Print.h"
#include "core/VOP.h"

namespace AI::Pathfinding {

namespace {

// Trees deeper than this are refused: the searches descend them recursively.
constexpr int kMaxPartitionDepth = 512;
constexpr uint32_t kObjectHeadFlags = 0x400;

class BlockCheck {
 public:
  BlockCheck(void* block, uint32_t size, uint32_t firstRecord, const char* name)
      : m_base(static_cast<uint8_t*>(block)),
        m_size(size),
        m_firstRecord(firstRecord),
        m_name(name != nullptr ? name : "path-finding block") {}

  // Whether `count` records of `recordSize` bytes start at the offset inside the
  // block, at or past the first offset the network's records may take. A count of 0
  // needs nothing.
  bool Fits(uint32_t offset, int64_t count, uint32_t recordSize) const {
    if (count == 0) return true;
    if (count < 0 || offset < m_firstRecord) return false;
    return static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * recordSize <= m_size;
  }
  template <typename T>
  T* At(uint32_t offset) const {
    return reinterpret_cast<T*>(m_base + offset);
  }
  // The console address of an offset, 0 for none.
  uint32_t Address(uint32_t offset) const { return offset == 0 ? 0 : kestrel::ToConsole(m_base + offset); }
  uint32_t Size() const { return m_size; }
  const char* Name() const { return m_name; }

  // The bytes `count` records of `recordSize` take from the offset; empty for none.
  struct Span {
    uint64_t begin = 0;
    uint64_t end = 0;
    bool Overlaps(const Span& other) const { return begin < other.end && other.begin < end; }
  };
  static Span SpanOf(uint32_t offset, int64_t count, uint32_t recordSize) {
    if (count <= 0) return {};
    return {offset, static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * recordSize};
  }
  // The area records (written while the network is in use: enabled flags, costs,
  // search nodes) and the partition records (rewritten to addresses at import): what
  // else the import reads must lie outside them, or those writes would change it after
  // its checks.
  void SetWrittenRecords(Span areas, Span partition) {
    m_areas = areas;
    m_partition = partition;
  }
  bool InWrittenRecords(uint32_t offset, int64_t count, uint32_t recordSize) const {
    const Span span = SpanOf(offset, count, recordSize);
    return span.Overlaps(m_areas) || span.Overlaps(m_partition);
  }

 private:
  uint8_t* m_base;
  uint32_t m_size;
  uint32_t m_firstRecord;
  const char* m_name;
  Span m_areas;
  Span m_partition;
};

// Why an area is unusable; null when it is sound.
const char* AreaFault(const BlockCheck& block, const BPDPathFindingArea& area, int32_t numAreas, int32_t numVertices) {
  const int corners = area.numPlainEdges + area.numLinkEdges;
  if (!std::isfinite(static_cast<float>(area.costMultiplier))) return "its cost multiplier is not a number";
  if (corners == 0) return nullptr;
  const uint32_t indexOffset = area.vertexIndices.address();
  if (indexOffset == 0 || !block.Fits(indexOffset, corners, sizeof(kestrel::be_u16)))
    return "its corner list lies outside the block";
  if (block.InWrittenRecords(indexOffset, corners, sizeof(kestrel::be_u16)))
    return "its corner list overlaps the area or partition records";
  const kestrel::be_u16* indexes = block.At<kestrel::be_u16>(indexOffset);
  for (int i = 0; i < corners; ++i) {
    if (indexes[i] >= numVertices) return "a corner names no vertex";
  }
  if (area.numLinkEdges == 0) return nullptr;
  const uint32_t linkOffset = area.linkEdges.address();
  if (linkOffset == 0 || !block.Fits(linkOffset, area.numLinkEdges, sizeof(BPDLinkEdge)))
    return "its link list lies outside the block";
  if (block.InWrittenRecords(linkOffset, area.numLinkEdges, sizeof(BPDLinkEdge)))
    return "its link list overlaps the area or partition records";
  const BPDLinkEdge* links = block.At<BPDLinkEdge>(linkOffset);
  for (int i = 0; i < area.numLinkEdges; ++i) {
    if ((links[i].neighbour & kLinkNeighbourMask) >= numAreas) return "a link edge names no area";
    if (links[i].first >= corners || links[i].second >= corners) return "a link edge names no corner";
  }
  return nullptr;
}

// Checks the areas; a faulty one keeps no corners or links.
void CheckAreas(const BlockCheck& block, BPDPathFindingArea* areas, int32_t numAreas, int32_t numVertices) {
  for (int32_t i = 0; i < numAreas; ++i) {
    BPDPathFindingArea& area = areas[i];
    area.searchNode.setAddress(0);
    const char* fault = AreaFault(block, area, numAreas, numVertices);
    if (fault == nullptr) continue;
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: area %d: %s; it is no area\n", block.Name(), i, fault);
    area.numPlainEdges = 0;
    area.numLinkEdges = 0;
    area.vertexIndices.setAddress(0);
    area.linkEdges.setAddress(0);
    if (!std::isfinite(static_cast<float>(area.costMultiplier))) area.costMultiplier = 1.0f;
  }
}

// Checks that the branches reached from the root form a tree inside the block; leaves
// naming no area of the network become leaves of no area. False when the tree is not
// usable.
bool CheckPartition(const BlockCheck& block, uint32_t branchOffset, int32_t numAreas) {
  if (!block.Fits(branchOffset, 1, sizeof(BPDPathFindingBSPBranch)) ||
      block.InWrittenRecords(branchOffset, 1, sizeof(BPDPathFindingBSPBranch))) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "%s: the partition's branches lie outside the block or over the area or partition records\n",
                 block.Name());
    return false;
  }
  const uint32_t maxBranches = (block.Size() - branchOffset) / sizeof(BPDPathFindingBSPBranch);
  BPDPathFindingBSPBranch* branches = block.At<BPDPathFindingBSPBranch>(branchOffset);
  std::vector<uint8_t> seen(maxBranches, 0);
  std::vector<std::pair<int32_t, int>> pending{{0, 1}};  // branch, depth
  seen[0] = 1;
  int strayLeaves = 0;
  while (!pending.empty()) {
    const auto [index, depth] = pending.back();
    pending.pop_back();
    for (kestrel::be_i32* child : {&branches[index].front, &branches[index].back}) {
      const int32_t value = *child;
      if (value <= 0) {
        if (-(static_cast<int64_t>(value) + 1) >= numAreas) {
          *child = 0;
          ++strayLeaves;
        }
        continue;
      }
      if (static_cast<uint32_t>(value) >= maxBranches || seen[static_cast<uint32_t>(value)] != 0 ||
          depth >= kMaxPartitionDepth ||
          block.InWrittenRecords(branchOffset + static_cast<uint32_t>(value) * sizeof(BPDPathFindingBSPBranch), 1,
                                 sizeof(BPDPathFindingBSPBranch))) {
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "%s: branch %d of the partition leads to branch %d, which is outside the block, over the area "
                     "or partition records, reached twice or deeper than %d\n",
                     block.Name(), index, value, kMaxPartitionDepth);
        return false;
      }
      seen[static_cast<uint32_t>(value)] = 1;
      pending.emplace_back(value, depth + 1);
    }
  }
  if (strayLeaves != 0)
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %d partition leaves name no area of the %d; they are leaves of no area\n",
                 block.Name(), strayLeaves, numAreas);
  return true;
}

bool CheckTables(const BlockCheck& block, const AreaNetworkTables& tables) {
  struct Array {
    const char* what;
    uint32_t offset;
    int32_t count;
    uint32_t recordSize;
  };
  const Array arrays[] = {
      {"areas", tables.areas, tables.numAreas, sizeof(BPDPathFindingArea)},
      {"vertices", tables.vertices, tables.numVertices, sizeof(PropVec3)},
      {"partition records", tables.bsps, tables.numBSPs, sizeof(BPDPathFindingBSP)},
  };
  for (const Array& array : arrays) {
    if (block.Fits(array.offset, array.count, array.recordSize)) continue;
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %d %s at offset %u do not fit the block of %u bytes past offset %u\n",
                 block.Name(), array.count, array.what, array.offset, block.Size(), tables.firstRecord);
    return false;
  }
  const BlockCheck::Span areas = BlockCheck::SpanOf(arrays[0].offset, arrays[0].count, arrays[0].recordSize);
  if (areas.Overlaps(BlockCheck::SpanOf(arrays[1].offset, arrays[1].count, arrays[1].recordSize)) ||
      areas.Overlaps(BlockCheck::SpanOf(arrays[2].offset, arrays[2].count, arrays[2].recordSize))) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: the area records overlap the vertices or the partition records\n",
                 block.Name());
    return false;
  }
  if (tables.numAreas > kMaxPathFindingAreas) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %d areas, more than the %d a network can link\n", block.Name(),
                 tables.numAreas, kMaxPathFindingAreas);
    return false;
  }
  return true;
}

void MakeObjectHeads(int32_t numAreas) {
  if (numAreas <= 0) return;
  const int32_t bytes = numAreas * static_cast<int32_t>(sizeof(AreaPathNodeObjectHead));
  void* block = VOP_alloc("AreaPathNodeObjectHead", bytes, kObjectHeadFlags);
  if (block == nullptr) return;
  auto* heads = static_cast<AreaPathNodeObjectHead*>(block);
  for (int32_t i = 0; i < numAreas; ++i) new (&heads[i]) AreaPathNodeObjectHead;
  g_areaPathNodeObjects = heads;
  SysPrintMsg("%d * %d = %d - Area Path Node Object Memory\n", static_cast<int>(sizeof(AreaPathNodeObjectHead)),
              numAreas, bytes);
}

}  // namespace

void ClearAreaPathNodeNetwork() {
  if (g_areaPathNodeObjects != nullptr) {
    for (int32_t i = 0; i < g_iNumPathFindingAreas; ++i) {
      // Objects still registered leave their lists: none keeps a link into the heads.
      IAreaPathNodeObject* object = g_areaPathNodeObjects[i].PNO_GetNext();
      while (object != nullptr) {
        IAreaPathNodeObject* next = object->PNO_GetNext();
        object->PNO_SetNext(nullptr);
        object->PNO_SetPrev(nullptr);
        object = next;
      }
      g_areaPathNodeObjects[i].~AreaPathNodeObjectHead();
    }
    VOP_free(g_areaPathNodeObjects);
  }
  g_areaPathNodeObjects = nullptr;
  g_pPathFindingAreas = nullptr;
  g_iNumPathFindingAreas = 0;
  g_pAreaVertices = nullptr;
  g_iNumAreaVertices = 0;
  g_pPathFindingBSPs = nullptr;
  g_iNumPathFindingBSP = 0;
}

bool CAreaPathNode::ImportAreaPathNodeNetwork(BPDHeader* header, uint32_t size, const char* name) {
  ClearAreaPathNodeNetwork();
  if (header == nullptr || size < sizeof(BPDHeader)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %u bytes, fewer than the path-finding header's %u\n",
                 name != nullptr ? name : "path-finding block", size, static_cast<uint32_t>(sizeof(BPDHeader)));
    return false;
  }
  AreaNetworkTables tables;
  tables.areas = header->areas.address();
  tables.numAreas = header->numAreas;
  tables.vertices = header->vertices.address();
  tables.numVertices = header->numVertices;
  tables.bsps = header->bsps.address();
  tables.numBSPs = header->numBSPs;
  tables.firstRecord = sizeof(BPDHeader);
  if (!ImportAreaPathNodeNetwork(header, size, tables, name)) return false;
  // The header's offsets become the addresses of its arrays, as every offset inside them.
  header->areas = static_cast<BPDPathFindingArea*>(g_pPathFindingAreas);
  header->vertices = g_pAreaVertices;
  header->bsps = g_pPathFindingBSPs;
  return true;
}

bool CAreaPathNode::ImportAreaPathNodeNetwork(void* blockStart, uint32_t size, const AreaNetworkTables& tables,
                                              const char* name) {
  ClearAreaPathNodeNetwork();
  BlockCheck block(blockStart, size, tables.firstRecord, name);
  if (blockStart == nullptr || !CheckTables(block, tables)) return false;
  block.SetWrittenRecords(BlockCheck::SpanOf(tables.areas, tables.numAreas, sizeof(BPDPathFindingArea)),
                          BlockCheck::SpanOf(tables.bsps, tables.numBSPs, sizeof(BPDPathFindingBSP)));
  const int32_t numAreas = tables.numAreas;
  const int32_t numVertices = tables.numVertices;
  const int32_t numBSPs = tables.numBSPs;
  auto* areas = numAreas > 0 ? block.At<BPDPathFindingArea>(tables.areas) : nullptr;
  auto* bsps = numBSPs > 0 ? block.At<BPDPathFindingBSP>(tables.bsps) : nullptr;
  const uint32_t branchOffset = bsps != nullptr ? bsps[0].branches.address() : 0;
  if (branchOffset != 0 && !CheckPartition(block, branchOffset, numAreas)) return false;
  CheckAreas(block, areas, numAreas, numVertices);

  // Offsets inside the arrays become addresses in place; an array of no records is
  // none, wherever its unchecked offset points.
  for (int32_t i = 0; i < numAreas; ++i) {
    BPDPathFindingArea& area = areas[i];
    const bool corners = area.numPlainEdges + area.numLinkEdges > 0;
    area.vertexIndices.setAddress(corners ? block.Address(area.vertexIndices.address()) : 0);
    area.linkEdges.setAddress(area.numLinkEdges > 0 ? block.Address(area.linkEdges.address()) : 0);
  }
  for (int32_t i = 0; i < numBSPs; ++i) {
    // Only the first record is read; the others keep no branches.
    bsps[i].branches.setAddress(i == 0 ? block.Address(branchOffset) : 0);
  }

  g_pPathFindingAreas = numAreas > 0 ? static_cast<CAreaPathNode*>(areas) : nullptr;
  g_iNumPathFindingAreas = numAreas > 0 ? numAreas : 0;
  g_pAreaVertices = numVertices > 0 ? block.At<PropVec3>(tables.vertices) : nullptr;
  g_iNumAreaVertices = numVertices > 0 ? numVertices : 0;
  g_pPathFindingBSPs = numBSPs > 0 ? bsps : nullptr;
  g_iNumPathFindingBSP = numBSPs > 0 ? numBSPs : 0;
  MakeObjectHeads(g_iNumPathFindingAreas);
  return true;
}

}  // namespace AI::Pathfinding
