#pragma once
// The elimination mode (script class "ObjectiveElimination", objective type 11): one
// bazooka lies at one of the level's bazooka spawn points (multiplayer objects whose
// name holds "Bazooka"); the player who picks it up becomes the general, a class of
// his own armed with the bazooka; only the general scores, a point a kill (a suicide
// costs one); the round ends when his points (in a team game, his side's) reach the
// score limit. When the general dies the title is free; after his bazooka comes back
// (his death) the respawn delay runs and a new bazooka is placed at a random spawn
// point. A general whose bazooka runs empty gives the title up and a new bazooka is
// placed at once. The level's bazooka trigger registers with the mode and hands the
// general his bazooka. Times are ticks (1/59.94 s). Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/GameTicks.h"
#include "core/NameCrc.h"
#include "game/Timer.h"
#include "scene/ISubject.h"
#include "script/objectives/PlacedMode.h"
#include "scriptobjects/ScriptMessages.h"

class BazookaTrigger;
class CMatrix;
class CStaticObject;
class IAvatarContext;
class IMultiplayerPlayer;

class ObjectiveElimination : public PlacedMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveElimination");
  static constexpr int kMaxSpawnPoints = 8;
  // Events: the level start (1), the general's bazooka came back (2), the respawn
  // delay is over (48).
  static constexpr uint32_t kBazookaBackEvent = 2;
  static constexpr uint32_t kRespawnEvent = ScriptEvent::kTimer;
  // Properties of the placed object: the respawn delay (seconds), the bazooka's
  // ammunition (-1 unlimited); the score limit is the base's field.
  static constexpr uint32_t kRespawnDelayField = 0x0BEA8915;
  static constexpr uint32_t kBazookaAmmoField = 0x62A616B0;
  static constexpr float kDefaultRespawnSeconds = 5.0f;
  static constexpr int32_t kUnlimitedAmmo = -1;
  // The bazooka pick-up: its static-object type and pickup kind.
  static constexpr uint32_t kBazookaItemType = 0xA0D5BB89;
  static constexpr int32_t kPickupGeneral = 13;
  // Texts of the string table: "a bazooka has appeared" to every player, "you are
  // the general" to the new general.
  static constexpr uint32_t kTextBazookaSpawned = 0xAE99A80B;
  static constexpr uint32_t kTextYouAreGeneral = 0x36AFB979;
  // The announcer: the general's side (team game) or the general himself.
  static constexpr int32_t kTeamMessageNewGeneral = 21;
  static constexpr int32_t kPlayerMessageNewGeneral = 4;

  static const State s_state_Inactive;
  static const State s_state_Active;

  // The level's elimination object: from its construction to its destruction.
  static inline ObjectiveElimination* m_pInstance = nullptr;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records objective type 11.
  static void ObjectiveEliminationConstructor(BSObject* object, bool create);

  // Reads the properties and joins the scene at its root; it is the level's
  // elimination object.
  explicit ObjectiveElimination(BSObject* object);
  ~ObjectiveElimination() override;

  // The general died: the title is free.
  virtual void OnGeneralDied(IMultiplayerPlayer* player);
  // Null: no general. Becoming general: the player keeps his class to come back to
  // and takes the general's class, the bazooka trigger hands him the bazooka, the
  // bazooka on the ground is his, he and the announcer say so. Giving it up: no
  // general, a new bazooka is placed and the player returns to his class.
  virtual void AssignGeneral(IAvatarContext* avatar, bool becomesGeneral);
  // A spawn point (more than eight are ignored).
  virtual void AddBazookaSpawnPoint(const TriggerObject* point);
  // The level's bazooka trigger (null: none).
  virtual void AddBazookaTrigger(BazookaTrigger* trigger);
  // Every kill of the level: the general's kill of another scores a point for him
  // (none for a team mate in a team game), his suicide costs one, other kills count
  // nothing here.
  void PlayerKilled(IMultiplayerPlayer* killer, IMultiplayerPlayer* victim);

  // Places a bazooka pick-up: at the matrix, or without one at a random spawn point
  // (told to every player); nothing without spawn points.
  void SpawnBazooka(const CMatrix* matrix);
  // Each frame: the round ends when the general reached the limit; a dead general
  // loses the title.
  void BeginUpdate(float frames) override;

  // The general; null when there is none (or he is gone from the scene).
  IAvatarContext* GetGeneral() const;
  int32_t GetNumSpawnPoints() const { return m_numSpawnPoints; }
  const TriggerObject* GetSpawnPoint(int index) const;
  BazookaTrigger* GetBazookaTrigger() const { return m_bazookaTrigger; }
  // The pick-up lying on the ground; null when none.
  CStaticObject* GetBazookaOnGround() const { return m_bazookaOnGround; }
  // The bazooka's ammunition; -1 unlimited.
  int32_t GetBazookaAmmo() const { return m_bazookaAmmo; }
  float GetRespawnDelay() const { return m_respawnDelay; }
  const ESM::Timer& GetRespawnTimer() const { return m_respawnTimer; }

 private:
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_LevelStart(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StartTimer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_TimeOut(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  // The general's points (his side's in a team game) reached the limit: the round
  // ends with him (or his side) winning.
  void CheckScoreLimit();
  void TellNewGeneral(IAvatarContext& general);

  IAvatarContext* m_general = nullptr;
  WeakPtr<SceneNode, 8> m_generalNode;
  const TriggerObject* m_spawnPoints[kMaxSpawnPoints] = {};
  int32_t m_numSpawnPoints = 0;
  BazookaTrigger* m_bazookaTrigger = nullptr;
  ESM::Timer m_respawnTimer;
  float m_respawnDelay = kDefaultRespawnSeconds * kTicksPerSecond;  // ticks
  CStaticObject* m_bazookaOnGround = nullptr;
  int32_t m_bazookaAmmo = kUnlimitedAmmo;
};
