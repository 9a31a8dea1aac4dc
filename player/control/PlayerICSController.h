#pragma once
// The player's in-context scene: one controller while a scene runs (the live one is
// m_pPICSController). It brings the player to the scene's rig (walked along a path,
// straight, or placed there at once), turns him to the rig's facing, has its arms
// object (player/control/PlayerICSArms.h) play the scene's first-person animation, and ends
// the scene, giving the player back his own arms and weapon or starting a parachute
// drop. Both are script objects whose state machines are their own contexts.
//
// A scene ends from inside its own state machines (the shut-down state's enter
// callback, reached from the arms' timer or from an activate with nothing to play):
// the controller and its arms object are then destroyed once the outermost dispatch
// of either has returned, never while one of their callbacks runs. Main thread only.
//
// States: "Listening" (initial), "WaitingForPlayerState", "MovingToRig",
// "MoveToRigDone", "WaitForPlay", "PlayingPICS", "WaitForShutDown", "ShutDown".

#include <cstdint>

#include "ai/agent/PathfinderController.h"
#include "ai/rigs/PlayerICSPoint.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/PlayerWeaponIds.h"
#include "scriptobjects/LSMContextBase.h"

class Player;

namespace CinematicTools {

class PlayerICSArms;

class PlayerICSController : public LSMContextBase<LeanStateMachine> {
 public:
  // The script classes "PlayerICSController" and "PlayerICSArms" (their CRC-32).
  static constexpr uint32_t kClassId = NameCrc("PlayerICSController");
  static constexpr const char* kClassName = "PlayerICSController";

  // The scene messages the point sends once the player stands at the rig: its
  // message list and group list fields.
  static constexpr uint32_t kSceneMessagesField = 0x3E03F137;
  static constexpr uint32_t kSceneGroupsField = 0x9043A1FA;

  // A rig of this definition type only brings the player to it: no arms scene plays.
  static constexpr uint32_t kMoveOnlyRigType = 0x88E91D35;
  // The weapon the player must not be holding for a scene to start.
  static constexpr uint32_t kMountedGunWeapon = PlayerWeaponId::kMountedGun;
  // The player is near enough a goal when the squared distance is below this (0.05).
  static constexpr float kToleranceSquared = 0.0025f;
  // Turning: a difference above this (radians) closes by the factor each update.
  static constexpr float kTurnTolerance = 0.05f;
  static constexpr float kTurnFactor = 0.1f;
  // Seconds between two readiness tests while waiting for the player.
  static constexpr float kReadinessPoll = 0.5f;
  // Field-of-view rate (degrees a second) back to the default while waiting.
  static constexpr float kFovRate = 45.0f;
  // A footstep every this many units walked.
  static constexpr float kFootstepStride = 1.5f;
  static constexpr float kLetterBoxTime = 2.0f;

  // One movement mode: its speed as a share of the tuning's base speed, the movement
  // event value at the start (-1: none) and the footstep kind.
  struct Movement {
    float speedFactor;
    int startEvent;
    int footstepKind;
  };
  // Mode 0, 1, 2 and any other.
  static constexpr Movement kMovements[4] = {{0.8f, 2, 9}, {2.5f, 2, 6}, {1.0f, 1, 6}, {0.0f, -1, 9}};
  static const Movement& MovementOf(int mode);

  static const State s_state_Listening;
  static const State s_state_WaitingForPlayerState;
  static const State s_state_MovingToRig;
  static const State s_state_MoveToRigDone;
  static const State s_state_WaitForPlay;
  static const State s_state_PlayingPICS;
  static const State s_state_WaitForShutDown;
  static const State s_state_ShutDown;

  // The live controller; null while no scene runs.
  static PlayerICSController* m_pPICSController;

  // Registers both script classes (start-up; again is harmless).
  static void InitClass();
  static void LifeManager(BSObject* object, bool create);
  static PlayerICSController* Of(BSObject* object);

