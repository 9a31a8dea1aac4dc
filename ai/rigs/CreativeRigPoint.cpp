/*
 * Runs a scripted point that owns one rig while it is active and turns what happens at the rig
 * into sounds and messages for other objects. Level start reads the rig type, activation creates
 * the rig at the trigger's place, and deactivating or disabling destroys it. The rig reports
 * soldiers entering and leaving to the point, which handles these events only in the Active state.
 * Checkpoints store just the state; on restore the rig is made anew or destroyed to match it.
 */
#include "ai/rigs/CreativeRigPoint.h"

#include "ai/rigs/RigEvents.h"
#include "ai/rigs/RigManager.h"
#include "ai/rigs/RigPointEvents.h"
#include "audio/GameSoundEvents.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"

namespace AI::RuntimeRig {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;
namespace Field = CreativeRigPointField;

// Disabling shares the deactivate action, which does nothing here as long as there is no rig. The
// empty entry ends the table.
const Transition CreativeRigPoint::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_OnInit},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {},
};

// Enter, exit, query and script events lead back to Active, so they run their action without
// changing the state.
const Transition CreativeRigPoint::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_OnDeactivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, &Action_OnDeactivate},
    {RigEnterEvent::kUID, nullptr, &s_state_Active, &Action_OnNpcEnterRig},
    {RigExitEvent::kUID, nullptr, &s_state_Active, &Action_OnNpcExitRig},
    {QueryCreativeRigEvent::kUID, nullptr, &s_state_Active, &Action_OnQueryCreativeRig},
    {Field::kScriptEventMessages[0], nullptr, &s_state_Active, &Action_OnEvent<0>},
    {Field::kScriptEventMessages[1], nullptr, &s_state_Active, &Action_OnEvent<1>},
    {Field::kScriptEventMessages[2], nullptr, &s_state_Active, &Action_OnEvent<2>},
    {Field::kScriptEventMessages[3], nullptr, &s_state_Active, &Action_OnEvent<3>},
    {Field::kScriptEventMessages[4], nullptr, &s_state_Active, &Action_OnEvent<4>},
    {},
};

const State CreativeRigPoint::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const State CreativeRigPoint::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};
// Has no transitions, so a disabled point ignores a later activate message; here only
// ReadCheckpoint can bring it back.
const State CreativeRigPoint::s_state_Disabled{"Disabled"};

namespace {

// The position in this array is the number written to checkpoints, and ReadCheckpoint takes 1 for
// Active, so the order must stay as it is.
const State* const kCreativeRigPointStates[] = {&CreativeRigPoint::s_state_Inactive, &CreativeRigPoint::s_state_Active,
                                &CreativeRigPoint::s_state_Disabled};

}  // namespace

void CreativeRigPoint::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, 0);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void CreativeRigPoint::Creator(BSObject* object, bool create) {
  CreateOrDelete<CreativeRigPoint>(object, create, s_state_Inactive, kClassId);
}

CreativeRigPoint* CreativeRigPoint::Of(BSObject* object) {
  return LSMContextBase::Of<CreativeRigPoint>(object, kClassId);
}

CreativeRigPoint::CreativeRigPoint(BSObject* object) : LSMContextBase(object) {}

CreativeRigPoint::~CreativeRigPoint() {
  // The rig refers to this point as its owner, so it is destroyed while the point still exists.
  DestroyRig();
  EventReceivers::Remove(*this);
}

bool CreativeRigPoint::HandleEventOrMessage(IEvent& event) {
  // No transition table lists the restore event, so it is caught here; the state machine then
  // handles it in the state just restored.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

int CreativeRigPoint::GetStateIndex() const {
  for (int i = 0; i < 3; ++i) {
    if (GetState() == kCreativeRigPointStates[i]) return i;
  }
  return -1;
}

void CreativeRigPoint::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  // Follows the command in the stream with 32 bits; ReadCheckpoint must read the same width or
  // what comes after would be out of step.
  g_GameSettings.SerializeValue(state, 32);
}

