/*
 * Runs a scene object from the states of its definition: UpdateState applies a state's mesh,
 * proximity tracking, collision, motion and AI settings in turn. Events from timers, damage, ended
 * motions and other instances arrive at HandleEventOrMessage, where a matching transition changes
 * the state and runs its statements, which may send more events. BeginUpdate refreshes level of
 * detail, animation and lighting, and PostUpdate carries the final position to the render node. A
 * checkpoint passes one record through the same routine for saving and restoring, and a restore
 * brings back the state before the values that depend on it.
 */
#include "vehicles/SmartObjectInstance.h"

#include "core/AllocInfo.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/IEvent.h"
#include "objects/LookAtTargets.h"
#include "objects/MotionDataSceneNode.h"
#include "objects/SpawnNpc.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CRigidRenderNode.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/IRenderNode.h"
#include "render/RenderNodeFactory.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ProximityTracker.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/LookAtSOBTarget.h"
#include "vehicles/SmartObjectAction.h"
#include "vehicles/SmartObjectCollisionListener.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectLOD.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SmartObjectRegistry.h"
#include "vehicles/SmartObjectSkinnedMesh.h"
#include "vehicles/SpawnSmartObject.h"
#include "vehicles/VehicleSteps.h"

namespace SmartObject {
namespace {

// The live instance in a pool slot: the object a checkpoint command's index names.
ICheckpointable* FindInstanceInSlot(int32_t index) {
  GameObjectFactory& pool = Factory::GetPool();
  // An index of -1, which SlotIndexOf gives for an instance it does not find, ends here as null.
  if (index < 0 || index >= pool.GetCapacity()) return nullptr;
  GameObjectFactory::Cursor cursor = pool.Begin();
  // Jumps straight to the slot instead of walking there: index 3 with a stride of 256 moves the
  // cursor on by 768.
  cursor.slot += static_cast<intptr_t>(index) * cursor.stride;
  IGameObject* object = cursor.Header()->object;
  // The cast goes down to Instance first and the return converts it up to ICheckpointable, so the
  // pointer is adjusted correctly between the two bases.
  return object != nullptr ? static_cast<Instance*>(object) : nullptr;
}

// Searches the whole pool by comparing pointers. A free slot yields null and so cannot match a
// live instance; -1 means the instance is in no slot.
int32_t SlotIndexOf(const Instance* instance) {
  const GameObjectFactory& pool = Factory::GetPool();
  for (int32_t index = 0; index < pool.GetCapacity(); ++index) {
    if (FindInstanceInSlot(index) == instance) return index;
  }
  return -1;
}

}  // namespace

// The manager knows the instance from here on, before Initialize has given it a definition or a
// state, which is why many methods below check both for null.
Instance::Instance() { Manager::AddInstance(this); }

// Whatever is known elsewhere by pointer is withdrawn there before it is freed: the look-at target
// from its holder and the tracker from its registry.
Instance::~Instance() {
  if (m_lookAtTarget != nullptr) {
    if (CinematicTools::ILookAtTargetHolder* holder = CinematicTools::ILookAtTargetHolder::s_holder) {
      holder->Remove(*m_lookAtTarget);
    }
    m_lookAtTarget.reset();
  }
  m_aiTarget.reset();
  if (m_proximityTracker != nullptr) UnRegisterProximityTracker(m_proximityTracker.get());
  m_proximityTracker.reset();
  DestroyRigCollection();
  Manager::RemoveInstance(this);
  m_collisionInstance.Destroy();
  ReleaseMesh();
  if (MotionDataSceneNode* node = m_motionNode.Get()) {
    // The node outlives this object until its delayed destruction, so its player must lose the
    // receiver first or the end of the track would call into a dead instance.
    node->GetMotionPlayer().SetEventReceiver(nullptr);
    node->MarkForDestruction(1);
  }
}

void Instance::Initialize(uint32_t definitionId, TriggerObject* trigger, int32_t stateIndex) {
  // A trigger passed in wins; the spawner's is only the fallback.
  if (trigger == nullptr && m_spawner != nullptr) trigger = m_spawner->GetTrigger();
  m_trigger = trigger;
  if (trigger != nullptr && trigger->GetProperty().GetBool(NpcProperty::kLookAtTarget)) InitLookAtTarget();
  DefinitionHandler* handler = Manager::GetDefinitionHandler();
  m_definition = handler != nullptr ? handler->GetDefinition(definitionId) : nullptr;
  // An unknown definition leaves the state null, sends no created event and files the instance
  // under no groups.
  if (m_definition == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: no definition %08X; the instance has no state\n", definitionId);
    return;
  }
  m_hitPoints = static_cast<float>(m_definition->maxHitPoints);
  const State* start = nullptr;
  // An index outside the definition's states, such as -1, selects the initial state, or state 0
  // where none is marked as initial.
  if (stateIndex >= 0 && stateIndex < m_definition->GetNumberOfStates()) {
    start = m_definition->GetState(stateIndex);
  } else {
    start = m_definition->initialState != nullptr ? m_definition->initialState : m_definition->GetState(0);
  }
  UpdateState(start);
  // Recorded before the created event is sent, because StateTransition compares this flag with the
  // new state's to decide whether the manager must update.
  m_blocksNavigation = (start->properties.flags & Properties::kBlocksNavigation) != 0;
  if (m_blocksNavigation && Manager::IsLevelInPlay()) Manager::UpdateInstances();
  // Filed under the spawner's groups, once however often it is initialised; an
  // instance whose spawner has none hears no group message (not even those to all).
  EventReceivers::Remove(*this);
  if (GetNumBroadcastGroups() > 0) EventReceivers::Add(*this);
  // Sent once the state is in place, so the start state can hold a transition on it; the state may
  // therefore already have changed when InitBSObject runs.
  SimpleEvent created(kCreatedEvent);
  HandleEventOrMessage(created);
  InitBSObject(trigger);
}

int Instance::GetNumBroadcastGroups() const { return m_spawner != nullptr ? m_spawner->GetNumBroadcastGroups() : 0; }

uint32_t Instance::GetBroadcastGroup(int index) const {
  return m_spawner != nullptr ? m_spawner->GetBroadcastGroup(index) : 0;
}

const char* Instance::GetName() const {
  return m_definition != nullptr && !m_definition->name.empty() ? m_definition->name.c_str() : "n/a";
}

// Gives true when the event was used. The built-in ids are tested first and return, so a
// transition on the death timer, motion end, damage or destroy event is not reached.
bool Instance::HandleEventOrMessage(IEvent& event) {
  const uint32_t id = event.GetUID();
  if (id == kDeathTimerEvent) {
    m_deathPending = false;
    // The damage equals the points that are left: with 40 remaining, 40 are taken.
    TakeDamage(m_hitPoints);
    return true;
  }
  if (id == kMotionEndEvent) {
    OnRootAnimationEnd();
    return true;
  }
  if (id == DamageEvent::kUID) {
    TakeDamage(static_cast<const DamageEvent&>(event).GetAmount());
    return true;
  }
  if (id == kDestroyEvent) {
    MarkForDestruction(1);
    return true;
  }
  // The pending id tells a wanted step from a stale one. After StopGag has cleared it, a late
  // event is no longer a sequence step and is only looked up among the transitions.
  if (id == kNextActionEvent && m_pendingSequenceEvent == kNextActionEvent) {
    // Cleared before the call, because the next action may ask for another delay through
    // NextActionDelayed, and clearing afterwards would wipe that request.
    m_pendingSequenceEvent = 0;
    IGagActor::NextAction();
    return true;
  }
  if (m_state == nullptr) return false;
  // The current state's transition on the event, if any.
  for (const State::Transition* transition : m_state->transitions) {
    // The first transition on the event wins. The loop must not go on after it, since m_state may
    // by then be another state.
    if (transition->eventId != id) continue;
    StateTransition(*transition);
    return true;
  }
  return false;
}

void Instance::StateTransition(const State::Transition& transition) {
  // Statements that send the object events at once (a fade's event list, a message to
  // its own groups) take transitions inside this one; data whose events lead round in
  // a circle would nest without end, so a chain that deep stops here.
  if (m_transitionDepth >= kMaxNestedTransitions) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: %s: transition %08X nests %d deep; not taken\n", GetName(),
                 transition.id, m_transitionDepth);
    return;
  }
  // The depth covers both the state change and the statements, so events sent from either count as
  // nested.
  ++m_transitionDepth;
  // A transition to the same state applies nothing again.
  if (transition.targetState != m_state) UpdateState(transition.targetState);
  // The statements parsed when the definition was read, in order.
  for (const Statement& statement : transition.statements) statement.Execute(*this);
  --m_transitionDepth;
  // Read from m_state and not from the target, because a statement may have taken a further
  // transition and left the object in a third state.
  const bool blocksNow = (m_state->properties.flags & Properties::kBlocksNavigation) != 0;
  // Either side is enough: an object that stops blocking changes the navigation as much as one
  // that starts. With true before and false now, the manager is still told.
  if (m_blocksNavigation || blocksNow) Manager::UpdateInstances();
  m_blocksNavigation = blocksNow;
}

