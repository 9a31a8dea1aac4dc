// A level's path-finding block is outside input: the import checks every count, offset
// and index against the block. Damaged entries become "no area" (reported); a header or
// partition that does not fit leaves no network. Nothing reads outside the block.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

#include "ai/rigs/CDefaultPathfinderStrategy.h"
#include "tests/ai/NavigationFixture.h"

namespace {

using namespace AI::Pathfinding;
using namespace navtest;

// Builds a sound path-finding block for a square of four areas, overwrites chosen bytes and checks
// what the import makes of the result. Block turns the source into bytes, the helpers below find
// and patch records by their offset in those bytes, and ImportBytes takes the damaged block. Each
// damage in a list is applied to a fresh copy of the good block, so the damages do not add up.
// Exercise then runs lookups and a search over whatever was imported, so that a bad index which
// slipped through is followed and not merely stored.
AreaNetworkSource Square() {
  AreaNetworkSource source;
  // The areas meet along x = 10 and y = 10, so each has two neighbours; those of B are A and D.
  source.areas = {Rect("A", 0, 0, 10, 10), Rect("B", 10, 0, 20, 10), Rect("C", 0, 10, 10, 20),
                  Rect("D", 10, 10, 20, 20)};
  return source;
}

// The bytes are copied with memcpy because an offset into the block need not be aligned for T. T
// has to be trivially copyable, and the caller has to keep offset + sizeof(T) within the block.
template <typename T>
T Read(const std::vector<uint8_t>& block, size_t offset) {
  T value;
  std::memcpy(&value, block.data() + offset, sizeof(T));
  return value;
}
// Stores the bytes of T as they are, so a multi-byte field has to be passed in its big-endian
// type, as in kestrel::be_i32(-1); a plain int would go in with the byte order of the host.
template <typename T>
void Write(std::vector<uint8_t>& block, size_t offset, const T& value) {
  std::memcpy(block.data() + offset, &value, sizeof(T));
}

// The result is a copy: changing it leaves the block as it was, so the tests patch through Write
// and an offset.
BPDHeader Header(const std::vector<uint8_t>& block) { return Read<BPDHeader>(block, 0); }
// The offset is worked out from the header, so it has to be taken while the header is still
// intact.
size_t AreaAt(const std::vector<uint8_t>& block, int area) {
  return Header(block).areas.address() + static_cast<size_t>(area) * sizeof(BPDPathFindingArea);
}
BPDPathFindingArea AreaRecord(const std::vector<uint8_t>& block, int area) {
  return Read<BPDPathFindingArea>(block, AreaAt(block, area));
}
// Goes from the header to the first partition record and from there to its branches, so both have
// to be undamaged when this is called.
size_t BranchAt(const std::vector<uint8_t>& block, int branch) {
  const BPDPathFindingBSP bsp = Read<BPDPathFindingBSP>(block, Header(block).bsps.address());
  return bsp.branches.address() + static_cast<size_t>(branch) * sizeof(BPDPathFindingBSPBranch);
}

class AreaNetworkImport : public NetworkFixture {
 protected:
  // Every lookup and a search run over what was imported without reading outside it.
  void Exercise() {
    // The grid runs from -5 to 22.5 in steps of 2.5, 12 by 12 points, and so covers places off the
    // network, inside the areas and on their shared edges at 10.
    for (float x = -5; x < 25; x += 2.5f) {
      for (float y = -5; y < 25; y += 2.5f) {
        // The point is made anew in each round because GetClosestPointAndPathNode can move it onto
        // the network; the second lookup then starts from the moved point.
        CVector3 point(x, y, 0);
        Manager().GetClosestPointAndPathNode(point);
        CAreaPathNode::GetClosestPathNode(point);
      }
    }
    // The search goes from A to D, which touch only at a corner, so a route has to follow the
    // links through B or C. Its result is not checked, since a damaged network may have no route.
    CDefaultPathfinderStrategy strategy({1, 1, 0}, {19, 19, 0}, 500.0f, nullptr);
    Manager().ExecuteStrategy(nullptr, strategy, 1);
    Manager().CleanupAStarPath();
  }
};

// This is the control case: if the undamaged block were refused, the failures in the tests below
// would prove nothing.
TEST_F(AreaNetworkImport, ASoundBlockImportsWhole) {
  ASSERT_TRUE(Import(Square()));
  for (int i = 0; i < 4; ++i) EXPECT_GE(Area(i)->GetNumCorners(), 4) << i;
  Exercise();
}

TEST_F(AreaNetworkImport, AHeaderWhoseArraysDoNotFitLeavesNoNetwork) {
  const std::vector<uint8_t> good = Block(Square());
  const std::function<void(std::vector<uint8_t>&)> damages[] = {
      [](std::vector<uint8_t>& b) { b.resize(sizeof(BPDHeader) - 1); },
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, numAreas), kestrel::be_i32(1000000)); },
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, numAreas), kestrel::be_i32(-1)); },
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, numVertices), kestrel::be_i32(100000)); },
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, areas), kestrel::be_u32(0xFFFFFFF0u)); },
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, areas), kestrel::be_u32(8)); },  // inside the header
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, bsps), kestrel::be_u32(static_cast<uint32_t>(b.size()))); },
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, vertices), Header(b).areas); },  // over the areas
      [](std::vector<uint8_t>& b) { Write(b, offsetof(BPDHeader, bsps), Header(b).areas); },
  };
  for (size_t i = 0; i < std::size(damages); ++i) {
    std::vector<uint8_t> block = good;
    damages[i](block);
    EXPECT_FALSE(ImportBytes(block)) << "damage " << i;
    // A refused import has to leave the count at 0, or the lookups in Exercise would walk records
    // that are not there.
    EXPECT_EQ(g_iNumPathFindingAreas, 0) << "damage " << i;
    Exercise();
  }
}

