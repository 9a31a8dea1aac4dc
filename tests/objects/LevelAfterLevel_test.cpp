// Levels loaded one after another in one process, as the outer level loop runs them:
// every static-mesh image a level fixed up is released at its end, whoever made its
// instances (a weapon, an animated-object definition, a mesh actor), with its model
// modules' loaders, so an image of the next level at the same address is read afresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StaticObjectFixture.h"
#include "core/ResourceTypeHandlers.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/MeshActorManager.h"
#include "objects/WeaponProperties.h"
#include "render/CStaticMesh.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tools/writers/StaticMeshWriter.h"
#include "tools/writers/StaticObjectWriter.h"

// This file's names stay its own when test files are compiled together.
namespace level_after_level_test {

namespace {

using objects_test::Id;
using Loading::ResourceManager::DefaultType;
namespace tools = kestrel::tools;

class LevelAfterLevel : public objects_test::StaticObjectLevel {
 protected:
  void SetUp() override {
    StaticObjectLevel::SetUp();
    kestrel::test::RegisterWeaponRecords();
    IAnimObjectFactory::InitClass();
    MeshActor::Manager::InitClass();
    // A sphere model with one material animation over its first geometry.
    tools::StaticMeshSource mesh;
    mesh.models[0] = meshtest::ModelFile("section .data\nmodel m sphere=0,0,1,1\n");
    tools::StaticMeshMaterialAnim animation;
    animation.keys.push_back({0, 0, 1, 1, 0, 0, 0});
    mesh.materialAnims.push_back(animation);
    std::string error;
    ASSERT_TRUE(tools::WriteStaticMeshImage(mesh, m_files["animated.msh"], error)) << error;
  }
  void TearDown() override {
    EndLevel();
    kestrel::test::UnregisterWeaponRecords();
    StaticObjectLevel::TearDown();
  }

  // The level's end in the program's order: the animated objects, the weapons, then
  // the static objects (the fixture's), the mesh actors, the meshes' images and the
  // assets.
  static void EndLevel() {
    IAnimObjectFactory::GetSingleton()->Shutdown();
    CWeaponFactory::Shutdown();
    StaticObjectFactory::Shutdown();
    MeshActor::Manager::Shutdown();
    StaticObjectLevel::EndLevel();
  }

  // Reads a level: the mesh assets and static-object types of `objects`, then the
  // records of `records` (level-stream text naming the meshes by their names).
  void ReadLevel(const std::string& objects, const std::vector<tools::LevelStreamResource>& records) {
    tools::LevelStreamDescription description;
    std::string error;
    const auto loadFile = [&](const std::string& file, std::vector<uint8_t>& bytes, std::string& message) {
      auto found = m_files.find(file);
      if (found == m_files.end()) return message = "no file " + file, false;
      bytes = found->second;
      return true;
    };
    ASSERT_TRUE(tools::AppendStaticObjectRecords(objects, loadFile, description, error)) << error;
    for (const tools::LevelStreamResource& record : records) description.resources.push_back(record);
    ASSERT_TRUE(render_test::LoadLevelStream(tools::BuildLevelStream(description)));
    RenderNodeFactory::Init(RenderNodeFactory::Counts{8, 0, 0, 0});
    StaticObjectFactory::Init(StaticObjectFactory::Counts{8, 8, 8});
    MeshActor::Manager::PostInit();
  }

