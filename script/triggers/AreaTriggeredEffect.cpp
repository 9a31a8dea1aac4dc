/*
 * Plays mesh-actor effects for a placed volume along two paths that both end in PlayEffect. Enter
 * events and relayed messages run through the transition tables, where guards read the trigger's
 * record and Action_ExecutePlayerEffect finds the character to play at. Bullet hits skip the
 * tables: they arrive at HandleBulletCollision, which looks at m_bulletEffectsOn, the flag the
 * states' entry actions set and clear. The constructor registers the effect as an event receiver,
 * puts it in the scene and may build a phantom, and teardown has to undo all three.
 */
#include "script/triggers/AreaTriggeredEffect.h"

#include "core/CMatrix.h"
#include "core/Print.h"
#include "game/EventReceivers.h"
#include "objects/MeshActorManager.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "script/triggers/AreaVolume.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "world/MotionProbes.h"

const LeanStateMachine::Transition AreaTriggeredEffect::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

const LeanStateMachine::Transition AreaTriggeredEffect::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};

// The enter and activate entries lead back to Enabled, so the effect can play again and again.
// "Activate" has no guard: it plays the enter effect even when the record turns off both the
// player and the NPC trigger.
const LeanStateMachine::Transition AreaTriggeredEffect::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_SpawnOnPlayerEnter, &s_state_Enabled, &Action_ExecutePlayerEffect},
    {ScriptEvent::kNpcEnter, &Guard_SpawnOnNpcOrSobEnter, &s_state_Enabled, &Action_ExecutePlayerEffect},
    {ScriptMessage::kActivate, nullptr, &s_state_Enabled, &Action_ExecutePlayerEffect},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};

const LeanStateMachine::State AreaTriggeredEffect::s_state_Listening{"Listening", nullptr, nullptr,
                                                                     s_listeningTransitions};
const LeanStateMachine::State AreaTriggeredEffect::s_state_Disabled{
    "Disabled", &s_state_Listening, nullptr, s_disabledTransitions, &Action_EnterDisabled};
const LeanStateMachine::State AreaTriggeredEffect::s_state_Enabled{
    "Enabled", &s_state_Listening, nullptr, s_enabledTransitions, &Action_EnterEnabled};
// Without a parent or a transition table, no event leads out of this state, not even "Enable".
const LeanStateMachine::State AreaTriggeredEffect::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_EnterDeaf};

void AreaTriggeredEffect::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Create, BSObject::kScriptObject);
}

// The effect is a scene node: one that could not be attached to its object leaves
// through the scene's destructor queue.
bool AreaTriggeredEffect::Create(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    auto* effect = new AreaTriggeredEffect(object);
    if (!object->AddStateMachine(effect)) {
      // The queue destroys the effect later, so its phantom and its event registration go now, to
      // keep bullets and events from reaching it in between. The destructor calls both again;
      // ReleasePhantom then finds the id already 0.
      effect->ReleasePhantom();
      EventReceivers::Remove(*effect);
      effect->MarkForDestruction(0);
    }
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    AreaTriggeredEffect* effect = Of(object);
    if (effect == nullptr) return true;
    object->RemoveStateMachine(effect);
    // The scripting system lets its objects go after the level's last flush of the
    // destructor queue: the effect leaves the scene and goes at once, so that nothing
    // of it outlives its level.
    effect->Observe(nullptr);
    CScene::g_scene.Remove(*effect);
    delete effect;
  }
  return true;
}

AreaTriggeredEffect* AreaTriggeredEffect::Of(BSObject* object) {
  if (object == nullptr || object->GetClassId() != kClassId) return nullptr;
  // The class id is checked above because these casts check nothing at run time. The outer one may
  // shift the address, since the state machine is not the first base, and it keeps null as null.
  return static_cast<AreaTriggeredEffect*>(static_cast<LeanStateMachine*>(object->GetStateMachine(0)));
}

AreaTriggeredEffect::AreaTriggeredEffect(BSObject* object) : LSMContextBase(object) {
  SetState(GetProperty().GetBool(LogicTriggerField::kStartEnabled) ? &s_state_Enabled : &s_state_Disabled);
  EventReceivers::Add(*this);
  CScene::g_scene.Add(*this, nullptr);
  CMatrix placement(true);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(placement);
  SetTMLocalToWorld(placement);
  // Without this field m_phantom stays 0 and no phantom stands for the volume; the enter effects
  // work either way.
  if (GetProperty().GetBool(LogicTriggerField::kEffectBulletCollision)) InitCollision();
}

AreaTriggeredEffect::~AreaTriggeredEffect() {
  EventReceivers::Remove(*this);
  ReleasePhantom();
}

