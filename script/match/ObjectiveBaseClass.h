#pragma once
// The multiplayer mode object: the level's one object of a mode class (deathmatch,
// capture the flag, king of the hill, ...). It keeps the leading team and the leading
// player that scoring reads and sets, and hears of every multiplayer player's death.
// The most recently constructed one is the current mode until it is destroyed. Main
// thread.
//
// The mode classes register create callbacks (script/objectives/ObjectiveDeathmatch.h,
// script/objectives/ObjectiveTeamDeathmatch.h on script/objectives/ObjectiveScoreLimitMode.h,
// script/objectives/ObjectiveElimination.h). A level without a mode object has GetCurrentMode
// null: scoring finds no leader (-1) and a death is told to no one.

#include <cstdint>

#include "core/ClassAllocation.h"

class BSObject;
class IAvatarContext;

class ObjectiveBaseClass {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int32_t kNone = -1;

  // The end-of-round cameras a mode's placed object names: when team 1 wins, when
  // team 2 wins, when neither team camera applies.
  enum eCamIndex : int { kCamTeam1Wins = 0, kCamTeam2Wins = 1, kCamNoTeam = 2 };
  static constexpr uint32_t kCamFields[] = {0xB7B0C46A, 0xF8C3EEBB, 0x474EBCE8};
  // The score limit a mode's placed object gives for a match that sets none.
  static constexpr uint32_t kScoreLimitField = 0x75C39E85;
  // The seconds a mode's placed object gives for each point its objective scores (the
  // hill's hold period, the flag carrier's point interval).
  static constexpr uint32_t kPointPeriodField = 0xC032D856;

  // The owner is the placed object's script object. The new object is the current
  // mode, and a new mode never starts in a tie-break (the settings' flag is lowered).
  explicit ObjectiveBaseClass(BSObject* owner);
  // When it is the current mode, the current mode is none afterwards (destroying an
  // older mode object leaves the newer one current).
  virtual ~ObjectiveBaseClass();
  ObjectiveBaseClass(const ObjectiveBaseClass&) = delete;
  ObjectiveBaseClass& operator=(const ObjectiveBaseClass&) = delete;

  // The mode of the level being played; null when there is none.
  static ObjectiveBaseClass* GetCurrentMode() { return m_pBaseInstance; }
  BSObject* GetBSObject() const { return m_scriptObject; }
  // The camera the placed object names for the index (a missing field gives 0); -1
  // for an index that is none of the three.
  int32_t GetCamIndex(int index) const;
  // A multiplayer player died (his death sequence started); modes with a base the
  // dying player stood in act on it, the others do nothing.
  virtual void PlayerDiedInBase(IAvatarContext*) {}
  // The match clock ran out in a team game: true, with the winning side (0 for none),
  // when the mode's own rule decides the round (face to face: the bombs planted); the
  // others leave it to the scores.
  virtual bool DecideClockWinner(int32_t* /*team*/) { return false; }

  // The mode's target score; -1 when the mode has none.
  int32_t GetScoreLimit() const { return m_scoreLimit; }
  void SetScoreLimit(int32_t limit) { m_scoreLimit = limit; }
  int32_t GetLeadingTeam() const { return m_leadingTeam; }
  void SetLeadingTeam(int32_t team) { m_leadingTeam = team; }
  int32_t GetLeadingPlayer() const { return m_leadingPlayer; }
  void SetLeadingPlayer(int32_t player) { m_leadingPlayer = player; }

 private:
  static inline ObjectiveBaseClass* m_pBaseInstance = nullptr;

  BSObject* m_scriptObject = nullptr;
  int32_t m_scoreLimit = kNone;
  int32_t m_leadingPlayer = kNone;
  int32_t m_leadingTeam = kNone;
};
