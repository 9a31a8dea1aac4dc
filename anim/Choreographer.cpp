/*
 * Runs one character's animation: requests for states become tasks, held in one context per
 * partition, and an evaluation advances those tasks into the output pose and returns the root's
 * movement. Contexts are walked in ascending partition index, so a later partition writes over an
 * earlier one. The running choreographer is found through a stack shared by all of them, entered
 * around requests and evaluations. The output pose is shared too, which is why the result is
 * stored in the skeleton before an evaluation returns. The cross-fader at the end moves a value
 * between two scripts that a choreographer evaluates.
 */
#include "anim/Choreographer.h"

#include <cmath>
#include <cstring>

#include "anim/IReflexObserver.h"
#include "anim/PoseBlend.h"
#include "anim/Ragdoll.h"
#include "anim/RTRMotionGraph.h"
#include "anim/SequenceTask.h"
#include "anim/State.h"
#include "anim/data/SkeletonData.h"
#include "anim/TaskFactory.h"
#include "anim/Transition.h"
#include "core/CRC32.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace {

using ORVO::Character::kPoseFloatsPerJoint;
using ORVO::Character::kPoseRotation;
using ORVO::Character::kPoseTranslation;
using ORVO::Character::PoseBuffer;
using ORVO::Character::PoseJoint;

// The current-choreographer stack.
Choreographer* g_stack[Choreographer::kStackDepth] = {};
// The entries in use are g_stack[0] to g_stack[g_depth - 1], the last being the current
// choreographer.
int g_depth = 0;
// The choreographer StartUse made current, until StopUse.
Choreographer* g_inUse = nullptr;

constexpr float kWeightRate = 8.0f;  // a full fade takes 1/8 s of scaled time

// A full stack refuses the entry and stays as it was, so a caller that got false must not pop.
bool Push(Choreographer* choreographer) {
  if (g_depth >= Choreographer::kStackDepth) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Choreographer: more than %d choreographers nested; the request is refused\n",
                 Choreographer::kStackDepth);
    return false;
  }
  g_stack[g_depth++] = choreographer;
  return true;
}

void Pop() {
  if (g_depth > 0) g_stack[--g_depth] = nullptr;
}

// Calls visit(joint) for the partition's joints (every joint for null) below count.
template <typename Visit>
void ForPartitionJoints(const Choreographer::Partition* partition, int count, Visit&& visit) {
  // The bound matters for masks as well: a partition can name joints beyond those the skeleton or
  // the pose buffer holds.
  if (partition == nullptr) {
    for (int joint = 0; joint < count; ++joint) visit(joint);
    return;
  }
  partition->GetMask().ForEach([&](int joint) {
    if (joint < count) visit(joint);
  });
}

// Without a skeleton the count is 0, which turns saving and blending into no-ops. The cap keeps
// joint indices inside the pose buffers.
int PoseJointCount(const ORVO::Character::Skeleton* skeleton) {
  const int count = skeleton != nullptr ? skeleton->GetNumJoints() : 0;
  return count < ORVO::Character::kMaxPoseJoints ? count : ORVO::Character::kMaxPoseJoints;
}

}  // namespace

// ---- The stack

ChoreographerScope::ChoreographerScope(Choreographer* choreographer) : m_entered(Push(choreographer)) {}

ChoreographerScope::~ChoreographerScope() {
  // After a refused push the top entry belongs to an outer scope, and popping it would take away
  // that scope's choreographer.
  if (m_entered) Pop();
}

Choreographer* Choreographer::Current() { return g_depth > 0 ? g_stack[g_depth - 1] : nullptr; }

int Choreographer::StackDepth() { return g_depth; }

void Choreographer::StartUse() {
  // One choreographer at a time can be in use this way. A second call, from this one or another,
  // changes nothing until StopUse.
  if (g_inUse != nullptr) return;
  if (Push(this)) g_inUse = this;
}

void Choreographer::StopUse() {
  if (g_inUse != this) return;
  // Pop removes whatever is on top, so scopes opened since StartUse must have closed before this
  // call.
  Pop();
  g_inUse = nullptr;
}

// ---- Life cycle

