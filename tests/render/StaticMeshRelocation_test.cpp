// The level stream's relocation archive reaches the static meshes' archive and is
// freed when the level is fixed up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RelocationStream.h"
#include "core/Registry.h"
#include "core/VOP.h"
#include "render/CStaticMesh.h"
#include "tools/writers/RelocatableArchiveWriter.h"

namespace {

using render_test::StreamWithArchive;
bool Load(const std::vector<uint8_t>& bytes) { return render_test::LoadLevelStream(bytes); }

TEST(StaticMeshRelocation, ArchiveFromTheLevelStreamAnswersLookupsUntilUnloaded) {
  VOP_startmemory();
  System::Registry::Manager::InitClass();
  CStaticMesh::InitClass(nullptr);
  CStaticMesh::InitClass(nullptr);  // once only
  std::vector<uint8_t> archive;
  std::string error;
  const std::vector<uint8_t> model0(40, 0xA5);
  ASSERT_TRUE(kestrel::tools::WriteRelocatableArchive({{7, model0}, {9, std::vector<uint8_t>(8, 1)}}, 32, archive,
                                                      error))
      << error;
  ASSERT_TRUE(Load(StreamWithArchive(archive)));
  ASSERT_NE(CStaticMesh::sRelocationData, nullptr);
  RelocationTable table;
  table.id = 7;
  // The caller sets the id, and the lookup fills in the size and data of the entry with that id.
  ASSERT_TRUE(CStaticMesh::sRTCFile.GetRelocationTable(table));
  EXPECT_EQ(table.size, 40);
  // Index 39 is the last of the 40 bytes, so the whole payload must be reachable and not just its
  // start.
  EXPECT_EQ(static_cast<const uint8_t*>(table.data)[39], 0xA5);

  // A second level's archive replaces the first.
  ASSERT_TRUE(Load(StreamWithArchive(archive)));
  table.id = 9;
  EXPECT_TRUE(CStaticMesh::sRTCFile.GetRelocationTable(table));

  CStaticMesh::UnloadRelocationFile();
  EXPECT_EQ(CStaticMesh::sRelocationData, nullptr);
  // Id 7 was found before the unload, so a miss here comes from the unload and not from an unknown
  // id.
  table.id = 7;
  EXPECT_FALSE(CStaticMesh::sRTCFile.GetRelocationTable(table));
}

TEST(StaticMeshRelocation, DamagedArchiveAnswersNoLookups) {
  VOP_startmemory();
  System::Registry::Manager::InitClass();
  CStaticMesh::InitClass(nullptr);
  std::vector<uint8_t> archive(32, 0);
  // Byte 19 is the low byte of the big-endian count, so this one write announces 200 entries while
  // the buffer stays at 32 bytes.
  archive[19] = 200;  // 200 entries announced, none there
  ASSERT_TRUE(Load(StreamWithArchive(archive)));
  RelocationTable table;
  // Zero is the id that zero-filled bytes would show, so a lookup that believed the count could
  // match them.
  table.id = 0;
  EXPECT_FALSE(CStaticMesh::sRTCFile.GetRelocationTable(table));
  CStaticMesh::UnloadRelocationFile();
  EXPECT_EQ(CStaticMesh::sRelocationData, nullptr);
}

}  // namespace
