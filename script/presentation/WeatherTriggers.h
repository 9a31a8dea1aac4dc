#pragma once
// The placed weather triggers. The player walking into a "WeatherExteriorTrigger"
// switches that player's two outdoor weather systems to the trigger's particle
// definitions (0: none); walking into a "WeatherInteriorTrigger" switches the player
// to the weather of up to five placed weather nodes. Neither is checkpointed: the
// weather manager keeps the weather. Main thread only.
//
// Each has one state, "Active".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

namespace WeatherExteriorTrigger {

class WeatherExteriorTrigger : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("WeatherExteriorTrigger");
  static const State s_state_Active;

  static void InitClass();
  static bool CreateWeatherExteriorTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message,
                                           void* data);
  static WeatherExteriorTrigger* Of(BSObject* object);

  explicit WeatherExteriorTrigger(BSObject* object);
  ~WeatherExteriorTrigger() override;

  uint32_t GetDefinitionA() const { return m_definitionA; }
  uint32_t GetDefinitionB() const { return m_definitionB; }

 private:
  static void Action_PlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_activeTransitions[];

  uint32_t m_definitionA = 0;
  uint32_t m_definitionB = 0;
};

}  // namespace WeatherExteriorTrigger

namespace WeatherInteriorTrigger {

// The five weather node names of the record.
namespace WeatherInteriorField {
constexpr uint32_t kNodes[] = {0x9FB93BDE, 0x06B06A64, 0x71B75AF2, 0xEFD3CF51, 0x98D4FFC7};
}

class WeatherInteriorTrigger : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("WeatherInteriorTrigger");
  static constexpr int kNodes = 5;
  static const State s_state_Active;

  static void InitClass();
  static bool CreateWeatherInteriorTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message,
                                           void* data);
  static WeatherInteriorTrigger* Of(BSObject* object);

  explicit WeatherInteriorTrigger(BSObject* object);
  ~WeatherInteriorTrigger() override;

 private:
  static void Action_PlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_activeTransitions[];

  uint32_t m_nodes[kNodes] = {};
};

}  // namespace WeatherInteriorTrigger
