// The objective timer every local player's display shows for the modes that count
// down (a bomb, a flag, a hill).
#include "game/CGameSettings.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/services/ScriptSteps.h"

namespace {

// Runs `apply` on the camera of every local player's avatar (player indices 0 to the
// number of local players - 1) that has one.
template <class Apply>
void ForEachLocalPlayersCamera(Apply apply) {
  const int localPlayers = g_GameSettings.GetLocalPlayerCount();
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    if (avatar == nullptr || avatar->GetPlayerIndex() < 0 || avatar->GetPlayerIndex() >= localPlayers) continue;
    if (CCamera* camera = avatar->GetCamera()) apply(*camera);
  }
}

}  // namespace

void MPUtilities::SetObjectiveTimerVisibilityForAllPlayers(bool visible) {
  const auto show = kestrel::script::g_steps.showObjectiveTimer;
  if (show == nullptr) return;
  ForEachLocalPlayersCamera([&](CCamera& camera) { show(camera, visible); });
}

void MPUtilities::SetObjectiveTimerTicksForAllPlayers(float ticks) {
  const auto set = kestrel::script::g_steps.setObjectiveTimerTicks;
  if (set == nullptr) return;
  ForEachLocalPlayersCamera([&](CCamera& camera) { set(camera, ticks); });
}

void MPUtilities::SetObjectiveTimerTeamColorForAllPlayers(ETeam team) {
  const auto set = kestrel::script::g_steps.setObjectiveTimerColour;
  if (set == nullptr) return;
  const CColor colour = GetTeamColor(team);
  ForEachLocalPlayersCamera([&](CCamera& camera) { set(camera, colour); });
}
