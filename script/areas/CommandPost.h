#pragma once
// A resupply area of a multiplayer map variation: a placed script object
// ("CommandPost") on a proximity volume. Players of the post's side (every player when
// the post belongs to no side) standing in the volume are healed every frame and
// handed ammunition and grenades by whole clips at the post's rates; the health and
// ammunition icons of a served player's view show while he is served and fade out
// when he is not. Made only in the map variations that list it; no checkpoint state.
// Main thread only.

#include <cstdint>
#include <vector>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

class CWeapon;
class IAvatarContext;

class CommandPost : public LSMContextBase<LeanStateMachine>, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("CommandPost");
  // The placed object's side (1 Allied, 2 Axis); 0 or none serves every side.
  static constexpr uint32_t kTeamField = PlacedTriggerField::kTeam;
  // Health per second; clips per second, of ammunition and of grenades alike.
  static constexpr uint32_t kHealthRateField = 0x7A20C702;
  static constexpr uint32_t kAmmoRateField = 0x8F9E9E0B;
  // The icons of a served player's view.
  static constexpr uint32_t kHealthIcon = IMultiplayerPlayer::kHealthResupplyIcon;
  static constexpr uint32_t kAmmoIcon = IMultiplayerPlayer::kAmmoResupplyIcon;
  // An icon no longer served fades out over this many ticks.
  static constexpr float kIconFadeTicks = 150.0f;
  // Played when a player who lacks something steps in.
  static constexpr uint32_t kEnterSound = 0x767AB862;

  static const State s_state_Inactive;
  static const State s_state_Ready;

  struct PlayerInfo {
    IAvatarContext* avatar = nullptr;
    bool servedHealth = false;
    bool servedAmmo = false;
  };

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation. Answers true.
  static bool CommandPostConstructor(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static CommandPost* Of(BSObject* object);

  explicit CommandPost(BSObject* object);
  ~CommandPost() override;
  CommandPost(const CommandPost&) = delete;
  CommandPost& operator=(const CommandPost&) = delete;

  void BeginUpdate(float dt) override;
  // The post belongs to its script object: the scene does not destroy it.
  void Destroy() override {}

  void OnCommandPostEnter(IAvatarContext& avatar);
  void OnCommandPostExit(IAvatarContext& avatar);

  static bool DoesNeedHealth(const IAvatarContext& avatar);
  static bool DoesNeedAmmoPrimary(const IAvatarContext& avatar);
  static bool DoesNeedAmmoSecondary(const IAvatarContext& avatar);
  static bool DoesNeedAmmoCurrent(const IAvatarContext& avatar);
  static bool DoesNeedGrenades(const IAvatarContext& avatar);

  int32_t GetTeam() const { return m_team; }
  float GetHealthRate() const { return m_healthRate; }
  float GetAmmoRate() const { return m_ammoRate; }
  const std::vector<PlayerInfo>& GetPlayersInside() const { return m_players; }

 private:
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];

  // Whether the post serves the avatar's side.
  bool Serves(const IAvatarContext& avatar) const;
  void RemoveDeadPlayersFromList();
  void ServeHealth();
  void ServeAmmo();
  void ServeGrenades();
  void UpdateHUDResupplyIcons();
  void MoveServedPlayersToListEnd();
  // A rate field read as per tick; a negative rate is refused with a message and reads 0.
  float ReadRate(uint32_t field, const char* what) const;

  int32_t m_team = 0;
  float m_healthRate = 0.0f;
  float m_ammoRate = 0.0f;
  float m_grenadeRate = 0.0f;
  float m_ammoTimer = 0.0f;
  float m_grenadeTimer = 0.0f;
  std::vector<PlayerInfo> m_players;
};
