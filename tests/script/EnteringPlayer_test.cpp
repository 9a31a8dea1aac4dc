// The player a trigger's event names: the avatar whose script object sent it, or the
// avatar it carries as its data; any other data names nobody and is never read.

#include <gtest/gtest.h>

#include "core/CVector3.h"
#include "game/IEvent.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/triggers/EnteringPlayer.h"
#include "scriptobjects/BSObject.h"

namespace entering_player_test {
namespace {

// Builds events with different senders and data and checks which player, if any, is read from
// them. Avatar joins the two ways to name a player: it is in the scene under its own address and
// it owns a script object. An event that matches neither gives index -1 and a null player.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int index, BSObject* script) : m_index(index), m_script(script) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  int GetPlayerIndex() const override { return m_index; }
  BSObject* GetScriptObject() const override { return m_script; }

 private:
  int m_index;
  BSObject* m_script;
};

TEST(EnteringPlayer, TheSenderOrTheCarriedAvatarNamesThePlayer) {
  BSObject script{nullptr, 0};
  BSObject stranger{nullptr, 0};
  Avatar avatar{1, &script};
  CVector3 position(1.0f, 2.0f, 3.0f);
  CScene::g_scene.Reset();
  // The avatar is a local, so the scene is reset at the end, before it goes out of scope.
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
  const struct {
    const char* what;
    void* data;
    BSObject* sender;
    int index;
  } cases[] = {{"sent by his script object", nullptr, &script, 1},
               {"carrying his avatar", static_cast<SceneNode*>(&avatar), nullptr, 1},
               {"sent by another object", nullptr, &stranger, -1},
               {"carrying a position", &position, &stranger, -1},
               {"carrying nothing", nullptr, nullptr, -1}};
  for (const auto& c : cases) {
    // Both lookups get the same event and must agree: -1 goes with null.
    const BSScriptEvent event(80, c.data, c.sender);
    EXPECT_EQ(EnteringPlayerIndex(event), c.index) << c.what;
    EXPECT_EQ(EnteringPlayer(event) != nullptr, c.index >= 0) << c.what;
  }
  // It has the same id, 80, but no sender or data to look at.
  EXPECT_EQ(EnteringPlayer(SimpleEvent(80)), nullptr) << "not a script event";
  CScene::g_scene.Reset();
}

}  // namespace
}  // namespace entering_player_test
