#pragma once
// The weapon-expert medal: a placed script object (class "WeaponExpertTrigger") that
// awards medal 2 once the player has equipped every player weapon of the level. The
// level's weapons are the ids the player-weapon records register as they load (up to
// 16; a few weapons never count); the player reports each weapon it equips (its
// starting guns, a weapon given to it, a weapon taken up from the ground) to the
// trigger built last. When the last registered weapon has been equipped the trigger
// messages the broadcast groups its placed object lists, awards the medal and stops
// for good. The ids and their equipped flags are class-wide: cleared when a level
// loads, the flags alone when it restarts; checkpoints keep them with the trigger's
// state. Main thread only.
//
// States: "ActiveState" (initial), "InactiveState", "PermanentlyDeactivatedState".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/PlayerWeaponIds.h"
#include "scriptobjects/LSMContextBase.h"

class PlayerWeaponObject;

class WeaponExpertTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "WeaponExpertTrigger" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("WeaponExpertTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // It hears ScriptMessage::kWeaponEquipped when the player equipped a weapon (the
  // event's data is the weapon model) and tells its groups kAllWeaponsEquipped once
  // every weapon has been.
  // Properties of the placed object: the groups told when every weapon was equipped.
  static constexpr uint32_t kGroupsField = 0x04839DAD;
  // The medal awarded (game/SPlayerProfile.h).
  static constexpr uint8_t kMedal = 0x02;

  // The weapons of the level.
  static constexpr int kMaxWeapons = 16;
  // Weapons that never count: the parachute and three others.
  static constexpr uint32_t kExcludedWeapons[4] = {PlayerWeaponId::kStick, NameCrc("PlayerParachute"),
                                                   PlayerWeaponId::kMountedGun, 0x186991D7};
  struct WeaponInfo {
    uint32_t id = 0;  // the weapon record's name id; 0: a free entry
    bool pickedUp = false;
  };
  static WeaponInfo sm_weaponInfo[kMaxWeapons];
  // The trigger built last; null once it is destroyed.
  static WeaponExpertTrigger* sm_pInstance;

  static const State s_state_ActiveState;
  static const State s_state_InactiveState;
  static const State s_state_PermanentlyDeactivatedState;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's create and destroy callback.
  static void CreateWeaponExpertTrigger(BSObject* object, bool create);
  static WeaponExpertTrigger* Of(BSObject* object);

  // Registers a weapon of the level: ids 0 and the excluded ones are ignored, an id
  // already registered is not added again, and with every entry taken the id is
  // dropped.
  static void AddWeapon(uint32_t id);
  // A level loads: every entry is freed.
  static void RemoveAllWeapons();
  // The level restarts: the ids stay, no weapon counts as equipped.
  static void OnRestartLevel();
  // Whether the id is one that never counts (0 included).
  static bool IsExcluded(uint32_t id);
  // The player equipped the model: the equipped message with the model, sent to the
  // trigger built last; nothing without one.
  static void ReportWeaponEquipped(PlayerWeaponObject* model);

  explicit WeaponExpertTrigger(BSObject* object);
  ~WeaponExpertTrigger() override;

  // Event 96 reads the trigger's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;

  void SaveState() override;
  // Fires the restore event with the command at the trigger's script object; the
  // event reads the record.
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // 0 "ActiveState", 1 "InactiveState", 2 "PermanentlyDeactivatedState"; -1 for none.
  int GetStateIndex() const;

 private:
  void ReadCheckpoint();
  static void Action_OnWeaponPickedUp(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_activeTransitions[];
  static const Transition s_inactiveTransitions[];
};