TEST_F(AreaNetworkImport, ADamagedAreaBecomesNoAreaAndTheRestStaysUsable) {
  const std::vector<uint8_t> good = Block(Square());
  // This is a copy of B's record in the good block. Its offsets fit each damaged copy too, since
  // the layout is the same.
  const BPDPathFindingArea b = AreaRecord(good, 1);
  const size_t at = AreaAt(good, 1);
  const std::function<void(std::vector<uint8_t>&)> damages[] = {
      [&](std::vector<uint8_t>& block) {  // the corner list beyond the block
        Write(block, at + offsetof(BPDPathFindingArea, vertexIndices), kestrel::be_u32(static_cast<uint32_t>(block.size())));
      },
      [&](std::vector<uint8_t>& block) {  // a corner naming no vertex
        Write(block, b.vertexIndices.address(), kestrel::be_u16(999));
      },
      [&](std::vector<uint8_t>& block) {  // a link naming no area
        Write(block, b.linkEdges.address(), kestrel::be_u16(77));
      },
      [&](std::vector<uint8_t>& block) {  // a link naming no corner
        block[b.linkEdges.address() + offsetof(BPDLinkEdge, second)] = 9;
      },
      [&](std::vector<uint8_t>& block) {  // more links than the list holds
        block[at + offsetof(BPDPathFindingArea, numLinkEdges)] = 200;
      },
      [&](std::vector<uint8_t>& block) {  // the corner list over the area records, which change in play
        Write(block, at + offsetof(BPDPathFindingArea, vertexIndices), kestrel::be_u32(static_cast<uint32_t>(AreaAt(block, 0))));
      },
      [&](std::vector<uint8_t>& block) {  // the link list over them
        Write(block, at + offsetof(BPDPathFindingArea, linkEdges), kestrel::be_u32(static_cast<uint32_t>(AreaAt(block, 2))));
      },
      [&](std::vector<uint8_t>& block) {  // a cost that is not a number
        // NaN compares false with every number, so a check that only asks whether the cost is too
        // low or too high would miss it.
        Write(block, at + offsetof(BPDPathFindingArea, costMultiplier), kestrel::be_f32(std::nanf("")));
      },
  };
  for (size_t i = 0; i < std::size(damages); ++i) {
    std::vector<uint8_t> block = good;
    damages[i](block);
    ASSERT_TRUE(ImportBytes(block)) << "damage " << i;
    // B keeps its slot, so the indices of the other areas still hold, but it loses its corners and
    // gets the neutral cost of 1.0.
    EXPECT_EQ(Area(1)->GetNumCorners(), 0) << "damage " << i;
    EXPECT_EQ(Area(1)->GetCostMultiplier(), 1.0f) << "damage " << i;
    EXPECT_EQ(Area(0)->GetNumCorners(), 4) << "damage " << i;
    EXPECT_EQ(Area(1)->GetSearchNode(), nullptr);
    // The neighbours' links to it lead nowhere: no link comes back.
    EXPECT_EQ(Area(1)->GetLinkEdgeIndex(Area(0)), -1);
    Exercise();
  }
}

