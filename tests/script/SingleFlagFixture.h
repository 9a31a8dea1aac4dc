#pragma once
// What the tests of the single-flag modes share: players' avatars in the scene whose
// nodes the settings' score resolves to their side and index, a fresh level of two
// Allied players and one Axis player in a team game or free for all with one view whose
// compass markers are recorded, and the placed object and triggers made from records. Everything changed is given back.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "tests/support/RecordTriggers.h"

namespace single_flag_test {

// A player's avatar in the scene: side, index, place and what he carries.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int team, int index) : m_team(team), m_index(index) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  SceneNode* GetAvatarNode() override { return this; }
  int GetTeamEnum() const override { return m_team; }
  int GetPlayerIndex() const override { return m_index; }
  bool CTFHasFlag() const override { return carries; }
  void SetCTFHasFlag(bool has) override { carries = has; }
  int32_t GetCTFFlagType() const override { return flagType; }
  void SetCTFFlagType(int32_t type) override { flagType = type; }
  bool IsDying() const override { return dying; }
  void Enable(uint32_t flags) override { m_flags |= flags; }
  void Disable(uint32_t flags) override { m_flags &= ~flags; }
  bool IsEnabled(uint32_t flags) const override { return (m_flags & flags) == flags; }
  void PlaceAt(const CVector3& position) {
    CMatrix place(true);
    place.SetPos(position);
    SetTMLocalToWorld(place);
  }

  bool carries = false;
  bool dying = false;
  int32_t flagType = 0;

 private:
  uint32_t m_flags = 0;
  int m_team;
  int m_index;
};

// The markers the modes put on the views' compasses: number, side, place, flashing.
struct Marker {
  uint32_t number = 0;
  int team = 0;
  CVector3 position{0.0f, 0.0f, 0.0f};
  bool flashing = false;
};
inline std::vector<Marker> g_markers;

template <class Mode>
class SingleFlagTest : public testing::Test {
 protected:
  void SetUp() override {
    CDestructorQueue::InitClass();
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedLimit_ = g_GameSettings.GetMPPointLimit();
    savedNodePlayer_ = kestrel::game::g_services.mpNodePlayer;
    kestrel::game::g_services.mpNodePlayer = NodePlayer;
    savedSteps_ = kestrel::script::g_steps;
    kestrel::script::Steps& steps = kestrel::script::g_steps;
    steps.markTeamOnCompass = [](CCamera&, uint32_t number, int team, const CVector3& position) {
      g_markers.push_back({number, team, position, false});
    };
    steps.unmarkOnCompass = [](CCamera&, uint32_t number) {
      std::erase_if(g_markers, [number](const Marker& marker) { return marker.number == number; });
    };
    steps.flashOnCompass = [](CCamera&, uint32_t number, float frames, float, const CColor&) {
      for (Marker& marker : g_markers) marker.flashing |= marker.number == number && frames < 0.0f;
    };
    g_GameSettings.AttachCoreSettings(&core_);
    NewLevel(-1, true);
  }
  void TearDown() override {
    ClearLevel();
    CDestructorQueue::Reset();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    g_GameSettings.SetMPPointLimit(savedLimit_);
    g_GameSettings.AttachCoreSettings(savedCore_);
    kestrel::game::g_services.mpNodePlayer = savedNodePlayer_;
    kestrel::script::g_steps = savedSteps_;
    g_markers.clear();
  }
  void ClearLevel() {
    mode_.reset();
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
  }
  // A fresh level with the match's limit: Allied players 0 and 2, Axis player 1.
  void NewLevel(int32_t matchLimit, bool teamGame) {
    ClearLevel();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | (teamGame ? SCoreGameSettings::kTeamGame : 0);
    core_.mpPlayerCount = 3;
    g_GameSettings.SetMPPointLimit(matchLimit);
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    MathFunSRandom(7);
    g_markers.clear();
    ASSERT_TRUE(CScene::g_scene.AddCamera(&camera_));
    for (Avatar* avatar : {&allied_, &axis_, &secondAllied_}) {
      ASSERT_TRUE(CScene::g_scene.AddAvatar(avatar));
      avatar->carries = avatar->dying = false;
      avatar->PlaceAt(CVector3(0.0f, 0.0f, 0.0f));
    }
  }
  // The mode from a placed record of those fields, and triggers after it (the mode's
  // record first).
  void MakeMode(std::vector<testsupport::RecordField> fields, std::vector<testsupport::RecordTrigger> triggers = {}) {
    triggers.insert(triggers.begin(), testsupport::RecordTrigger{"", "Mode", std::move(fields)});
    records_ = std::make_unique<testsupport::RecordTriggers>(triggers);
    ASSERT_TRUE(records_->IsMade()) << records_->Error();
    object_ = std::make_unique<BSObject>(&(*records_)[0], Mode::kClassId);
    mode_ = std::make_unique<Mode>(object_.get());
  }
  // The avatar touches the flag lying about, as the multiplayer player does.
  void Touch(Avatar& avatar) {
    constexpr int32_t flag = IAvatarContext::kPowerupSingleFlag;
    if (mode_->CanPickupFlag(flag, &avatar)) mode_->FlagPickedUp(flag, &avatar, nullptr, true);
  }
  int32_t TeamPoints(int team) const { return core_.mpTeamRoundPoints[team - 1]; }
  int32_t PlayerPoints(int player) const { return core_.mpRoundStats[player].points; }

  // The markers of the number.
  static std::vector<Marker> MarkersOf(uint32_t number) {
    std::vector<Marker> found;
    for (const Marker& marker : g_markers) {
      if (marker.number == number) found.push_back(marker);
    }
    return found;
  }

  SCoreGameSettings core_;
  CCamera camera_;  // the one view
  Avatar allied_{1, 0}, axis_{2, 1}, secondAllied_{1, 2};
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::unique_ptr<BSObject> object_;
  std::unique_ptr<Mode> mode_;

 private:
  static bool NodePlayer(const void* node, int* team, int* player) {
    const auto* avatar = dynamic_cast<const Avatar*>(static_cast<const SceneNode*>(node));
    if (avatar == nullptr) return false;
    *team = avatar->GetTeamEnum() - 1;
    *player = avatar->GetPlayerIndex();
    return true;
  }

  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedLimit_ = 0;
  bool (*savedNodePlayer_)(const void*, int*, int*) = nullptr;
  kestrel::script::Steps savedSteps_;
};

}  // namespace single_flag_test
