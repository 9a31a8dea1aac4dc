#pragma once
// The single player's player: the squad he leads and the combat squad control's
// destination marker, his health and sprint from the difficulty's tuning, the bullets
// that strike him and the weapons his start gives him. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "player/Player/Player.h"
#include "scene/ISubject.h"

class PlayerSP : public Player {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The "Squad" text of the player's start: the name of the squad he leads.
  static constexpr uint32_t kSquadField = NameCrc("Squad");
  // The destination marker: a smart object of this type from the sim-node factory.
  static constexpr uint32_t kMarkerNodeType = NameCrc("SmartObject");
  static constexpr uint32_t kMarkerType = 0x9D80CA55;

  // Stops observing the marker.
  ~PlayerSP() override;
  static constexpr SceneNodeKind kSceneNodeKind{"PlayerSP"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : Player::AsKind(kind);
  }
  // Joins the squad the player's start names (ai/squads/PlayerSquad.h), then starts as
  // every player does.
  void Init_GameStart() override;
  // The player's post-update, then the squad command marker's.
  void PostUpdate(float frames) override;
  // The tuning's maximum of the difficulty (1.0 outside 0 to 3).
  float GetHealthMax() const override;
  // Delay and rate from the tuning, the rate raised by the upgrade bonus.
  void ResetHealthRegenerateDelay() override;
  // The tuning's rate times the sprint medals' bonus.
  void ResetSprintRegenRate() override;
  // A bullet at the player's capsule (PlayerSPBullets.cpp): nothing once dying; his
  // own passes through; a projectile hands its damage less its attenuation (not below
  // 0) to the event machine as bullet damage; the level's statistics count the hit;
  // health at 0 starts the death sequence.
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  // The weapons of the first player start that names any: the primary in hand, the
  // secondary, the grenades and an extra weapon put away.
  void ResetInitialWeapons() override;

  // ---- the combat squad control (PlayerSquadControl.cpp) ----
  // Only while the player's squad takes orders (PlayerSquad::IsCombatSquadControlEnabled).
  // A press of `show` places the destination marker where the player looks; while it is
  // held the marker follows the view; its release orders the squad there (the marker
  // fades over 3 seconds). A non-zero `confirm` calls the squad back to the player
  // (the marker goes).
  void SetSquadCommand(int32_t show, int32_t confirm);
  // Each frame after the post-update: the marker goes when the squad takes no orders;
  // while `show` is held it moves to where the player looks.
  void UpdateCSC(float frames);
  // Type 0 the move order to the last destination, type 1 the regroup order.
  void IssueCSCCommand(int type);
  // The destination where the view meets the ground within 15 units (then 30 units
  // straight down), on the navigation network; false when the view finds no ground or,
  // unrefined, the spot is out of the player's sight. Refined, the spot is the
  // reachable place the objective search finds near it.
  bool GetCSCPosition(CVector3& position, bool refine);
  const CVector3& GetCSCDestination() const { return m_squadCommandPosition; }
  // Where the marker's icon hangs: 0.5 short of the destination, 0.3 above.
  const CVector3& GetCSCIconPosition() const { return m_squadCommandIconPosition; }
  SceneNode* GetCSCMarker() const { return m_squadCommandMarker.Get(); }

 private:
  static void PlaceCSCMarker(SceneNode& marker, const CVector3& position);
  void CreateCSCMarker();

  WeakPtr<SceneNode, 12> m_squadCommandMarker;
  CVector3 m_squadCommandPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_squadCommandIconPosition{0.0f, 0.0f, 0.0f};
  int32_t m_squadCommandShowing = 0;
};
