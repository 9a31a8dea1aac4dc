#pragma once
// A weapon upgrade station of the campaign: a placed script object
// ("WeaponUpgradeTrigger") on a trigger volume, with an optional display object (a
// static object showing the upgrade) at its placement. While the station is enabled
// and the local player (the scene's first avatar, whoever entered) stands in its
// volume facing it, he is offered a prompt; using it fits the station's weapon
// modifier to his matching weapon. Holding another weapon (or none), he is first
// brought the matching one (switched to, or handed over in place of the gun in his
// hands, which is dropped with its rounds), and the upgrade follows once it is in his
// hands. After the upgrade the display object is hidden and the station is done for
// good. A station whose modifier is unknown, or belongs to a weapon the level does not
// define, is refused when the level starts, with a message naming the level and the
// station, and is never enabled. Its state and display go into checkpoints; the
// prompt does not. Main thread.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "player/interfaces/IUpgradingPlayer.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class CSAEntry;
class CStaticObject;
class WeaponModifier;

class WeaponUpgradeTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr const char* kClassName = LogicTriggerField::kUpgradeStationClassName;
  static constexpr uint32_t kClassId = NameCrc(kClassName);
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // Properties of the placed object: the HUD text shown once the upgrade is attached
  // (a string id), the weapon modifier's name, the display object's static-object type
  // name (empty: none), and whether it starts enabled.
  static constexpr uint32_t kMessageStringField = LogicTriggerField::kUpgradeMessageString;
  static constexpr uint32_t kModifierField = LogicTriggerField::kUpgradeModifier;
  static constexpr uint32_t kDisplayObjectField = PlacedTriggerField::kPlacedModel;
  static constexpr uint32_t kStartEnabledField = PlacedTriggerField::kStartActive;
  // Messages: enable, disable, done for good (sent to itself after the upgrade).
  static constexpr uint32_t kEnableMessage = ScriptMessage::kEnable;
  static constexpr uint32_t kDisableMessage = ScriptMessage::kDisable;
  static constexpr uint32_t kDisablePermanentlyMessage = ScriptMessage::kDisablePermanently;
  // Events: bring the matching weapon first (sent to itself, handled at once); the
  // prompt is rebuilt (88) and the upgrade tried again after a weapon swap (91) as the
  // prompt reports them.
  static constexpr uint32_t kUpgradeWithoutWeaponEvent = 90;
  static constexpr uint32_t kRefreshPromptEvent = 88;
  static constexpr uint32_t kUpgradeAfterSwapEvent = 91;
  // The prompt: priority, type (its type has the player's weapon swaps reported to
  // it) and the texts (string ids) for a player who holds the most upgrades, who has
  // this one (or the one that excludes it), and the offer.
  static constexpr uint32_t kPromptPriority = 7;
  static constexpr int32_t kPromptType = 18;
  static constexpr uint32_t kTextUpgradesFull = 0x4E2F988C;
  static constexpr uint32_t kTextAlreadyUpgraded = 0xC0DBB612;
  static constexpr uint32_t kTextOffer = 0x242AE4F0;
  // The most upgrades a player acquires.
  static constexpr int kMaxAcquiredUpgrades = IUpgradingPlayer::kMaxAcquiredModifiers;
  // The player's state flag that blocks an upgrade while set (his sprint).
  static constexpr uint32_t kBlockingFlag = IAvatarContext::kSprintingFlag;

  // Why a player may not take an upgrade.
  enum class Refusal { kNone, kUpgradesFull, kAlreadyUpgraded };
  // The eligibility rule: eight upgrades or more, this upgrade, or an upgrade that
  // excludes it (one way only) refuse it.
  static Refusal CheckEligibility(uint32_t upgradeId, const IUpgradingPlayer& player);
  // The string id of the prompt's text for the refusal.
  static uint32_t PromptTextId(Refusal refusal);

  static const State s_state_Listening;
  static const State s_state_Disabled;
  static const State s_state_Enabled;
  static const State s_state_PermanentlyDisabled;

  // Start-up: registers the class and its restore handler.
  static void InitClass();
  static void Creator(BSObject* object, bool create);
  static WeaponUpgradeTrigger* Of(BSObject* object);

  explicit WeaponUpgradeTrigger(BSObject* object);
  ~WeaponUpgradeTrigger() override;
  WeaponUpgradeTrigger(const WeaponUpgradeTrigger&) = delete;
  WeaponUpgradeTrigger& operator=(const WeaponUpgradeTrigger&) = delete;

  uint32_t GetUpgradeId() const { return m_upgradeId; }
  int32_t GetMessageStringId() const { return m_messageStringId; }
  CStaticObject* GetDisplayObject() const { return m_displayObject; }
  bool IsDisplayShown() const { return m_displayShown; }
  // The station's modifier was refused at the level start.
  bool IsRefused() const { return m_refused; }
  // The prompt's id: the CRC-32 of the station's name.
  int32_t GetPromptId() const;

  // The local player's prompt, with the text his eligibility chooses; taken back.
  void AddCSA();
  void RemoveCSA();
  // The display object of the static-object type (0: none), placed at the station and
  // drawn; it stops being drawn.
  void CreateStaticObject(unsigned int typeId);
  void HideStaticObject();

  // Event 96 reads the station's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  // The restore command, the state's place in the state table (32 bits) and whether
  // the display object is drawn (1 bit).
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

 private:
  static void Action_Setup(IContext& context, const IEvent&, const Transition&);
  static bool Guard_NotRefused(IContext& context, const IEvent&, const Transition&);
  static void Action_OnEnterVolume(IContext& context, const IEvent&, const Transition&);
  static void Action_OnExitVolume(IContext& context, const IEvent&, const Transition&);
  static void Action_OnActivate(IContext& context, const IEvent&, const Transition&);
  static void Action_OnUpgradeTextRefresh(IContext& context, const IEvent&, const Transition&);
  static void Action_OnUpgradeWithoutWeapon(IContext& context, const IEvent&, const Transition&);
  static void Action_OnDeactivate(IContext& context, const IEvent&, const Transition&);
  static void Action_OnDisablePermanently(IContext& context, const IEvent&, const Transition&);
  static const Transition s_disabledTransitions[];
  static const Transition s_enabledTransitions[];

  // The modifier must be known and belong to a weapon the level defines; otherwise
  // the station is refused (a message names the level, the station and what is wrong).
  bool CheckModifier();
  // The upgrade fitted to the weapon in hand, which it belongs to.
  void Upgrade(IAvatarContext& avatar, IUpgradingPlayer& player, WeaponModifier& modifier);
  // The weapon it belongs to is brought first; the upgrade follows in his hands.
  void UpgradeAnotherWeapon(IAvatarContext& avatar, IUpgradingPlayer& player, WeaponModifier& modifier);
  void ReadCheckpoint();

  int32_t m_messageStringId = 0;
  uint32_t m_upgradeId = 0;
  bool m_displayShown = false;
  CStaticObject* m_displayObject = nullptr;
  bool m_refused = false;
  // The weapon the bring step (event 90) brings: the modifier's.
  uint32_t m_broughtWeapon = 0;
  // What the player's upgrade step is handed; it lives as long as the station.
  PlayerWeaponUpgrade m_playerUpgrade;
};
