#pragma once
// A bomb site of the multiplayer bomb modes (script class "BombSiteTrigger"): a placed
// trigger volume at which the site's team (the bombers) plants a bomb and the other
// team (the defenders) defuses it (script/objectives/BombSiteStates.h). The site hears players
// entering and leaving its volume, runs its bomb state every frame, and when the bomb
// goes off (or, at a bomb-run site, is defused) ends the round for the winning side.
// The level's bomb-run site is where the bomb a bomber carries is to be brought: it
// takes the bomb back when he touches it lying on the ground and drops it where he
// dies. Sites keep no checkpoint state. Times are ticks (1/59.94 s). Main thread.

#include <cstdint>
#include <memory>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "script/objectives/BombSiteStates.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/ScriptMessages.h"

class BSObject;
class IAvatarContext;

class BombSiteStateMachine : public SceneNode, public LSMContextBase<LeanStateMachine> {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("BombSiteTrigger");
  // The bomb's dump type, which is also the id of the bead that marks it lying.
  static constexpr uint32_t kBombDumpType = 0xD1048261;
  // "You have the bomb" (a player message of the string table).
  static constexpr uint32_t kTextBombTaken = 0x4ADCDA60;
  // The bomb lying on the ground is drawn at half size.
  static constexpr float kDroppedBombScale = 0.5f;

  // Fields of the placed record: the bombers' team, the plant, fuse and round-end
  // times (seconds), bomb run, the explosion's damage and radius; the lists of groups
  // told of state changes, of the explosion's effects, and of the bombers' win in the
  // BES mode.
  static constexpr uint32_t kTeamField = 0x3365E243;
  static constexpr uint32_t kPlantTimeField = 0x893BCFC8;
  static constexpr uint32_t kFuseTimeField = 0x55C45EC2;
  static constexpr uint32_t kRoundEndDelayField = 0x9E148976;
  static constexpr uint32_t kBombRunField = 0x8CD5B28B;
  static constexpr uint32_t kExplosionDamageField = ResourceField::kDamage;
  static constexpr uint32_t kExplosionRadiusField = ResourceField::kBlastRadius;
  static constexpr uint32_t kStateListField = 0x0E95A860;
  static constexpr uint32_t kExplosionListField = 0x3C4D2B47;
  static constexpr uint32_t kBesWinListField = 0xE2A17681;
  // Messages to the state list: not planted, planted, the bombers won.
  static constexpr uint32_t kMessageNotPlanted = 0x926E82C0;
  static constexpr uint32_t kMessagePlanted = ScriptMessage::kPlanted;
  static constexpr uint32_t kMessageBombersWin = ScriptMessage::kLanded;
  // The multiplayer objective types the sites serve.
  static constexpr int32_t kObjectiveFaceToFace = 3;
  static constexpr int32_t kObjectiveBombRun = 4;
  static constexpr int32_t kObjectiveBes = 12;
  // The prompts' texts (plant, defuse), their kind and action type.
  static constexpr uint32_t kTextPlant = 0x41C4627B;
  static constexpr uint32_t kTextDefuse = 0x7FFED69F;
  static constexpr int32_t kPromptKind = 7;
  static constexpr int32_t kPromptActionType = 2;
  // Sounds heard by everybody: planting (looped), armed, defusing, defused.
  static constexpr uint32_t kSoundPlanting = 0x4C8C56F6;
  static constexpr uint32_t kSoundArmed = 0x0C8815EB;
  static constexpr uint32_t kSoundDefusing = 0xDD28CB64;
  static constexpr uint32_t kSoundDefused = 0xCF92761F;
  // The announcer's messages: armed, defused, ten seconds left (team messages to the
  // defenders in face to face, general messages in BES).
  static constexpr int32_t kAnnounceArmed = 0;
  static constexpr int32_t kAnnounceDefused = 1;
  static constexpr int32_t kAnnounceTenSeconds = 2;
  static constexpr float kWarningSeconds = 10.0f;
  // The explosion's type.
  static constexpr int32_t kExplosionType = 2;

  static const State s_state_AllStates;
  static const State s_state_Inactive;
  static const State s_state_Ready;
  static const State s_state_Complete;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation, or whose record has bad values (reported).
  static void BombSiteTriggerCallback(BSObject* object, bool create);
  // The record's values as the site uses them; false (with the fault reported, naming
  // the object) for a record the site cannot run on.
  static bool ReadSettings(BSObject* object, BombSiteSettings& settings);

  // A site of no record and no time (the multiplayer player's tests).
  explicit BombSiteStateMachine(BSObject* scriptObject);
  BombSiteStateMachine(BSObject* scriptObject, int32_t key, int32_t number, const BombSiteSettings& settings);
  // The bomb-run site and the winning site are none afterwards when they were this one.
  ~BombSiteStateMachine() override;
  BombSiteStateMachine(const BombSiteStateMachine&) = delete;
  BombSiteStateMachine& operator=(const BombSiteStateMachine&) = delete;

  BSObject* GetBSObject() const { return m_object; }
  // The site belongs to its script object: the scene does not destroy it.
  void Destroy() override {}
  // Each frame unless another site ended the round: the bomb state's update.
  void BeginUpdate(float ticks) override;

  // Every request is granted.
  virtual BombSiteState& RequestStateTransition(BombSiteState& next, IAvatarContext* avatar, int reason);
  // The carrier died: the bomb is left lying where he fell (a pickup of kind 8) and
  // marked on every view's compass.
  virtual void PlayerWithBombDied(IAvatarContext* avatar);
  // The avatar no longer has the bomb; the compass of every view marks where it lies.
  void OnPlayerDroppedBomb(IAvatarContext* avatar);
  // The avatar took the bomb: he has it, the compass marks go and he is told.
  virtual void OnBombPickedUp(IAvatarContext* avatar);
  // The objective becomes bomb run, and a random avatar of the bombers' team gets the
  // bomb (none when the team has nobody).
  virtual void AssignBombToRandomPlayer();

  // Level start: the site's bead, its objective for the bombers, and at the first
  // bomb-run site the bomb handed out.
  void Initialize();
  BombSiteState& GetState() const { return *m_state; }
  bool IsBombInPlantedState() const;
  // Fuse time minus bomb timer.
  float GetBombRemainingTime() const;
  // The explosion's effects: Activate to the site's explosion list.
  void StartExplosionParticles();
  // Sends the message to the groups of the site's list field.
  void SendToList(uint32_t listField, uint32_t message);
  BombSiteStateData& GetData() { return *m_data; }
  const BombSiteStateData& GetData() const { return *m_data; }
  const CVector3& GetSitePosition() const { return m_position; }

 private:
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_allStatesTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];

  std::unique_ptr<BombSiteStateData> m_data;
  BombSiteState* m_state = nullptr;
  CVector3 m_position{0.0f, 0.0f, 0.0f};
};

// The level's bomb-run site; null when it has none.
extern BombSiteStateMachine* g_pBombRunBombSite;
// The site whose win ended the round; null before.
extern BombSiteStateMachine* g_pWinningStateMachine;