void Instance::InitLookAtTarget() {
  if (m_lookAtTarget == nullptr) m_lookAtTarget = std::make_unique<CinematicTools::LookAtSOBTarget>(*this);
}

CinematicTools::ILookAtTarget* Instance::GetLookAtTarget() const { return m_lookAtTarget.get(); }

// The timer and the pending id are set together; HandleEventOrMessage takes the step only while
// the id is still there.
void Instance::NextActionDelayed(float delay) {
  m_sequenceTimer.Reset(delay, kNextActionEvent, this);
  m_pendingSequenceEvent = kNextActionEvent;
}

// Cancels the waiting step before ending the sequence, so the timer cannot push a finished
// sequence on.
void Instance::StopGag() {
  if (m_pendingSequenceEvent != 0) {
    m_sequenceTimer.Cancel();
    m_pendingSequenceEvent = 0;
  }
  EndGag();
}

void Instance::ResetHitPoints() {
  if (m_definition != nullptr) m_hitPoints = static_cast<float>(m_definition->maxHitPoints);
}

// Applies the state's settings alone: no transition is involved, so no statements run. An index
// out of range, or a missing definition, changes nothing.
void Instance::EnteredState(int index) {
  if (m_definition == nullptr || index < 0 || index >= m_definition->GetNumberOfStates()) return;
  UpdateState(m_definition->GetState(index));
}

