// The in-level restart as the program runs it: the scene gets back the same players,
// cameras and sky, the world is asked for the same compartments, and nothing the
// restart makes is left behind.

#include <gtest/gtest.h>

#include <vector>

#include "core/MemoryLibrary.h"
#include "render/CScene.h"
#include "tests/app/ProgramStartUp.h"
#include "world/CWorldObject.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

struct SceneContents {
  std::vector<const void*> avatars;
  std::vector<const void*> cameras;
  const void* skyBox = nullptr;
  std::vector<CWorldObject::CompartmentRequest> requests;
  bool operator==(const SceneContents&) const = default;
};

SceneContents Contents() {
  const CScene& scene = CScene::g_scene;
  SceneContents contents;
  for (int i = 0; i < scene.GetNumAvatars(); ++i) contents.avatars.push_back(scene.GetAvatar(i));
  for (int i = 0; i < scene.GetNumCameras(); ++i) contents.cameras.push_back(scene.GetCamera(i));
  contents.skyBox = scene.GetSkyBox();
  if (g_pWorld != nullptr) {
    contents.requests.assign(g_pWorld->GetRequests(), g_pWorld->GetRequests() + g_pWorld->GetNumRequests());
  }
  return contents;
}

TEST(LevelRestart, TheSceneAndTheRequestedCompartmentsAreTheSameAfterARestart) {
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const SceneContents before = Contents();
  ASSERT_EQ(before.avatars.size(), 1u);
  ASSERT_EQ(before.cameras.size(), 1u);
  EXPECT_FALSE(before.requests.empty());
  const int32_t freeBefore = MEM_totalunused(0);
  Gameloop_RestartLevel();
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(MEM_totalunused(0), freeBefore);
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