ORVO::Resource::Pointer<Choreographer> Choreographer::Alloc(ChoreographerClient* client) {
  return ORVO::Resource::Pointer<Choreographer>(new Choreographer(client));
}

Choreographer::Choreographer(ChoreographerClient* client) : m_client(client) {}

Choreographer::~Choreographer() {
  // The stack holds plain pointers; an entry left behind would make Current() return a destroyed
  // object.
  if (g_inUse == this) StopUse();
}

void Choreographer::SetExpressionRefresh(bool on) {
  m_flags = on ? (m_flags | kExpressionRefresh) : (m_flags & ~kExpressionRefresh);
}

// ---- Contexts

Choreographer::Context* Choreographer::FindContext(int index) {
  for (int k = 0; k < m_numContexts; ++k) {
    if (m_contexts[m_order[k]].index == index) return &m_contexts[m_order[k]];
  }
  return nullptr;
}

// The cast is sound because the lookup writes nothing; the result is const again on return.
const Choreographer::Context* Choreographer::FindContext(int index) const {
  return const_cast<Choreographer*>(this)->FindContext(index);
}

// Returns the partition's context, making it on first request. Contexts are not removed
// afterwards, so each distinct partition index takes one of the kMaxContexts slots for good. Null
// means that all slots are taken, and callers then drop the request.
Choreographer::Context* Choreographer::MakeContext(const Partition* partition) {
  const int index = IndexOf(partition);
  if (Context* context = FindContext(index)) return context;
  if (m_numContexts == kMaxContexts) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Choreographer: no room for a context of partition %d (%d held)\n", index,
                 kMaxContexts);
    return nullptr;
  }
  SysPrintMsg("cho: %p  creating part %p\n", static_cast<void*>(this), static_cast<const void*>(partition));
  const int slot = m_numContexts;
  Context& context = m_contexts[slot];
  context.index = index;
  context.partition = partition;
  context.enabled = true;
  // A new blending partition takes over at once: what lies beneath it in the output
  // pose may be another character's until something lower is evaluated.
  context.weight = 1.0f;
  // Insertion into m_order, which lists slots by ascending partition index. With indices 0 and 3
  // in slots 0 and 1, a new index 2 goes to slot 2 and the order becomes 0, 2, 1. The contexts
  // themselves do not move, so pointers to them stay valid.
  int at = m_numContexts;
  while (at > 0 && m_contexts[m_order[at - 1]].index > index) {
    m_order[at] = m_order[at - 1];
    --at;
  }
  m_order[at] = slot;
  ++m_numContexts;
  return &context;
}

// ---- Requests

void Choreographer::AddTaskInPartition(uint32_t stateId, uint32_t substateId, Observer* observer,
                                       ORVO::Reflex::IReflexObserver* reflexObserver, const Partition* partition,
                                       ORVO::Task* messageCallback, bool restart, float blendTime) {
  ChoreographerScope scope(this);
  if (!scope.Entered()) return;
  Context* context = MakeContext(partition);
  if (context == nullptr) return;
  // A request that comes with a reflex observer leaves a disabled context disabled; the others
  // switch it on.
  if (reflexObserver == nullptr) context->enabled = true;
  context->restart = restart;
  // The ids are kept because EvaluateContext builds the task anew from them when a restarting
  // context comes to its end.
  context->stateId = stateId;
  context->substateId = substateId;
  context->messageCallback = messageCallback;
  context->observer = observer;
  context->reflexObserver.Set(reflexObserver);
  context->playbackMultiplier = 1.0f;
  // The old task goes in as the one to leave, so the context's task may be replaced only once the
  // new one is complete.
  context->task = CreateTransitionTask(context->task, stateId, substateId, blendTime);
}

void Choreographer::AddTask(uint32_t stateId, uint32_t substateId, ORVO::Reflex::IReflexObserver* observer,
                            float blendTime) {
  AddTaskInPartition(stateId, substateId, nullptr, observer, nullptr, nullptr, false, blendTime);
}

void Choreographer::AddTask(uint32_t stateId, uint32_t substateId, Observer* observer, const Partition* partition) {
  AddTaskInPartition(stateId, substateId, observer, nullptr, partition, nullptr, false, 0.0f);
}