// m_state is set first because UpdateMeshVisualState reads it instead of taking a parameter.
// UpdateMotion comes after UpdateCollisionState, since it makes the collision instance keyframed
// for the new state.
void Instance::UpdateState(const State* state) {
  m_state = state;
  UpdateMeshVisualState(false);
  UpdateProximityTracking(state);
  UpdateCollisionState(state);
  UpdateMotion(state);
  UpdateAIState(state);
}

// A rig is kept while the id stays the same and is destroyed when it changes or becomes 0. The
// makers are function pointers that may be null, in which case no rig or target is made.
void Instance::UpdateAIState(const State* state) {
  const uint32_t rigId = state != nullptr ? state->properties.rigId : 0;
  if (m_rigNode.Get() != nullptr && m_rigId != rigId) DestroyRigCollection();
  const kestrel::vehicles::Steps& steps = kestrel::vehicles::g_steps;
  if (rigId != 0 && m_rigNode.Get() == nullptr && steps.makeRigCollection != nullptr) {
    // If the maker returns null the node stays empty, so the next state change tries again.
    m_rigNode.Set(steps.makeRigCollection(*this, rigId));
    m_rigId = rigId;
  }
  const bool targetable = state != nullptr && (state->properties.flags & Properties::kTargetable) != 0;
  if (!targetable) {
    m_aiTarget.reset();
    return;
  }
  // A target that exists is kept from one targetable state to the next, so pointers to it stay
  // valid across the change.
  if (m_aiTarget == nullptr && kestrel::vehicles::g_steps.makeTarget != nullptr) {
    m_aiTarget.reset(kestrel::vehicles::g_steps.makeTarget(*this));
  }
}

// The node is taken out of m_rigNode before it is destroyed, so GetRigCollection already answers
// null while the destroy step runs.
void Instance::DestroyRigCollection() {
  SceneNode* node = m_rigNode.Get();
  m_rigNode.Set(nullptr);
  m_rigId = 0;
  if (node != nullptr && kestrel::vehicles::g_steps.destroyRigCollection != nullptr) {
    kestrel::vehicles::g_steps.destroyRigCollection(*node);
  }
}

AI::RuntimeRig::IRigCollection* Instance::GetRigCollection() const {
  const SceneNode* node = m_rigNode.Get();
  return node != nullptr ? node->GetRigCollection() : nullptr;
}

void* Instance::AsKind(const SceneNodeKind& kind) {
  // Kinds are told apart by the address of their descriptor. The AI target is asked before the
  // base class, so its view takes precedence while the object is targetable.
  if (&kind == &ISoldierParachute::kSceneNodeKind) return static_cast<ISoldierParachute*>(this);
  if (m_aiTarget != nullptr) {
    if (void* view = m_aiTarget->AsKind(kind)) return view;
  }
  return SceneNode::AsKind(kind);
}

void Instance::UpdateMotion(const State* state) {
  // The old motion goes even when the new state has none, so a state without motion leaves the
  // instance standing where it is.
  ReleaseMotionNode();
  MotionData* motion = state != nullptr ? state->properties.motion : nullptr;
  if (motion == nullptr) return;
  // The motion carries the body along.
  m_collisionInstance.MakeKeyframed();
  AllocInfo label("SmartObject::Instance::UpdateMotion");
  auto* node = new MotionDataSceneNode;
  if (node == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "SmartObject: no memory for the motion node of %s; it does not move\n", GetName());
    return;
  }
  // The track moves the instance from where it stands.
  const CMatrix start = GetTMLocalToWorld();
  node->SetTMLocalToWorld(start);
  node->SetStartingLocalToParent(start);
  CScene::g_scene.Add(*node, nullptr);
  MotionDataPlayer& player = node->GetMotionPlayer();
  player.SetMotion(motion);
  player.SetMode(state->properties.motionEndMode);
  player.SetMethod(MotionDataPlayer::CatmullRom);
  // The player reports the end of its track here, as the event that leads to OnRootAnimationEnd.
  player.SetEventReceiver(this);
  // Keeping the world transform stops the instance from jumping when its parent changes; the node
  // has to stand at its start by now.
  Attach(*node, InheritFromParent::All, KeepTransform::World);
  m_motionNode.Set(node);
}

