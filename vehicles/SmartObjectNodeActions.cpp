// Statement actions that move the object in the scene: back to its spawner's place,
// onto another node, off its parent; and the unmanned guns that ride it.

#include <array>
#include <strings.h>
#include <vector>

#include "core/CRC32.h"
#include "game/EventReceivers.h"
#include "objects/MotionDataSceneNode.h"
#include "scene/CScene.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectActionFamilies.h"
#include "vehicles/SmartObjectArguments.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleSteps.h"

namespace SmartObject {
namespace {

void ResetPosition(Instance& instance, const Action::Arguments&) {
  const TriggerObject* trigger = instance.GetTrigger();
  if (trigger == nullptr) return;
  CVector3 position;
  trigger->GetPosition(position);
  instance.SetPosition(position);
}

void ResetPositionAndOrientation(Instance& instance, const Action::Arguments&) {
  const TriggerObject* trigger = instance.GetTrigger();
  if (trigger == nullptr) return;
  CMatrix matrix(true);
  trigger->GetMatrix(matrix);
  instance.SetTMLocalToWorld(matrix);
}

void ResetOrientation(Instance& instance, const Action::Arguments&) {
  const TriggerObject* trigger = instance.GetTrigger();
  if (trigger == nullptr) return;
  CMatrix matrix(true);
  trigger->GetMatrix(matrix);
  matrix.SetPos(instance.GetPosition());
  instance.SetTMLocalToParent(matrix);
}

bool IsWithin(const SceneNode& node, const SceneNode& ancestor) {
  for (const SceneNode* walk = &node; walk != nullptr; walk = walk->GetParent()) {
    if (walk == &ancestor) return true;
  }
  return false;
}

// The nodes of the scene named `name` (ignoring case), in the walk's order (a node,
// then its children's families). The instance and what hangs beneath it are left out:
// a node cannot become its own ancestor.
std::vector<SceneNode*> NodesNamed(const char* name, const Instance& instance) {
  std::vector<SceneNode*> found;
  std::vector<SceneNode*> pending{&CScene::g_scene.GetRoot()};
  while (!pending.empty()) {
    SceneNode* node = pending.back();
    pending.pop_back();
    if (IsWithin(*node, instance)) continue;
    const char* nodeName = node->GetName();
    if (nodeName != nullptr && strcasecmp(nodeName, name) == 0) found.push_back(node);
    // Children pushed last first, so the first child's family is walked first.
    std::vector<SceneNode*> children;
    for (SceneNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      children.push_back(child);
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return found;
}

// Each node of the name in turn becomes the parent (with several, the last one ends as
// it). While a recorded motion plays, its node is attached instead and starts from the
// parent's attach point; otherwise the object hangs at the attach point, and a
// physics-driven one moves to the node and its body follows the node from then on.
void AttachTo(Instance& instance, const Action::Arguments& arguments) {
  const char* name = Argument::Text(instance, arguments[0]);
  const uint32_t attachPoint = Argument::TextId(instance, arguments[1]);
  for (SceneNode* node : NodesNamed(name, instance)) {
    if (MotionDataSceneNode* motion = instance.GetMotionNode()) {
      CMatrix start(true);
      if (!node->GetAttachPointMatrix(attachPoint, start)) start = CMatrix(true);
      motion->Attach(*node, InheritFromParent::All, attachPoint);
      motion->SetStartingLocalToParent(start);
      continue;
    }
    instance.Attach(*node, InheritFromParent::All, attachPoint);
    if (instance.IsControlledByPhysics()) {
      instance.SetPosition(node->GetPosition());
      instance.GetCollisionInstance().MakeKeyframed();
    }
  }
}

// Off the parent (the motion's node while one plays); a physics-driven body that an
// attachment made key-framed falls free again.
void DetachFromParent(Instance& instance, const Action::Arguments&) {
  if (MotionDataSceneNode* motion = instance.GetMotionNode()) {
    motion->Detach();
    return;
  }
  instance.Detach();
  Physics::StaticObject::CollisionInstance& body = instance.GetCollisionInstance();
  if (instance.IsControlledByPhysics() && body.IsKeyframedOrFixed()) body.MakeDynamic();
}

// Every unmanned gun of the groups the '@' list field names rides the instance at the
// attach point; a literal first argument names no groups and attaches nothing.
void AttachProjectileGenerator(Instance& instance, const Action::Arguments& arguments) {
  const auto attach = kestrel::vehicles::g_steps.attachProjectileGenerator;
  if (attach == nullptr || !Argument::IsField(arguments[0])) return;
  class Attaching : public IEventGroupVisitor {
   public:
    Attaching(Instance& owner, uint32_t attachPoint, decltype(attach) step)
        : m_owner(owner), m_attachPoint(attachPoint), m_step(step) {}
    void Visit(BSObject* object) override {
      if (object != nullptr) m_step(*object, m_owner, m_attachPoint);
    }

   private:
    Instance& m_owner;
    uint32_t m_attachPoint;
    decltype(attach) m_step;
  } attaching(instance, Argument::TextId(instance, arguments[1]), attach);
  const propertydata::FlexPropList groups = Argument::List(instance, arguments[0]);
  for (uint32_t i = 0; i < groups.GetCount(); ++i) EventReceivers::IterateOnGroupObjects(groups.Get(i), attaching);
}

}  // namespace

std::span<const Action> NodeActions() {
  static const std::array<Action, 6> s_actions = {{
      {ZQ::CRC32::CalcString("AttachTo"), 1, 2, &AttachTo},
      {ZQ::CRC32::CalcString("DetachFromParent"), 0, 1, &DetachFromParent},
      {ZQ::CRC32::CalcString("AttachProjectileGenerator"), 1, 2, &AttachProjectileGenerator},
      {ZQ::CRC32::CalcString("ResetPosition"), 0, 0, &ResetPosition},
      {ZQ::CRC32::CalcString("ResetPositionAndOrientation"), 0, 0, &ResetPositionAndOrientation},
      {ZQ::CRC32::CalcString("ResetOrientation"), 0, 0, &ResetOrientation},
  }};
  return s_actions;
}

}  // namespace SmartObject
