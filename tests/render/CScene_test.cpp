// The scene's avatar and camera tables, and the render services that report none
// while the level provides none of their data.

#include <gtest/gtest.h>

#include "render/CScene.h"
#include "render/CShadowManager.h"
#include "render/FreeFlyCamera.h"
#include "render/SceneNode.h"
#include "render/SharedTextures.h"

namespace {

// Keeps the step it is given, so a test can see that the scene's update reached this node. A value
// still at 0 means the node was not stepped.
class SteppedNode : public SceneNode {
 public:
  void BeginUpdate(float dt) override { lastStep = dt; }
  float lastStep = 0.0f;
};

TEST(Scene, AvatarsAreReturnedByLocalIndexAndOthersAreNone) {
  CScene scene;
  SteppedNode first, second;
  EXPECT_EQ(scene.GetAvatar(0), nullptr);
  ASSERT_TRUE(scene.AddAvatar(&first));
  ASSERT_TRUE(scene.AddAvatar(&second));
  EXPECT_EQ(scene.GetAvatar(0), &first);
  EXPECT_EQ(scene.GetAvatar(1), &second);
  // With two avatars added, index 2 is the first unused slot, 4 is one past the last of the four
  // slots and -1 lies below the table. Each must give null.
  for (int index : {-1, 2, 4}) EXPECT_EQ(scene.GetAvatar(index), nullptr) << index;
  EXPECT_EQ(scene.GetCamera(0), nullptr);
}

TEST(Scene, AFifthAvatarIsRefused) {
  CScene scene;
  SteppedNode nodes[5];
  // The four slots fill first. The fifth add must report false and leave the count at 4.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(scene.AddAvatar(&nodes[i]));
  EXPECT_FALSE(scene.AddAvatar(&nodes[4]));
  EXPECT_EQ(scene.GetNumAvatars(), 4);
}

TEST(Scene, UpdateStepsTheAvatarsAndResetEmptiesTheScene) {
  CScene scene;
  SteppedNode avatar;
  scene.AddAvatar(&avatar);
  scene.Update(2.0f);
  EXPECT_FLOAT_EQ(avatar.lastStep, 2.0f);
  // The reset must drop the avatar's pointer, so slot 0 reads as null again.
  scene.Reset();
  EXPECT_EQ(scene.GetAvatar(0), nullptr);
  EXPECT_EQ(scene.GetWorld(), nullptr);
}

TEST(RenderServices, SingletonsExistAndTheFreeCameraIsOff) {
  EXPECT_NE(SharedTextures::GetSingleton(), nullptr);
  EXPECT_EQ(CShadowManager::GetSingleton(), CShadowManager::GetSingleton());
  EXPECT_FALSE(IsFreeFlyCameraOn());
}

}  // namespace