// Ends a motion early. The receiver is cleared so that the dying node reports nothing, and the
// instance detaches before the node is marked, so as not to be tied to a parent about to go. A
// parent other than the node is left alone.
void Instance::ReleaseMotionNode() {
  MotionDataSceneNode* node = m_motionNode.Get();
  if (node == nullptr) return;
  node->GetMotionPlayer().SetEventReceiver(nullptr);
  if (GetParent() == node) Detach();
  m_motionNode.Set(nullptr);
  node->MarkForDestruction(1);
}

// The object may live on for some frames after this, so it leaves the receivers and the registry
// at once, and its motion is dropped before the base class takes over.
void Instance::MarkForDestruction(int frameDelay) {
  EventReceivers::Remove(*this);
  Registry::RemoveInstance(*this);
  ReleaseMotionNode();
  SceneNode::MarkForDestruction(frameDelay);
}

// The track ran out by itself, so the node is only let go, not marked for destruction as in
// ReleaseMotionNode.
void Instance::OnRootAnimationEnd() {
  if (MotionDataSceneNode* node = m_motionNode.Get()) {
    node->GetMotionPlayer().SetEventReceiver(nullptr);
    // Emptied before the end event is sent: that event may enter a state with a motion of its own,
    // whose new node is stored in this same handle.
    m_motionNode.Set(nullptr);
  }
  if (m_state == nullptr || m_state->properties.endEvent == 0) return;
  SimpleEvent end(m_state->properties.endEvent);
  HandleEventOrMessage(end);
}

// Brings the mesh into line with the state and the distance. BeginUpdate passes true for its
// regular refresh; entering a state passes false, which lets the state's animation start.
void Instance::UpdateMeshVisualState(bool updateOnly) {
  const State* state = m_state;
  const State::LOD* first = state != nullptr && !state->lodLevels.empty() ? state->lodLevels[0] : nullptr;
  const bool hasMesh = state != nullptr && (state->staticMeshData != nullptr ||
                                            (first != nullptr && (first->skinnedMesh || first->staticMesh)));
  if (!hasMesh) {
    ReleaseMesh();
    return;
  }
  // The level must be chosen before the next line uses it as an index into this state's list,
  // which may be shorter than the previous state's.
  if (first != nullptr) UpdateLODLevel();
  const State::LOD* level = first != nullptr ? state->lodLevels[static_cast<size_t>(m_currentLOD)] : nullptr;
  if (state->meshType == 1) {
    // The levels replace the state's own static mesh when there are any, and a level without a
    // static mesh then draws nothing.
    CStaticMesh* mesh = level != nullptr ? level->staticMesh.get() : state->staticMesh.get();
    if (mesh == nullptr) {
      ReleaseMesh();
    } else if (mesh != m_staticMesh) {
      ReleaseMesh();
      UpdateStaticMeshVisualState(*mesh);
    }
    return;
  }
  // A skinned mesh comes only from a level; a state without levels has none to show.
  CStaticMesh* skinned = level != nullptr ? level->skinnedMesh.get() : nullptr;
  if ((state->meshType != 2 && state->meshType != 3) || skinned == nullptr) {
    ReleaseMesh();
    return;
  }
  // A new level's mesh is bound in place: the skeleton and its animation go on.
  if (m_skinnedMesh == nullptr || m_skinnedMesh->GetMesh() != skinned) UpdateSkinnedMeshVisualState(*skinned);
  // Entering an animated state (again) starts its animation; staying in it does not.
  if (!updateOnly && state->meshType == 2 && !state->animationName.empty()) {
    SetAnimationState(state->animationName.c_str(), kAnimationBlendTime);
  }
}

void Instance::UpdateStaticMeshVisualState(CStaticMesh& mesh) {
  m_skinnedMesh.reset();
  // Only borrowed: the state or its level owns the mesh, so ReleaseMesh forgets the pointer
  // without freeing it.
  m_staticMesh = &mesh;
  m_staticMesh->EnableLighting((m_state->properties.flags & Properties::kLighting) != 0);
  m_staticMesh->EnableIrradianceLighting((m_state->properties.flags & Properties::kIrradiance) != 0);
  IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode);
  m_renderNode = node != nullptr ? node->AsRigidRenderNode() : nullptr;
  if (m_renderNode == nullptr) {
    // m_staticMesh stays set, so the next refresh finds the mesh unchanged and does not ask the
    // pool again.
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: no rigid render node for %s; it is not drawn\n", GetName());
    return;
  }
  m_renderNode->Init(m_staticMesh);
  const float fade = m_definition->fadeDistance;
  // A fade distance of 100 gives the pair 100 and 135, and one of 0 gives 0 and 10, so the second
  // value stays above the first.
  m_renderNode->SetDistanceFadeValues(fade, 1.25f * fade + 10.0f);
  m_renderNode->m_transform = GetTMLocalToWorld();
}