void Choreographer::AddTask(uint32_t stateId, uint32_t substateId, const Partition* partition,
                            ORVO::Task* messageCallback, bool restart, float blendTime) {
  AddTaskInPartition(stateId, substateId, nullptr, nullptr, partition, messageCallback, restart, blendTime);
}

bool Choreographer::AddTask(const char* path, Observer* observer, const Partition* partition,
                            ORVO::Task* messageCallback, bool restart, float blendTime) {
  if (path == nullptr) return false;
  char buffer[256];
  const size_t length = std::strlen(path);
  if (length >= sizeof buffer) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Choreographer: an animation path of %zu characters (at most 255)\n", length);
    return false;
  }
  std::memcpy(buffer, path, length + 1);
  // The separator: the last ':' of the text, or the first colon of a final "::".
  const char* substate = nullptr;
  // For "walk:fast" the state is "walk" and the substate "fast". "walk::fast" gives the same,
  // since the step back cuts at the first of the two colons. "walk::" gives "walk" with an empty
  // substate, and a text without a colon leaves substate null.
  if (char* last = std::strrchr(buffer, ':')) {
    substate = last + 1;
    if (last > buffer && last[-1] == ':') --last;
    *last = '\0';
  }
  const ORVO::Resource::Pointer<ORVO::Character::State> state = ORVO::Character::State::Load(buffer);
  if (!state) {
    // A developer's note: the caller that asked for the state says what it lacks.
    SysPrintMsg("Choreographer could not find the following state:\n");
    SysPrintMsg("\t%s\n", buffer);
    return false;
  }
  // An unknown substate is refused before any context is touched, so the running animation goes
  // on.
  if (state->GetSubstateIndex(substate) < 0) return false;
  const uint32_t stateId = ZQ::CRC32::CalcString(buffer);
  // A missing and an empty substate both become id 0.
  const uint32_t substateId = substate != nullptr && substate[0] != '\0' ? ZQ::CRC32::CalcString(substate) : 0;
  m_lastState = state;
  AddTaskInPartition(stateId, substateId, observer, nullptr, partition, messageCallback, restart, blendTime);
  return true;
}

void Choreographer::AddTask(const TaskPointer& task) {
  // Replaces the task directly, without a bridge or a blend. The context's ids, observers and
  // multiplier stay those of the last request, and without a context of index 0 the task is
  // dropped.
  if (Context* whole = FindContext(0)) whole->task = task;
}

void Choreographer::AddNullTask(const Partition* partition, bool restart) {
  // A partition that already has a context keeps its task; this only fills a partition that was
  // never requested.
  if (FindContext(IndexOf(partition)) != nullptr) return;
  Context* context = MakeContext(partition);
  if (context == nullptr) return;
  context->task = NullTask::Create();
  context->enabled = true;
  context->weight = 1.0f;
  context->restart = restart;
  context->stateId = context->substateId = 0;
  context->playbackMultiplier = 1.0f;
  context->reflexObserver.Set(nullptr);
}

// Builds what a context plays next in up to three layers: the destination, a bridging task before
// it where the core poses differ, and a timed blend out of the current task around both. The
// result is empty only if even the null task could not be created.
TaskPointer Choreographer::CreateTransitionTask(const TaskPointer& current, uint32_t stateId, uint32_t substateId,
                                                float blendTime) {
  TaskPointer destination = TaskFactory::CreateTask(stateId, substateId);
  // A pair the factory cannot make shows the still pose; it never ends, so its
  // observer hears the end at the next evaluation.
  if (!destination) destination = NullTask::Create();
  if (!destination) return destination;
  const bool currentRuns = current && !current->IsNull() && current->Busy();
  // The pose to start from is the one the running task will end in, when it names one. Otherwise
  // it is the last pose reported through HandleOpcode.
  const uint32_t source =
      currentRuns && current->GetFinalCorePose() != 0 ? current->GetFinalCorePose() : m_corePose;
  const uint32_t target = destination->GetInitialCorePose();
  bool matched = source == target;
  TaskPointer bridge;
  RTRMotionGraph::TransitionData row;
  // A core pose of 0 names no pose, so it is not looked up. When the graph has a row, the poses
  // count as matched even if its bridging task cannot be made.
  if (!matched && source != 0 && target != 0 && RTRMotionGraph::LookUpTransitionToDest(source, target, row)) {
    bridge = TaskFactory::CreateTask(row.stateId, row.substateId);
    matched = true;
  }
  TaskPointer result = destination;
  if (bridge) {
    ORVO::Resource::Pointer<SequenceTask> sequence = SequenceTask::Create();
    if (sequence) {
      sequence->AddTask(bridge);
      sequence->AddTask(destination);
      result = sequence;
    }
  }
  // A blend is needed while the current task still runs, or when it has ended in a pose the
  // destination does not start from. An ended task with matching poses is followed directly, and
  // so is any task when blendTime is 0.
  if (current && !current->IsNull() && (current->Busy() || !matched) && blendTime != 0.0f) {
    if (TaskPointer transition = Transition::Create(current, result, blendTime)) result = transition;
  }
  return result;
}

