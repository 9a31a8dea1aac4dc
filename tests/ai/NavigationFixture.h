#pragma once
// A test's area network: built by the writer from a source, copied into console memory
// (the import turns its offsets into addresses in place) and imported by the path
// finder, which the fixture starts and shuts down.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/PathfinderManager.h"
#include "core/VOP.h"
#include "tools/writers/AreaNetworkWriter.h"

namespace navtest {

using kestrel::tools::AreaNetworkArea;
using kestrel::tools::AreaNetworkSource;
using kestrel::tools::AreaRectangle;

inline AreaNetworkArea Rect(const std::string& name, float x0, float y0, float x1, float y1, float z = 0.0f,
                            float cost = 1.0f) {
  AreaNetworkArea area;
  area.name = name;
  area.corners = AreaRectangle(x0, y0, x1, y1, z);
  area.costMultiplier = cost;
  return area;
}

// Areas of the length one after another along x from the origin, each 4 wide.
inline AreaNetworkSource Corridor(int areas = 4, float length = 10.0f) {
  AreaNetworkSource source;
  for (int i = 0; i < areas; ++i) {
    source.areas.push_back(Rect("C" + std::to_string(i), length * i, 0, length * (i + 1), 4));
  }
  return source;
}

inline std::vector<uint8_t> Block(const AreaNetworkSource& source) {
  std::vector<uint8_t> block;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteAreaNetworkBlock(source, block, error)) << error;
  return block;
}

class NetworkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    AI::Pathfinding::PathfinderManager::Instance()->Init();
  }
  void TearDown() override {
    AI::Pathfinding::PathfinderManager::Instance()->Shutdown();
    FreeBlock();
  }

  // Copies the bytes into console memory and imports them; whether a network came of it.
  bool ImportBytes(const std::vector<uint8_t>& bytes) {
    FreeBlock();
    m_block = VOP_alloc("test network", static_cast<int32_t>(bytes.empty() ? 4 : bytes.size()), 0);
    if (!bytes.empty()) std::memcpy(m_block, bytes.data(), bytes.size());
    return AI::Pathfinding::PathfinderManager::Instance()->ImportAreaPathNodeNetwork(
        static_cast<AI::Pathfinding::BPDHeader*>(m_block), static_cast<uint32_t>(bytes.size()), "test network");
  }
  bool Import(const AreaNetworkSource& source) { return ImportBytes(Block(source)); }

  static AI::Pathfinding::CAreaPathNode* Area(int index) {
    return AI::Pathfinding::CAreaPathNode::GetPathNodeByIndex(static_cast<uint16_t>(index));
  }
  static AI::Pathfinding::PathfinderManager& Manager() { return *AI::Pathfinding::PathfinderManager::Instance(); }

 private:
  void FreeBlock() {
    if (m_block != nullptr) VOP_free(m_block);
    m_block = nullptr;
  }
  void* m_block = nullptr;
};

}  // namespace navtest