void Instance::UpdateSkinnedMeshVisualState(CStaticMesh& mesh) {
  // The rigid node and the static mesh go first, so that GetDrawNode, which prefers the rigid
  // node, finds the skinned one.
  RenderNodeFactory::DeallocateRenderNode(m_renderNode);
  m_renderNode = nullptr;
  m_staticMesh = nullptr;
  if (m_skinnedMesh == nullptr) {
    AllocInfo label("SmartObject::Instance::UpdateSkinnedMeshVisualState");
    m_skinnedMesh = std::make_unique<SkinnedMesh>(*this);
  }
  // Without a node the mesh is kept undrawn, so the pool is not asked again each frame.
  if (!m_skinnedMesh->Show(m_state->skeleton, mesh, m_definition->fadeDistance)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SmartObject: no skinned render node for %s; it is not drawn\n", GetName());
    return;
  }
  // Only type 2 is animated; type 3 gets no choreographer here.
  if (m_state->meshType == 2) m_skinnedMesh->MakeChoreographer(m_opcodeHandler);
}

// A tracker is needed only by a state that moves the object or lights it by irradiance. It is
// reused between such states and leaves the registry before it is freed otherwise.
void Instance::UpdateProximityTracking(const State* state) {
  const bool moves = state != nullptr && state->properties.motion != nullptr;
  const bool lit = state != nullptr && (state->properties.flags & Properties::kIrradiance) != 0;
  if (!moves && !lit) {
    if (m_proximityTracker != nullptr) UnRegisterProximityTracker(m_proximityTracker.get());
    m_proximityTracker.reset();
    m_proximityRefresh = false;
    return;
  }
  if (m_proximityTracker == nullptr) {
    AllocInfo label("SmartObject::Instance::UpdateProximityTracking");
    m_proximityTracker = std::make_unique<ProximityTracker>();
    RegisterProximityTracker(m_proximityTracker.get());
  }
  m_proximityTracker->Set(this, moves ? ProximityTracker::kNpc : ProximityTracker::kObject);
  // What the tracker was inside is forgotten, and the flag below has the next BeginUpdate work it
  // out once more.
  m_proximityTracker->ClearInside();
  m_proximityRefresh = true;
}

void Instance::UpdateLODLevel() {
  const CCamera* camera = g_pDrawContext != nullptr ? g_pDrawContext->GetCamera() : nullptr;
  // Without a camera the distance counts as 0, as if the viewer stood at the object.
  const float distance = camera != nullptr ? camera->GetPosition().Distance(GetPosition()) : 0.0f;
  m_currentLOD = SelectLODLevel(*m_definition, static_cast<int>(m_state->lodLevels.size()), m_currentLOD, distance);
}

// Afterwards no mesh and no node is held, so the next UpdateMeshVisualState builds whatever the
// state asks for from scratch.
void Instance::ReleaseMesh() {
  RenderNodeFactory::DeallocateRenderNode(m_renderNode);
  m_renderNode = nullptr;
  m_staticMesh = nullptr;
  m_skinnedMesh.reset();
}

// At most one kind of node is in use, because showing either kind of mesh drops the other. Null
// means that nothing is drawn, and callers must allow for it.
IRenderNode* Instance::GetDrawNode() const {
  if (m_renderNode != nullptr) return m_renderNode;
  return m_skinnedMesh != nullptr ? m_skinnedMesh->GetRenderNode() : nullptr;
}

CSkinnedRenderNode* Instance::GetSkinnedRenderNode() const {
  return m_skinnedMesh != nullptr ? m_skinnedMesh->GetRenderNode() : nullptr;
}

bool Instance::IsDynamicLightingEnabled() const {
  return m_state != nullptr && (m_state->properties.flags & Properties::kLighting) != 0;
}

bool Instance::IsIrradianceLightingEnabled() const {
  return m_state != nullptr && (m_state->properties.flags & Properties::kIrradiance) != 0;
}

void Instance::LeaveCheckpoints() {
  if (CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton()) checkpoints->Unregister(this);
}

bool Instance::IsControlledByPhysics() const { return m_state != nullptr && m_state->properties.IsControlledByHavok(); }

void Instance::FadeIn(float time, float delay) {
  if (IRenderNode* node = GetDrawNode()) node->FadeIn(time, delay);
}

void Instance::FadeOut(float time, float delay) {
  if (IRenderNode* node = GetDrawNode()) node->FadeOut(time, delay);
}

