#pragma once
// The script of an inventory item the player holds like a weapon (script class
// "InventoryScript", weapon class 0xB85C561C); the one item it acts on is the medical
// kit. A fire press uses the kit: the player, when hurt, gets the kit's heal amount
// (up to his maximum), and so does every soldier in front of him within the tuning's
// reach that he can see; one kit (the weapon's reserve) is used up when anybody was
// healed, and nothing else happens when nobody was. Any other item ignores fire. No
// multiplayer model makes this script. Like the weapon script it plays no animations:
// lowering and raising end at once. Main thread only.
//
// States: "Idle", "UsingItem" (fire held; its release returns to Idle, and the next
// press uses another kit).

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/LSMContextBase.h"

class PlayerArms;
class PlayerWeaponObject;

class InventoryScript : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("InventoryScript");
  static constexpr const char* kClassName = "InventoryScript";
  static constexpr uint32_t kWeaponClass = 0xB85C561Cu;
  // The healing view volume: near distance, and how far past the reach it ends.
  static constexpr float kHealViewNear = 0.1f;
  static constexpr float kHealViewBeyondReach = 5.0f;

  static void InitClass();
  static InventoryScript* Of(BSObject* object);

  explicit InventoryScript(BSObject* object);
  ~InventoryScript() override;

  // The model whose item the script uses; the model is made ready and free.
  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);
  PlayerWeaponObject* GetModel() const { return m_model; }
  // Uses one medical kit (see above); true when anybody was healed.
  bool UseMedkit();

  static const State s_state_Idle;
  static const State s_state_UsingItem;

 private:
  static void Creator(BSObject* object, bool create);
  static const Transition s_idleTransitions[];
  static const Transition s_usingTransitions[];
  static void Action_IdleEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_UseItem(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_AnswerOwner(IContext& context, const IEvent& event, const Transition& transition);
  // Heals the soldiers in front of the player within reach; true when one was healed.
  bool HealSoldiersInView(float amount);

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
};
