/*
 * Steps the constraints of a parachute fall and turns their combined demands into drift, filtered
 * stick values and a fading of the player's steering. Start installs the input hook; each Update
 * then walks the list, clamps the shared push and advances the two ramps. Between steps, the
 * per-frame query reads that push and the ease-out ramp, while the stick filters average the
 * answers of the constraints over their threshold. Listed constraints belong to the planner, and
 * Stop deletes them along with the hook.
 */
#include "player/airdrop/ConstraintPlanner.h"

#include "core/MathFun.h"
#include "core/Print.h"
#include "game/EventReceivers.h"
#include "input/CInputManager.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/airdrop/DropZonePoint.h"
#include "player/airdrop/HookGetValueInput.h"
#include "player/airdrop/IConstraint.h"
#include "player/airdrop/TerminalVelocityConstraint.h"

namespace AirDrop {

namespace {

constinit ConstraintPlanner s_planner;
bool s_classInitialised = false;

constexpr float kEaseOutDuration = 1.5f;
constexpr float kEaseOutSmoothing = 0.5f;
constexpr float kEaseInDuration = 0.5f;
constexpr float kEaseInSmoothing = 0.16666667f;

bool Against(const IConstraint& constraint) { return constraint.IsXAgainst() || constraint.IsYAgainst(); }

// One step of a ramp's timer: the value smoothed towards its target until the
// duration has run; the output follows the value.
void StepRamp(EaseRamp& ramp, float dt, float endValue) {
  // Snapping gives the exact end value that smoothing only approaches, and
  // HandleQueryParachuteInput compares the output with exactly 0. With a duration of 1.5 and steps
  // of 0.5, three steps smooth and the fourth snaps.
  if (ramp.elapsed >= ramp.duration) {
    ramp.current = endValue;
  } else {
    ramp.elapsed += dt;
    ramp.current =
        MathFunCriticallyDampedSmoothLag(ramp.current, ramp.target, ramp.smoothingTime, dt, ramp.smoothingVelocity);
  }
  ramp.output = ramp.current;
}

}  // namespace

void ConstraintPlanner::InitClass() {
  if (s_classInitialised) return;
  s_classInitialised = true;
  DropZonePoint::InitClass();
}

ConstraintPlanner* ConstraintPlanner::Instance() { return &s_planner; }

void ConstraintPlanner::Start(IEventReceiver* receiver) {
  m_receiver = receiver;
  m_pushVelocity = CVector3(0.0f, 0.0f, 0.0f);
  m_updates = 0;
  m_stopped = false;
  if (auto* terminal = new TerminalVelocityConstraint) terminal->Setup();
  if (m_hook == nullptr) m_hook = new HookGetValueInput;
  g_inputMgr.SetHook(m_hook);
}

void ConstraintPlanner::Stop() {
  // The flag begins true, so Stop before the first Start does nothing. Deletion then runs from the
  // list's end, where unlinking shifts no entries.
  if (m_stopped) return;
  while (m_count > 0) Delete(m_list[m_count - 1]);
  UnHookPadInput();
  SetToStoppedState();
}

void ConstraintPlanner::UnHookPadInput() {
  // The manager lets go before the delete, or it would keep a dangling pointer; a different hook
  // installed since then stays in place.
  if (g_inputMgr.GetHook() == m_hook) g_inputMgr.SetHook(nullptr);
  delete m_hook;
  m_hook = nullptr;
}

void ConstraintPlanner::SetToStoppedState() {
  m_receiver = nullptr;
  m_event = nullptr;
  m_easeOut = EaseRamp{1.0f};
  m_easeOutConstraint = nullptr;
  m_lastRawX = m_lastRawY = 0.0f;
  m_easeIn = EaseRamp{};
  m_easeInRunning = m_easeInStarted = m_inputPresent = false;
  m_pushVelocity = CVector3(0.0f, 0.0f, 0.0f);
  m_landed = false;
  m_stopped = true;
  m_dropZone = DropZoneData{};
}

// ---------------------------------------------------------------- the list

bool ConstraintPlanner::Contains(const IConstraint* constraint) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_list[i] == constraint) return true;
  }
  return false;
}

bool ConstraintPlanner::Add(IConstraint* constraint) {
  if (constraint == nullptr) return false;
  // A constraint already listed counts as success and is not listed twice, so Delete can stop at
  // its first match.
  if (Contains(constraint)) return true;
  if (m_count == kMaxConstraints) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ConstraintPlanner::Add - all %d constraints are taken; the constraint is refused\n",
                 kMaxConstraints);
    return false;
  }
  m_list[m_count++] = constraint;
  return true;
}

