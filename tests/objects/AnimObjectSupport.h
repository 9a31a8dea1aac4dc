/*
 * Turns joint lines into a skeleton image and image bytes into a text value, which a test can
 * splice into the level text it hands to Parse. Parse builds a binary stream from that text and
 * pumps it until it completes or fails. The managers involved are process-wide, so SetUp installs
 * the default handler before any parsing and TearDown shuts the managers down again.
 */
#pragma once
// Fixtures of the animated-object tests: the level stream read through the program's
// handlers (assets in the asset table, animated-object definitions in the factory),
// with everything the tests change put back afterwards.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "anim/Skeleton.h"
#include "anim/SoldierAnimationController.h"
#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "objects/IAnimObjectFactory.h"
#include "render/CStaticMesh.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "render/RenderNodeFactory.h"
#include "tests/support/EventLog.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/SkeletonWriter.h"

namespace anim_test {

namespace RM = Vantor::ResourceManager;

using EventLog = testsupport::EventLog;

// A stream value holding the bytes.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  // Two upper-case digits follow per byte, so {0x0A, 0xFF} gives x:0AFF; no bytes give just the
  // prefix.
  std::string text = "x:";
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

// A skeleton image from joint lines.
inline std::vector<uint8_t> SkeletonImage(const std::string& joints) {
  kestrel::tools::SkeletonSource source;
  std::string error;
  // A fatal assertion cannot be used in a function that returns a value, so after a parse error
  // the test is marked failed but an image is still written.
  EXPECT_TRUE(kestrel::tools::ParseSkeletonSource(joints, source, error)) << error;
  return kestrel::tools::WriteSkeletonImage(source);
}

class LevelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
    // Must be read before the next line replaces it, as TearDown registers it again.
    m_savedDefault = RM::GetDefaultHandler();
    RM::RegisterDefault(Loading::ResourceManager::g_DefaultHandler);
    IAnimObjectFactory::InitClass();
    SoldierAnimationController::Shutdown();  // the soldiers' joint sets of an earlier level
  }
  void TearDown() override {
    CScene::g_scene.Unlock();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    IAnimObjectFactory::GetSingleton()->Shutdown();
    RenderNodeFactory::Shutdown();
    SoldierAnimationController::Shutdown();
    ORVO::Character::Skeleton::Shutdown();
    CStaticMesh::ReleaseAllImages();
    System::AssetTable::Shutdown();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
    RM::RegisterDefault(m_savedDefault);
  }
  // Parses the stream text whole.
  static void Parse(const std::string& text) {
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
    // Returns from Parse only; the calling test carries on.
    ASSERT_FALSE(bytes.empty()) << error;
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // The cap makes a stalled stream fail the check below instead of hanging the run.
    for (int calls = 0; calls < 10000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) {
      RM::ReadStream(stream);
    }
    // Non-fatal, so Terminate is still reached after a failure.
    EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
    RM::Terminate(stream);
  }
  static uint32_t Id(const char* name) { return kestrel::tools::LevelStreamId(name); }

 private:
  RM::Handler* m_savedDefault = nullptr;
};

}  // namespace anim_test