// Without a render node nothing fades and no event is sent. Otherwise the events go out at once,
// without waiting for the delay or the fade to pass.
void Instance::FadeIn(float time, float delay, Instance* target, const propertydata::FlexPropList& events) {
  if (GetDrawNode() == nullptr) return;
  FadeIn(time, delay);
  SendEvents(target, events);
}

void Instance::FadeOut(float time, float delay, Instance* target, const propertydata::FlexPropList& events) {
  if (GetDrawNode() == nullptr) return;
  FadeOut(time, delay);
  SendEvents(target, events);
}

void Instance::SendEvents(Instance* target, const propertydata::FlexPropList& events) {
  if (target == nullptr) return;
  for (uint32_t i = 0; i < events.GetCount(); ++i) {
    // An id of 0 marks an empty entry and is passed over.
    if (events.Get(i) == 0) continue;
    SimpleEvent event(events.Get(i));
    target->HandleEventOrMessage(event);
  }
}

bool Instance::IsDrawEnabled() const {
  const IRenderNode* node = GetDrawNode();
  return node != nullptr && node->m_drawEnabled != 0;
}

void Instance::SobSetDrawEnabled(bool enabled) {
  // The flag lives in the render node and not in the instance, so it is lost with the node when
  // the mesh is released.
  if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = enabled ? 1 : 0;
}

void Instance::EnterLightVolume(unsigned short id) {
  IRenderNode* node = GetDrawNode();
  // The volume is passed on only in a state lit by irradiance, the same condition under which
  // BeginUpdate updates the node's light volumes.
  if (node != nullptr && IsIrradianceLightingEnabled()) node->EnterLightVolumeRn(id);
}

void Instance::ExitLightVolume(unsigned short id) {
  IRenderNode* node = GetDrawNode();
  if (node != nullptr && IsIrradianceLightingEnabled()) node->ExitLightVolumeRn(id);
}

const float* Instance::GetLightVolumeBlock(const CVector3& position) {
  IRenderNode* node = GetDrawNode();
  return node != nullptr && IsIrradianceLightingEnabled() ? node->GetLightVolumeRn(position) : nullptr;
}

// A static mesh resolves the id itself; otherwise the id names a joint of the skeleton. When the
// joint is missing the result is false and the matrix stays untouched.
bool Instance::GetAttachPointMatrix(unsigned int id, CMatrix& matrix) {
  if (m_staticMesh != nullptr) return m_staticMesh->GetAttachPointMatrix(id, matrix);
  const CMatrix* joint = GetSkeletonMatrix(FindJoint(static_cast<uint32_t>(id)));
  if (joint == nullptr) return false;
  matrix = *joint;
  return true;
}

void Instance::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  if (m_proximityRefresh && m_proximityTracker != nullptr) {
    m_proximityTracker->UpdateState();
    m_proximityRefresh = false;
  }
  // The step arrives in ticks, while the fader counts in seconds.
  if (IRenderNode* node = GetDrawNode()) node->UpdateFader(dt * kSecondsPerTick);
  // Done before the updates below, so that they act on the mesh of the level just chosen.
  UpdateMeshVisualState(true);
  if (m_staticMesh != nullptr) m_staticMesh->Update(dt);
  if (GetChoreographer() != nullptr) UpdateAnimation(dt);
  if (IsIrradianceLightingEnabled()) {
    if (IRenderNode* node = GetDrawNode()) node->UpdateLightVolumeRn(dt);
  }
}

void Instance::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  ProcessCollisionQueue();
  // The body is followed before the transform is copied, so the object is drawn where physics left
  // it in this frame and not one frame behind.
  FollowBody(dt);
  if (IRenderNode* node = GetDrawNode()) node->m_transform = GetTMLocalToWorld();
}

// ---- Checkpoints ------------------------------------------------------------------------

uint32_t Instance::RestoreHandlerId() { return ZQ::CRC32::CalcString("SmartObject::Instance"); }
// SaveState writes these ids into its commands and RegisterCheckpoints ties them to handlers, so
// changing the text would leave existing saves without a handler.
uint32_t Instance::SpawnedRestoreHandlerId() { return ZQ::CRC32::CalcString("SmartObject::Instance::SendRestore"); }

void Instance::RegisterCheckpoints() {
  CheckpointMgr::RegisterRestoreHandler(RestoreHandlerId(), &FindInstanceInSlot);
  CheckpointMgr::RegisterRestoreHandler(SpawnedRestoreHandlerId(), &SendRestore);
}

ICheckpointable* Instance::SendRestore(int32_t triggerIndex) {
  TriggerObject* trigger = ::GetTrigger(triggerIndex);
  BSObject* object = trigger != nullptr ? trigger->GetBSObject() : nullptr;
  if (object == nullptr) return nullptr;
  Instance* instance = nullptr;
  // The spawner's script object is asked to respawn and is handed the address of the local pointer
  // to fill in; if it makes nothing, the result stays null.
  BSObjectTriggerEvent(object, static_cast<int>(SpawnSmartObject::kRespawnEvent), &instance, nullptr);
  return instance;
}

