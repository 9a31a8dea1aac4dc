/*
 * Hurts players inside a volume on a timer that each tick arms again. A timer event heard in
 * Active runs DealDamage, which tests the player avatars against the volume and hands those inside
 * to Visit for the group filter and the damage event. The last damage frame and its count are
 * shared by the triggers of the class, so a trigger whose timer falls in a frame already used puts
 * its turn off. Checkpoints hold the state's place in a table, and ReadCheckpoint must read it in
 * the form SaveState wrote.
 */
#include "script/triggers/DirectDamageTrigger.h"

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/triggers/LogicTriggerFields.h"
#include "script/triggers/PropertyNumbers.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

// Active and Inactive name AllStates as their parent, so this one row takes the trigger to
// Complete from either. Complete has no parent and no table, so no message leads out of it.
const LeanStateMachine::Transition DirectDamageTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// The timer event leads from Active back to Active, and its action arms the next tick. Deactivate
// does not cancel the timer: a tick still pending arrives in Inactive, which has no row for it,
// and the chain of ticks ends there.
const LeanStateMachine::Transition DirectDamageTrigger::s_activeTransitions[] = {
    {ScriptEvent::kTimer, nullptr, &s_state_Active, &Action_DoDamage},
    {ScriptMessage::kDeactivate, &Guard_GroupMatch, &s_state_Inactive, nullptr},
    {},
};

// Activate has to arm the timer, since a tick that ran out in Inactive armed no successor. Without
// the action such a trigger would turn Active and deal nothing.
const LeanStateMachine::Transition DirectDamageTrigger::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, &Guard_GroupMatch, &s_state_Active, &Action_ResetTimer},
    {},
};

const LeanStateMachine::State DirectDamageTrigger::s_state_AllStates{"AllStates", nullptr, nullptr,
                                                                     s_allStatesTransitions};
const LeanStateMachine::State DirectDamageTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr,
                                                                  s_activeTransitions};
const LeanStateMachine::State DirectDamageTrigger::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                                    s_inactiveTransitions};
const LeanStateMachine::State DirectDamageTrigger::s_state_Complete{"Complete"};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kDirectDamageTriggerStates[] = {
    &DirectDamageTrigger::s_state_AllStates, &DirectDamageTrigger::s_state_Active,
    &DirectDamageTrigger::s_state_Inactive, &DirectDamageTrigger::s_state_Complete};

// The frame in which a direct-damage trigger last dealt damage, and how many did in it:
// shared by every trigger, so that one volume test runs per frame.
int32_t g_lastDamageFrame = -1;
int32_t g_damagersThisFrame = 0;

// A busy frame's trigger waits this many frames at random before it tries again.
constexpr float kRetryFramesMin = 1.0f;
constexpr float kRetryFramesMax = 5.0f;

}  // namespace

void DirectDamageTrigger::InitClass() {
  // The static is built on the first call alone; a repeated call still clears the frame record
  // below.
  static BSObjectClassInfo s_info(kClassId, &CreateDirectDamageTrigger, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
  g_lastDamageFrame = -1;
  g_damagersThisFrame = 0;
}

bool DirectDamageTrigger::CreateDirectDamageTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    auto* trigger = new DirectDamageTrigger(object);
    // If the object refuses the state machine, nothing else owns the trigger, so it is deleted
    // here. The callback reports true even then.
    if (!object->AddStateMachine(trigger)) delete trigger;
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    DirectDamageTrigger* trigger = Of(object);
    if (trigger == nullptr) return true;
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

DirectDamageTrigger* DirectDamageTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<DirectDamageTrigger>(object, kClassId);
}

// The level's triggers are made at its start or restart, when the frame count starts
// again: a frame number kept from before would hold back a tick of the new level.
DirectDamageTrigger::DirectDamageTrigger(BSObject* object) : LSMContextBase(object) {
  g_lastDamageFrame = -1;
  g_damagersThisFrame = 0;
  SetState(GetProperty().GetBool(LogicTriggerField::kStartEnabled) ? &s_state_Active : &s_state_Inactive);
  EventReceivers::Add(*this);
  Initialize();
}

DirectDamageTrigger::~DirectDamageTrigger() {
  // The timer was armed with this trigger as its receiver, so it must not outlive it.
  m_timer.Cancel();
  EventReceivers::Remove(*this);
}