// ---- Partition control

void Choreographer::Enable(const Partition* partition) {
  Context* context = FindContext(IndexOf(partition));
  if (context == nullptr) return;
  context->enabled = true;
  // Without blending the partition is at full weight at once. A blending one keeps its weight, and
  // StateIteratorWork raises it from there.
  if (partition == nullptr || !partition->GetBlend()) context->weight = 1.0f;
}

void Choreographer::Disable(const Partition* partition) {
  Context* context = FindContext(IndexOf(partition));
  if (context == nullptr) return;
  context->enabled = false;
  if (partition == nullptr || !partition->GetBlend()) context->weight = 1.0f;
}

void Choreographer::SetPlaybackMultiplier(float multiplier) {
  // Reaches only the contexts that exist now. The next state request or ragdoll in a context sets
  // its multiplier back to 1.
  for (int k = 0; k < m_numContexts; ++k) m_contexts[m_order[k]].playbackMultiplier = multiplier;
}

void Choreographer::SetPlaybackMultiplier(const Partition* partition, float multiplier) {
  if (Context* context = FindContext(IndexOf(partition))) context->playbackMultiplier = multiplier;
}

// Answers for the context of index 0 alone; tasks running in other partitions do not count.
bool Choreographer::IsBusy() const {
  const Context* whole = FindContext(0);
  return whole != nullptr && whole->task && whole->task->Busy();
}

// ---- Evaluation

void Choreographer::EvalPose(float dt, CVector3& rootTranslation, float& rootHeading) {
  // Set before the scope is tried, so that a refused evaluation reports no movement.
  rootTranslation = CVector3(0.0f, 0.0f, 0.0f);
  rootHeading = 0.0f;
  ChoreographerScope scope(this);
  if (!scope.Entered()) return;
  SetExpressionRefresh(true);
  const bool evaluated = StateIteratorWork(dt);
  const Context* whole = FindContext(0);
  // The context is looked up after the tasks have run, so a task just restarted is the one asked
  // here. While an ended task stays in place, the observer is called at every evaluation.
  if (whole != nullptr && whole->task && !whole->task->Busy() && !whole->task->IsNull()) {
    if (ORVO::Reflex::IReflexObserver* observer = whole->reflexObserver.Get()) observer->OnPlaybackCycleEnd();
  }
  ModifyAndStorePose(dt, evaluated, rootTranslation, rootHeading);
}