// A spawned instance is made again by its spawner; any other by the slot it holds.
void Instance::SaveState() {
  TriggerObject* spawnerTrigger = m_spawner != nullptr ? m_spawner->GetTrigger() : nullptr;
  // The number's meaning depends on the id beside it: a trigger index for a spawned instance, a
  // pool slot for any other.
  Command command = spawnerTrigger != nullptr ? Command{SpawnedRestoreHandlerId(), GetTriggerIndex(spawnerTrigger)}
                                              : Command{RestoreHandlerId(), SlotIndexOf(this)};
  command.SerializeValue(g_GameSettings);
  Serialize();
}

void Instance::RestoreState(const Command&) { Deserialize(); }
void Instance::Serialize() { SerializeValues(false); }
void Instance::Deserialize() { SerializeValues(true); }

// Holds what must be gathered from timers, nodes and the body before it can be saved, and applied
// back after a restore. Plain members such as the hit points go through the record directly.
struct Instance::CheckpointValues {
  int stateIndex = -1;
  unsigned int collisionId = 0;
  float deathTimer = 0.0f;
  float messageTimer = 0.0f;
  float sequenceTimer = 0.0f;
  unsigned int pendingSequenceEvent = 0;
  int pendingActionIndex = 0;
  bool motionPlaying = false;
  float motionTime = -1.0f;
  CMatrix localToParent;
  bool pushable = false;
  CMatrix bodyTransform{true};
  bool drawEnabled = false;
  unsigned int messageEvent = 0;
};

void Instance::SerializeValues(bool restoring) {
  // Gathered for a restore too, where the reads then overwrite the values through references.
  CheckpointValues values = CurrentCheckpointValues();
  SerializeCheckpointRecord(values);
  if (!restoring) return;
  // The state comes first, because the mesh, body and motion that the values are applied to belong
  // to it.
  RestoreCheckpointState(values.stateIndex);
  RestoreCheckpointValues(values);
}

Instance::CheckpointValues Instance::CurrentCheckpointValues() const {
  CheckpointValues values;
  // Smart-object states are not states of a shared state table: the state is named by
  // its index (-1: the initial state).
  if (m_definition != nullptr && m_state != nullptr && m_state != m_definition->initialState) {
    // The initial state is left as -1, the same value that RestoreCheckpointState reads as a
    // request for it.
    values.stateIndex = m_definition->IndexOf(m_state);
  }
  values.collisionId = static_cast<unsigned int>(m_collisionId);
  values.deathTimer = m_deathTimer.IsArmed() ? m_deathTimer.GetTimeLeft() : 0.0f;
  values.messageTimer = m_messageTimer.IsArmed() ? m_messageTimer.GetTimeLeft() : 0.0f;
  values.sequenceTimer = m_sequenceTimer.IsArmed() ? m_sequenceTimer.GetTimeLeft() : 0.0f;
  values.pendingSequenceEvent = m_pendingSequenceEvent;
  values.pendingActionIndex = m_pendingSequenceEvent != 0 ? GetActionIndex() : 0;
  MotionDataSceneNode* motionNode = m_motionNode.Get();
  values.motionPlaying = motionNode != nullptr;
  values.motionTime = motionNode != nullptr ? motionNode->GetMotionPlayer().GetTime() : -1.0f;
  // A motion node whose track has ended goes on its next update and leaves the
  // instance where it stands, under the root: that is the matrix stored meanwhile.
  const auto* parentMotion = dynamic_cast<const MotionDataSceneNode*>(GetParent());
  // OnRootAnimationEnd has already emptied m_motionNode by then, so a motion parent that differs
  // from it is one whose track has ended.
  const bool endedMotionParent = parentMotion != nullptr && parentMotion != motionNode;
  values.localToParent = endedMotionParent ? GetTMLocalToWorld() : GetTMLocalToParent();
  const bool hasBody = m_collisionInstance.HasBody();
  values.pushable = hasBody && m_collisionInstance.IsPushable();
  if (hasBody) m_collisionInstance.GetTransform(values.bodyTransform);
  values.drawEnabled = IsDrawEnabled();
  values.messageEvent = m_messageTimer.IsArmed() ? m_messageTimer.GetEventId() : 0;
  return values;
}

