/*
 * Turns a player's entry into a fog transition on that player's view, driven by the transition
 * tables below. The constructor copies the record into members; entry moves Inactive to Active,
 * whose enter callback hands those members to g_fog. Leaving then picks Inactive or Done by the
 * one-shot flag. Checkpoints go round the tables: the restore event is caught in
 * HandleEventOrMessage, which sets the saved state directly, so a load replays no fog.
 */
#include "script/presentation/FogTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "render/CFog.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/triggers/EnteringPlayer.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace FogTrigger {

// Held by the parent state, so Inactive, Active and Done answer it alike. The empty row ends the
// table.
const LeanStateMachine::Transition FogTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// Inactive alone has a row for the player entering. While Active, a further entry matches nothing
// here or in the parent, so the volume must be left before the trigger can fire again. The
// level-start row changes nothing: it has no action, and Inactive has no enter callback.
const LeanStateMachine::Transition FogTrigger::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, nullptr},
    {},
};

// The two guards are opposites, so exactly one row matches a leave.
const LeanStateMachine::Transition FogTrigger::s_activeTransitions[] = {
    {ScriptEvent::kPlayerLeave, &Guard_IsNotOneShot, &s_state_Inactive, nullptr},
    {ScriptEvent::kPlayerLeave, &Guard_IsOneShot, &s_state_Done, nullptr},
    {},
};

const LeanStateMachine::State FogTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, s_allStatesTransitions};
const LeanStateMachine::State FogTrigger::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                           s_inactiveTransitions};
const LeanStateMachine::State FogTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr, s_activeTransitions,
                                                         &Action_OnActivate};
const LeanStateMachine::State FogTrigger::s_state_Done{"Done", &s_state_AllStates, nullptr, nullptr};
// No parent and no rows: only a restored checkpoint leads out of it.
const LeanStateMachine::State FogTrigger::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kFogTriggerStates[] = {&FogTrigger::s_state_AllStates, &FogTrigger::s_state_Inactive,
                                                  &FogTrigger::s_state_Active, &FogTrigger::s_state_Done,
                                                  &FogTrigger::s_state_Complete};

// A colour channel of the record, held to a byte's range rather than wrapped.
uint8_t FogColourByte(int32_t value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

}  // namespace

void FogTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateFogTrigger, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool FogTrigger::CreateFogTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (message == BSOBJECT_CALLBACK_CREATE || message == BSOBJECT_CALLBACK_DESTROY) {
    CreateOrDelete<FogTrigger>(object, message == BSOBJECT_CALLBACK_CREATE, s_state_Inactive, kClassId);
  }
  return true;
}

FogTrigger* FogTrigger::Of(BSObject* object) { return LSMContextBase::Of<FogTrigger>(object, kClassId); }

FogTrigger::FogTrigger(BSObject* object) : LSMContextBase(object) {
  const FlexProp& record = GetProperty();
  m_oneShot = record.GetBool(FogTriggerField::kOneShot);
  // A channel of 300 becomes 255, where a plain cast would give 44. Alpha is not read from the
  // record.
  m_colour = CColor{FogColourByte(record.GetInt(FogTriggerField::kRed)), FogColourByte(record.GetInt(FogTriggerField::kGreen)),
                    FogColourByte(record.GetInt(FogTriggerField::kBlue)), 255};
  m_start = record.GetFloat(FogTriggerField::kStart);
  m_end = record.GetFloat(FogTriggerField::kEnd);
  m_firstRampPercent = record.GetFloat(FogTriggerField::kFirstRampPercent);
  m_secondRampPercent = record.GetFloat(FogTriggerField::kSecondRampPercent);
  m_transitionSeconds = record.GetFloat(FogTriggerField::kTransitionSeconds);
}

FogTrigger::~FogTrigger() { EventReceivers::Remove(*this); }

bool FogTrigger::Guard_IsOneShot(IContext& context, const IEvent&, const Transition&) { return Self(context).m_oneShot; }

bool FogTrigger::Guard_IsNotOneShot(IContext& context, const IEvent&, const Transition&) {
  return !Self(context).m_oneShot;
}

void FogTrigger::Action_OnActivate(IContext& context, const IEvent& event, const Transition&) {
  const int player = EnteringPlayerIndex(event);
  // An index outside g_fog leaves the fog alone; the callback returns nothing, so it cannot refuse
  // the move to Active.
  if (player < 0 || player >= CFog::kFogCount) return;
  FogTrigger& self = Self(context);
  g_fog[player].StartTransition(self.m_colour, self.m_start, self.m_end, self.m_firstRampPercent,
                                self.m_secondRampPercent, self.m_transitionSeconds);
}

// ---------------------------------------------------------------- checkpoints

bool FogTrigger::HandleEventOrMessage(IEvent& event) {
  // Answered here and not passed on, so the tables need no restore row.
  if (event.GetUID() == ScriptEvent::kRestore) {
    ReadCheckpoint();
    return true;
  }
  return LeanStateMachine::HandleEventOrMessage(event);
}

// Writes the command that names the handler and this trigger, then the state's place as 32 bits.
// ReadCheckpoint reads only that number, so both must use the same width and kFogTriggerStates
// must keep its order: Active is saved as the third entry, and moving it would make an older
// checkpoint restore another state.
void FogTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = LeanStateMachine::IndexInTable(GetState(), kFogTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
}

void FogTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The state comes back without its enter callback: a restored Active starts no fog.
void FogTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  // A number that matches no entry leaves the current state as it is.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kFogTriggerStates)) SetState(saved);
}

ICheckpointable* FogTrigger::FindByTriggerIndex(int32_t index) { return OfTrigger<FogTrigger>(index, kClassId); }

}  // namespace FogTrigger
