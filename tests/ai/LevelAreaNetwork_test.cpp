// A level's area network reaches the path finder through its property data: property
// data of the network's version hands on the level's separate path-finding block when
// the level has one, else the network it carries itself; other property data, or none,
// hands on nothing. The carried network is outside input like the rest of the block:
// a damaged one is refused with a message naming the level, and the property data's
// own records stay loaded.

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/Services.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "scriptobjects/ScriptObjectSteps.h"
#include "tests/ai/NavigationFixture.h"
#include "tests/support/SavedHooks.h"
#include "tools/writers/PropertyDataWriter.h"

namespace {

using namespace AI::Pathfinding;
using navtest::Rect;
using propertydata::FlexPropDatabase;
namespace F = PropertyDataFormat;

// One placed record and a network of four squares, A B over C D, 10 units each.
constexpr const char* kPropertySource = R"(
class Trigger
field Radius float
object Door Trigger
at 1 2 3
set Radius 2.5
area A 0,0,0 10,0,0 10,10,0 0,10,0
area B 10,0,0 20,0,0 20,10,0 10,10,0
area C 0,10,0 10,10,0 10,20,0 0,20,0
area D 10,10,0 20,10,0 20,20,0 10,20,0
)";

// Turns the text form into the bytes of a property block. The version is set after parsing so that
// the same source can be written under whichever version a test asks for. Errors are reported as
// failed expectations with the tool's own message, and the function still returns.
std::vector<uint8_t> PropertyData(uint32_t version, const char* text = kPropertySource) {
  kestrel::tools::PropertyDataSource source;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParsePropertyDataSource(text, source, error)) << error;
  source.version = version;
  std::vector<uint8_t> block;
  EXPECT_TRUE(kestrel::tools::WritePropertyBlock(source, block, error)) << error;
  return block;
}

// Copies the header out instead of casting the pointer, since a byte vector makes no promise about
// the type stored in it. The copy also keeps its values when a block is damaged later.
F::BPDHeader HeaderOf(const std::vector<uint8_t>& block) {
  F::BPDHeader header;
  std::memcpy(&header, block.data(), sizeof header);
  return header;
}
// Overwrites one 32-bit word in little-endian order, the order used for the header, whatever the
// host's own order is. The four bytes from offset on must lie within the block.
void PutWord(std::vector<uint8_t>& block, size_t offset, uint32_t value) {
  const F::le_u32 word(value);
  std::memcpy(block.data() + offset, &word, sizeof word);
}

// Plays the part of a level's data source. A test hands over blocks with Give, runs Load, looks at
// the path finder and the property database, and calls Forget before giving the blocks of another
// level. LevelAsset answers the loader's requests from the blocks given so far.
class LevelAreaNetwork : public navtest::NetworkFixture {
 protected:
  void SetUp() override {
    NetworkFixture::SetUp();
    kestrel::game::g_services.levelDataAsset = &LevelAsset;
    kestrel::game::g_services.currentLevel = [](kestrel::game::CurrentLevelInfo* info) {
      // These two numbers are where the name "level 2_1" in the expected messages comes from.
      info->numbers[0] = 2;
      info->numbers[1] = 1;
      return true;
    };
    // The path finder's import step, as the AI installs it.
    kestrel::scriptobjects::g_steps.importAreaNetwork = [](void* block, uint32_t size,
                                                           const kestrel::scriptobjects::AreaNetworkTables* tables,
                                                           const char* what) {
      // The step serves two forms of network. With tables, the caller says where the network's
      // parts lie inside the block; without them, the block is read through a BPDHeader at its own
      // start.
      if (tables != nullptr) Manager().ImportAreaPathNodeNetwork(block, size, *tables, what);
      else Manager().ImportAreaPathNodeNetwork(static_cast<BPDHeader*>(block), size, what);
    };
    // LevelAsset is a static function without an object of its own, so it reaches the blocks of
    // the running test through this pointer.
    s_level = this;
  }
  void TearDown() override {
    // The blocks are given up before the base fixture is taken down, the reverse of the order in
    // SetUp.
    Forget();
    s_level = nullptr;
    NetworkFixture::TearDown();
  }
  // Level end: the property data, the network and the level's blocks are forgotten.
  void Forget() {
    // The property memory and the path finder are cleared before the blocks are freed, because the
    // area array points straight into one of those blocks and would otherwise refer to freed
    // memory.
    FreePropertyMemory();
    Manager().Shutdown();
    for (Given& given : m_given) VOP_free(given.block);
    m_given.clear();
  }

