/*
 * Sets up the local players' avatars and cameras, draws on the compasses of the scene's views,
 * finds the ground under a point and works out who won a round. Game settings and the scene are
 * read afresh on each call, and nothing is kept here between calls. The display is reached through
 * optional function pointers in g_steps, tested for null before use. GetRoundWinner gathers the
 * avatars through GetRoundStandings, hands the numbers to DecideClockWinner and turns its answer
 * back into a player.
 */
#include "script/match/MPUtilities.h"

#include <span>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "player/control/CPlayerController.h"
#include "player/interfaces/ILocalPlayer.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/match/RoundStandings.h"
#include "script/services/ScriptSteps.h"
#include "world/HavokBase.h"

int MPUtilities::SplitLayoutOfPlayer(int index, int localPlayers, bool verticalSplit) {
  switch (localPlayers) {
    case 1: return 0;
    // The second of two players (index 1) gets 2 with the plain split and 4 with the vertical one.
    // For indices below the player count the code ranges do not overlap, so a layout also tells
    // how many share the screen.
    case 2: return (verticalSplit ? 3 : 1) + index;
    case 3: return 5 + index;
    default: return 8 + index;
  }
}

CCamera* MPUtilities::InitializeAvatar(ILocalPlayer* player, int index) {
  if (player == nullptr) return nullptr;
  const int layout = SplitLayoutOfPlayer(index, g_GameSettings.GetLocalPlayerCount(), g_GameSettings.IsVerticalSplit());
  player->SetPlayerIndex(index);
  player->AddController(new CPlayerController(index));
  player->Init_Create(index, 0);
  const auto newCamera = kestrel::script::g_steps.newPlayerCamera;
  CCamera* camera = newCamera != nullptr ? newCamera() : new CCamera;
  // By now the player is already created and has his controller; a null here leaves him without a
  // camera in the scene.
  if (camera == nullptr) return nullptr;
  camera->SetUpPlayerView(layout);
  camera->SetPlayerIndex(static_cast<uint8_t>(index));
  CScene::g_scene.AddCamera(camera);
  return camera;
}

namespace {

// The step on every camera of the scene.
template <class Step>
void OnEveryView(Step step) {
  for (int view = 0; view < CScene::g_scene.GetNumCameras(); ++view) {
    if (CCamera* camera = CScene::g_scene.GetCamera(view)) step(*camera);
  }
}

}  // namespace

void MPUtilities::MarkOnEveryCompass(uint32_t number, const CVector3& position) {
  const auto mark = kestrel::script::g_steps.markOnCompass;
  if (mark != nullptr) OnEveryView([&](CCamera& camera) { mark(camera, number, position); });
}

void MPUtilities::MarkTeamOnEveryCompass(uint32_t number, int team, const CVector3& position) {
  const auto mark = kestrel::script::g_steps.markTeamOnCompass;
  if (mark != nullptr) OnEveryView([&](CCamera& camera) { mark(camera, number, team, position); });
}

void MPUtilities::FlashOnEveryCompass(uint32_t number, float frames, float periodFrames, const CColor& colour) {
  const auto flash = kestrel::script::g_steps.flashOnCompass;
  if (flash != nullptr) OnEveryView([&](CCamera& camera) { flash(camera, number, frames, periodFrames, colour); });
}

void MPUtilities::UnmarkOnEveryCompass(uint32_t number) {
  const auto unmark = kestrel::script::g_steps.unmarkOnCompass;
  if (unmark != nullptr) OnEveryView([&](CCamera& camera) { unmark(camera, number); });
}

void MPUtilities::RayCastToGround(const CVector3& position, CMatrix& ground) {
  const CVector3 from = position + CVector3(0.0f, 0.0f, kGroundRayAbove);
  const CVector3 to = position - CVector3(0.0f, 0.0f, kGroundRayBelow);
  CVector3 point = from;
  float fraction = 0.0f;
  // The fraction runs along the whole 20.2-unit ray, from 0.2 above to 20 below: 0.5 puts the
  // point 10.1 under the start, which is 9.9 under the position. On a miss the point keeps its
  // first value, the start.
  if (Physics::CastRay(from, to, fraction, CLSN_ID_ENVIRONMENT_ONLY)) point = from + (to - from) * fraction;
  ground = CMatrix(true);
  ground.SetPos(point);
}

int MPUtilities::GetRoundStandings(PlayerStanding (&standings)[kMaxStandings],
                                   IAvatarContext* (&avatars)[kMaxStandings]) {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars() && count < kMaxStandings; ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    if (avatar == nullptr) continue;
    const int index = avatar->GetPlayerIndex();
    // The index is checked before it subscripts mpRoundStats. A skipped avatar takes no slot, so
    // both arrays stay packed and slot n of one belongs to slot n of the other.
    if (index < 0 || index >= SCoreGameSettings::kLocalPlayers) continue;
    standings[count] = PlayerStanding{index, avatar->GetTeamEnum(), core->mpRoundStats[index].points,
                                      core->mpRoundStats[index].kills};
    avatars[count] = avatar;
    ++count;
  }
  return count;
}

IAvatarContext* MPUtilities::AvatarOfPlayer(const Player* player) {
  if (player == nullptr) return nullptr;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    if (avatar != nullptr && avatar->AsPlayer() == player) return avatar;
  }
  return nullptr;
}

void MPUtilities::GetRoundWinner(ETeam* team, Player** player) {
  *team = ETEAM_NONE;
  *player = nullptr;
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return;
  PlayerStanding standings[kMaxStandings];
  IAvatarContext* avatars[kMaxStandings] = {};
  const int count = GetRoundStandings(standings, avatars);
  const bool teamGame = g_GameSettings.IsMultiplayerTeamGame();
  ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode();
  int32_t modeWinner = ETEAM_NONE;
  // An answer from the mode ends the decision here with the player left null; modeWinner is read
  // just when the call returns true.
  if (teamGame && mode != nullptr && mode->DecideClockWinner(&modeWinner)) {
    *team = static_cast<ETeam>(modeWinner);
    return;
  }
  const bool deathmatch = g_GameSettings.GetMPLevelObjectiveType() == CGameSettings::kObjectiveIndividualPoints;
  // Just the first `count` standings are passed, since the slots after them were not filled.
  const RoundDecision decision =
      DecideClockWinner(teamGame, deathmatch, core->mpTeamRoundPoints[0], core->mpTeamRoundPoints[1],
                        std::span<const PlayerStanding>(standings, count));
  *team = static_cast<ETeam>(decision.team);
  // The standing is a slot in the span, not a player index, so it picks the avatar at the same
  // slot; a negative one means no player won.
  if (decision.standing >= 0) *player = avatars[decision.standing]->AsPlayer();
}
