// The shared-texture block: built by its writer from shape files, delivered by the
// level stream's default handler, its images published by name and withdrawn; bad
// blocks refused whole.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceTypeHandlers.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Shape.h"
#include "RelocationStream.h"
#include "render/SharedTextures.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/SharedTextureWriter.h"

namespace {

using ZQGL::DynamicLoader;

// Builds one shape file with an entry for each name, in the order given. Every entry has the same
// four bytes of pixels, so the shapes differ by name only.
std::vector<uint8_t> ShapeFile(std::initializer_list<const char*> names) {
  std::vector<kestrel::tools::ShapeEntry> shapes;
  for (const char* name : names) {
    kestrel::tools::ShapeEntry entry;
    entry.name = name;
    entry.pixels.assign(4, 0x7F);
    shapes.push_back(entry);
  }
  return kestrel::tools::WriteShapeFile(shapes);
}

// Relies on the lookup's found flag and ignores the value it returns.
bool Published(const char* name) {
  bool found = false;
  DynamicLoader::GetRegisteredVar(name, found);
  return found;
}

// SharedTextures is a singleton, so each test has to leave it with nothing registered for the next
// one. The fixture owns the blocks made by Place and keeps them allocated until the test is over.
class SharedTextureBlock : public ::testing::Test {
 protected:
  // Names are withdrawn before the memory is freed, because the published images lie inside the
  // blocks; the other order would leave names pointing at freed memory.
  void TearDown() override {
    SharedTextures::GetSingleton()->UnregisterTextures();
    for (void* block : m_blocks) VOP_free(block);
  }
  // The block as the level holds it: in console memory.
  uint8_t* Place(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(VOP_alloc("test shared textures", static_cast<int32_t>(bytes.size()), 0));
    std::memcpy(block, bytes.data(), bytes.size());
    m_blocks.push_back(block);
    return block;
  }
  std::vector<void*> m_blocks;
};

TEST_F(SharedTextureBlock, EntriesArePublishedInOrderAndWithdrawn) {
  // Two shape files make two entries, although they hold three shapes: the count is of files, not
  // of images.
  const std::vector<uint8_t> bytes =
      kestrel::tools::BuildSharedTextureBlock({ShapeFile({"wall", "door"}), ShapeFile({"sky"})});
  // Offsets: after the 8-byte header and two entries, on 32-byte boundaries.
  ASSERT_EQ(kestrel::LoadLE32(bytes.data() + 4), 2u);
  // The header's 8 bytes and two 4-byte offsets end at 16, which rounds up to 32 for the first
  // file.
  EXPECT_EQ(kestrel::LoadLE32(bytes.data() + 8), 32u);
  EXPECT_EQ(kestrel::LoadLE32(bytes.data() + 12) % 32, 0u);
  uint8_t* block = Place(bytes);
  SharedTextures& shared = *SharedTextures::GetSingleton();
  ASSERT_TRUE(shared.RegisterTextures(block, static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(shared.GetBlock(), block);
  EXPECT_EQ(shared.GetNumEntries(), 2u);
  bool found = false;
  // The registered value is the shape's address within the placed block, here the first shape of
  // the file at offset 32, so the block must stay allocated while its names are published.
  EXPECT_EQ(DynamicLoader::GetRegisteredVar("shape_wall", found), SHAPE_fileshape(block + 32, 0));
  EXPECT_TRUE(Published("shape_door"));
  EXPECT_TRUE(Published("shape_sky"));

  // A second block replaces the first: its names are withdrawn, not left behind.
  const std::vector<uint8_t> second = kestrel::tools::BuildSharedTextureBlock({ShapeFile({"roof"})});
  // The first block is still allocated here, since the fixture frees blocks only in TearDown;
  // registering the second withdraws the first's names without an explicit unregister.
  ASSERT_TRUE(shared.RegisterTextures(Place(second), static_cast<uint32_t>(second.size())));
  EXPECT_FALSE(Published("shape_wall"));
  EXPECT_TRUE(Published("shape_roof"));

  shared.UnregisterTextures();
  EXPECT_FALSE(Published("shape_roof"));
  EXPECT_EQ(shared.GetBlock(), nullptr);
  shared.UnregisterTextures();  // nothing registered: nothing happens
}

// A block that is only its 8-byte header, with a count of 0, is valid: registering it succeeds,
// unlike the refused blocks of the next test.
TEST_F(SharedTextureBlock, AnEmptyBlockPublishesNothingAndIsForgotten) {
  const std::vector<uint8_t> bytes = kestrel::tools::BuildSharedTextureBlock({});
  ASSERT_EQ(bytes.size(), 8u);
  SharedTextures& shared = *SharedTextures::GetSingleton();
  ASSERT_TRUE(shared.RegisterTextures(Place(bytes), 8));
  EXPECT_EQ(shared.GetNumEntries(), 0u);
  shared.UnregisterTextures();
  EXPECT_EQ(shared.GetBlock(), nullptr);
}

TEST_F(SharedTextureBlock, BadBlocksAreRefusedWhole) {
  const std::vector<uint8_t> good = kestrel::tools::BuildSharedTextureBlock({ShapeFile({"good"}), ShapeFile({"bad"})});
  // Read from the block itself, so the cut-short case below follows the writer's layout instead of
  // a fixed position.
  const uint32_t secondOffset = kestrel::LoadLE32(good.data() + 12);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Returns a copy of the good block with one 32-bit word replaced, low byte first: 0x40000000 at
  // 4 stores 00 00 00 40 in bytes 4 to 7.
  auto withWord = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  // Each case breaks one thing. The count 0x40000000 times 4 bytes an entry is 2 to the 32nd,
  // which wraps to 0 in 32 bits, so a size check must not multiply that way. The entry table fills
  // bytes 8 to 15, so offset 12 lands inside it. The last case keeps the first file whole and only
  // 20 bytes of the second.
  std::vector<Case> cases = {
      {"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
      {"count past the end", withWord(4, 0x40000000)},
      {"offset inside the entry table", withWord(12, 12)},
      {"offset past the end", withWord(12, static_cast<uint32_t>(good.size()))},
      {"shape file cut short", std::vector<uint8_t>(good.begin(), good.begin() + secondOffset + 20)},
  };
  SharedTextures& shared = *SharedTextures::GetSingleton();
  for (const Case& c : cases) {
    // A refusal is reported on standard output, captured here so the test can look for the block's
    // name in it.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shared.RegisterTextures(Place(c.bytes), static_cast<uint32_t>(c.bytes.size()), "bad.tex")) << c.what;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shared.GetBlock(), nullptr) << c.what;
    // In the cases that spoil only the second entry the first file is still sound, yet its name
    // must not be published either.
    EXPECT_FALSE(Published("shape_good")) << c.what;
    EXPECT_NE(printed.find("bad.tex"), std::string::npos) << c.what << ": " << printed;
  }
  EXPECT_FALSE(shared.RegisterTextures(nullptr, 0));
}

TEST_F(SharedTextureBlock, TheLevelStreamDeliversTheBlockToTheRegistry) {
  using Loading::ResourceManager::DefaultType;
  VOP_startmemory();
  System::Registry::Manager::InitClass();
  // Both assertions come before the service hook is replaced, so a failure here leaves the hook
  // untouched.
  ASSERT_TRUE(System::AssetTable::InitClass());
  ASSERT_TRUE(DefaultType::InitClass());
  auto& services = kestrel::core::g_services;
  const auto saved = services.sharedTexturesRegister;
  // Stands in for the registration service, so that a block delivered by the stream reaches the
  // same singleton the other tests call directly.
  services.sharedTexturesRegister = [](void* data, uint32_t size) {
    SharedTextures::GetSingleton()->RegisterTextures(data, size);
  };

  kestrel::tools::LevelStreamField field;
  field.id = kestrel::tools::LevelStreamId("data");
  field.kind = 9;
  field.data = kestrel::tools::BuildSharedTextureBlock({ShapeFile({"lamp"})});
  kestrel::tools::LevelStreamResource resource;
  resource.id = kestrel::tools::LevelStreamId("shared_textures");
  resource.type = kestrel::tools::kSharedTextureResourceType;
  resource.fields.push_back(field);
  kestrel::tools::LevelStreamDescription description;
  description.resources.push_back(resource);
  EXPECT_TRUE(render_test::LoadLevelStream(kestrel::tools::BuildLevelStream(description)));
  EXPECT_TRUE(Published("shape_lamp"));
  // The stream has been terminated and the bytes it was read from are gone by now, yet the block
  // is still registered: its memory outlasts the load and belongs to the asset table.
  EXPECT_NE(SharedTextures::GetSingleton()->GetBlock(), nullptr);

  // Shutdown order: the names go before the asset table frees the block.
  SharedTextures::GetSingleton()->UnregisterTextures();
  EXPECT_FALSE(Published("shape_lamp"));
  System::AssetTable::Shutdown();
  DefaultType::GetSingleton()->Shutdown();
  // The services are global, so the earlier hook is put back for the tests that run later.
  services.sharedTexturesRegister = saved;
}

}  // namespace