TEST_F(AreaNetworkImport, AnArrayOfNoRecordsIsNoneWhereverItsOffsetPoints) {
  const std::vector<uint8_t> good = Block(Square());
  const size_t a = AreaAt(good, 0), b = AreaAt(good, 1);
  // With a count of 0 there is nothing to read through the offset, so even this value must not
  // make the import refuse the block.
  const kestrel::be_u32 wild(0xFFFFFFF0u);
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    int cornersOfB;  // what area B keeps
  };
  const Damage damages[] = {
      {"an area without corners",
       [&](std::vector<uint8_t>& block) {
         // Both edge counts go to 0 together, so neither list has entries and both offsets may
         // point nowhere.
         block[b + offsetof(BPDPathFindingArea, numPlainEdges)] = 0;
         block[b + offsetof(BPDPathFindingArea, numLinkEdges)] = 0;
         Write(block, b + offsetof(BPDPathFindingArea, vertexIndices), wild);
         Write(block, b + offsetof(BPDPathFindingArea, linkEdges), wild);
       },
       0},
      {"an area without links",
       [&](std::vector<uint8_t>& block) {
         // A keeps four edges, now all plain, and its corner list stays good; only the offset of
         // its empty link list is wild.
         block[a + offsetof(BPDPathFindingArea, numPlainEdges)] = 4;
         block[a + offsetof(BPDPathFindingArea, numLinkEdges)] = 0;
         Write(block, a + offsetof(BPDPathFindingArea, linkEdges), wild);
       },
       4},
      {"no vertices",
       [&](std::vector<uint8_t>& block) {
         // The record of B is unchanged, but its corner indices now name no vertex, so it ends
         // with no corners.
         Write(block, offsetof(BPDHeader, numVertices), kestrel::be_i32(0));
         Write(block, offsetof(BPDHeader, vertices), wild);
       },
       0},
      {"no partition", [&](std::vector<uint8_t>& block) {
         // The areas do not depend on the partition, so the import succeeds and B keeps its 4
         // corners.
         Write(block, offsetof(BPDHeader, numBSPs), kestrel::be_i32(0));
         Write(block, offsetof(BPDHeader, bsps), wild);
       },
       4},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<uint8_t> block = good;
    damage.apply(block);
    ASSERT_TRUE(ImportBytes(block));
    EXPECT_EQ(Area(1)->GetNumCorners(), damage.cornersOfB);
    Exercise();
  }
}

TEST_F(AreaNetworkImport, APartitionThatIsNotATreeInsideTheBlockLeavesNoNetwork) {
  const std::vector<uint8_t> good = Block(Square());
  const std::function<void(std::vector<uint8_t>&)> damages[] = {
      [&](std::vector<uint8_t>& block) {  // a child beyond the block
        Write(block, BranchAt(block, 0) + offsetof(BPDPathFindingBSPBranch, front), kestrel::be_i32(100000));
      },
      [&](std::vector<uint8_t>& block) {  // a branch reached twice: a cycle
        // The back child of branch 1 becomes branch 1 itself, so a walk down that side would never
        // end.
        Write(block, BranchAt(block, 1) + offsetof(BPDPathFindingBSPBranch, back), kestrel::be_i32(1));
      },
      [&](std::vector<uint8_t>& block) {  // branches beyond the block's end
        const size_t at = Header(block).bsps.address();
        // The new offset still lies inside the block, but the 8 bytes left cannot hold one branch
        // with its plane and two children, so the end of the array matters as well as its start.
        Write(block, at, kestrel::be_u32(static_cast<uint32_t>(block.size() - 8)));
      },
  };
  for (size_t i = 0; i < std::size(damages); ++i) {
    std::vector<uint8_t> block = good;
    damages[i](block);
    EXPECT_FALSE(ImportBytes(block)) << "damage " << i;
    Exercise();
  }
}

TEST_F(AreaNetworkImport, APartitionLeafNamingNoAreaIsALeafOfNoArea) {
  AreaNetworkSource source = Square();
  kestrel::tools::AreaNetworkBranch root;
  root.plane[0] = 1.0f;  // x >= 0: the front
  root.front = {kestrel::tools::AreaNetworkChild::kArea, 0};
  root.back = {kestrel::tools::AreaNetworkChild::kNone, 0};
  source.branches = {root};
  std::vector<uint8_t> block = Block(source);
  // The source names area 0, which the writer accepts, and the leaf is patched afterwards. A
  // negative child is a leaf, and -100 is far beyond the four areas.
  Write(block, BranchAt(block, 0) + offsetof(BPDPathFindingBSPBranch, front), kestrel::be_i32(-100));
  ASSERT_TRUE(ImportBytes(block));
  // The point has x >= 0 and so reaches the patched front leaf. Area A does contain it, but the
  // lookup has to answer with the leaf, which is no area.
  EXPECT_EQ(CAreaPathNode::GetClosestPathNode({5, 5, 0}), nullptr);
  CVector3 point(5, 5, 0);
  EXPECT_EQ(Manager().GetClosestPointAndPathNode(point), nullptr);
  Exercise();
}

}  // namespace
