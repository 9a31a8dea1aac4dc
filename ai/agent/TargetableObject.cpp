#include "ai/agent/TargetableObject.h"

#include <cmath>
#include <limits>

#include "ai/agent/TargetingSystem.h"
#include "core/Print.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The level's targets in registration order. Storage of fixed size: registering and
// unlisting never allocate.
TargetableObject* g_targets[TargetableObject::kMaxTargets] = {};
int g_targetCount = 0;

}  // namespace

TargetableObject::TargetableObject(bool listed) {
  if (listed) AddToTargetList();
}

// An unlisted target (a fake one, or one a restart unlisted) needs no walk: whoever
// still holds it lets go when the subject's teardown says it is destroyed.
TargetableObject::~TargetableObject() {
  if (IsInTargetList()) DisableTarget();
}

float TargetableObject::GetDistance(const TargetableObject& other) const {
  CVector3 mine;
  CVector3 theirs;
  GetGroundLocation(mine);
  other.GetGroundLocation(theirs);
  const float length = std::sqrt((theirs - mine).LengthSquared());
  const int kind = std::fpclassify(length);
  return kind == FP_NAN || kind == FP_SUBNORMAL ? std::numeric_limits<float>::infinity() : length;
}

propertydata::FlexPropList TargetableObject::GroupListOf(const SceneNode* owner) {
  const BSObject* script = owner != nullptr ? owner->GetScriptObject() : nullptr;
  const TriggerObject* trigger = script != nullptr ? script->GetTrigger() : nullptr;
  return trigger != nullptr ? trigger->GetList(BSObject::kBroadcastGroupsField) : propertydata::FlexPropList();
}

void TargetableObject::AddToTargetList() {
  if (g_targetCount >= kMaxTargets) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "TargetableObject: the target list holds %d targets; a new target is not listed\n", kMaxTargets);
    return;
  }
  g_targets[g_targetCount++] = this;
}

void TargetableObject::ResetTarget() {
  if (!IsInTargetList()) AddToTargetList();
}

void TargetableObject::DisableTarget() {
  for (int i = 0; i < g_targetCount; ++i) {
    // The target's own system never holds it, and is gone already while a soldier is
    // destroyed.
    if (g_targets[i] == this) continue;
    TargetingSystem* targeting = g_targets[i]->GetTargetingSystem();
    if (targeting != nullptr && targeting->IsCurrentTarget(this)) targeting->RemoveTarget(this);
  }
  const int index = GetTargetIndex(this);
  if (index >= 0) {
    for (int i = index + 1; i < g_targetCount; ++i) g_targets[i - 1] = g_targets[i];
    g_targets[--g_targetCount] = nullptr;
  }
  NotifyObservers(SUBJECT_EVENT_DESTROYED);
}

void TargetableObject::InitClass() { Reset(); }

void TargetableObject::Reset() {
  for (int i = 0; i < g_targetCount; ++i) g_targets[i] = nullptr;
  g_targetCount = 0;
}

void TargetableObject::ShutdownClass() { Reset(); }

TargetableObject* TargetableObject::GetTarget(int index) {
  return index >= 0 && index < g_targetCount ? g_targets[index] : nullptr;
}

int TargetableObject::GetTargetIndex(const TargetableObject* target) {
  if (target == nullptr) return -1;
  for (int i = 0; i < g_targetCount; ++i) {
    if (g_targets[i] == target) return i;
  }
  return -1;
}

int TargetableObject::GetTargetCount() { return g_targetCount; }
