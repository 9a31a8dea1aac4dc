#pragma once
// The face-to-face mode (script class "ObjectiveFace2Face", objective type 3): each
// side has a bomb site of its own, which registers itself here as the Allied site
// (its bombers are team 1) or the Axis site (any other team). When the match clock
// runs out, the round goes to the side whose bomb is planted; with both planted, to
// the side whose bomb has less fuse left (equal: the Axis), and that bomb's explosion
// effects start. Main thread.

#include <cstdint>

#include "core/NameCrc.h"
#include "script/objectives/ObjectiveBombMode.h"

class BombSiteStateMachine;

class ObjectiveFace2Face : public ObjectiveBombMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveFace2Face");
  static constexpr int32_t kObjectiveType = 3;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: a made object is the level's
  // face-to-face object.
  static void ObjectiveFace2FaceConstructor(BSObject* object, bool create);

  explicit ObjectiveFace2Face(BSObject* object) : ObjectiveBombMode(object) {}
  // The level has no face-to-face object and no registered site afterwards.
  ~ObjectiveFace2Face() override;

  static ObjectiveFace2Face* GetInstance() { return m_pInstance; }
  // A bomb site made for the bombers' team registers itself: team 1's is the Allied
  // site, any other team's the Axis site (the last made of each counts).
  static void RegisterBombSite(BombSiteStateMachine* site, int32_t bombers);
  // A site that goes is no longer registered.
  static void UnregisterBombSite(const BombSiteStateMachine* site);
  static BombSiteStateMachine* GetAlliedBombSite() { return m_pAlliedBombSite; }
  static BombSiteStateMachine* GetAxisBombSite() { return m_pAxisBombSite; }

  // A side's bomb as the clock decides on it: planted or not, and its fuse ticks left.
  struct Bomb {
    bool planted = false;
    float remaining = 0.0f;
  };
  // The side whose bomb goes off (ETeam: 0 none, 1 Allies, 2 Axis): the one planted;
  // both planted, the one with less fuse left, the Axis on equal times.
  static int32_t DecideWinningTeam(const Bomb& allied, const Bomb& axis);
  // The round's winner when the clock runs out, and the winning bomb's explosion
  // effects started. A site that is not registered counts as having no bomb planted.
  static int32_t GetWinningTeam();
  // The clock's winner is GetWinningTeam's, whatever the scores.
  bool DecideClockWinner(int32_t* team) override;

 private:
  // A side without a registered site is reported: its bomb can never count.
  void OnLevelStart() override;

  static inline ObjectiveFace2Face* m_pInstance = nullptr;
  static inline BombSiteStateMachine* m_pAlliedBombSite = nullptr;
  static inline BombSiteStateMachine* m_pAxisBombSite = nullptr;
};
