/*
 * Hands a player's weather over to the weather manager when that player enters a trigger volume.
 * Both classes turn the names in their record into numeric ids once, in the constructor, and their
 * entry action passes those ids on together with the player's index. The exterior one keeps two
 * particle definition ids, the interior one five weather node ids. There is no transition for
 * leaving, so the weather set here stays until something else changes it.
 */
#include "script/presentation/WeatherTriggers.h"

#include "core/CRC32.h"
#include "effects/WeatherManager.h"
#include "game/EventReceivers.h"
#include "script/triggers/EnteringPlayer.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// The id of a weather node's name: its whole text's CRC-32; 0 for an empty text.
uint32_t WeatherNodeId(const char* name) { return name != nullptr && name[0] != 0 ? ZQ::CRC32::CalcString(name) : 0; }

// A particle definition's id: the base name's CRC; 0 for an empty text.
uint32_t WeatherDefinitionId(const char* name) {
  // The null test must come before name[0] is read; a null name gives 0 just as an empty one does.
  return name != nullptr && name[0] != 0 ? propertydata::GetBaseNameCRC(name) : 0;
}

// The class callback of a weather trigger T: created Active (message 0), destroyed
// (message 1).
template <class T>
bool CreateOrDestroyWeatherTrigger(BSObject* object, BSObjectCallbackMsg message) {
  if (message == BSOBJECT_CALLBACK_CREATE || message == BSOBJECT_CALLBACK_DESTROY) {
    // The word template is required because T is a dependent type; without it the < would be
    // parsed as less-than. A class used here must expose s_state_Active and kClassId, as both
    // weather triggers do.
    T::template CreateOrDelete<T>(object, message == BSOBJECT_CALLBACK_CREATE, T::s_state_Active, T::kClassId);
  }
  // Messages other than create and destroy do nothing and still report success.
  return true;
}

}  // namespace

namespace WeatherExteriorTrigger {

// The transition leads back to Active, so the trigger is never used up and every entry applies the
// weather again.
const LeanStateMachine::Transition WeatherExteriorTrigger::s_activeTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_PlayerEnter},
    {},
};
const LeanStateMachine::State WeatherExteriorTrigger::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void WeatherExteriorTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateWeatherExteriorTrigger, BSObject::kScriptObject);
}

bool WeatherExteriorTrigger::CreateWeatherExteriorTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message,
                                                          void*) {
  return CreateOrDestroyWeatherTrigger<WeatherExteriorTrigger>(object, message);
}

WeatherExteriorTrigger* WeatherExteriorTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<WeatherExteriorTrigger>(object, kClassId);
}

WeatherExteriorTrigger::WeatherExteriorTrigger(BSObject* object) : LSMContextBase(object) {
  // The ids are fixed here; a later change to the record's text would not reach the action.
  m_definitionA = WeatherDefinitionId(GetProperty().GetString(WeatherNodeField::kDefinitionA));
  m_definitionB = WeatherDefinitionId(GetProperty().GetString(WeatherNodeField::kDefinitionB));
}

WeatherExteriorTrigger::~WeatherExteriorTrigger() { EventReceivers::Remove(*this); }

void WeatherExteriorTrigger::Action_PlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  const int player = EnteringPlayerIndex(event);
  WeatherManager* weather = WeatherManager::GetSingleton();
  // A negative index means the event gave no usable player, and the manager may not exist; in both
  // cases the weather stays as it was.
  if (player < 0 || weather == nullptr) return;
  auto& self = static_cast<WeatherExteriorTrigger&>(context);
  weather->SetExteriorWeather(player, self.m_definitionA, self.m_definitionB);
}

}  // namespace WeatherExteriorTrigger

namespace WeatherInteriorTrigger {

const LeanStateMachine::Transition WeatherInteriorTrigger::s_activeTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_PlayerEnter},
    {},
};
const LeanStateMachine::State WeatherInteriorTrigger::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void WeatherInteriorTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateWeatherInteriorTrigger, BSObject::kScriptObject);
}

bool WeatherInteriorTrigger::CreateWeatherInteriorTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message,
                                                          void*) {
  return CreateOrDestroyWeatherTrigger<WeatherInteriorTrigger>(object, message);
}

WeatherInteriorTrigger* WeatherInteriorTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<WeatherInteriorTrigger>(object, kClassId);
}

WeatherInteriorTrigger::WeatherInteriorTrigger(BSObject* object) : LSMContextBase(object) {
  // The bound is the class's own kNodes (5), while the qualified kNodes is the array of field ids,
  // which also has five elements. Both must grow together, or the loop would read past the array's
  // end.
  for (int i = 0; i < kNodes; ++i) m_nodes[i] = WeatherNodeId(GetProperty().GetString(WeatherInteriorField::kNodes[i]));
}

WeatherInteriorTrigger::~WeatherInteriorTrigger() { EventReceivers::Remove(*this); }

void WeatherInteriorTrigger::Action_PlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  const int player = EnteringPlayerIndex(event);
  WeatherManager* weather = WeatherManager::GetSingleton();
  if (player < 0 || weather == nullptr) return;
  const uint32_t* nodes = static_cast<WeatherInteriorTrigger&>(context).m_nodes;
  // Slots are passed by position and not closed up: if the second name is empty, the second id
  // goes through as 0 and the third stays third. The five arguments are written out, so a change
  // to kNodes needs a change here too.
  weather->SetInteriorWeather(player, nodes[0], nodes[1], nodes[2], nodes[3], nodes[4]);
}

}  // namespace WeatherInteriorTrigger
