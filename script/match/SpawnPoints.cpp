/*
 * Chooses where a player enters a level and puts the avatar there on restart. The start table
 * holds trigger indices rather than pointers, so the trigger is looked up again when its placement
 * is needed. A multiplayer choice works through one shared distance array: one pass writes a
 * distance for each start that fits, the next takes out up to three of the largest, and a random
 * draw picks among them. AssignPlayerToSpawnPoint has to run before RestartPlayer, because the
 * index stored in the avatar is what links the two.
 */
#include "script/match/SpawnPoints.h"

#include <cmath>

#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The largest finite float. In the distance array it stands both for a start not measured and for
// one with no other living player to measure against.
constexpr float kFar = 3.4028235e38f;
// A candidate nearer than this to another player is passed over for the farthest.
constexpr float kTooNear = 2.0f;
// The team that also takes starts outside the current map variation.
constexpr uint8_t kAnyVariationTeam = 3;
// The front-end shell's level type.
constexpr int32_t kShellLevelType = 4;
constexpr int kCandidates = 3;

int g_playerStartIndices[kMaxPlayerStarts] = {};
int g_numPlayerStarts = 0;
// Runs parallel to g_playerStartIndices. Besides real distances it holds two marks: kFar for
// nothing measured and 0 for a start already picked.
float g_playerDistances[kMaxPlayerStarts] = {};

void CollectPlayerStarts() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (!(*trigger)->IsPlayerSpawnPoint()) continue;
    // Tested before the write, so a 65th start is reported instead of being stored past the end of
    // the array.
    if (g_numPlayerStarts == kMaxPlayerStarts) {
      PRINT_string(PRINT_CHANNEL_ALERT, "Player Starts Limit reached!\n");
      return;
    }
    g_playerStartIndices[g_numPlayerStarts++] = GetTriggerIndex(*trigger);
  }
}

bool OnShellLevel() {
  kestrel::game::CurrentLevelInfo level;
  const auto current = kestrel::game::g_services.currentLevel;
  // The order matters: the call fills the level record, and the type is read only after the call
  // has succeeded.
  return current != nullptr && current(&level) && level.type == kShellLevelType;
}

// The distance from the start to the nearest other living avatar (kFar without one).
float NearestOtherPlayer(const TriggerObject& start, const IAvatarContext& avatar) {
  CVector3 position;
  start.GetPosition(position);
  float nearest = kFar;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    const IAvatarContext* other = PlayerContextOf(node);
    // Written as a negated comparison so that a health that is not a number is skipped like a dead
    // avatar.
    if (other == nullptr || other == &avatar || !(other->GetHealth() > 0.0f)) continue;
    const CVector3 d = node->GetPosition() - position;
    float distance = std::sqrt(d.Dot(d));
    if (std::isnan(distance)) distance = kFar;
    if (distance < nearest) nearest = distance;
  }
  return nearest;
}

// Measures the starts of the team; the last start that qualifies is the fallback.
int MeasureStarts(const IAvatarContext& avatar, uint8_t team, int variation) {
  int fallback = -1;
  for (int k = 0; k < g_numPlayerStarts; ++k) {
    const TriggerObject* start = GetTrigger(g_playerStartIndices[k]);
    if (start == nullptr) continue;
    const int32_t startTeam = start->GetProperty().GetInt(PlacedTriggerField::kSpawnPlayerIndex);
    const bool inVariation = MPUtilities::IsObjectInMapVariation(start, variation) || team == kAnyVariationTeam;
    if (startTeam != team || !inVariation) continue;
    fallback = k;
    g_playerDistances[k] = NearestOtherPlayer(*start, avatar);
  }
  return fallback;
}

// Up to three starts, farthest first, among those with a measured player.
int PickCandidates(int (&candidates)[kCandidates], float (&distances)[kCandidates]) {
  int picked = 0;
  for (; picked < kCandidates; ++picked) {
    int best = -1;
    for (int k = 0; k < g_numPlayerStarts; ++k) {
      const float d = g_playerDistances[k];
      // Leaves out starts already picked (0) and starts without a measurement (kFar). The strict
      // comparison gives a tie to the start collected first.
      if (d > 0.0f && d < kFar && (best < 0 || d > g_playerDistances[best])) best = k;
    }
    if (best < 0) break;
    candidates[picked] = best;
    distances[picked] = g_playerDistances[best];
    // Takes the start out of the next round. Distances 12, 30, 5, 18 yield starts 1, 3 and 0 in
    // that order.
    g_playerDistances[best] = 0.0f;
  }
  return picked;
}

// Returns a position in the start table, not a trigger index, or -1 when no start fits. Team and
// map variation play no part outside multiplayer.
int ChooseStart(const IAvatarContext& avatar, uint8_t team) {
  const int variation = g_GameSettings.GetMapVariation();
  if (OnShellLevel() || !g_GameSettings.IsMultiplayer()) return g_numPlayerStarts > 0 ? 0 : -1;
  const int fallback = MeasureStarts(avatar, team, variation);
  int candidates[kCandidates] = {};
  float distances[kCandidates] = {};
  const int count = PickCandidates(candidates, distances);
  // With no other living avatar every fitting start measures kFar and none becomes a candidate, so
  // a lone player lands here and gets the last start of the team.
  if (count == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "No valid starts found!  Using start (%d) team (%d) ... \n", fallback, team);
    return fallback;
  }
  const int drawn = kestrel::core::RandomStep() % count;
  // With distances 9, 4 and 1.5, drawing the third falls back to the first, while drawing the
  // second keeps it. The farthest is used even when it is itself nearer than 2.
  return distances[drawn] < kTooNear ? candidates[0] : candidates[drawn];
}

}  // namespace

uint32_t GetPlayerSpawnPointId(IAvatarContext* avatar) {
  if (avatar == nullptr || !g_GameSettings.IsMultiplayerTeamGame()) return 0;
  const int team = avatar->GetTeamEnum();
  return team == 1 || team == 2 ? static_cast<uint32_t>(team) : 0;
}

void AssignPlayerToSpawnPoint(IAvatarContext& avatar, uint8_t team, bool) {
  // An empty table is the sign that nothing was collected yet, so a level without starts is
  // searched again on each call.
  if (g_numPlayerStarts == 0) CollectPlayerStarts();
  // MeasureStarts writes only the starts that fit, so a distance left from another team's choice
  // would otherwise be picked as a candidate.
  for (float& distance : g_playerDistances) distance = kFar;
  const int start = ChooseStart(avatar, team);
  // A level without a start of the team stores none.
  avatar.SetSpawnPointIndex(start >= 0 ? g_playerStartIndices[start] : -1);
}

void RestartPlayer(IAvatarContext& avatar) {
  for (float& distance : g_playerDistances) distance = kFar;
  if (const TriggerObject* start = GetTrigger(avatar.GetSpawnPointIndex())) avatar.SetSpawnTMLocalToWorld(*start);
}

// Clearing the count is enough: the old indices lie beyond it, and the next assignment collects
// afresh.
void ResetPlayerSpawnPoints() { g_numPlayerStarts = 0; }

int GetNumPlayerStarts() { return g_numPlayerStarts; }

int GetPlayerStartIndex(int start) {
  return start >= 0 && start < g_numPlayerStarts ? g_playerStartIndices[start] : -1;
}
