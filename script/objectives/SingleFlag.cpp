/*
 * Holds the steps shared by modes with one flag: FlagSpawnPoints gathers positions through Take
 * while a mode walks its triggers, Pick draws one, CreateFlagAt or DropFlagBelow lays the pickup,
 * and the other functions hand it over, mark it, announce it and test for a win. Take,
 * ReportWhenNone and Pick belong in that order. Apart from the gathered positions no round state
 * is kept here; scores and the game type are read from g_GameSettings on each call.
 */
#include "script/objectives/SingleFlag.h"

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "render/CColor.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ModePickups.h"
#include "script/objectives/PlacedMode.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/TriggerObject.h"

namespace single_flag {

namespace {

const CColor kFlashColour{255, 255, 0, 200};

}  // namespace

// ---------------------------------------------------------------- the flag spawn points

FlagSpawnPoints::FlagSpawnPoints(const char* modeClass, int capacity)
    : m_modeClass(modeClass), m_capacity(capacity < kMostPositions ? capacity : kMostPositions) {}

void FlagSpawnPoints::Add(const CVector3& position, const BSObject* mode) {
  // The constructor caps m_capacity at kMostPositions, so this test also keeps the write below
  // inside the array. A capacity of 6 refuses the seventh point, and each later one prints the
  // message again.
  if (m_count == m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s %s: more than %d flag spawn points; the rest are left out.\n", m_modeClass,
                 PlacedMode::NameOf(mode), m_capacity);
    return;
  }
  m_positions[m_count++] = position;
}

bool FlagSpawnPoints::Take(const TriggerObject& trigger, int variation, const BSObject* mode) {
  if (!trigger.IsFlagSpawnPoint()) return false;
  if (MPUtilities::IsObjectInMapVariation(&trigger, variation)) {
    CVector3 position;
    trigger.GetPosition(position);
    Add(position, mode);
  }
  return true;
}

void FlagSpawnPoints::ReportWhenNone(int variation, const BSObject* mode) const {
  if (m_count > 0) return;
  PRINT_string(PRINT_CHANNEL_ALERT, "%s %s: no flag spawn point in map variation %d; no flag.\n", m_modeClass,
               PlacedMode::NameOf(mode), variation);
}

const CVector3* FlagSpawnPoints::Pick() const {
  const int index = PickIndex(m_count);
  return index >= 0 ? &m_positions[index] : nullptr;
}

// ---------------------------------------------------------------- the flag

CStaticObject* CreateFlagAt(const CVector3& position) {
  CMatrix place(true);
  place.SetPos(position);
  return mode_pickups::Lay(place, kFlagDumpType, kFlagPickup);
}

CStaticObject* DropFlagBelow(IAvatarContext& avatar) {
  const SceneNode* node = avatar.GetAvatarNode();
  // Without a node there is no position to drop from, so no flag is laid and the result is null.
  return node != nullptr ? mode_pickups::LayOnGround(node->GetPosition(), kFlagDumpType, kFlagPickup) : nullptr;
}

void GiveFlag(IAvatarContext& avatar) {
  avatar.SetCTFFlagType(kFlagPickup);
  avatar.SetCTFHasFlag(true);
  const auto show = kestrel::script::g_steps.showPlayerMessage;
  const char* text = System::StringTable::Find(kTextFlagTaken);
  // The carrying state is already set above, so a missing camera, handler or text loses the
  // message alone.
  if (avatar.GetCamera() != nullptr && show != nullptr && text != nullptr) show(&avatar, kestrel::script::kModeMessageType, text);
}

int PickIndex(int count) {
  // Returning before the draw keeps an empty list from dividing by zero and from advancing the
  // shared sequence.
  if (count <= 0) return -1;
  // A step of 17 with 5 entries gives index 2.
  return kestrel::core::RandomStep() % count;
}

void MarkFlashingOnEveryCompass(uint32_t number, int team, const CVector3& position) {
  MPUtilities::MarkTeamOnEveryCompass(number, team, position);
  // The flash finds the bead by its number, so the bead is placed first.
  MPUtilities::FlashOnEveryCompass(number, kFlashSeconds * kTicksPerSecond, kFlashPeriodSeconds * kTicksPerSecond,
                                   kFlashColour);
}

// ---------------------------------------------------------------- takings and scores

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
    // Sides 1 and 2 map to table entries 0 and 1; another value gives 0 points, which cannot equal
    // a limit of 1 or more.
    return team == 1 || team == 2 ? static_cast<int32_t>(core->mpTeamRoundPoints[team - 1]) : 0;
  }
  const int player = avatar.GetPlayerIndex();
  if (player < 0 || player >= SCoreGameSettings::kLocalPlayers) return 0;
  return static_cast<int32_t>(core->mpRoundStats[player].points);
}

bool EndRoundWhenScoreEqualsLimit(IAvatarContext& avatar, int32_t limit) {
  // With a limit of 5 the round ends on the step from 4 to 5; a score of 6 does not match.
  if (limit < 1 || RoundPointsOf(avatar) != limit) return false;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(avatar.GetTeamEnum()), nullptr);
  } else {
    MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(1), avatar.AsPlayer());
  }
  return true;
}

}  // namespace single_flag