  // Makes the controller's script object, remembers the rig, a copy of the properties
  // and the point, and asks for a path to the destination unless the no-path flag is
  // set. Null (with a message) when the script object cannot be made.
  static PlayerICSController* Create(AI::RuntimeRig::IRigInstance* rig, const PICSFlexProperties& properties,
                                     PlayerICSPoint* point);
  // Destroys the live controller's script object (once its dispatch has returned);
  // nothing without one.
  static void Destroy();
  // A player's scene, as the player asks it (player/Player/PlayerParts.h): started for
  // the point (the rig passes to the new scene when the point starts its scene afresh;
  // the player is put back on his collision and the scene hears the start message),
  // sent an event (false while he has none), whether one plays, its frame step and its
  // end.
  static void StartFor(Player& player, AI::RuntimeRig::IRigInstance* rig, uint32_t startMessage,
                       const PICSFlexProperties& properties, PlayerICSPoint* point);
  static bool SendTo(Player& player, IEvent& event);
  static bool IsPlayingFor(const Player& player);
  static void StepFor(Player& player, float frames);
  static void EndFor(Player& player);
  // In-context scenes of a single player: a restart takes the scene away (the player
  // holds his own arms again and hears the reset event, as do his arms); the game's
  // shut-down ends it.
  static void CleanUpForRestart();
  static void ShutDownAll();
  // The scene's player: the player of the scene's first avatar slot; null for none.
  static Player* GetScenePlayer();
  // The live controller forgets the rig when it plays on it (a point's rig went).
  static void ForgetRigOfLiveController(AI::RuntimeRig::IRigInstance* rig);

  explicit PlayerICSController(BSObject* object);
  // Deletes the path, destroys the arms object, tells the point the scene is complete
  // and makes the player forget the controller.
  ~PlayerICSController() override;

  // Counts the dispatch, so that a scene that ends inside it is destroyed after it.
  bool HandleEventOrMessage(IEvent& event) override;

  // The frame's step (dt in ticks) in place of the player's normal view update.
  void PostUpdate(float dt);
  void StartShutdown();
  // True until the arms' animation has ended.
  bool IsScriptPlaying() const;
  AI::RuntimeRig::IRigInstance* GetRig() const { return m_rig; }
  // The rig is gone (its point removed it) or handed to a new scene of the same point:
  // the controller no longer names it, nor tells it the scene is complete.
  void ForgetRig() { m_rig = nullptr; }
  PlayerICSArms* GetArms() const { return m_arms; }
  PlayerICSPoint* GetPoint() const { return m_point; }
  const PICSFlexProperties& GetProperties() const { return m_properties; }
  bool HasArrived() const { return m_arrived; }
  bool IsInRig() const { return m_inRig; }
  bool HasPath() const { return m_hasPath; }
  const AI::Pathfinding::PathfinderController& GetPath() const { return m_path; }
  float GetCurrentYaw() const { return m_currentYaw; }
  float GetCurrentPitch() const { return m_currentPitch; }
  bool IsMoveOnlyRig() const;

  // Whether the player may begin the scene now (the readiness test); a player not
  // standing is asked to rise one stance.
  bool IsPlayerReady(Player& player) const;

  // Keeps the dispatch depth of the controller and its arms object.
  class DispatchScope {
   public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
  };

 private:
  using PostUpdateStep = void (PlayerICSController::*)(float dt);

  void SendToSelf(uint32_t message);
  void BeginMoveToRig();
  void EnterRig();
  void ExitRig();
  void MoveToRigPostUpdate(float dt);
  void MoveToRigWithPathFinder(float dt);
  void MoveToRigWithPathFinderPostUpdate(float dt);
  void WaitForPlayerStatePostUpdate(float dt);
  void UpdateFootstepSounds(Player& player, float distance);
  // The goal the player walks to this frame and whether he has arrived (step 2).
  CVector3 ChooseGoal(const CVector3& position, CVector3& snapTo);
  void Turn(Player& player, const CVector3& direction);
  static void DestroyPending();

  static PlayerICSController& Of(LeanStateMachine::IContext& context) {
    return static_cast<PlayerICSController&>(context);
  }
  static void Action_OnBeginMoveToRig(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnWaitForPlayerState(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnMoveToRigDone(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnWaitForPlay(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayPICS(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnShutDown(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_waitingTransitions[];
  static const Transition s_movingTransitions[];
  static const Transition s_moveDoneTransitions[];
  static const Transition s_waitForPlayTransitions[];
  static const Transition s_playingTransitions[];
  static const Transition s_waitForShutDownTransitions[];

  AI::RuntimeRig::IRigInstance* m_rig = nullptr;  // not owned
  bool m_arrived = false;
  bool m_inRig = false;
  PlayerICSArms* m_arms = nullptr;  // its script object is owned
  PostUpdateStep m_postUpdate = nullptr;
  PICSFlexProperties m_properties;
  PlayerICSPoint* m_point = nullptr;  // not owned
  AI::Pathfinding::PathfinderController m_path;
  bool m_hasPath = false;
  uint32_t m_pathNode = 0;  // the index of the path node walked to
  float m_currentYaw = 0.0f;
  float m_currentPitch = 0.0f;
  CVector3 m_lastFootstep{0.0f, 0.0f, 0.0f};
  bool m_firstFrame = true;
  float m_pollTimer = kReadinessPoll;  // seconds
};

}  // namespace CinematicTools
