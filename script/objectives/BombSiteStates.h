#pragma once
// The bomb at one bomb site: six states (not planted, planting, planted, defusing, the
// bombers won, the defenders won) and the record they share. The bombers plant by
// holding the action button inside the site until the plant timer reaches the plant
// time, which arms the bomb; the fuse then runs to the explosion. The defenders defuse
// by holding the button, which runs the plant timer back to 0. An interrupted plant
// decays at a quarter of the planting rate; a partly defused bomb regains progress at
// that rate. Every operation that can change the state returns the state current
// afterwards. Times are ticks (1/59.94 s). Main thread.

#include <cstdint>

#include "core/CVector3.h"

class BombSiteStateMachine;
class IAvatarContext;
struct BombSiteStateData;

class BombSiteState {
 public:
  // Why a state changes: a player started (or the fuse ran out), the acting player
  // stopped (let go, died or left), the action completed.
  static constexpr int kReasonStarted = 0;
  static constexpr int kReasonStopped = 1;
  static constexpr int kReasonCompleted = 2;

  explicit BombSiteState(BombSiteStateData& data) : m_data(data) {}
  virtual ~BombSiteState() = default;
  BombSiteState(const BombSiteState&) = delete;
  BombSiteState& operator=(const BombSiteState&) = delete;

  virtual BombSiteState& OnEnterState() { return *this; }
  virtual BombSiteState& OnExitState() { return *this; }
  virtual BombSiteState& OnUpdateState(float) { return *this; }
  virtual BombSiteState& OnEnterBombSite(IAvatarContext*) { return *this; }
  virtual BombSiteState& OnExitBombSite(IAvatarContext*) { return *this; }
  // A non-null avatar becomes the actor; this state is left, the next one entered.
  virtual BombSiteState& ApplyStateTransition(BombSiteState& next, IAvatarContext* avatar, int reason);

  // The frame: prone players lose their prompt and standing ones get it back, then the
  // state's own update.
  BombSiteState& UpdateState(float ticks);
  // The avatar entered the site (a fifth occupant is not recorded) or left it.
  BombSiteState& EnterBombSite(IAvatarContext* avatar);
  BombSiteState& ExitBombSite(IAvatarContext* avatar);
  // The first occupant of the team (0: any) holding the action button with the site's
  // prompt chosen and not prone; dying occupants leave the site. Null for none.
  IAvatarContext* FindFirstPlayerHoldingAction(int team);
  // The site's prompt with the text of the id (0: empty) to a player who is not prone;
  // taking it away.
  void AddCSA(IAvatarContext* player, uint32_t textId);
  void RemoveCSA(IAvatarContext* player);

 protected:
  // Asks the site for the change (always granted) and applies it.
  BombSiteState& Request(BombSiteState& next, IAvatarContext* avatar, int reason);
  // The occupants of the team who are players: the plant or defuse prompt, or none.
  void GivePrompts(int team, uint32_t textId);
  void RemovePrompts(int team);
  bool IsOccupant(const IAvatarContext* avatar) const;
  // The objectives manager of the bombers carries the bomb-planted mark and the site is
  // a bomb-run site: the bomb went off elsewhere.
  bool BombPlantedElsewhere() const;

  BombSiteStateData& m_data;
};

class BombNotPlantedState : public BombSiteState {
 public:
  using BombSiteState::BombSiteState;
  BombSiteState& OnEnterState() override;
  BombSiteState& OnExitState() override;
  BombSiteState& OnEnterBombSite(IAvatarContext* avatar) override;
  BombSiteState& OnUpdateState(float ticks) override;
};

class PlantingBombState : public BombSiteState {
 public:
  using BombSiteState::BombSiteState;
  BombSiteState& OnEnterState() override;
  BombSiteState& OnExitState() override;
  BombSiteState& OnUpdateState(float ticks) override;
  BombSiteState& ApplyStateTransition(BombSiteState& next, IAvatarContext* avatar, int reason) override;

 private:
  uint32_t m_sound = 0;
};

class BombPlantedState : public BombSiteState {
 public:
  using BombSiteState::BombSiteState;
  BombSiteState& OnEnterState() override;
  BombSiteState& OnExitState() override;
  BombSiteState& OnEnterBombSite(IAvatarContext* avatar) override;
  BombSiteState& OnUpdateState(float ticks) override;
  bool WarningGiven() const { return m_warningGiven; }

 private:
  bool m_warningGiven = false;
};

class DefusingBombState : public BombSiteState {
 public:
  using BombSiteState::BombSiteState;
  BombSiteState& OnEnterState() override;
  BombSiteState& OnExitState() override;
  BombSiteState& OnUpdateState(float ticks) override;
  BombSiteState& ApplyStateTransition(BombSiteState& next, IAvatarContext* avatar, int reason) override;
};

class BombersWinState : public BombSiteState {
 public:
  using BombSiteState::BombSiteState;
  BombSiteState& OnEnterState() override;
  BombSiteState& OnUpdateState(float ticks) override;

 private:
  bool m_pending = true;
};

class DefusersWinState : public BombSiteState {
 public:
  using BombSiteState::BombSiteState;
  BombSiteState& OnUpdateState(float ticks) override;

 private:
  bool m_pending = true;
};

// What the site's placed record gives, times already in ticks.
struct BombSiteSettings {
  int bombers = 1;
  float plantTime = 0.0f;
  float fuseTime = 0.0f;
  float roundEndDelay = 0.0f;
  bool bombRun = false;
  float explosionDamage = 0.0f;
  float explosionRadius = 0.0f;
};

struct BombSiteStateData {
  static constexpr int kOccupants = 4;

  BombSiteStateData(BombSiteStateMachine& site, int32_t key, int32_t number, const BombSiteSettings& settings);

  // The plant timer over the plant time, clamped to 0..1.
  float PlantProgress() const;
  // The side that defends the site: the one that is not the bombers'.
  int Defenders() const { return settings.bombers == 2 ? 1 : 2; }

  BombNotPlantedState notPlanted{*this};
  PlantingBombState planting{*this};
  BombPlantedState planted{*this};
  DefusingBombState defusing{*this};
  BombersWinState bombersWin{*this};
  DefusersWinState defusersWin{*this};

  BombSiteStateMachine& site;
  int32_t siteKey = 0;
  int32_t siteNumber = 0;
  BombSiteSettings settings;
  IAvatarContext* occupants[kOccupants] = {};
  bool proneAtLastCheck[kOccupants] = {};
  IAvatarContext* actor = nullptr;
  IAvatarContext* lastPlanter = nullptr;
  float plantTimer = 0.0f;
  float bombTimer = 0.0f;
  bool armed = false;
};
