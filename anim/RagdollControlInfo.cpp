/*
 * Turns the level's ragdoll records into physics kit descriptions and answers lookups for them by
 * id. BeginResource opens a record, ProcessField puts its fields into the buffer for that record
 * type, and EndResource or EndRigidBody checks the buffer and stores the result in a list or map.
 * BeginResource does not clear the buffers, so a field that a record omits keeps the value from
 * the previous record of its type. Bodies have to be stored before the joints that name them,
 * because a joint is kept only when both of its body ids are found. RagdollControlInfo forwards to
 * one shared handler, and Shutdown empties that handler between levels.
 */
#include "anim/RagdollControlInfo.h"

#include <algorithm>
#include <cmath>

#include "anim/RagdollFields.h"
#include "core/Print.h"
#include "core/StringTable.h"

namespace ORVO::Anim::Control {

namespace RM = Vantor::ResourceManager;
namespace kit = kestrel::physics;

// Both pointers stay null until InitClass runs. Shutdown empties the handler but deletes neither
// object.
RagdollControlInfo* RagdollControlInfo::m_sRagdollControllerInfo = nullptr;
RagdollControlInfoResourceHandler* RagdollControlInfo::g_pRDCInfoResourceHandler = nullptr;

namespace {

constexpr uint32_t kTypes[4] = {RagdollField::kDefinitionType, RagdollField::kRigidBodyType,
                                RagdollField::kConstraintType, RagdollField::kLimitedHingeType};
constexpr const char* kPopulate[4] = {"PopulateRagdoll", "PopulateRigidBody", "PopulateRagdollConstraint",
                                      "PopulateLimitedHingeConstraint"};
// Positions in kTypes and kPopulate, and the index into m_notified and m_names. All of them must
// keep the same order, or records would be read and stored as another type.
enum { kDefinition, kRigidBody, kConstraint, kLimitedHinge };

// The definition list is sized from the notified count, up to this many at once (it
// grows past them as records arrive).
constexpr int32_t kMaxReservedDefinitions = 1024;

// The fallback text means the %s in the messages is not handed a null pointer when the table lacks
// the id.
const char* TextOf(uint32_t id) {
  const char* text = System::StringTable::Find(id);
  return text != nullptr ? text : "?";
}

// The 32-bit words a known field's value takes: 3 for a point, 4 for a rotation, a
// pivot or an axis, 1 for the rest.
int WordsOf(uint32_t id) {
  namespace F = RagdollField;
  // ProcessField compares this with the field's size before it reads, so a value read with more
  // words needs its case here. A 12-byte pivot has 12 / 4 = 3 words, fewer than 4, and is dropped,
  // while a 12-byte position passes. An unknown id counts as one word.
  switch (id) {
    case F::Body::kVertexA:
    case F::Body::kVertexB:
    case F::Body::kPosition: return 3;
    case F::Body::kRotation:
    case F::Joint::kPivotInA:
    case F::Joint::kPivotInB:
    case F::Ragdoll::kPlaneAxisInA:
    case F::Ragdoll::kPlaneAxisInB:
    case F::Ragdoll::kTwistAxisInA:
    case F::Ragdoll::kTwistAxisInB: return 4;
    default:
      for (uint32_t axis : F::Hinge::kAxes) {
        if (id == axis) return 4;
      }
      return 1;
  }
}

// Reads words 0 to 2 only. Pivots and axes must hold four words to get this far, and their fourth
// is not used.
kit::Vec3 ReadVector(const RM::Field& field) {
  return kit::Vec3{field.GetFloat32(0), field.GetFloat32(1), field.GetFloat32(2)};
}

// Unit length in x, y and z; a zero vector stays zero.
kit::Vec3 Normalized(const kit::Vec3& v) {
  // The test avoids dividing by zero, which would give NaN components. For example, (0, 3, 4) has
  // length 5 and becomes (0, 0.6, 0.8).
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? kit::Vec3{v.x / length, v.y / length, v.z / length} : kit::Vec3{};
}

// The array's size is deduced, so a value added to a caller's list is checked without changing a
// count.
template <size_t N>
bool AllFinite(const float (&values)[N]) {
  for (float value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

bool Finite(const kit::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The order of the arguments matters, since swapping them negates the result: (1, 0, 0) with (0,
// 1, 0) gives (0, 0, 1).
kit::Vec3 Cross(const kit::Vec3& a, const kit::Vec3& b) {
  return kit::Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

RagdollControlInfoResourceHandler::RagdollControlInfoResourceHandler() {
  // One handler serves all four types, which is why the callbacks first turn the type back into an
  // index.
  for (uint32_t type : kTypes) RM::Register(this, RM::Id(type));
}

RagdollControlInfoResourceHandler::~RagdollControlInfoResourceHandler() { Shutdown(); }

// Returns -1 for a type outside kTypes. Callers must test for it before indexing an array;
// EndResource instead lets it fall to its default case.
int RagdollControlInfoResourceHandler::TypeIndex(const RM::Id& type) {
  for (int i = 0; i < 4; ++i) {
    if (type.GetValue() == kTypes[i]) return i;
  }
  return -1;
}

void RagdollControlInfoResourceHandler::Notify(const RM::Id& type, const RM::NotifyParams& params) {
  const int index = TypeIndex(type);
  // Adds up the announced counts and stops at INT32_MAX instead of overflowing: with 2147483640
  // already counted, a notice of 100 adds only 7. Skipping counts of zero or less keeps the total
  // from going negative, which the reserve in BeginResource relies on.
  if (index >= 0 && params.count > 0) m_notified[index] += std::min(params.count, INT32_MAX - m_notified[index]);
}

bool RagdollControlInfoResourceHandler::BeginResource(const RM::Id& type, int resource) {
  const int index = TypeIndex(type);
  if (index < 0) return false;
  // Runs once per level, on the first record of whichever type comes first, so counts notified
  // later do not change the reservation. Shutdown clears the flag.
  if (!m_started) {
    m_definitions.reserve(static_cast<size_t>(std::min(m_notified[kDefinition], kMaxReservedDefinitions)));
    m_started = true;
  }
  m_names[index] = static_cast<uint32_t>(resource);
  if (index == kRigidBody) {
    SysPrintMsg("BeginResource - field 0x%08x (%s)\n", static_cast<uint32_t>(resource),
                TextOf(static_cast<uint32_t>(resource)));
  }
  return true;
}

// Takes the fields that both joint kinds share. False tells ProcessField to try the fields of its
// own kind. The bodies are stored here as ids only, and HasBodies looks them up when the record
// ends.
bool RagdollControlInfoResourceHandler::ReadJointField(JointBuffer& joint, const RM::Field& field) const {
  switch (field.GetID()) {
    case RagdollField::Joint::kBodyA: joint.bodyA = field.GetCRC(0); return true;
    case RagdollField::Joint::kBodyB: joint.bodyB = field.GetCRC(0); return true;
    case RagdollField::Joint::kPivotInA: joint.pivotInA = ReadVector(field); return true;
    case RagdollField::Joint::kPivotInB: joint.pivotInB = ReadVector(field); return true;
    case RagdollField::Joint::kMaxFrictionTorque: joint.maxFrictionTorque = field.GetFloat32(0); return true;
    case RagdollField::kIgnored: return true;
    default: return false;
  }
}

void RagdollControlInfoResourceHandler::ProcessField(const RM::Id& type, int, const RM::Field& field) {
  const int index = TypeIndex(type);
  if (index < 0) return;
  const uint32_t id = field.GetID();
  // A field holding fewer words than its value takes is left out: the buffer keeps
  // what it held.
  if (id != RagdollField::kIgnored && field.GetSize() / 4 < static_cast<uint32_t>(WordsOf(id))) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ProcessField()::%s - field 0x%08x (%s) holds %u bytes of %d; it is ignored\n",
                 kPopulate[index], id, TextOf(id), field.GetSize(), 4 * WordsOf(id));
    return;
  }
  // Decides only whether the message at the end is printed. The ignored id starts out as known, so
  // it passes without one.
  bool known = id == RagdollField::kIgnored;
  switch (index) {
    case kDefinition:
      // The position of the id in kDefinitionValues is the slot its value takes, and EndResource
      // copies the slots in the same order.
      for (int i = 0; i < 3; ++i) {
        if (id != RagdollField::kDefinitionValues[i]) continue;
        m_definitionBuffer[i] = field.GetInt32(0);
        known = true;
      }
      break;
    case kRigidBody: {
      namespace F = RagdollField::Body;
      known = true;
      switch (id) {
        case F::kMass: m_body.mass = field.GetFloat32(0); break;
        case F::kRadius: m_body.radius = field.GetFloat32(0); break;
        case F::kLinearDamping: m_body.linearDamping = field.GetFloat32(0); break;
        case F::kAngularDamping: m_body.angularDamping = field.GetFloat32(0); break;
        case F::kFriction: m_body.friction = field.GetFloat32(0); break;
        case F::kRestitution: m_body.restitution = field.GetFloat32(0); break;
        case F::kVertexA: m_body.vertexA = ReadVector(field); break;
        case F::kVertexB: m_body.vertexB = ReadVector(field); break;
        case F::kPosition: m_body.position = ReadVector(field); break;
        case F::kRotation:
          // Four reads are within the field because WordsOf asks for four words for a rotation.
          for (int i = 0; i < 4; ++i) m_body.rotation[i] = field.GetFloat32(i);
          break;
        default: known = id == RagdollField::kIgnored; break;
      }
      break;
    }
    case kConstraint: {
      namespace F = RagdollField::Ragdoll;
      known = true;
      // The shared fields go first. This break leaves the outer case with known still true, so a
      // field taken there is not reported.
      if (ReadJointField(m_ragdoll, field)) break;
      switch (id) {
        case F::kPlaneAxisInA: m_ragdoll.planeAxisInA = ReadVector(field); break;
        case F::kPlaneAxisInB: m_ragdoll.planeAxisInB = ReadVector(field); break;
        case F::kTwistAxisInA: m_ragdoll.twistAxisInA = ReadVector(field); break;
        case F::kTwistAxisInB: m_ragdoll.twistAxisInB = ReadVector(field); break;
        case F::kConeAngle: m_ragdoll.coneAngle = field.GetFloat32(0); break;
        case F::kPlaneMinAngle: m_ragdoll.planeMinAngle = field.GetFloat32(0); break;
        case F::kPlaneMaxAngle: m_ragdoll.planeMaxAngle = field.GetFloat32(0); break;
        case F::kTwistMinAngle: m_ragdoll.twistMinAngle = field.GetFloat32(0); break;
        case F::kTwistMaxAngle: m_ragdoll.twistMaxAngle = field.GetFloat32(0); break;
        default: known = false; break;
      }
      break;
    }
    case kLimitedHinge: {
      namespace F = RagdollField::Hinge;
      known = true;
      if (ReadJointField(m_hinge, field)) break;
      if (id == F::kMinAngle) {
        m_hinge.minAngle = field.GetFloat32(0);
      } else if (id == F::kMaxAngle) {
        m_hinge.maxAngle = field.GetFloat32(0);
      } else {
        known = false;
        // The position in kAxes picks the slot, and EndResource relies on it: slot 0 becomes the
        // axis in A, slot 1 the axis in B and slot 2 the perpendicular in B. Reordering kAxes
        // would turn the hinge.
        for (int i = 0; i < 5; ++i) {
          if (id != F::kAxes[i]) continue;
          m_hinge.axes[i] = ReadVector(field);
          known = true;
        }
      }
      break;
    }
  }
  // An unexpected field is only logged; the record goes on and can still be stored.
  if (!known) SysPrintMsg("ProcessField()::%s - Unexpected field 0x%08x (%s)\n", kPopulate[index], id, TextOf(id));
}

void RagdollControlInfoResourceHandler::EndRigidBody(uint32_t id) {
  // The first body under an id wins. Returning before the shape is created matters, because
  // emplace would refuse the duplicate and leave its shape with no entry for Shutdown to release.
  if (m_bodies.count(id) != 0) return;
  const BodyBuffer& b = m_body;
  const float values[] = {b.mass,        b.radius,      b.linearDamping, b.angularDamping, b.friction,
                          b.vertexA.x,   b.vertexA.y,   b.vertexA.z,     b.vertexB.x,      b.vertexB.y,
                          b.vertexB.z,   b.position.x,  b.position.y,    b.position.z,     b.rotation[0],
                          b.rotation[1], b.rotation[2], b.rotation[3]};
  // Zero mass and zero radius are accepted. The finite test is needed beside the sign tests
  // because NaN < 0 is false. Restitution is not in the list, as it does not reach the body.
  if (!AllFinite(values) || b.mass < 0.0f || b.radius < 0.0f) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "RagdollRigidBodyInfoType %08x: a negative mass or radius or a value that is no finite number; "
                 "the body is left out\n",
                 id);
    return;
  }
  kit::RigidBodyCinfo info;
  // The map entry made below holds this shape's reference until Shutdown gives it back. Nothing
  // returns between here and the emplace, so a return added there would have to release the shape.
  const kit::ShapeId shape = kit::CreateCapsuleShape(m_body.vertexA, m_body.vertexB, m_body.radius);
  info.shape = shape;
  info.linearDamping = m_body.linearDamping;
  info.angularDamping = m_body.angularDamping;
  info.friction = m_body.friction;
  // The record's restitution is read and kept out of the body, which keeps the
  // description's default.
  info.motionType = kit::MOTION_BOX_INERTIA;
  kit::SetShapeVolumeMassProperties(shape, m_body.mass, info);
  info.position = m_body.position;
  info.rotation = kit::Quat{m_body.rotation[0], m_body.rotation[1], m_body.rotation[2], m_body.rotation[3]};
  m_bodies.emplace(id, info);
}

// Both bodies must already be in m_bodies, so a body that EndRigidBody rejected also costs the
// joints attached to it. Only the first missing body is reported.
bool RagdollControlInfoResourceHandler::HasBodies(const char* type, uint32_t id, const JointBuffer& joint) const {
  for (uint32_t body : {joint.bodyA, joint.bodyB}) {
    if (m_bodies.count(body) != 0) continue;
    PRINT_string(PRINT_CHANNEL_ALERT, "%s %08x: body %08x (%s) is not among the level's bodies; the joint is left out\n",
                 type, id, body, TextOf(body));
    return false;
  }
  return true;
}

void RagdollControlInfoResourceHandler::EndResource(const RM::Id& type, int resource) {
  const int index = TypeIndex(type);
  const auto id = static_cast<uint32_t>(resource);
  switch (index) {
    case kDefinition: {
      RagdollDefinitionInfo definition;
      definition.id = id;
      for (int i = 0; i < 3; ++i) definition.values[i] = m_definitionBuffer[i];
      // Definitions are appended in order of arrival without a check for duplicates, unlike the
      // maps, which keep one entry per id.
      m_definitions.push_back(definition);
      break;
    }
    case kRigidBody: EndRigidBody(id); break;
    case kConstraint: {
      const RagdollBuffer& r = m_ragdoll;
      const float angles[] = {r.coneAngle,     r.planeMinAngle, r.planeMaxAngle,
                              r.twistMinAngle, r.twistMaxAngle, r.maxFrictionTorque};
      // Comes before the axes are normalized, since an infinite component would be divided by an
      // infinite length and become NaN.
      if (!AllFinite(angles) || !Finite(r.pivotInA) || !Finite(r.pivotInB) || !Finite(r.planeAxisInA) ||
          !Finite(r.planeAxisInB) || !Finite(r.twistAxisInA) || !Finite(r.twistAxisInB)) {
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "RagdollConstraintInfoType %08x: a value that is no finite number; the joint is left out\n", id);
        break;
      }
      if (!HasBodies("RagdollConstraintInfoType", id, m_ragdoll)) break;
      Joint<kit::RagdollConstraintCinfo> joint;
      joint.bodyA = m_ragdoll.bodyA;
      joint.bodyB = m_ragdoll.bodyB;
      kit::RagdollConstraintCinfo& info = joint.cinfo;
      info.pivotInA = m_ragdoll.pivotInA;
      info.pivotInB = m_ragdoll.pivotInB;
      // Only the axes are rescaled; pivots, angles and friction torque go in as read.
      info.planeAxisInA = Normalized(m_ragdoll.planeAxisInA);
      info.planeAxisInB = Normalized(m_ragdoll.planeAxisInB);
      info.twistAxisInA = Normalized(m_ragdoll.twistAxisInA);
      info.twistAxisInB = Normalized(m_ragdoll.twistAxisInB);
      info.coneMaxAngle = m_ragdoll.coneAngle;
      info.planeMinAngle = m_ragdoll.planeMinAngle;
      info.planeMaxAngle = m_ragdoll.planeMaxAngle;
      info.twistMinAngle = m_ragdoll.twistMinAngle;
      info.twistMaxAngle = m_ragdoll.twistMaxAngle;
      info.maxFrictionTorque = m_ragdoll.maxFrictionTorque;
      // A second record with the same id is dropped here without a message, and the first one
      // stays.
      m_constraints.emplace(id, joint);
      break;
    }
    case kLimitedHinge: {
      const HingeBuffer& h = m_hinge;
      const float angles[] = {h.minAngle, h.maxAngle, h.maxFrictionTorque};
      bool finite = AllFinite(angles) && Finite(h.pivotInA) && Finite(h.pivotInB);
      // One bad component in any of the five axes drops the whole hinge.
      for (const kit::Vec3& axis : h.axes) finite = finite && Finite(axis);
      if (!finite) {
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "RagdollLimitedHingeConstraintInfo %08x: a value that is no finite number; the hinge is left "
                     "out\n",
                     id);
        break;
      }
      if (!HasBodies("RagdollLimitedHingeConstraintInfo", id, m_hinge)) break;
      Joint<kit::LimitedHingeConstraintCinfo> joint;
      joint.bodyA = m_hinge.bodyA;
      joint.bodyB = m_hinge.bodyB;
      kit::LimitedHingeConstraintCinfo& info = joint.cinfo;
      const kit::Vec3 v1 = Normalized(m_hinge.axes[0]);
      const kit::Vec3 v3 = Normalized(m_hinge.axes[2]);
      info.pivotInA = m_hinge.pivotInA;
      info.pivotInB = m_hinge.pivotInB;
      info.axisInA = v1;
      info.axisInB = Normalized(m_hinge.axes[1]);
      // The result is at right angles to v1, and has unit length only if v1 and v3 are
      // perpendicular. With v1 = (1, 0, 0) and v3 = (0, 0, 1) it is (0, 1, 0); parallel axes give
      // zero.
      info.perpAxisInA = Cross(v3, v1);
      info.perpAxisInB = v3;
      info.minAngle = m_hinge.minAngle;
      info.maxAngle = m_hinge.maxAngle;
      info.maxFrictionTorque = m_hinge.maxFrictionTorque;
      m_hinges.emplace(id, joint);
      break;
    }
    // An unregistered type has index -1 and ends here with nothing stored.
    default: break;
  }
}

void RagdollControlInfoResourceHandler::Shutdown() {
  m_definitions.clear();
  // Asks for the reserved memory back as well, since clear alone keeps the capacity.
  m_definitions.shrink_to_fit();
  for (int32_t& count : m_notified) count = 0;
  // Has to come before the clear, because the entries hold the shape ids to release. A second
  // call, such as the destructor's after a level's Shutdown, finds no entries and releases nothing
  // twice.
  for (auto& [id, info] : m_bodies) kit::RemoveShapeReference(info.shape);
  m_bodies.clear();
  m_constraints.clear();
  m_hinges.clear();
  // The next level's first records carry nothing over from this level's last ones.
  for (uint32_t& name : m_names) name = 0;
  for (int32_t& value : m_definitionBuffer) value = 0;
  m_body = BodyBuffer{};
  m_ragdoll = RagdollBuffer{};
  m_hinge = HingeBuffer{};
  // Lets the next level's first record size the definition list again from its own counts.
  m_started = false;
}

// The caller gets a copy of the description, but the shape id in it still refers to the shape
// whose reference this map holds until Shutdown. When the id is not found, info is left as it was.
bool RagdollControlInfoResourceHandler::GetRigidBodyInfo(uint32_t id, kit::RigidBodyCinfo& info) const {
  const auto found = m_bodies.find(id);
  if (found == m_bodies.end()) return false;
  info = found->second;
  return true;
}

bool RagdollControlInfoResourceHandler::GetRagdollConstraintInfo(uint32_t id, kit::RagdollConstraintCinfo& info) const {
  const auto found = m_constraints.find(id);
  if (found == m_constraints.end()) return false;
  info = found->second.cinfo;
  return true;
}

bool RagdollControlInfoResourceHandler::GetLimitedHingeConstraintInfo(uint32_t id,
                                                                      kit::LimitedHingeConstraintCinfo& info) const {
  const auto found = m_hinges.find(id);
  if (found == m_hinges.end()) return false;
  info = found->second.cinfo;
  return true;
}

bool RagdollControlInfoResourceHandler::GetConstraintBodies(uint32_t id, uint32_t& bodyA, uint32_t& bodyB) const {
  // Ragdoll constraints are searched first, so an id present in both maps gives their bodies. When
  // neither map has it, bodyA and bodyB stay unchanged.
  if (const auto found = m_constraints.find(id); found != m_constraints.end()) {
    bodyA = found->second.bodyA;
    bodyB = found->second.bodyB;
    return true;
  }
  if (const auto found = m_hinges.find(id); found != m_hinges.end()) {
    bodyA = found->second.bodyA;
    bodyB = found->second.bodyB;
    return true;
  }
  return false;
}

void RagdollControlInfo::InitClass() {
  if (m_sRagdollControllerInfo == nullptr) m_sRagdollControllerInfo = new RagdollControlInfo;
  // Creating the handler is what registers it for the record types, so this has to happen before a
  // level's records can reach it. Further calls reuse both objects but run Init again.
  if (g_pRDCInfoResourceHandler == nullptr) g_pRDCInfoResourceHandler = new RagdollControlInfoResourceHandler;
  m_sRagdollControllerInfo->Init();
}

RagdollControlInfo* RagdollControlInfo::Instance() {
  if (m_sRagdollControllerInfo == nullptr) InitClass();
  return m_sRagdollControllerInfo;
}

void RagdollControlInfo::Shutdown() {
  // The handler object survives, so a later level can load through it without another InitClass.
  if (g_pRDCInfoResourceHandler != nullptr) g_pRDCInfoResourceHandler->Shutdown();
}

bool RagdollControlInfo::GetRigidBodyInfo(uint32_t id, kit::RigidBodyCinfo& info) const {
  // Before InitClass there is no handler, and the lookup answers false just as it does for an
  // unknown id.
  return g_pRDCInfoResourceHandler != nullptr && g_pRDCInfoResourceHandler->GetRigidBodyInfo(id, info);
}

bool RagdollControlInfo::GetRagdollConstraintInfo(uint32_t id, kit::RagdollConstraintCinfo& info) const {
  return g_pRDCInfoResourceHandler != nullptr && g_pRDCInfoResourceHandler->GetRagdollConstraintInfo(id, info);
}

}  // namespace ORVO::Anim::Control