  // The level data's block of that field: the bytes copied into console memory.
  uint8_t* Give(uint32_t field, const std::vector<uint8_t>& bytes) {
    // The returned pointer is the loader's own copy and stays valid until Forget. The caller's
    // vector remains untouched, so a test can compare the two to see what loading has written.
    void* block = VOP_alloc("test level block", static_cast<int32_t>(bytes.size()), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    m_given.push_back({field, block, static_cast<uint32_t>(bytes.size())});
    return static_cast<uint8_t*>(block);
  }
  // A level's first load; what it printed.
  static std::string Load() {
    // Refusals are reported on standard output, so the captured text is the loader's whole
    // verdict; an empty string means that it had nothing to complain about. The argument false
    // marks a first load, true a restart.
    testing::internal::CaptureStdout();
    LoadPropertyAndPBSPData(false);
    return testing::internal::GetCapturedStdout();
  }
  // Tells which block the network came from by where the area array starts. The range is half
  // open: the address just past the block does not count as inside.
  static bool AreasLieIn(const uint8_t* block, size_t size) {
    const auto* areas = reinterpret_cast<const uint8_t*>(g_pPathFindingAreas);
    return areas >= block && areas < block + size;
  }

 private:
  struct Given {
    uint32_t field;
    void* block;
    uint32_t size;
  };
  // A field that was not given yields null and size 0, which is how a test expresses that the
  // level has no such block. The search stops at the first match, so a block left over from an
  // earlier case would hide a newer one of the same field.
  static void* LevelAsset(uint32_t field, uint32_t* size) {
    *size = 0;
    if (s_level == nullptr) return nullptr;
    for (const Given& given : s_level->m_given) {
      if (given.field != field) continue;
      *size = given.size;
      return given.block;
    }
    return nullptr;
  }

  static inline LevelAreaNetwork* s_level = nullptr;
  // Both members are constructed before SetUp runs, so they see the hooks as they stood before
  // this fixture replaces them.
  kestrel::test::SavedHooks<kestrel::game::Services> m_hooks{kestrel::game::g_services};
  kestrel::test::SavedHooks<kestrel::scriptobjects::Steps> m_steps{kestrel::scriptobjects::g_steps};
  std::vector<Given> m_given;
};

TEST_F(LevelAreaNetwork, PropertyDataAloneCarriesTheNetworkAndARestartImportsNothingAgain) {
  const std::vector<uint8_t> bytes = PropertyData(F::kAreaNetworkVersion);
  uint8_t* block = Give(LevelPropertyDataField::kPropertyBlock, bytes);
  EXPECT_EQ(Load(), "");
  ASSERT_EQ(g_iNumPathFindingAreas, 4);
  EXPECT_TRUE(AreasLieIn(block, bytes.size()));
  // Areas are numbered in source order, A to D as 0 to 3. The point 15,5 lies in B, which spans x
  // 10 to 20 and y 0 to 10, hence 1; the point 5,15 lies in C, hence 2.
  EXPECT_EQ(CAreaPathNode::GetIndexByPathNode(CAreaPathNode::GetClosestPathNode({15, 5, 0})), 1);
  EXPECT_EQ(CAreaPathNode::GetIndexByPathNode(CAreaPathNode::GetClosestPathNode({5, 15, 0})), 2);
  // A and B share the edge at x = 10 from y = 0 to 10, so A must have a link edge towards B; a
  // negative index would mean that it has none.
  EXPECT_GE(Area(0)->GetLinkEdgeIndex(Area(1)), 0);
  // The records and the network share the block without disturbing each other.
  EXPECT_EQ(FlexPropDatabase::GetNumProperties(), 1);
  EXPECT_STREQ(FlexPropDatabase::FindProperty(ZQ::CRC32::CalcString("Door")).GetTheClassName(), "Trigger");

  // The snapshot is taken after the first load, so the comparison below covers just what the
  // restart writes. A second import into the same block would show up as changed bytes or as a
  // moved area array.
  const std::vector<uint8_t> imported(block, block + bytes.size());
  const CAreaPathNode* areas = g_pPathFindingAreas;
  LoadPropertyAndPBSPData(true);
  EXPECT_EQ(std::memcmp(imported.data(), block, bytes.size()), 0);
  EXPECT_EQ(g_pPathFindingAreas, areas);
  EXPECT_EQ(g_iNumPathFindingAreas, 4);
}

TEST_F(LevelAreaNetwork, TheLevelsSeparatePathFindingBlockWinsOverTheCarriedNetwork) {
  // The carried network has one area and the separate one has four, so the number of areas alone
  // tells which was imported.
  const char* oneArea = R"(
class Trigger
object Door Trigger
area Only 0,0,0 5,0,0 5,5,0 0,5,0
)";
  const std::vector<uint8_t> properties = PropertyData(F::kAreaNetworkVersion, oneArea);
  const uint8_t* propertyBlock = Give(LevelPropertyDataField::kPropertyBlock, properties);
  // The same four squares as in the text source, here given as smallest x and y followed by
  // largest x and y.
  kestrel::tools::AreaNetworkSource square;
  square.areas = {Rect("A", 0, 0, 10, 10), Rect("B", 10, 0, 20, 10), Rect("C", 0, 10, 10, 20),
                  Rect("D", 10, 10, 20, 20)};
  const std::vector<uint8_t> separate = navtest::Block(square);
  const uint8_t* separateBlock = Give(LevelPropertyDataField::kPathFindingBlock, separate);
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(g_iNumPathFindingAreas, 4);
  EXPECT_TRUE(AreasLieIn(separateBlock, separate.size()));
  // The carried network is left as it was written.
  EXPECT_EQ(std::memcmp(properties.data(), propertyBlock, properties.size()), 0);
}