bool Choreographer::StateIteratorWork(float dt) {
  bool evaluated = false;
  for (int k = 0; k < m_numContexts; ++k) {
    Context& context = m_contexts[m_order[k]];
    // The multiplier scales the fade as well as the task: at 0 both stand still.
    const float step = dt * context.playbackMultiplier;
    if (context.enabled && context.weight < 1.0f) {
      // With steps of 1/60 s a weight rising from 0 goes 0.133, 0.267 and so on. The eighth step
      // makes 1.067, which the clamp below brings to 1.
      context.weight += kWeightRate * step;
    } else if (!context.enabled && context.weight > 0.0f) {
      context.weight -= kWeightRate * step;
    }
    context.weight = context.weight < 0.0f ? 0.0f : (context.weight > 1.0f ? 1.0f : context.weight);
    // At weight 0 the context is passed over completely, and its task gets no time either.
    if (context.weight == 0.0f) continue;
    // The output pose is shared by every character: the first partition evaluated
    // finds it as the character evaluated before left it. Starting from this
    // skeleton's still pose keeps that character's joints out of joints no task of
    // this one writes and out of what a fading partition blends with; a whole-skeleton
    // task at full weight that writes every joint leaves nothing of it to show.
    if (!evaluated && m_skeleton != nullptr && !CoversTheWholePose(context)) {
      m_skeleton->GetStillPose(PoseBuffer::Output());
    }
    const bool partial = context.weight < 1.0f;
    // The save has to come before the task runs, because the task writes over the same joints. At
    // full weight there is nothing to mix and the task's output stands.
    if (partial) SaveForBlend(context.partition);
    // GetBoneMask reads the current partition, which is how a task learns which joints it may
    // write.
    Partition::SetCurrent(context.partition);
    evaluated = true;
    if (!context.enabled) continue;
    EvaluateContext(context, step);
    if (partial) BlendWithSaved(context.partition, context.weight);
  }
  // Otherwise a mask asked for after the evaluation would still be that of the last partition.
  Partition::SetCurrent(nullptr);
  return evaluated;
}

// Reads m_skeleton without a check, so the caller must have tested it for null.
bool Choreographer::CoversTheWholePose(const Context& context) const {
  return context.partition == nullptr && context.enabled && context.weight >= 1.0f && context.task &&
         context.task->WritesEveryJoint(m_skeleton->GetData());
}

void Choreographer::EvaluateContext(Context& context, float step) {
  m_currentTask = context.task;
  // A context without a task (its factory gave none and the null task had no memory)
  // writes nothing.
  if (const TaskPointer task = context.task) {
    task->Evaluate(step, PoseBuffer::Output());
    if (!task->Busy()) {
      // The restart comes before the observer is told, so a new request made by the observer
      // replaces the restarted task instead of being overwritten by it.
      if (context.restart && !task->IsNull()) {
        context.task = TaskFactory::CreateTask(context.stateId, context.substateId);
        if (!context.task) context.task = NullTask::Create();
      }
      if (context.observer != nullptr) context.observer->OnAnimationCycleEnd(context.partition);
      if ((m_flags & kRagdollActive) != 0) {
        m_flags = static_cast<uint8_t>((m_flags | kRagdollEnded) & ~kRagdollActive);
      }
    }
  }
  m_currentTask = nullptr;
}

// One scratch pose is enough for all partitions, since each save is used by BlendWithSaved before
// the next context is reached. Both go over the same partition and joint count, so every joint
// blended has been saved.
void Choreographer::SaveForBlend(const Partition* partition) {
  const float* pose = PoseBuffer::Output();
  ForPartitionJoints(partition, PoseJointCount(m_skeleton), [&](int joint) {
    std::memcpy(PoseJoint(m_blendScratch, joint), PoseJoint(pose, joint), sizeof(float) * kPoseFloatsPerJoint);
  });
}

void Choreographer::BlendWithSaved(const Partition* partition, float weight) {
  float* pose = PoseBuffer::Output();
  ForPartitionJoints(partition, PoseJointCount(m_skeleton), [&](int joint) {
    float* fresh = PoseJoint(pose, joint);
    BlendJoint(fresh, PoseJoint(m_blendScratch, joint), fresh, weight);
  });
}

void Choreographer::ModifyAndStorePose(float dt, bool evaluated, CVector3& rootTranslation, float& rootHeading) {
  // With nothing evaluated the output pose may still be another character's, so it is neither
  // stored nor read.
  if (!evaluated) {
    rootTranslation = CVector3(0.0f, 0.0f, 0.0f);
    rootHeading = 0.0f;
    return;
  }
  float* pose = PoseBuffer::Output();
  // A ragdoll's pose goes to the skeleton unmodified, both while it is active and once it is
  // marked as ended.
  if ((m_flags & (kRagdollActive | kRagdollEnded)) == 0) m_impl.Modify(dt, pose);
  if (m_skeleton != nullptr) m_skeleton->StorePose(pose);
  ComputeRootDeltaTransform(pose, rootTranslation, rootHeading);
}

