#include "script/objectives/SingleFlag.h"

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "objects/DumpObjects.h"
#include "render/CColor.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"

namespace single_flag {

namespace {

// The mode's text messages are of the first type.
constexpr int32_t kMessageType = 0;
const CColor kFlashColour{255, 255, 0, 200};

CStaticObject* CreateFlag(const CMatrix& place) {
  return CreateDumpObject(place, kFlagDumpType, false, false, nullptr, 0, kFlagPickup, false, nullptr, true, -1);
}

template <class Step>
void OnEveryView(Step step) {
  for (int view = 0; view < CScene::g_scene.GetNumCameras(); ++view) {
    if (CCamera* camera = CScene::g_scene.GetCamera(view)) step(*camera);
  }
}

}  // namespace

CStaticObject* CreateFlagAt(const CVector3& position) {
  CMatrix place(true);
  place.SetPos(position);
  return CreateFlag(place);
}

CStaticObject* DropFlagBelow(IAvatarContext& avatar) {
  const SceneNode* node = avatar.GetAvatarNode();
  if (node == nullptr) return nullptr;
  CMatrix ground(true);
  MPUtilities::RayCastToGround(node->GetPosition(), ground);
  return CreateFlag(ground);
}

void RemoveTouchedFlag(CStaticObject* object) {
  if (object == nullptr) return;
  if (DumpObject* lying = CDumpObjectContainer::GetSingleton().Find(object)) MarkDumpObjectForDestruction(lying);
}

void GiveFlag(IAvatarContext& avatar) {
  avatar.SetCTFFlagType(kFlagPickup);
  avatar.SetCTFHasFlag(true);
  const auto show = kestrel::script::g_steps.showPlayerMessage;
  const char* text = System::StringTable::Find(kTextFlagTaken);
  if (avatar.GetCamera() != nullptr && show != nullptr && text != nullptr) show(&avatar, kMessageType, text);
}

int PickIndex(int count) {
  if (count <= 0) return -1;
  return kestrel::core::RandomStep() % count;
}

void MarkOnEveryCompass(uint32_t number, int team, const CVector3& position) {
  const auto mark = kestrel::script::g_steps.markTeamOnCompass;
  if (mark == nullptr) return;
  OnEveryView([&](CCamera& camera) { mark(camera, number, team, position); });
}

void MarkFlashingOnEveryCompass(uint32_t number, int team, const CVector3& position) {
  MarkOnEveryCompass(number, team, position);
  const auto flash = kestrel::script::g_steps.flashOnCompass;
  if (flash == nullptr) return;
  OnEveryView([&](CCamera& camera) {
    flash(camera, number, kFlashSeconds * kTicksPerSecond, kFlashPeriodSeconds * kTicksPerSecond, kFlashColour);
  });
}

void UnmarkOnEveryCompass(uint32_t number) {
  const auto unmark = kestrel::script::g_steps.unmarkOnCompass;
  if (unmark == nullptr) return;
  OnEveryView([&](CCamera& camera) { unmark(camera, number); });
}

void AnnounceTaken(const IAvatarContext& avatar, int32_t teamMessage, int32_t playerMessage) {
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    MultiPlayerNarrator::BroadcastTeamSpecificMessage(teamMessage, avatar.GetTeamEnum());
  } else {
    MultiPlayerNarrator::BroadcastPlayerSpecificMessage(playerMessage, avatar.GetPlayerIndex());
  }
}

int32_t RoundPointsOf(const IAvatarContext& avatar) {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return 0;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    const int team = avatar.GetTeamEnum();
    return team == 1 || team == 2 ? static_cast<int32_t>(core->mpTeamRoundPoints[team - 1]) : 0;
  }
  const int player = avatar.GetPlayerIndex();
  if (player < 0 || player >= SCoreGameSettings::kLocalPlayers) return 0;
  return static_cast<int32_t>(core->mpRoundStats[player].points);
}

bool EndRoundWhenScoreEqualsLimit(IAvatarContext& avatar, int32_t limit) {
  if (limit < 1 || RoundPointsOf(avatar) != limit) return false;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    MultiPlayerLevelEnder::AddToSceneGraph(static_cast<ETeam>(avatar.GetTeamEnum()), nullptr,
                                           MultiPlayerLevelEnder::kRoundEndDelayTicks, true, true);
  } else {
    MultiPlayerLevelEnder::AddToSceneGraph(static_cast<ETeam>(1), avatar.AsPlayer(),
                                           MultiPlayerLevelEnder::kRoundEndDelayTicks, true, true);
  }
  return true;
}

const char* NameOf(const BSObject* object) {
  const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
  return trigger != nullptr ? trigger->GetName() : "?";
}

}  // namespace single_flag
