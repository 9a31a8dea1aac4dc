#pragma once
// A bomb site of the multiplayer bomb modes, as the multiplayer player meets it: the
// bomb-run site is where the bomb he carries is to be brought, which takes the bomb
// back when he touches it lying on the ground and drops it where he dies. Main
// thread.
//
// No bomb site registers a create callback, so a level makes no site:
// g_pBombRunBombSite is null, a bomb pickup is never lying about and no player dies
// carrying the bomb.

#include <cstdint>

#include "core/ClassAllocation.h"

class BSObject;
class IAvatarContext;

class BombSiteStateMachine {
  CORE_CLASS_ALLOCATION(0)

 public:
  // The bomb's dump type, which is also the id of the bead that marks it lying.
  static constexpr uint32_t kBombDumpType = 0xD1048261;
  // "You have the bomb" (a player message of the string table).
  static constexpr uint32_t kTextBombTaken = 0x4ADCDA60;
  // The bomb lying on the ground is drawn at half size.
  static constexpr float kDroppedBombScale = 0.5f;

  explicit BombSiteStateMachine(BSObject* scriptObject) : m_scriptObject(scriptObject) {}
  // The bomb-run site is none afterwards when it was this one.
  virtual ~BombSiteStateMachine();
  BombSiteStateMachine(const BombSiteStateMachine&) = delete;
  BombSiteStateMachine& operator=(const BombSiteStateMachine&) = delete;

  BSObject* GetBSObject() const { return m_scriptObject; }
  // The carrier died: the bomb is left lying where he fell (a pickup of kind 8) and
  // marked on every view's compass.
  virtual void PlayerWithBombDied(IAvatarContext* avatar);
  // The avatar no longer has the bomb; the compass of every view marks where it lies.
  void OnPlayerDroppedBomb(IAvatarContext* avatar);
  // The avatar took the bomb: he has it, the compass marks go and he is told.
  virtual void OnBombPickedUp(IAvatarContext* avatar);

 private:
  BSObject* m_scriptObject = nullptr;
};

// The level's bomb-run site; null when it has none.
extern BombSiteStateMachine* g_pBombRunBombSite;