void Choreographer::ComputeRootDeltaTransform(const float* pose, CVector3& rootTranslation, float& rootHeading) {
  const float* root = PoseJoint(pose, 0);
  rootTranslation = CVector3(root[kPoseTranslation], root[kPoseTranslation + 1], root[kPoseTranslation + 2]);
  const float x = root[kPoseRotation], y = root[kPoseRotation + 1], z = root[kPoseRotation + 2],
              w = root[kPoseRotation + 3];
  // The heading is the rotation about z taken from the quaternion. A quarter turn has z = w =
  // 0.7071, which gives atan2(1, 0), or half of pi.
  rootHeading = std::atan2(2.0f * x * y + 2.0f * w * z, 1.0f - 2.0f * y * y - 2.0f * z * z);
}

int Choreographer::AnchorJoint() const {
  if (m_skeleton == nullptr) return -1;
  static const uint32_t kAnchorJoint = ZQ::CRC32::CalcString("JO_anchor");
  const int joint = m_skeleton->FindJoint(kAnchorJoint);
  // A joint beyond the pose buffer has no record to read, so it counts as absent.
  return joint < ORVO::Character::kMaxPoseJoints ? joint : -1;
}

void Choreographer::GetAnchorBoneTransform(CMatrix& transform) const {
  transform = CMatrix(true);
  const int joint = AnchorJoint();
  if (joint < 0) return;
  // Reads the shared output pose, so the result is this character's only until another one is
  // evaluated.
  const float* record = PoseJoint(PoseBuffer::Output(), joint);
  CVector3 translation;
  float heading = 0.0f;
  // The joint's record is passed as if it were a whole pose, which makes the anchor its joint 0.
  ComputeRootDeltaTransform(record, translation, heading);
  transform.BuildRot(CVector3(0.0f, 0.0f, 1.0f), heading);
  transform.Translate(translation * m_skeleton->GetScale());
}

// ---- Services to tasks

const Mask* Choreographer::GetBoneMask() {
  const Partition* current = Partition::GetCurrent();
  const Mask* mask = current != nullptr ? &current->GetMask() : nullptr;
  const Partition* restricting = m_skeleton != nullptr ? m_skeleton->GetActivePartition() : nullptr;
  if (m_client == nullptr || restricting == nullptr) return mask;
  if (mask == nullptr) return &restricting->GetMask();
  // The partition's mask is copied first because it belongs to the partition and must not change.
  // Joints {2, 3, 4} restricted by {3, 4, 5} leave {3, 4}. The returned pointer is to the scratch
  // mask, which the next such call overwrites.
  m_scratchMask = *mask;
  m_scratchMask &= restricting->GetMask();
  return &m_scratchMask;
}

float Choreographer::GetValue(LuaScript& script) {
  return m_client != nullptr ? m_client->EvaluateExpr(script, "(unspecified)") : 0.0f;
}

void Choreographer::HandleOpcode(ORVO::Character::Opcode& opcode) {
  // The pose is recorded before the handler runs, so a request made from the handler already
  // starts from it.
  if (opcode.type == ORVO::Character::Opcode::kCorePose) m_corePose = opcode.GetParameter();
  if (m_opcodeHandler != nullptr) m_opcodeHandler->Execute(opcode);
}

void Choreographer::HandleMessage() {
  for (int k = 0; k < m_numContexts; ++k) {
    Context& context = m_contexts[m_order[k]];
    // m_currentTask is set only while EvaluateContext runs a task. A message therefore reaches the
    // context whose task is being evaluated, and none if that task has been replaced in the
    // meantime.
    if (context.task && context.task == m_currentTask && context.messageCallback != nullptr) {
      context.messageCallback->Execute();
    }
  }
}

// ---- Ragdolls

void Choreographer::SetRagdoll(const CVector3& source, Observer* observer, bool allBodies, float blastForce,
                               unsigned int hitJointId, float hitImpulse, const Partition* partition) {
  ChoreographerScope scope(this);
  if (!scope.Entered()) return;
  m_flags |= kRagdollActive;
  Context* context = FindContext(IndexOf(partition));
  if (context == nullptr) return;
  context->enabled = true;
  context->observer = observer;
  context->reflexObserver.Set(nullptr);
  context->messageCallback = nullptr;
  // With restart left on, EvaluateContext would replace the ended ragdoll by the state's task.
  context->restart = false;
  StartRagdoll(*context, source, allBodies, blastForce, hitJointId, hitImpulse);
}

