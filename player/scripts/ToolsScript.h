#pragma once
// The script of the tool category (script class "ToolsScript", weapon class
// 0x00E011F6): the tool is held and does nothing else; lowering and raising end at
// once. Main thread only.
//
// States: "Idle" only.

#include <cstdint>

#include "core/NameCrc.h"
#include "scriptobjects/LSMContextBase.h"

class PlayerArms;
class PlayerWeaponObject;

class ToolsScript : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("ToolsScript");
  static constexpr const char* kClassName = "ToolsScript";
  static constexpr uint32_t kWeaponClass = 0x00E011F6u;

  static void InitClass();
  static ToolsScript* Of(BSObject* object);

  explicit ToolsScript(BSObject* object);
  ~ToolsScript() override;

  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);

  static const State s_state_Idle;

 private:
  static void Creator(BSObject* object, bool create);
  static const Transition s_idleTransitions[];
  static void Action_AnswerOwner(IContext& context, const IEvent& event, const Transition& transition);

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
};