void ConstraintPlanner::UnlinkAt(int index) {
  for (int i = index; i + 1 < m_count; ++i) m_list[i] = m_list[i + 1];
  m_list[--m_count] = nullptr;
  // Steps a running walk back so that no entry is skipped: with the walk at 2 and index 1 removed,
  // it becomes 1, and the loop's increment reaches 2, where the old entry 3 now sits. Outside a
  // walk it is -1 and stays so.
  if (m_walkIndex >= index) --m_walkIndex;
}

void ConstraintPlanner::Delete(IConstraint* constraint) {
  if (constraint == nullptr) return;
  // The ease-out pointer is dropped and the entry unlinked before the delete, so neither is left
  // pointing at freed memory. An unlisted constraint is deleted too.
  if (constraint == m_easeOutConstraint) EndEaseOut();
  for (int i = 0; i < m_count; ++i) {
    if (m_list[i] == constraint) {
      UnlinkAt(i);
      break;
    }
  }
  delete constraint;
}

bool ConstraintPlanner::IsAnyThresholdTrue() const {
  for (int i = 0; i < m_count; ++i) {
    if (m_list[i]->IsOverThreshold()) return true;
  }
  return false;
}

// ---------------------------------------------------------------- the physics step

void ConstraintPlanner::Update(float dt) {
  if (m_stopped) return;
  ++m_updates;
  // A constraint may delete itself or another, or add more (the free fall's end adds
  // the cylinder and the wind volumes): the index follows deletions and the walk
  // reaches what was appended.
  for (m_walkIndex = 0; m_walkIndex < m_count; ++m_walkIndex) m_list[m_walkIndex]->Update(dt);
  m_walkIndex = -1;
  ClampPush();
  UpdateEaseOut(dt);
  UpdateEaseIn(dt);
  // Update never clears the flag, so the event repeats each step until Stop. It goes out last, so
  // when its handler calls Stop, no work remains here on the cleared state.
  if (m_landed && m_receiver != nullptr) {
    SimpleEvent hitGround(kHitGroundEvent);
    m_receiver->HandleEventOrMessage(hitGround);
  }
}

void ConstraintPlanner::ClampPush() {
  // Each axis is clamped by itself, so (0.5, -0.1) becomes (0.2, -0.1); the vertical part is left
  // alone.
  m_pushVelocity.x = MathFunClamp(m_pushVelocity.x, -kMaxHorizontalPush, kMaxHorizontalPush);
  m_pushVelocity.y = MathFunClamp(m_pushVelocity.y, -kMaxHorizontalPush, kMaxHorizontalPush);
}

// ---------------------------------------------------------------- easing

void ConstraintPlanner::SetEaseOutConstraint(IConstraint* constraint) {
  if (constraint == nullptr) {
    EndEaseOut();
    return;
  }
  m_easeOutConstraint = constraint;
  m_easeInStarted = false;
  m_easeOut.duration = kEaseOutDuration;
  m_easeOut.current = 1.0f;
  m_easeOut.target = 0.0f;
  m_easeOut.smoothingTime = kEaseOutSmoothing;
  m_easeOut.output = 1.0f;
}

void ConstraintPlanner::EndEaseOut() {
  m_easeOut.elapsed = 0.0f;
  m_easeOut.duration = 0.0f;
  // The output keeps the value reached, even 0, so the query also checks that an ease-out
  // constraint is set before it withholds steering.
  m_easeOut.output = m_easeOut.current;
  m_easeOutConstraint = nullptr;
}

void ConstraintPlanner::StartEaseIn() {
  m_easeIn.elapsed = 0.0f;
  m_easeIn.duration = kEaseInDuration;
  m_easeIn.target = 1.0f;
  m_easeIn.smoothingTime = kEaseInSmoothing;
  m_easeIn.current = 0.0f;
  m_easeIn.output = 0.0f;
  m_easeInRunning = true;
}

