#pragma once
// Soldiers made from level data. A placed soldier is made from his own trigger when the
// level starts (the soldier sim-node constructor's definitions,
// objects/SoldierObjectFactory.h). A spawner (script class "NPCSpawnPoint", fields in
// objects/SpawnNpcFields.h) sends soldiers of one type over its life: a random total
// between its minimum and maximum, at most so many alive at once, with delays between
// spawns, an optional first delay, waiting while its point is in the player's view, and
// optional messages to broadcast groups after every so many spawns or kills. Its
// soldiers come through the soldier cap (objects/ObjectCreation.h) and report their
// deaths back to it. Checkpoints keep its state, its timer and its counts. Main thread
// only.

#include <cstdint>

#include "core/GameTicks.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "objects/SpawnNpcFields.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

class CSoldierObject;

namespace NpcProperty {
// The team affiliation: 1 Allied, 2 Axis, anything else none.
constexpr uint32_t kTeam = PlacedTriggerField::kTeam;
// True when the soldier can be looked at by the player's cinematic view.
constexpr uint32_t kLookAtTarget = 0x2E477EDF;
// Property names whose CRC-32 is the field's id.
constexpr const char* kType = "NpcType";            // "AnimObjectType" id of the soldier
constexpr const char* kArchetype = "Archetype_Resource";  // AI archetype id
constexpr const char* kSquad = "Squad";             // squad id
constexpr const char* kPrimaryWeapon = "PrimaryWeapon";
constexpr const char* kGrenade = "Grenade";
constexpr const char* kOnDeathDrop = "OnDeathDrop";  // static-object type dropped at death
constexpr const char* kParachuteType = "ParachuteType";  // smart-object type of the parachute
constexpr const char* kPatrolRoute = "PatrolRoute";  // the patrol route he walks (ai/tactics/PatrolRoutes.h)
constexpr const char* kRigPoint = "RigPoint";        // the placed rig he holds
// The rifle a spawned soldier carries when his spawner names none.
constexpr uint32_t kDefaultPrimaryWeapon = 0x476623ED;
}  // namespace NpcProperty

// Creates the placed soldier whose trigger the name id names, without a spawner, while
// fewer soldiers are active than the "Soldiers" pool holds: the soldier is set up from
// its trigger (look-at target, team and collision, weapons, death drop, parachute, AI, matrix), added to the scene
// and handed its weapons. Null, reported, when the id names no trigger, the cap is
// reached or the type cannot be made.
CSoldierObject* CreateNPC(uint32_t nameId);

class SpawnNpc : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "NPCSpawnPoint".
  static constexpr uint32_t kClassId = NameCrc("NPCSpawnPoint");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // Delays in seconds become timer frames.
  static constexpr float kFramesPerSecond = kTicksPerSecond;
  // The spawner's timer event, and the events it hands itself to pick its next state.
  static constexpr uint32_t kTimerEvent = 0x7A2502E6;
  static constexpr uint32_t kSpawnEvent = 0x51CFE0E3;
  static constexpr uint32_t kWaitTimerEvent = SpawnNpcField::kFirstDelay;
  static constexpr uint32_t kWaitNonVisEvent = 0xE36A9545;
  static constexpr uint32_t kWaitKillEvent = 0x74883791;
  static constexpr uint32_t kEmptyEvent = NameCrc("Empty");
  static constexpr uint32_t kSpawnDoneEvent = 0x4DE8E4B5;
  static constexpr uint32_t kRespawnEvent = 0xDD430F8B;
  // The point tested for the player's view and the camera's eye, raised this much.
  static constexpr float kEyeHeight = 1.6f;

  static const State s_state_Inactive;
  static const State s_state_Ready;
  static const State s_state_Active;
  static const State s_state_DoSpawn;
  static const State s_state_WaitingForNonVis;
  static const State s_state_WaitingForTimer;
  static const State s_state_WaitingForKill;
  static const State s_state_Empty;
  static const State s_state_Disabled;

  // Start-up: registers the class and its restore handler.
  static void InitClass();
  static bool SpawnNpcLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static SpawnNpc* Of(BSObject* object) { return LSMContextBase::Of<SpawnNpc>(object, kClassId); }

  explicit SpawnNpc(BSObject* object);
  ~SpawnNpc() override;

  // Event 96 reads the checkpoint, event 97 answers a soldier made at once (the data
  // is where his address goes); then the state machine hears every event.
  bool HandleEventOrMessage(IEvent& event) override;
  // A soldier of the spawner's type made now (through the cap), or null; the counts
  // are not touched.
  CSoldierObject* SpawnHelper();
  // The soldier type: the CRC-32 of the "CharacterMesh" text's base name; 0 without one.
  uint32_t GetSoldierType() const;

  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  int32_t GetSpawned() const { return m_spawned; }
  int32_t GetKilled() const { return m_killed; }
  int32_t GetRemaining() const { return m_remaining; }
  bool IsFirstDelayDone() const { return m_firstDelayDone; }
  int32_t GetBurstCounter() const { return m_burstCounter; }
  const ESM::Timer& GetTimer() const { return m_timer; }

 private:
  void Initialize();
  void TestStatus();
  void SpawnAndStartDelayTimer();
  void CheckKillCounter(const IEvent& event);
  void CheckSpawnCounter();
  void CheckSquadSize(const IEvent& event);
  // Sends the listed messages when the count has reached a multiple of the interval.
  void SendCountMessages(int32_t count, uint32_t flagField, uint32_t repeatField, uint32_t intervalField,
                         uint32_t messagesField, uint32_t groupsField);
  bool IsSpawnPointInView() const;
  void StartTimer(float frames);
  void HandSelf(uint32_t id);
  void ReadCheckpoint();

  static SpawnNpc& Self(IContext& context) { return static_cast<SpawnNpc&>(context); }
  static void Action_Reset(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_TestStatus(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SpawnAndStartDelayTimer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StartVisibilityTimer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StartRespawnTimer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_CheckKillCounter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_CheckSquadSize(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_NotRestoringCheckpoint(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_doSpawnTransitions[];
  static const Transition s_waitingForNonVisTransitions[];
  static const Transition s_waitingForTimerTransitions[];
  static const Transition s_waitingForKillTransitions[];
  static const Transition s_emptyTransitions[];

  ESM::Timer m_timer;
  int32_t m_spawned = 0;     // soldiers requested so far
  int32_t m_killed = 0;      // deaths counted
  int32_t m_remaining = 0;   // soldiers still to spawn
  bool m_firstDelayDone = false;
  int32_t m_burstCounter = 0;
};