void Choreographer::SetRagdoll(const CVector3& source, ORVO::Reflex::IReflexObserver* observer, bool allBodies,
                               float blastForce, unsigned int hitJointId, float hitImpulse,
                               const Partition* partition) {
  ChoreographerScope scope(this);
  if (!scope.Entered()) return;
  m_flags |= kRagdollActive;
  Context* context = FindContext(IndexOf(partition));
  if (context == nullptr) return;
  context->reflexObserver.Set(observer);
  context->observer = nullptr;
  context->messageCallback = nullptr;
  StartRagdoll(*context, source, allBodies, blastForce, hitJointId, hitImpulse);
}

void Choreographer::StartRagdoll(Context& context, const CVector3& source, bool allBodies, float blastForce,
                                 unsigned int hitJointId, float hitImpulse) {
  context.playbackMultiplier = 1.0f;
  // The ragdoll is made from the task it takes over from, so it must be created before
  // context.task is assigned.
  ORVO::Resource::Pointer<Ragdoll> ragdoll =
      Ragdoll::Create(context.task, source, allBodies, blastForce, hitJointId, hitImpulse);
  m_ragdoll = ragdoll.Get();
  context.task = ragdoll;
}

void Choreographer::StopRagdoll() {
  // Tested before the active flag is cleared below. The ragdoll task itself stays in its context.
  if ((m_flags & kRagdollActive) != 0) m_flags |= kRagdollEnded;
  m_flags &= static_cast<uint8_t>(~kRagdollActive);
}

// m_ragdoll is a plain pointer that does not follow later requests. It is returned only while some
// context still holds that very task, and it is compared, not read, until then.
Ragdoll* Choreographer::GetRagdoll() const {
  if (m_ragdoll == nullptr) return nullptr;
  for (int k = 0; k < m_numContexts; ++k) {
    if (m_contexts[m_order[k]].task.Get() == m_ragdoll) return m_ragdoll;
  }
  return nullptr;
}

// ---- Cross-fader

CrossFader::CrossFader(LuaScript* start, LuaScript* end, LuaScript* time, Choreographer& choreographer)
    : m_startScript(start), m_endScript(end) {
  m_start = start != nullptr ? choreographer.GetValue(*start) : 0.0f;
  m_end = end != nullptr ? choreographer.GetValue(*end) : 0.0f;
  const float fade = time != nullptr ? choreographer.GetValue(*time) : 0.0f;
  // A fade this short would make the rate huge or divide by zero. With no time remaining, GetValue
  // returns the end value from its first call.
  if (fade > 0.0001f) {
    m_rate = 1.0f / fade;
    m_remaining = fade;
  } else {
    m_rate = 1.0f;
    m_remaining = 0.0f;
  }
}

float CrossFader::GetValue(float dt, Choreographer& choreographer) {
  const bool refresh = choreographer.GetExpressionRefresh();
  if (m_remaining > 0.0f) {
    m_remaining -= dt;
    if (m_remaining < 0.0f) m_remaining = 0.0f;
    // f is the share of the fade still to go. With a fade of 0.5 s the rate is 2; after 0.1 s, f =
    // 0.4 * 2 = 0.8, and from 10 to 20 the value is 20 + 0.8 * (10 - 20) = 12.
    const float f = m_remaining * m_rate;
    if (refresh) {
      if (m_startScript != nullptr) m_start = choreographer.GetValue(*m_startScript);
      if (m_endScript != nullptr) m_end = choreographer.GetValue(*m_endScript);
    }
    return m_end + f * (m_start - m_end);
  }
  // Once the fade is over the start script is no longer evaluated, but the end value still follows
  // its script.
  if (refresh && m_endScript != nullptr) m_end = choreographer.GetValue(*m_endScript);
  return m_end;
}

}  // namespace ORVO::Anim::Pose
