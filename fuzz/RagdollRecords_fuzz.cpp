// Arbitrary bytes as a level resource stream read by the ragdoll record handler, then
// every body and joint the ragdoll asks for looked up and built in a physics world
// and stepped: odd field sizes, values that are no numbers, bodies named by joints
// that do not exist and repeated ids must neither crash nor overrun.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "anim/RagdollControlInfo.h"
#include "fuzz/support/LevelStreamInput.h"
#include "platform/physics/Physics.h"

namespace {

namespace kit = kestrel::physics;

// The ids the ragdoll asks for, bodies then joints.
constexpr uint32_t kBodies[] = {344741708u,  794867885u,  3042412652u, 3836957124u, 3545413207u, 2056990648u,
                                1128746067u, 1046212048u, 2206559037u, 121396363u,  3884446430u};
constexpr uint32_t kJoints[][3] = {
    {1411213326u, 0, 1}, {4266567017u, 1, 2}, {937797954u, 0, 3},  {3259857209u, 0, 4}, {937903433u, 1, 7},
    {554775598u, 1, 9},  {3497313211u, 7, 8}, {2590786810u, 9, 10}, {1467015216u, 3, 5}, {2421350484u, 4, 6},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (ORVO::Anim::Control::RagdollControlInfo::InitClass(), true);
  (void)registered;
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);

  const ORVO::Anim::Control::RagdollControlInfo& info = *ORVO::Anim::Control::RagdollControlInfo::Instance();
  // Making a world is most of an input's cost: one serves every input, emptied after
  // each.
  static const kit::WorldId world = kit::CreateWorld(kit::WorldCinfo{});
  kit::ObjectId bodies[11] = {};
  for (int i = 0; i < 11; ++i) {
    kit::RigidBodyCinfo cinfo;
    if (!info.GetRigidBodyInfo(kBodies[i], cinfo)) continue;
    bodies[i] = kit::CreateRigidBody(cinfo);
    kit::AddEntity(world, bodies[i]);
  }
  kit::ConstraintId joints[10] = {};
  for (int i = 0; i < 10; ++i) {
    kit::RagdollConstraintCinfo cinfo;
    if (!info.GetRagdollConstraintInfo(kJoints[i][0], cinfo)) continue;
    cinfo.bodyA = bodies[kJoints[i][1]];
    cinfo.bodyB = bodies[kJoints[i][2]];
    joints[i] = kit::CreateRagdollConstraint(cinfo);
    kit::AddConstraint(world, joints[i]);
  }
  // One step puts the records' values through collision, the solver and integration;
  // a further step runs the same code again at the same cost.
  kit::StepDeltaTime(world, 1.0f / 30.0f);
  for (kit::ConstraintId joint : joints) kit::RemoveConstraint(joint);
  for (kit::ObjectId body : bodies) kit::RemoveEntity(body);
  ORVO::Anim::Control::RagdollControlInfo::Shutdown();
  return 0;
}