// A rate that is not a number deals nothing, and a volume of no known type hurts no one;
// each says so once.
void DirectDamageTrigger::Initialize() {
  const FlexProp& property = GetProperty();
  if (HoldsNoNumber(property, LogicTriggerField::kDamagePerSecond)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "DirectDamageTrigger %s: its damage per second is not a number; it deals 0.\n",
                 GetName());
  }
  // The rate per second becomes the share of one tick: divided by the ticks of a second, times the
  // 15 frames between two ticks. It is fixed here, so a tick that comes late deals the same amount
  // and the delay is not made up.
  m_damagePerTick = property.GetFloat(LogicTriggerField::kDamagePerSecond) / kNominalTicksPerSecond * kTickFrames;
  m_volume = AreaVolume::Read(property);
  if (!m_volume.IsKnown()) {
    PRINT_string(PRINT_CHANNEL_ALERT, "DirectDamageTrigger %s: volume type %d is not supported; it hurts no one.\n",
                 GetName(), m_volume.type);
  }
  m_filter = property.GetList(LogicTriggerField::kDamageFilterGroups);
  ArmTick();
}

void DirectDamageTrigger::ArmTick() { m_timer.Reset(kTickFrames, ScriptEvent::kTimer, this); }

// ---------------------------------------------------------------- damage

// A player whose script object shares none of a non-empty filter list is spared; one
// without a script object has no groups.
void DirectDamageTrigger::Visit(SceneNode& player, const CVector3& centre) {
  // An empty filter list skips the group test, so the volume then hurts each player inside it.
  if (m_filter.GetCount() > 0) {
    const BSObject* object = player.GetScriptObject();
    const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
    if (trigger == nullptr) return;
    const FlexPropList groups = trigger->GetProperty().GetList(PlacedTriggerField::kGroups);
    if (!BSMessageAreInSameGroup(&groups, &m_filter)) return;
  }
  IEventReceiver* receiver = player.GetEventReceiver();
  if (receiver == nullptr) return;
  // The event lives on the stack and is handled within this call, so a receiver must not keep a
  // pointer to it.
  DamageEvent damage;
  damage.InitializeAsExplosionDamage(nullptr, &player, m_damagePerTick, centre);
  receiver->HandleEventOrMessage(damage);
}

void DirectDamageTrigger::DealDamage() {
  const int32_t frame = CScene::GetGameFrameCount();
  // The first trigger to tick in a new frame resets the count for the others.
  if (frame != g_lastDamageFrame) {
    g_lastDamageFrame = frame;
    g_damagersThisFrame = 0;
  }
  // If two triggers tick in frame 100, the first finds the count 0, raises it to 1 and tests its
  // volume. The second finds 1, arms its timer for 1 to 5 frames and returns; the random wait
  // spreads out triggers that would otherwise collide again.
  if (g_damagersThisFrame > 0) {
    m_timer.Reset(MathFunRandomReal(kRetryFramesMin, kRetryFramesMax), ScriptEvent::kTimer, this);
    return;
  }
  // The turn is taken before the volume test, so a trigger with nobody inside uses up the frame
  // too.
  ++g_damagersThisFrame;
  const TriggerObject* trigger = GetTrigger();
  CVector3 centre(0.0f, 0.0f, 0.0f);
  // The position is read at each tick, so the volume follows a trigger that moves. Without a
  // trigger object the centre stays at the origin.
  if (trigger != nullptr) trigger->GetPosition(centre);
  CScene& scene = CScene::g_scene;
  for (int i = 0; i < scene.GetNumAvatars(); ++i) {
    SceneNode* avatar = scene.GetAvatar(i);
    const IAvatarContext* context = PlayerContextOf(avatar);
    if (avatar == nullptr || context == nullptr || !context->IsPlayer()) continue;
    if (m_volume.Contains(centre, avatar->GetPosition())) Visit(*avatar, centre);
  }
  ArmTick();
}

// Only a message addressed to a group other than everybody switches the trigger.
bool DirectDamageTrigger::Guard_GroupMatch(IContext&, const IEvent& event, const Transition&) {
  const BSMessageEvent* message = event.AsBSMessageEvent();
  // Just the first target group is looked at: a message to groups 7 and 0 passes, one to 0 and 7
  // does not. The trigger's own groups are not compared here.
  return message != nullptr && message->GetNumTargetBroadcastGroups() > 0 && message->GetTargetBroadcastGroup(0) != 0;
}

void DirectDamageTrigger::Action_DoDamage(IContext& context, const IEvent&, const Transition&) {
  Self(context).DealDamage();
}

void DirectDamageTrigger::Action_ResetTimer(IContext& context, const IEvent&, const Transition&) {
  Self(context).ArmTick();
}

// ---------------------------------------------------------------- checkpoints

bool DirectDamageTrigger::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void DirectDamageTrigger::SaveState() {
  // The handler id and trigger index come first, because FindByTriggerIndex needs the index to
  // find the trigger again on restore.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // Inactive, for example, is saved as 2. Reordering the table would make an existing checkpoint
  // restore a different state.
  int state = LeanStateMachine::IndexInTable(GetState(), kDirectDamageTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
}

void DirectDamageTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

void DirectDamageTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  // A number that yields no state leaves the current one standing.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kDirectDamageTriggerStates)) SetState(saved);
}

ICheckpointable* DirectDamageTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<DirectDamageTrigger>(index, kClassId);
}