TEST_F(LevelAreaNetwork, PropertyDataOfAnotherVersionOrNoneHandsOnNoNetwork) {
  // Each row says which blocks the level has and the complete text expected from the load. The
  // version matters just in rows that have property data.
  const struct {
    const char* name;
    bool propertyData;
    uint32_t version;
    bool separate;
    const char* message;
  } cases[] = {
      {"version 12 alone", true, 12, false,
       "level 2_1: its property data of version 12 carries no area network; its agents find no paths\n"},
      {"version 12 with a separate block", true, 12, true,
       "level 2_1: its path-finding block is not read: the level has no property data of version 13\n"},
      {"no property data with a separate block", false, 0, true,
       "level 2_1: its path-finding block is not read: the level has no property data of version 13\n"},
  };
  kestrel::tools::AreaNetworkSource square;
  // Two areas are enough: had the separate block been read, the count below would be 2 instead of
  // 0.
  square.areas = {Rect("A", 0, 0, 10, 10), Rect("B", 10, 0, 20, 10)};
  for (const auto& c : cases) {
    if (c.propertyData) Give(LevelPropertyDataField::kPropertyBlock, PropertyData(c.version));
    if (c.separate) Give(LevelPropertyDataField::kPathFindingBlock, navtest::Block(square));
    // The whole output is compared, so an additional message would fail the row as much as a
    // missing one.
    EXPECT_EQ(Load(), c.message) << c.name;
    EXPECT_EQ(g_iNumPathFindingAreas, 0) << c.name;
    // The refusal concerns the network alone: the one placed record is still loaded from version
    // 12 data.
    EXPECT_EQ(FlexPropDatabase::GetNumProperties(), c.propertyData ? 1 : 0) << c.name;
    // Without this the next row would still find the blocks of the previous one.
    Forget();
  }
}

