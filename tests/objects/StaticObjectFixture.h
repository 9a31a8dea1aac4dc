#pragma once
// A level of static objects for the object tests: the asset table, the default
// handler, the physics world and a static mesh "crate.msh" (a unit sphere centred 1
// unit up, with an attach point 7 at (0, 0, 2)); LoadLevel reads object types from
// a level stream and sizes the pools as the load phase does. TearDown ends the level
// as the program does and puts the settings back.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceTypeHandlers.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "objects/CStaticObject.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "render/RenderNodeFactory.h"
#include "tests/render/RelocationStream.h"
#include "tests/render/StaticMeshFixture.h"
#include "tools/writers/StaticObjectWriter.h"
#include "world/HavokBase.h"

namespace objects_test {

using Loading::ResourceManager::DefaultType;

inline uint32_t Id(const char* name) { return kestrel::tools::LevelStreamId(name); }

class StaticObjectLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(DefaultType::InitClass());
    StaticObjectFactory::InitClass();
    ASSERT_TRUE(CreateHavokWorld());
    m_core.TotalReset();
    m_savedCore = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&m_core);
    // A unit sphere centred 1 unit up, with an attach point 7 at (0, 0, 2).
    kestrel::tools::StaticMeshSource mesh;
    mesh.models[0] = meshtest::ModelFile("section .data\nmodel m sphere=0,0,1,1\n");
    kestrel::tools::StaticMeshAttachPoint point;
    point.id = 7;
    point.matrix[3][2] = 2.0f;
    mesh.attachPoints.push_back(point);
    std::string error;
    ASSERT_TRUE(kestrel::tools::WriteStaticMeshImage(mesh, m_files["crate.msh"], error)) << error;
  }
  void TearDown() override {
    EndLevel();
    g_GameSettings.AttachCoreSettings(m_savedCore);
    ReleaseHavokWorld();
  }

  // The level's end, as the program runs it: objects, meshes, then the assets.
  static void EndLevel() {
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    StaticObjectFactory::Shutdown();
    RenderNodeFactory::Shutdown();
    CStaticMesh::ReleaseAllImages();
    System::AssetTable::Shutdown();
    DefaultType::GetSingleton()->Shutdown();
  }

  // Reads the object types of the source from a level stream, then starts the level
  // as its load phase does.
  void LoadLevel(const std::string& source, int32_t objects = 8) {
    kestrel::tools::LevelStreamDescription description;
    std::string error;
    const auto loadFile = [&](const std::string& file, std::vector<uint8_t>& bytes, std::string& message) {
      auto found = m_files.find(file);
      if (found == m_files.end()) return message = "no file " + file, false;
      bytes = found->second;
      return true;
    };
    ASSERT_TRUE(kestrel::tools::AppendStaticObjectRecords(source, loadFile, description, error)) << error;
    ASSERT_TRUE(render_test::LoadLevelStream(kestrel::tools::BuildLevelStream(description)));
    RenderNodeFactory::Init(RenderNodeFactory::Counts{objects, 0, 0, 0});
    StaticObjectFactory::Init(StaticObjectFactory::Counts{objects, objects, objects});
  }

  // An object of the type placed at the position, initialised and in the scene.
  static CStaticObject* Place(const char* type, const CVector3& position) {
    CStaticObject* object = StaticObjectFactory::CreateStaticObject(Id(type), 0, nullptr, nullptr, -1);
    if (object == nullptr) return nullptr;
    object->SetPosition(position);
    object->Init();
    CScene::g_scene.Add(*object, nullptr);
    return object;
  }

  meshtest::LinkedMeshes m_device;
  std::map<std::string, std::vector<uint8_t>> m_files;
  // Console memory: the settings block is a static of the program image.
  static inline SCoreGameSettings s_core;
  SCoreGameSettings& m_core = s_core;
  SCoreGameSettings* m_savedCore = nullptr;
};

}  // namespace objects_test