void CreativeRigPoint::RestoreState(const Command& command) {
  Command copy = command;
  // HandleEventOrMessage catches this event and calls ReadCheckpoint, which reads the state.
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A missing or empty name gives 0, which Activate treats as no rig type.
void CreativeRigPoint::ReadRigType() {
  const char* rigType = GetProperty().GetString(Field::kRuntimeRig);
  m_rigType = rigType != nullptr && rigType[0] != '\0' ? propertydata::GetBaseNameCRC(rigType) : 0;
}

void CreativeRigPoint::ReadCheckpoint() {
  // A point restored active makes its rig before the level start that reads its
  // record at first.
  ReadRigType();
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  // An unknown state, such as the -1 of GetStateIndex, falls back to Inactive.
  if (state < 0 || state > 2) state = 0;
  // The state is set directly and no transition action runs, so the rig has to be made or
  // destroyed by the calls below.
  SetState(kCreativeRigPointStates[state]);
  if (state == 1) {
    Activate();
  } else {
    DestroyRig();
  }
}

ICheckpointable* CreativeRigPoint::FindByTriggerIndex(int32_t index) {
  return OfTrigger<CreativeRigPoint>(index, kClassId);
}

bool CreativeRigPoint::DoesGroupMatch(const propertydata::FlexPropList& groups) const {
  return GetProperty().GetList(Field::kFilter).AllowsAnyOf(groups);
}

// The sound needs an occupant to give its position, while the messages go out without one. Callers
// must therefore have m_occupant set before the call if the sound is to be heard.
void CreativeRigPoint::SendMessagesToGroups(const Field::Occasion& occasion) {
  const FlexProp& property = GetProperty();
  const uint32_t sound = static_cast<uint32_t>(property.GetInt(occasion.sound));
  if (sound != 0 && m_occupant != nullptr) {
    SoundAliasEvent(sound, PositionSoundEmitter{m_occupant->GetBodyNode().GetPosition()}).SendEvent();
  }
  BSSendMessagesToGroups(property.GetList(occasion.messages), property.GetList(occasion.groups), m_object);
}

// Does nothing if the point has a rig, so restoring an active point keeps the one it has. When no
// rig can be made the point is still Active; another try needs a deactivate first, because the
// Active table has no activate entry.
void CreativeRigPoint::Activate() {
  if (m_rig != nullptr) return;
  RigManager* manager = RigManager::GetSingleton();
  m_rig = manager != nullptr && m_rigType != 0 ? manager->CreateRig(m_rigType) : nullptr;
  if (m_rig == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CreativeRigPoint %s: the level has no rig of type %08X (field RuntimeRig); the point stays "
                 "without a rig\n",
                 GetName(), m_rigType);
    return;
  }
  m_rig->SetOwner(this);
  m_rig->SetEventReceiver(this);
  // Read once per activation and kept for Action_OnNpcExitRig.
  m_disableWhenLeft = GetProperty().GetInt(Field::kDisableWhenLeft) != 0;
  CMatrix matrix(true);
  if (GetTrigger() != nullptr) GetTrigger()->GetMatrix(matrix);
  m_rig->SetLocalToWorld(matrix);
  // Set last, when the rig has its owner, event receiver and place.
  m_rig->SetFlags(RigFlags::kRegistered);
}

void CreativeRigPoint::DestroyRig() {
  if (m_rig == nullptr) return;
  IRigInstance* rig = m_rig;
  // The pointer and the owner are cleared before the manager destroys the rig, so a call to
  // OwnedRigDestroyed on the way would find nothing left to do.
  m_rig = nullptr;
  rig->SetOwner(nullptr);
  if (RigManager* manager = RigManager::GetSingleton()) manager->DestroyRig(rig);
}

// Covers a rig destroyed by someone else: with the pointer cleared, a later DestroyRig returns at
// once instead of destroying it twice. Other rigs are ignored.
void CreativeRigPoint::OwnedRigDestroyed(IRigInstance* rig) {
  if (rig == m_rig) m_rig = nullptr;
}

// ---------------------------------------------------------------- actions

void CreativeRigPoint::Action_OnInit(IContext& context, const IEvent&, const Transition&) {
  CreativeRigPoint& point = Of(context);
  point.ReadRigType();
  if (point.m_rigType == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CreativeRigPoint %s: no rig type (field RuntimeRig); the point makes no rig\n",
                 point.GetName());
  }
  // Comes after ReadRigType because Activate needs the type. It is sent even without one, so such
  // a point can still pass on script events.
  if (point.GetProperty().GetInt(Field::kStartActive) != 0) point.FireAtSelf(ScriptMessage::kActivate, nullptr);
}

void CreativeRigPoint::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  Of(context).Activate();
}

void CreativeRigPoint::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  Of(context).DestroyRig();
}

void CreativeRigPoint::Action_OnNpcEnterRig(IContext& context, const IEvent& event, const Transition&) {
  CreativeRigPoint& point = Of(context);
  SceneNode* node = static_cast<const RigEnterEvent&>(event).GetObject();
  // Set before the messages go out, since the enter sound is played at the occupant's position.
  point.m_occupant = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
  point.SendMessagesToGroups(Field::kEnter);
  if (point.m_rigType == kWindowRigType && node != nullptr && node->GetTeam() == CSoldierObject::kAxis) {
    EncounterManager::RegisterAxisInWindow(point.m_occupant);
  }
}

void CreativeRigPoint::Action_OnNpcExitRig(IContext& context, const IEvent& event, const Transition&) {
  CreativeRigPoint& point = Of(context);
  SceneNode* node = static_cast<const RigExitEvent&>(event).GetObject();
  // A leaver that is no soldier clears the occupant early, so no leave sound is played; for a
  // soldier it stays set until the messages are sent.
  if (node == nullptr || SceneNodeCast<CSoldierObject>(node) == nullptr) point.m_occupant = nullptr;
  point.SendMessagesToGroups(Field::kLeave);
  // Makes the point usable once: the leave messages go first, then disabling destroys the rig.
  if (point.m_disableWhenLeft) point.FireAtSelf(ScriptMessage::kDisable, nullptr);
  point.m_occupant = nullptr;
}

void CreativeRigPoint::Action_OnQueryCreativeRig(IContext& context, const IEvent& event, const Transition&) {
  // The event carries the answer back to its sender, hence the cast. Only active points reach this
  // line, so others leave the answer untouched.
  const_cast<QueryCreativeRigEvent&>(static_cast<const QueryCreativeRigEvent&>(event)).answer = &Of(context);
}

// N ties a row of the Active table to its field set: the message kScriptEventMessages[2] sends
// what kScriptEvents[2] describes. A further script event needs its own row there.
template <int N>
void CreativeRigPoint::Action_OnEvent(IContext& context, const IEvent&, const Transition&) {
  Of(context).SendMessagesToGroups(Field::kScriptEvents[N]);
}

}  // namespace AI::RuntimeRig
