#pragma once
// The placed fog trigger (class "FogTrigger"): the player walking in fades that
// player's distance fog (g_fog of the player's view) to the trigger's colour, start,
// end and ramp over its transition time. Leaving restores nothing. A one-shot trigger
// fires once; a retriggerable one fires on every entry. Its checkpoint holds only its
// state; the fog keeps its own values. Main thread only.
//
// States: "AllStates" (the parent of) "Inactive", "Active" and "Done"; the final
// "Complete" (the permanent-disable message).

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "render/CColor.h"
#include "script/sequences/GagActionFields.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace FogTrigger {

// The record's fields.
namespace FogTriggerField {
constexpr uint32_t kOneShot = PlacedTriggerField::kOneShot;
// The colour channels share the scripted gags' colour fields.
constexpr uint32_t kRed = GagActionField::kRed;
constexpr uint32_t kGreen = GagActionField::kGreen;
constexpr uint32_t kBlue = GagActionField::kBlue;
constexpr uint32_t kStart = NameCrc("Start");
constexpr uint32_t kEnd = NameCrc("End");
constexpr uint32_t kFirstRampPercent = 0xD1C7A7AB;
constexpr uint32_t kSecondRampPercent = 0xB164150E;
constexpr uint32_t kTransitionSeconds = 0x686DC93A;
}  // namespace FogTriggerField

class FogTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("FogTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_AllStates;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_Done;
  static const State s_state_Complete;

  // Start-up: the script class and its restore handler.
  static void InitClass();
  static bool CreateFogTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static FogTrigger* Of(BSObject* object);

  // Reads the record; Inactive without callbacks.
  explicit FogTrigger(BSObject* object);
  ~FogTrigger() override;

  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

 private:
  void ReadCheckpoint();

  static FogTrigger& Self(IContext& context) { return static_cast<FogTrigger&>(context); }
  static bool Guard_IsOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_allStatesTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  bool m_oneShot = false;
  CColor m_colour;
  float m_start = 0.0f;
  float m_end = 0.0f;
  float m_firstRampPercent = 0.0f;
  float m_secondRampPercent = 0.0f;
  float m_transitionSeconds = 0.0f;
};

}  // namespace FogTrigger
