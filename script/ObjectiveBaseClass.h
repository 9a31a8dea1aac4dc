#pragma once
// The multiplayer mode object: the level's one object of a mode class (deathmatch,
// capture the flag, king of the hill, ...). It keeps the leading team and the leading
// player that scoring reads and sets, and hears of every multiplayer player's death.
// The most recently constructed one is the current mode until it is destroyed. Main
// thread.
//
// The mode classes register create callbacks (the elimination mode,
// script/ObjectiveElimination.h). A level without a mode object has GetCurrentMode
// null: scoring finds no leader (-1) and a death is told to no one.

#include <cstdint>

#include "core/ClassAllocation.h"

class BSObject;
class IAvatarContext;

class ObjectiveBaseClass {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int32_t kNone = -1;

  // The owner is the placed object's script object. The new object is the current mode.
  explicit ObjectiveBaseClass(BSObject* owner);
  // The current mode is none afterwards (with two mode objects, destroying either
  // leaves none).
  virtual ~ObjectiveBaseClass();
  ObjectiveBaseClass(const ObjectiveBaseClass&) = delete;
  ObjectiveBaseClass& operator=(const ObjectiveBaseClass&) = delete;

  // The mode of the level being played; null when there is none.
  static ObjectiveBaseClass* GetCurrentMode() { return m_pBaseInstance; }
  BSObject* GetBSObject() const { return m_scriptObject; }
  // A multiplayer player died (his death sequence started); modes with a base the
  // dying player stood in act on it, the others do nothing.
  virtual void PlayerDiedInBase(IAvatarContext*) {}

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
