#pragma once
// What the modes played with one neutral flag (stolen flag, catch me, artillery flag)
// share: the flag's pickup kind and look, its spawn points among the level's triggers,
// making it at one of them or on the ground below a fallen carrier, a pick among
// level-data positions that tolerates an empty list, the flashing marker on every
// view's compass, the announcement of a taking, and the win by a score equal to the
// limit. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "objects/StaticObjectTypeFields.h"
#include "scene/IAvatarContext.h"

class BSObject;
class CStaticObject;
class TriggerObject;

namespace single_flag {

// The flag: pickup kind and the dump type it is made as.
constexpr int32_t kFlagPickup = IAvatarContext::kPowerupSingleFlag;
constexpr uint32_t kFlagDumpType = StaticObjectTypeField::kPlansKindName;
// The placed object's hold time in seconds (stolen flag: a whole number; artillery
// flag: a float).
constexpr uint32_t kHoldTimeField = 0x6EC9EE6A;
// The text the taker sees (a player message of the first type).
constexpr uint32_t kTextFlagTaken = 0x69DDCC4B;
// A flashing marker: until stopped, in pulses of half a second, yellow.
constexpr float kFlashSeconds = -3.0f;
constexpr float kFlashPeriodSeconds = 0.5f;

// The flag spawn points of a mode: the positions of the level's "FlagSpawn" objects of
// the map variation, up to the mode's capacity; more are refused with a message that
// names the mode's class and its placed object.
class FlagSpawnPoints {
 public:
  static constexpr int kMostPositions = 10;

  // The capacity is at most kMostPositions.
  FlagSpawnPoints(const char* modeClass, int capacity);

  void Add(const CVector3& position, const BSObject* mode);
  // Whether the trigger is a flag spawn point; one of the variation is added.
  bool Take(const TriggerObject& trigger, int variation, const BSObject* mode);
  // Once the triggers are walked: a message when there is none, and so no flag.
  void ReportWhenNone(int variation, const BSObject* mode) const;
  int Count() const { return m_count; }
  // A random one (PickIndex); null when there is none.
  const CVector3* Pick() const;

 private:
  const char* m_modeClass;
  int m_capacity;
  CVector3 m_positions[kMostPositions];
  int m_count = 0;
};

// The flag made at the position as it stands (no ground test); null when the dump
// pool is full.
CStaticObject* CreateFlagAt(const CVector3& position);
// The flag made on the ground below the avatar's position.
CStaticObject* DropFlagBelow(IAvatarContext& avatar);
// The avatar carries the flag; it sees the taking text when it has a camera.
void GiveFlag(IAvatarContext& avatar);

// An index in [0, count) from the shared random sequence; -1 when count is 0.
int PickIndex(int count);

// A side's bead of the number at the position on the compass of every view (team 1
// Allied, 2 Axis), flashing yellow until it is taken off.
void MarkFlashingOnEveryCompass(uint32_t number, int team, const CVector3& position);

// The announcer on a taking: in a team game the team message to the avatar's side,
// otherwise the player message to its player index.
void AnnounceTaken(const IAvatarContext& avatar, int32_t teamMessage, int32_t playerMessage);

// After the avatar scored: in a team game its side's round points, otherwise its own,
// equal to the limit (a limit below 1 is none) end the round, for its side or (free
// for all) team 1 with it as winner; true when the round end started.
bool EndRoundWhenScoreEqualsLimit(IAvatarContext& avatar, int32_t limit);

// The points the rule reads: the side's (1 or 2) round points in a team game,
// otherwise the player index's; 0 for indices outside the table.
int32_t RoundPointsOf(const IAvatarContext& avatar);

}  // namespace single_flag