void ConstraintPlanner::UpdateEaseOut(float dt) {
  if (IConstraint* constraint = m_easeOutConstraint) {
    if (!constraint->IsOverThreshold()) {
      EndEaseOut();
      return;
    }
    const bool againstBoth = constraint->IsXAgainst() && constraint->IsYAgainst();
    // The fade pauses while both axes are against, and the flag cleared below lets a later step
    // start the ease-in afresh.
    if (!againstBoth) StepRamp(m_easeOut, dt, 0.0f);
    if (Against(*constraint) && !m_easeInStarted) {
      StartEaseIn();
      m_easeInStarted = true;
    }
    if (againstBoth) m_easeInStarted = false;
    return;
  }
  for (int i = 0; i < m_count; ++i) {
    IConstraint* candidate = m_list[i];
    if ((candidate->GetFlags() & IConstraint::kFlagEasesInputOut) != 0 && candidate->IsOverThreshold()) {
      SetEaseOutConstraint(candidate);
      break;
    }
  }
  m_easeInStarted = false;
}

void ConstraintPlanner::UpdateEaseIn(float dt) {
  if (!m_easeInRunning) return;
  const auto step = [this, dt] {
    if (m_easeIn.elapsed >= m_easeIn.duration) m_easeInRunning = false;
    StepRamp(m_easeIn, dt, 1.0f);
  };
  if (m_easeOutConstraint == nullptr) {
    step();
  } else if (m_inputPresent) {
    if (Against(*m_easeOutConstraint)) {
      step();
    } else {
      // Input that no longer goes against the constraint abandons the ease-in, leaving its output
      // at the last value; with no input, the ramp waits.
      m_easeInRunning = false;
      m_easeIn.elapsed = m_easeIn.duration = 0.0f;
    }
  }
}

// ---------------------------------------------------------------- the player's questions

void ConstraintPlanner::HandleQueryParachuteInput(QueryParachuteInputEvent& event) {
  // GetPushVelocity hands out a writable reference, so the push may have grown since the last
  // step.
  ClampPush();
  event.forwardScale = 1.0f;
  event.sidewaysScale = 1.0f;
  event.cancelFlare = IsAnyThresholdTrue();
  event.inputPresent = m_inputPresent;
  event.drift = m_pushVelocity;
  // Steering is withheld only once the fade has reached 0 and the constraint reports neither axis
  // against; one axis against is enough to keep full scales.
  if (m_easeOut.output == 0.0f && m_easeOutConstraint != nullptr && !Against(*m_easeOutConstraint)) {
    event.forwardScale = 0.0f;
    event.sidewaysScale = 0.0f;
    event.cancelFlare = true;
  }
}

namespace {

// The normalised sum of the vectors the getter gives for the constraints over their
// threshold (zero when they sum to nothing).
template <class Getter>
CVector3 ForceDirection(const ConstraintPlanner& planner, Getter get) {
  CVector3 sum(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < planner.GetNumConstraints(); ++i) {
    const IConstraint* constraint = planner.GetConstraint(i);
    if (!constraint->IsOverThreshold()) continue;
    CVector3 vector;
    get(*constraint, vector);
    sum += vector;
  }
  if (sum.LengthSquared() > 0.0f) sum.SetLength(1.0f);
  return sum;
}

}  // namespace

void ConstraintPlanner::FilterParachuteControl(ParachuteFilterXaxisEvent& event) {
  const float raw = static_cast<float>(event.value);
  m_lastRawX = raw;
  event.filtered = raw;
  const CVector3 force =
      ForceDirection(*this, [](const IConstraint& c, CVector3& out) { c.GetRightwardForceVector(out); });
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < m_count; ++i) {
    if (!m_list[i]->IsOverThreshold()) continue;
    // Each constraint starts from the raw value, not the previous result: answers of 60 and 20 to
    // a raw 100 give 40.
    float value = raw;
    m_list[i]->FilterParachuteXaxisControl(value, -m_lastRawY, force);
    sum += value;
    ++count;
  }
  if (count > 0) event.filtered = sum / static_cast<float>(count);
}

// The constraints filter forward as the negated raw y; the average is turned back
// into the raw sense before it is stored, so that forward stays forward in a wind.
void ConstraintPlanner::FilterParachuteControl(ParachuteFilterYaxisEvent& event) {
  const float raw = static_cast<float>(event.value);
  m_lastRawY = raw;
  event.filtered = raw;
  const CVector3 force =
      ForceDirection(*this, [](const IConstraint& c, CVector3& out) { c.GetForwardForceVector(out); });
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < m_count; ++i) {
    if (!m_list[i]->IsOverThreshold()) continue;
    // For a raw -100 the constraints see 100; left unchanged, that average is stored as -100.
    float value = -raw;
    m_list[i]->FilterParachuteYaxisControl(value, m_lastRawX, force);
    sum += value;
    ++count;
  }
  if (count > 0) event.filtered = -(sum / static_cast<float>(count));
}

}  // namespace AirDrop
