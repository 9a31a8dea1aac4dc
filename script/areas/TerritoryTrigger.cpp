/*
 * Tells a multiplayer player which side's ground he is on as he crosses the volume's edge. An
 * enter or leave event runs an action, which finds the player in the event's payload and calls
 * SetTerritory on him. The trigger keeps no list of players; its only data of its own is the side
 * read at construction.
 */
#include "script/areas/TerritoryTrigger.h"

#include "game/CGameSettings.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

// There is no Inactive state: the trigger starts in Active and answers events without waiting for
// the level start.
const LeanStateMachine::Transition TerritoryTrigger::s_activeTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_PlayerEnter},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Active, &Action_PlayerExit},
    {},
};

const LeanStateMachine::State TerritoryTrigger::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void TerritoryTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateTerritoryTrigger, BSObject::kScriptObject);
}

bool TerritoryTrigger::CreateTerritoryTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  const bool create = message == BSOBJECT_CALLBACK_CREATE;
  if (create && !MPUtilities::IsInCurrentMapVariation(object)) return true;
  CreateOrDelete<TerritoryTrigger>(object, create, s_state_Active, kClassId);
  return true;
}

TerritoryTrigger* TerritoryTrigger::Of(BSObject* object) { return LSMContextBase::Of<TerritoryTrigger>(object, kClassId); }

TerritoryTrigger::TerritoryTrigger(BSObject* object) : LSMContextBase(object) {
  // A placed value of 2 reads as side 0, so m_side can never equal kNeutralSide.
  if (GetProperty().GetInt(kSideField) == 1) m_side = 1;
}

TerritoryTrigger::~TerritoryTrigger() { EventReceivers::Remove(*this); }

IMultiplayerPlayer* TerritoryTrigger::GetSendingPlayer(const IEvent& event) {
  const BSScriptEvent* script = event.AsBSScriptEvent();
  if (script == nullptr) return nullptr;
  // The payload must have been stored as a SceneNode pointer, since the cast from an untyped
  // pointer checks nothing.
  auto* node = static_cast<SceneNode*>(script->GetPayload());
  return node != nullptr ? SceneNodeCast<IMultiplayerPlayer>(node) : nullptr;
}

void TerritoryTrigger::Action_PlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  // Events from other nodes give null here and are ignored.
  if (IMultiplayerPlayer* player = GetSendingPlayer(event)) player->SetTerritory(static_cast<TerritoryTrigger&>(context).m_side);
}

void TerritoryTrigger::Action_PlayerExit(IContext&, const IEvent& event, const Transition&) {
  // The trigger's own side plays no part in leaving, so the context goes unused.
  if (IMultiplayerPlayer* player = GetSendingPlayer(event)) player->SetTerritory(kNeutralSide);
}