// Another shape builds no phantom.
void AreaTriggeredEffect::InitCollision() {
  CVector3 position(0.0f, 0.0f, 0.0f);
  // Only the position is taken, not the whole matrix the scene node gets, so a turned trigger does
  // not turn its phantom. Without a trigger the phantom stands at the origin.
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);
  m_phantom = AddAreaProbePhantom(AreaVolume::Read(GetProperty()), position, CLSN_ID_COMMON_TARGET, this);
}

void AreaTriggeredEffect::ReleasePhantom() {
  if (m_phantom != 0) Physics::RemoveProbePhantom(m_phantom);
  // Clearing the id makes a second call do nothing, which the failure path in Create followed by
  // the destructor relies on.
  m_phantom = 0;
}

// No actor when the pool is empty or no definition has the name.
void AreaTriggeredEffect::PlayEffect(uint32_t field, const CVector3& at) {
  const uint32_t definition = propertydata::GetBaseNameCRC(GetProperty().GetString(field));
  if (definition == 0) return;
  MeshActor::GameObjectInstance* actor =
      MeshActor::Manager::AllocateMeshActor(definition, MeshActor::kDestroyOnCompletion, MeshActor::kAddToScene);
  if (actor == nullptr) return;
  // The place is set before Execute so that the effect starts where it belongs. No pointer to the
  // actor is kept; kDestroyOnCompletion leaves its end to the manager.
  actor->SetPosition(at);
  actor->Execute();
}

void AreaTriggeredEffect::CharacterEntered(const SceneNode& node) {
  PlayEffect(LogicTriggerField::kEffectEnterActor, node.GetPosition());
}

void AreaTriggeredEffect::BulletImpact(const CVector3& point) { PlayEffect(LogicTriggerField::kEffectImpactActor, point); }

void AreaTriggeredEffect::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  const SClsnContact* contact = collision.GetContact(0);
  if (m_bulletEffectsOn && contact != nullptr) BulletImpact(contact->point);
  // The bullet goes through in every state, Disabled and Deaf included, and also when there is no
  // contact: the flag governs the effect alone.
  bullet.Penetrate(collision);
}

// ---------------------------------------------------------------- guards and actions

bool AreaTriggeredEffect::Guard_SpawnOnPlayerEnter(IContext& context, const IEvent&, const Transition&) {
  return Self(context).GetProperty().GetBool(LogicTriggerField::kEffectOnPlayerEnter);
}

bool AreaTriggeredEffect::Guard_SpawnOnNpcOrSobEnter(IContext& context, const IEvent&, const Transition&) {
  // Read as a number: any value but 0, negative ones too, lets NPCs set the effect off.
  return Self(context).GetProperty().GetInt(LogicTriggerField::kEffectOnNpcEnter) != 0;
}

namespace {

// The character a proximity event names (its data is the tracked node). A relayed
// "Activate" is taken only when its data is the node of one of the scene's players:
// other data cannot be told from a node and is refused.
const SceneNode* EnteringNode(const IEvent& event) {
  if (const BSScriptEvent* proximity = event.AsBSScriptEvent()) {
    return static_cast<const SceneNode*>(proximity->GetPayload());
  }
  const BSMessageEvent* message = event.AsBSMessageEvent();
  const void* data = message != nullptr ? message->GetPayload() : nullptr;
  for (int i = 0; data != nullptr && i < CScene::g_scene.GetNumAvatars(); ++i) {
    // Only addresses are compared, so unknown data is not read through. The pointer returned is
    // the scene's own, already typed, and not a cast of the data.
    if (CScene::g_scene.GetAvatar(i) == data) return CScene::g_scene.GetAvatar(i);
  }
  return nullptr;
}

}  // namespace

void AreaTriggeredEffect::Action_ExecutePlayerEffect(IContext& context, const IEvent& event, const Transition&) {
  AreaTriggeredEffect& self = Self(context);
  const SceneNode* node = EnteringNode(event);
  if (node == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AreaTriggeredEffect %s: message 0x%08X names no character; no effect.\n",
                 self.LSMContextBase::GetName(), event.GetUID());
    return;
  }
  self.CharacterEntered(*node);
}

void AreaTriggeredEffect::Action_EnterEnabled(IContext& context, const IEvent&, const Transition&) {
  Self(context).m_bulletEffectsOn = true;
}

void AreaTriggeredEffect::Action_EnterDisabled(IContext& context, const IEvent&, const Transition&) {
  Self(context).m_bulletEffectsOn = false;
}

void AreaTriggeredEffect::Action_EnterDeaf(IContext& context, const IEvent&, const Transition&) {
  // The phantom stays until the destructor runs, so bullets can still hit it in this state; the
  // cleared flag keeps them from playing an effect.
  Self(context).m_bulletEffectsOn = false;
  EventReceivers::Remove(Self(context));
}