void Instance::SerializeCheckpointRecord(CheckpointValues& values) {
  CGameSettings& settings = g_GameSettings;
  // The handle of a shared state table's state: none.
  int handle = -1;
  // The order and the bit widths of these calls are the format of the record. One call serves for
  // both reading and writing, so a change here alters how earlier saves are read.
  settings.SerializeValue(handle, 32);
  settings.SerializeValue(values.stateIndex, 32);
  settings.SerializeValue(values.collisionId, 16);
  settings.SerializeValue(m_hitPoints);
  settings.SerializeValue(values.deathTimer);
  settings.SerializeValue(values.messageTimer);
  settings.SerializeValue(m_deathPending);
  settings.SerializeValue(m_blocksNavigation);
  settings.SerializeValue(values.sequenceTimer);
  settings.SerializeValue(values.pendingSequenceEvent, 32);
  settings.SerializeValue(values.pendingActionIndex, 8);
  // These two only keep their place: false and 0 are written, and whatever is read back is
  // dropped.
  bool distanceValid = false;
  float distanceSquared = 0.0f;
  settings.SerializeValue(distanceValid);
  settings.SerializeValue(distanceSquared);
  // The state's lighting flags keep their place in the record; a restore takes them
  // from the restored state.
  bool dynamicLighting = IsDynamicLightingEnabled();
  bool irradianceLighting = IsIrradianceLightingEnabled();
  settings.SerializeValue(dynamicLighting);
  settings.SerializeValue(irradianceLighting);
  settings.SerializeValue(m_spareFlag);
  settings.SerializeValue(values.motionPlaying);
  settings.SerializeValue(values.motionTime);
  settings.SerializeValue(values.localToParent);
  settings.SerializeValue(values.pushable);
  settings.SerializeValue(values.bodyTransform);
  settings.SerializeValue(values.drawEnabled);
  // The message timer's event, after the other values: a timer a statement armed (a
  // door's "open in half a second") still leads the object on after a restore.
  settings.SerializeValue(values.messageEvent, 32);
}

void Instance::RestoreCheckpointState(int stateIndex) {
  if (m_definition == nullptr) return;
  const State* target = nullptr;
  if (stateIndex >= 0 && stateIndex < m_definition->GetNumberOfStates()) {
    target = m_definition->GetState(stateIndex);
  } else {
    if (stateIndex != -1) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "SmartObject: the checkpoint names state %d of %s, which has %d; it takes its initial state\n",
                   stateIndex, GetName(), m_definition->GetNumberOfStates());
    }
    target = m_definition->initialState != nullptr ? m_definition->initialState : m_definition->GetState(0);
  }
  // An instance already in the right state keeps its mesh, rig and motion; only the values are
  // applied to it.
  if (target == m_state) return;
  m_state = target;
  UpdateMeshVisualState(false);
  UpdateProximityTracking(target);
  UpdateCollisionState(target);
  // This stands where UpdateState would start the motion: RestoreMotion decides later, from the
  // saved values, whether one plays. No transition statements run either.
  ReleaseMotionNode();
  UpdateAIState(target);
}

void Instance::RestoreCheckpointValues(const CheckpointValues& values) {
  // Settles the parent before the next line, whose matrix is relative to it; the other way round,
  // attaching would come after the placement.
  RestoreMotion(values.motionPlaying, values.motionTime);
  SetTMLocalToParent(values.localToParent);
  SetCollisionId(values.collisionId);
  // The body is given its own saved transform, since the node's matrix above does not stand in for
  // it.
  if (m_collisionInstance.HasBody()) {
    m_collisionInstance.SetIsPushable(values.pushable);
    m_collisionInstance.SetTransform(values.bodyTransform);
  }
  SobSetDrawEnabled(values.drawEnabled);
  // A delayed lethal hit goes on waiting for the time it had left.
  m_deathTimer.Cancel();
  // m_deathPending has just been read from the record, so the timer is armed only if the saved
  // object was waiting to die. A negative time becomes 0.
  if (m_deathPending) m_deathTimer.Reset(values.deathTimer > 0.0f ? values.deathTimer : 0.0f, kDeathTimerEvent, this);
  // An event of 0 means that the timer was not armed when saved, and a harmless id takes its
  // place.
  m_messageTimer.Reset(values.messageTimer, values.messageEvent != 0 ? values.messageEvent : kRestoredTimerEvent, this);
  // No sequence is current after a restore: its timer sends an event nothing waits for.
  m_pendingSequenceEvent = 0;
  m_sequenceTimer.Reset(values.sequenceTimer, kRestoredTimerEvent, this);
}

// A fresh instance (made again by its spawner) already plays its state's motion from
// the start: it plays on from the saved time instead. The saved matrix is relative to
// the parent the instance had then, the motion node while one played.
void Instance::RestoreMotion(bool playing, float time) {
  if (!playing) {
    ReleaseMotionNode();
    return;
  }
  if (m_motionNode.Get() == nullptr) UpdateMotion(m_state);
  // The node is still null if the state has no motion, and the saved time is then ignored.
  if (MotionDataSceneNode* node = m_motionNode.Get()) node->GetMotionPlayer().SetTime(time);
}

}  // namespace SmartObject