  static tools::LevelStreamResource Record(const char* name, const char* type, uint32_t field, uint32_t kind,
                                           const char* asset) {
    tools::LevelStreamResource record;
    record.id = Id(name);
    record.type = Id(type);
    record.fields.push_back(tools::LevelStreamWords(field, kind, {Id(asset)}));
    return record;
  }
};

constexpr uint32_t kMeshField = 0x415D9568;            // mesh actors' and static objects' mesh
constexpr uint32_t kAnimObjectMainMesh = 0xC0800CA4;  // an animated object's main body, level 0

// The probe's data: level 1 gives a weapon a static mesh with one material animation;
// level 2 a static-object type whose mesh count is 2 over an image of the same size,
// which lands where level 1's was. Level 2 takes its image as one never fixed up, and
// ends without reading its file offsets as addresses.
TEST_F(LevelAfterLevel, AWeaponMeshImageIsForgottenWithItsLevel) {
  ReadLevel("mesh animated animated.msh\n",
            {Record("Rifle", "EnemyWeaponType", ResourceManager::EnemyWeaponHandler::sMeshFieldID, 2, "animated")});
  const ResourceManager::EnemyWeaponDefStruct* rifle = CWeapon::GetEnemyWeaponHandler()->FindDefinition(Id("Rifle"));
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(rifle->mesh, nullptr);
  StaticMesh* first = rifle->mesh->GetImage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CStaticMesh::GetMaterialAnimCount(first), 1u);
  EndLevel();

  ReadLevel("mesh animated animated.msh\nobject Wagon mesh=animated mesh-count=2\n", {});
  StaticMesh* second = static_cast<StaticMesh*>(DefaultType::FindAsset(Id("animated"), nullptr));
  ASSERT_EQ(second, first) << "the two levels' images must share an address for this case";
  EXPECT_EQ(StaticObjectFactory::StaticObjectHandler::GetSingleton()->GetStaticObjectDef(Id("Wagon"))->mesh, nullptr);
  EXPECT_EQ(CStaticMesh::GetMaterialAnimCount(second), 0u);
  EndLevel();
}

// What the memory holds free: the free bytes of every heap, then the blocks of every
// small-block pool in use (small requests never reach the heaps).
std::vector<int32_t> FreeMemory() {
  std::vector<int32_t> free;
  for (int id = 0; id < kMemClassCount; ++id) {
    if (memclass[id] != nullptr) free.push_back(MEM_totalunused(id));
  }
  for (const MemPool& pool : g_smallPool) free.push_back(-static_cast<int32_t>(pool.UsedCount()));
  return free;
}

// Whoever made a level's mesh instances, the level's end releases their images' model
// modules (their loaders are the heaps' again): animated-object definitions and mesh
// actors as well as weapons and static objects; the next level's meshes over the same
// assets are fixed up afresh.
TEST_F(LevelAfterLevel, EveryOwnersMeshImagesAreReleasedAtTheLevelsEnd) {
  const std::vector<tools::LevelStreamResource> records = {
      Record("Door", "AnimObjectType", kAnimObjectMainMesh, 2, "door"),
      Record("Lantern", "MeshActorType", kMeshField, 2, "lantern"),
      Record("Rifle", "EnemyWeaponType", ResourceManager::EnemyWeaponHandler::sMeshFieldID, 2, "rifle"),
  };
  const std::string objects =
      "mesh door crate.msh\nmesh lantern crate.msh\nmesh rifle animated.msh\nmesh box crate.msh\nobject Box mesh=box\n";
  std::vector<std::vector<int32_t>> freeAfterEachEnd;
  for (int level = 0; level < 3; ++level) {
    ReadLevel(objects, records);
    for (const char* asset : {"door", "lantern", "rifle", "box"}) {
      auto* image = static_cast<StaticMesh*>(DefaultType::FindAsset(Id(asset), nullptr));
      ASSERT_NE(image, nullptr) << asset;
      EXPECT_GT(static_cast<int32_t>(image->instanceCount), 0) << asset << " in level " << level + 1;
      EXPECT_NE(image->models[0].get(), nullptr) << asset << " in level " << level + 1;
    }
    EndLevel();
    freeAfterEachEnd.push_back(FreeMemory());
  }
  EXPECT_EQ(freeAfterEachEnd[1], freeAfterEachEnd[0]);
  EXPECT_EQ(freeAfterEachEnd[2], freeAfterEachEnd[0]);
}

}  // namespace

}  // namespace level_after_level_test
