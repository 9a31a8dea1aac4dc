#pragma once
// Ragdoll definitions: the capsule bodies and joints a dying character's ragdoll is
// built from arrive in each level's resource stream as four record types (ids in
// anim/RagdollFields.h): definitions (three integers), rigid bodies, ragdoll joints
// and limited hinges. The handler reads them, keeps the body and joint descriptions
// by resource id for the level, and answers the ragdoll pose task's requests for
// them. Bodies must come before the joints that name them; a joint naming a body the
// level has not given is reported and left out (a joint needs two bodies). The first
// body of an id stays. A body with a negative mass or radius, or a body or joint with
// a value that is no finite number, is reported and left out; a field holding fewer
// values than it takes is reported and ignored.
//
// RagdollControlInfo is the registry object (start-up creates it and the handler,
// which lives for the run); Shutdown at level end forgets the level's records.
// Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "core/ResourceManager.h"
#include "platform/physics/Physics.h"

namespace ORVO::Anim::Control {

struct RagdollDefinitionInfo {
  uint32_t id = 0;
  int32_t values[3] = {};
};

class RagdollControlInfoResourceHandler : public Vantor::ResourceManager::Handler {
 public:
  // Registers itself for the four record types.
  RagdollControlInfoResourceHandler();
  ~RagdollControlInfoResourceHandler() override;

  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // Frees the level's definitions, bodies and joints and the notified counts, and
  // forgets the values the last records left for the next ones.
  void Shutdown();

  // The body description of a body record: a dynamic capsule with its mass, inertia,
  // damping and friction at the record's position and rotation. The description
  // holds a shape reference of the handler's: a body made from it takes its own.
  // False, and nothing written, for an id the level has not given.
  bool GetRigidBodyInfo(uint32_t id, kestrel::physics::RigidBodyCinfo& info) const;
  // The joint description of a ragdoll-joint record, its axes unit (a zero axis
  // stays zero) and no bodies: the caller joins its own. False for an unknown id.
  bool GetRagdollConstraintInfo(uint32_t id, kestrel::physics::RagdollConstraintCinfo& info) const;
  bool GetLimitedHingeConstraintInfo(uint32_t id, kestrel::physics::LimitedHingeConstraintCinfo& info) const;
  // The body records a joint record names; false for an unknown joint id.
  bool GetConstraintBodies(uint32_t id, uint32_t& bodyA, uint32_t& bodyB) const;

  bool IsStarted() const { return m_started; }
  const std::vector<RagdollDefinitionInfo>& GetDefinitions() const { return m_definitions; }
  size_t GetDefinitionCapacity() const { return m_definitions.capacity(); }
  size_t GetNumRigidBodies() const { return m_bodies.size(); }
  size_t GetNumRagdollConstraints() const { return m_constraints.size(); }
  size_t GetNumLimitedHinges() const { return m_hinges.size(); }

 private:
  struct BodyBuffer {
    float mass = 0, radius = 0, linearDamping = 0, angularDamping = 0, friction = 0, restitution = 0;
    kestrel::physics::Vec3 vertexA, vertexB, position;
    float rotation[4] = {};
  };
  struct JointBuffer {
    uint32_t bodyA = 0, bodyB = 0;
    kestrel::physics::Vec3 pivotInA, pivotInB;
    float maxFrictionTorque = 0;
  };
  struct RagdollBuffer : JointBuffer {
    kestrel::physics::Vec3 planeAxisInA, planeAxisInB, twistAxisInA, twistAxisInB;
    float coneAngle = 0, planeMinAngle = 0, planeMaxAngle = 0, twistMinAngle = 0, twistMaxAngle = 0;
  };
  struct HingeBuffer : JointBuffer {
    kestrel::physics::Vec3 axes[5];
    float minAngle = 0, maxAngle = 0;
  };
  template <typename Cinfo>
  struct Joint {
    Cinfo cinfo;
    uint32_t bodyA = 0, bodyB = 0;  // body records found
  };

  // Which of the four types an id is; -1 for none.
  static int TypeIndex(const Vantor::ResourceManager::Id& type);
  bool ReadJointField(JointBuffer& joint, const Vantor::ResourceManager::Field& field) const;
  void EndRigidBody(uint32_t id);
  // Whether both bodies the joint names are the level's; a missing one is reported.
  bool HasBodies(const char* type, uint32_t id, const JointBuffer& joint) const;

  bool m_started = false;
  int32_t m_notified[4] = {};
  uint32_t m_names[4] = {};  // the resource each type's buffer belongs to
  int32_t m_definitionBuffer[3] = {};
  BodyBuffer m_body;
  RagdollBuffer m_ragdoll;
  HingeBuffer m_hinge;
  std::vector<RagdollDefinitionInfo> m_definitions;
  std::map<uint32_t, kestrel::physics::RigidBodyCinfo> m_bodies;
  std::map<uint32_t, Joint<kestrel::physics::RagdollConstraintCinfo>> m_constraints;
  std::map<uint32_t, Joint<kestrel::physics::LimitedHingeConstraintCinfo>> m_hinges;
};

class RagdollControlInfo {
 public:
  // Start-up: creates the registry and its handler once.
  static void InitClass();
  // The registry, made first when there is none.
  static RagdollControlInfo* Instance();
  // Level end: the handler forgets the level's records.
  static void Shutdown();
  void Init() {}

  static RagdollControlInfoResourceHandler* GetHandler() { return g_pRDCInfoResourceHandler; }
  bool GetRigidBodyInfo(uint32_t id, kestrel::physics::RigidBodyCinfo& info) const;
  bool GetRagdollConstraintInfo(uint32_t id, kestrel::physics::RagdollConstraintCinfo& info) const;

 private:
  static RagdollControlInfo* m_sRagdollControllerInfo;
  static RagdollControlInfoResourceHandler* g_pRDCInfoResourceHandler;
};

}  // namespace ORVO::Anim::Control
