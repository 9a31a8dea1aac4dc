// The tutorial pop-ups the level's tutorial-text objects ask for: which requests are
// refused, one showing and four waiting, each body once per level.

#include <gtest/gtest.h>

#include <string>

#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "ui/hud/TutorialTextManager.h"

namespace tutorial_text_manager_test {
namespace {

class Avatar : public SceneNode, public IAvatarContext {
 public:
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return isPlayer; }
  float GetHealth() const override { return health; }
  bool isPlayer = true;
  float health = 100.0f;
};

class TutorialTexts : public testing::Test {
 protected:
  void SetUp() override {
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&player_));
    TutorialTextManager::ShutdownClass();
    ASSERT_NE(TutorialTextManager::GetSingleton(), nullptr);
  }
  void TearDown() override {
    TutorialTextManager::ShutdownClass();
    CScene::g_scene.Reset();
  }
  static TutorialTextManager& Texts() { return *TutorialTextManager::GetSingleton(); }
  static void Ask(uint32_t body) { Texts().ShowTutorialMessage(body, 0, 7, TutorialTextManager::kShowOnce); }

  Avatar player_;
};

TEST_F(TutorialTexts, RefusedUntilAllowedAndWithoutABodyOrALivingPlayer) {
  Ask(5);  // a level without a tutorial-text object
  EXPECT_FALSE(Texts().IsShowing());
  Texts().SetDisabled(false);
  Ask(0);
  player_.health = 0.0f;
  Ask(5);
  player_.health = 100.0f;
  player_.isPlayer = false;
  Ask(5);
  EXPECT_FALSE(Texts().IsShowing());
  // None of the refused requests was recorded.
  player_.isPlayer = true;
  Ask(5);
  EXPECT_TRUE(Texts().IsShowing());
}

TEST_F(TutorialTexts, OneShowsFourWaitAndEachBodyOncePerLevel) {
  Texts().SetDisabled(false);
  Ask(0x51);
  ASSERT_TRUE(Texts().IsShowing());
  // Texts the string table lacks show as placeholders naming the id.
  EXPECT_EQ(std::string(Texts().GetBodyText()), "zzzCouldn't find Plinth alias 51");
  EXPECT_EQ(std::string(Texts().GetTitleText()), "zzzTITLE");
  EXPECT_EQ(Texts().GetIconId(), 7u);
  for (uint32_t body : {0x52u, 0x53u, 0x51u, 0x54u, 0x55u, 0x56u}) Ask(body);
  EXPECT_EQ(Texts().GetPendingCount(), TutorialTextManager::kMaxPending);
  TutorialTextManager::RestartClass();
  EXPECT_FALSE(Texts().IsShowing());
  EXPECT_FALSE(Texts().IsDisabled());
  Ask(0x51);
  EXPECT_TRUE(Texts().IsShowing());
}

}  // namespace
}  // namespace tutorial_text_manager_test
