// A smart object's skeleton and animation, and the opcodes its clips carry.

#include <cstdio>

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "core/NameCrc.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/IEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectSkinnedMesh.h"
#include "vehicles/SpawnSmartObject.h"

namespace SmartObject {

// Asks the choreographer for a task named "object:animation". False means the instance has no
// skinned mesh to animate or the task could not be added; both are reported.
bool Instance::SetAnimationState(const char* animationName, float blendTime) {
  char task[256];
  // A null animation leaves the part after the colon empty, and a name too long for the buffer is
  // cut at 255 characters.
  std::snprintf(task, sizeof task, "%s:%s", GetName(), animationName != nullptr ? animationName : "");
  ORVO::Anim::Pose::Choreographer* choreographer = GetChoreographer();
  if (choreographer == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SetAnimationState with NULL Choreographer - animation selected is %s ! \n",
                 task);
    return false;
  }
  // The task is made outside the evaluation: the choreographer is current meanwhile.
  choreographer->StartUse();
  // The result is held so that StopUse runs on failure too, before the return below.
  const bool added = choreographer->AddTask(task, nullptr, nullptr, nullptr, false, blendTime);
  choreographer->StopUse();
  if (!added) {
    PRINT_string(PRINT_CHANNEL_FILE, "Missing animation %s ! \n", task);
    return false;
  }
  return true;
}

void Instance::UpdateAnimation(float frames) {
  // The frames are game ticks; the division gives Animate its time in seconds.
  if (m_skinnedMesh != nullptr) m_skinnedMesh->Animate(frames / kTicksPerSecond);
}

// Null without a skinned mesh, which is how SetAnimationState learns that nothing can be animated.
ORVO::Anim::Pose::Choreographer* Instance::GetChoreographer() const {
  return m_skinnedMesh != nullptr ? m_skinnedMesh->GetChoreographer() : nullptr;
}

// The skeleton belongs to the skinned mesh, so the pointer must not outlive it. The matrix and
// joint lookups below all go through here and turn a missing skeleton into null or -1.
ORVO::Character::Skeleton* Instance::GetSkeleton() const {
  return m_skinnedMesh != nullptr ? &m_skinnedMesh->GetSkeletonData() : nullptr;
}

const CMatrix* Instance::GetSkeletonMatrices() const {
  const ORVO::Character::Skeleton* skeleton = GetSkeleton();
  return skeleton != nullptr ? skeleton->GetMatrices() : nullptr;
}

const CMatrix* Instance::GetSkeletonMatrix(int joint) const {
  const ORVO::Character::Skeleton* skeleton = GetSkeleton();
  return skeleton != nullptr ? skeleton->GetMatrix(joint) : nullptr;
}

// -1 is also the answer when there is no skeleton, so callers need no separate test for one.
int Instance::FindJoint(const char* name) const {
  const ORVO::Character::Skeleton* skeleton = GetSkeleton();
  return skeleton != nullptr ? skeleton->FindJoint(name) : -1;
}

int Instance::FindJoint(uint32_t id) const {
  const ORVO::Character::Skeleton* skeleton = GetSkeleton();
  return skeleton != nullptr ? skeleton->FindJoint(id) : -1;
}

// The field is a list of group ids on the spawner's trigger, and every group in it gets the
// message, with the spawner's object as sender.
void Instance::SendMessageToFlexPropGroup(uint32_t fieldId, uint32_t message) {
  TriggerObject* trigger = m_spawner != nullptr ? m_spawner->GetTrigger() : nullptr;
  // A trigger was reached only through m_spawner, so past this test m_spawner is known not to be
  // null in the loop.
  if (trigger == nullptr) return;
  const propertydata::FlexPropList groups = trigger->GetList(fieldId);
  for (uint32_t i = 0; i < groups.GetCount(); ++i) {
    BSSendMessageToGroup(groups.Get(i), message, m_spawner->GetBSObject(), nullptr, nullptr, nullptr);
  }
}

// True means the opcode was dealt with here; false leaves it unhandled.
bool Instance::SO_OpcodeHandler::Execute(ORVO::Character::Opcode& opcode) {
  // The groups' field ids: CRC-32 of "GeneratorGroup1" to "GeneratorGroup4".
  static constexpr uint32_t kGeneratorGroupFields[4] = {NameCrc("GeneratorGroup1"), NameCrc("GeneratorGroup2"),
                                                        NameCrc("GeneratorGroup3"), NameCrc("GeneratorGroup4")};
  const uint16_t code = opcode.type;
  const uint32_t argument = opcode.GetParameter();
  if (code == kSendToFamily) {
    MessageEvent message(argument, 0);
    m_owner.SendEventToFamily(message);
    return true;
  }
  if (code >= kGeneratorGroup1 && code <= kGeneratorGroup4) {
    // The four codes must stay consecutive and in the order of the array: kGeneratorGroup1 + 2
    // gives index 2, the "GeneratorGroup3" field.
    m_owner.SendMessageToFlexPropGroup(kGeneratorGroupFields[code - kGeneratorGroup1], argument);
    return true;
  }
  return false;
}

}  // namespace SmartObject