TEST_F(LevelAreaNetwork, ADamagedCarriedNetworkIsRefusedNamingTheLevelAndTheScriptsStay) {
  const std::vector<uint8_t> good = PropertyData(F::kAreaNetworkVersion);
  // The offsets used by the damaging functions come from the intact block, so they stay right if
  // the writer lays the block out differently.
  const F::BPDHeader header = HeaderOf(good);
  const uint32_t areas = header.pathFindingAreas;
  const std::string where = "level 2_1's area network in its property data (FileTypeBPD): ";
  // Each row damages one thing. Several expected messages stop at "offset", before the number that
  // depends on the layout. The offset 0xFFFFFFF0 lies 16 bytes short of the 32-bit limit, so
  // adding a table size to it could wrap round to a small value, and the count 0xFFFFFFFF is
  // reported as the signed number -1.
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    int areasLeft;  // 0: no network
    const char* message;
  } cases[] = {
      {"areas over the property records",
       [&](std::vector<uint8_t>& b) { PutWord(b, offsetof(F::BPDHeader, pathFindingAreas), header.properties); }, 0,
       "4 areas at offset"},
      {"areas inside the header",
       [&](std::vector<uint8_t>& b) { PutWord(b, offsetof(F::BPDHeader, pathFindingAreas), 8); }, 0, "4 areas at offset"},
      {"areas past the block",
       [&](std::vector<uint8_t>& b) { PutWord(b, offsetof(F::BPDHeader, pathFindingAreas), 0xFFFFFFF0u); }, 0,
       "4 areas at offset"},
      {"a million areas",
       [&](std::vector<uint8_t>& b) { PutWord(b, offsetof(F::BPDHeader, numPathFindingAreas), 1000000); }, 0,
       "1000000 areas at offset"},
      {"a negative area count",
       [&](std::vector<uint8_t>& b) { PutWord(b, offsetof(F::BPDHeader, numPathFindingAreas), 0xFFFFFFFFu); }, 0,
       "-1 areas at offset"},
      {"vertices past the block",
       [&](std::vector<uint8_t>& b) { PutWord(b, offsetof(F::BPDHeader, numVertices), 100000); }, 0,
       "100000 vertices at offset"},
      {"the partition record over the areas",
       [&](std::vector<uint8_t>& b) { PutWord(b, offsetof(F::BPDHeader, areaTree), areas); }, 0,
       "the area records overlap the vertices or the partition records"},
      {"the block cut inside the areas", [&](std::vector<uint8_t>& b) { b.resize(areas + 30); }, 0,
       "4 areas at offset"},
      {"a corner naming no vertex",
       [&](std::vector<uint8_t>& b) {
         // The first area record leads to its list of corners, and the first corner is replaced by
         // 999, far beyond the vertices of four squares. Unlike the header words, corner numbers
         // are big-endian. The tables themselves remain in bounds, so the complaint concerns area
         // 0 alone and the count stays at 4.
         uint8_t record[sizeof(BPDPathFindingArea)];
         std::memcpy(record, b.data() + areas, sizeof record);
         BPDPathFindingArea area;
         std::memcpy(&area, record, sizeof area);
         const kestrel::be_u16 wild(999);
         std::memcpy(b.data() + area.vertexIndices.address(), &wild, sizeof wild);
       },
       4, "area 0: a corner names no vertex; it is no area"},
  };
  for (const auto& c : cases) {
    // Every row starts from a fresh copy, so the damage of one never carries over into the next.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    Give(LevelPropertyDataField::kPropertyBlock, bytes);
    const std::string printed = Load();
    // A search rather than an equality, because the row's message is just the beginning of what is
    // printed after the common prefix.
    EXPECT_NE(printed.find(where + c.message), std::string::npos) << c.name << ": " << printed;
    EXPECT_EQ(g_iNumPathFindingAreas, c.areasLeft) << c.name;
    // The placed record survives each kind of damage, even the block cut short inside the areas.
    EXPECT_EQ(FlexPropDatabase::GetNumProperties(), 1) << c.name;
    Forget();
  }
}

}  // namespace
