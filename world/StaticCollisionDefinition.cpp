/*
 * Takes collision definitions and their shapes from the level resource stream and turns a
 * definition, on demand, into one compound physics shape. The stream drives it in order: Notify
 * sets how many records may come, BeginResource appends one, ProcessField fills the last one
 * appended, and EndResource names a definition or links a shape to its definition by index. A
 * definition therefore has to finish before the shapes that name it. Building happens later, when
 * a body asks for the compound, and the result stays cached until Reset releases it along with the
 * part records its children point to.
 */
#include "world/StaticCollisionDefinition.h"

#include <cmath>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace RM = Vantor::ResourceManager;
namespace kit = kestrel::physics;

// Null until InitClass runs, so users such as CollisionInstance::Create test it first; Shutdown
// leaves it set.
CustomCollisionResouceHandler* g_pCustomCollisionResourceHandler = nullptr;

// The order is a contract with KindOf: entry 0 is the definition type, and entry n is the shape
// kind n - 1 of EShapeKind. Entry 3, for example, gives kind 2, a capsule.
const RM::Id CustomCollisionResouceHandler::kTypeIds[5] = {RM::Id(0xDD81502Bu), RM::Id(0x5F48A6CEu),
                                                          RM::Id(0x4B98DBDBu), RM::Id(0xA88B1BC9u),
                                                          RM::Id(0x85DB81D2u)};

namespace {

// Field ids: the case-sensitive CRC-32 of the field names, given as the id where the
// name is not known.
constexpr uint32_t kBoxCount = 0x8A72039F, kSphereCount = 0xAD843A07, kCapsuleCount = 0xB66E2CF6,
                   kHullCount = 0x8CF32744;
constexpr uint32_t kWidth = ResourceField::LowerCase::kWidth, kHeight = NameCrc("height"), kLength = NameCrc("length");
constexpr uint32_t kRadius = ResourceField::LowerCase::kRadius;
constexpr uint32_t kVertexCount = 0x2A8562FA, kVertex = NameCrc("vertex");
constexpr uint32_t kPlaneCount = 0x8862C4E4, kPlane = NameCrc("plane");
constexpr uint32_t kDefinitionName = 0x11F75418, kPartId = NameCrc("tag");
constexpr uint32_t kSurface = 0x6D08866D, kExtraId = 0x419D66A4;
constexpr uint32_t kPosition = ResourceField::LowerCase::kPosition,
                   kRotation = ResourceField::LowerCase::kRotation;
constexpr uint32_t kSequences[5] = {0x79C2E90E, 0xFD1451E3, 0x8A136175, 0x1477F4D6, 0x6370C440};

const char* TextOf(uint32_t id) {
  const char* text = System::StringTable::Find(id);
  return text != nullptr ? text : "?";
}

void UnexpectedField(uint32_t id) {
  SysPrintMsg("CustomCollisionResouceHandler::ProcessField() - Unexpected field 0x%08x (%s)\n", id, TextOf(id));
}

// The shape records' type names, by shape kind, for refusals.
constexpr const char* kShapeTypeNames[CustomCollisionResouceHandler::kNumShapeKinds] = {
    "BoxCollisionType", "SphereCollisionType", "CapsuleCollisionType", "ConvexHullCollisionType"};

// A shape's sizes (box sides, radii, capsule length) in metres: a level is a few
// kilometres across, so anything beyond this bound is damage, as is a negative size.
constexpr float kMaxShapeSize = 100000.0f;

// The convex radius a box part is built with, at most half its thinnest half side.
constexpr float kBoxConvexRadius = 0.04f;

void ReadSize(const RM::Field& field, const char* record, float& size) {
  RM::ReadCheckedFloat(field, record, 0.0f, kMaxShapeSize, size);
}

// A list of `count` records from the stream, refused past a sane bound.
uint32_t DeclaredCount(const RM::Field& field) {
  // A count out of range becomes 0 and is not clipped: 65536 is kept, while 65537 or -1 gives 0,
  // and then every record counted against it is refused.
  const int32_t count = field.GetInt32(0);
  return count > 0 && count <= 0x10000 ? static_cast<uint32_t>(count) : 0u;
}

}  // namespace

int CustomCollisionResouceHandler::KindOf(const RM::Id& type) {
  if (type == kTypeIds[0]) return -1;
  for (int kind = 0; kind < kNumShapeKinds; ++kind) {
    if (type == kTypeIds[kind + 1]) return kind;
  }
  return -2;
}

void CustomCollisionResouceHandler::Notify(const RM::Id& type, const RM::NotifyParams& params) {
  const int kind = KindOf(type);
  if (kind == -2 || params.count <= 0) return;
  // The count comes from the file: it bounds how many records are taken, but storage
  // grows with the records that really arrive (elements are referred to by index).
  const auto count = static_cast<size_t>(params.count);
  size_t& announced = kind == -1 ? m_announcedDefinitions : m_announcedShapes[kind];
  // The limit only rises: after announcements of 10 and then 4 it is still 10. Reset brings it
  // back to 0, and until a first announcement BeginResource refuses every record of the type.
  if (count > announced) announced = count;
}

// Appends the record that the following ProcessField and EndResource calls find through back(), so
// records of one type must not overlap. Growing a vector may move its elements, hence pointers or
// references to definitions and shapes must not be held across this call.
bool CustomCollisionResouceHandler::BeginResource(const RM::Id& type, int) {
  const int kind = KindOf(type);
  if (kind == -2) return false;
  // Records beyond what the stream's header announced are refused.
  if (kind == -1) {
    if (m_definitions.size() >= m_announcedDefinitions) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CustomCollisionResouceHandler: more definitions than announced; one is skipped\n");
      return false;
    }
    m_definitions.emplace_back();
    return true;
  }
  if (m_shapes[kind].size() >= m_announcedShapes[kind]) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CustomCollisionResouceHandler: more shapes than announced; one is skipped\n");
    return false;
  }
  m_shapes[kind].emplace_back();
  m_shapes[kind].back().kind = static_cast<EShapeKind>(kind);
  return true;
}

void CustomCollisionResouceHandler::ProcessField(const RM::Id& type, int, const RM::Field& field) {
  const int kind = KindOf(type);
  if (kind == -2) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CustomCollisionResouceHandler::ProcessField() - Unexpected type 0x%08x (%s)\n", type.GetValue(),
                 TextOf(type.GetValue()));
    return;
  }
  if (kind == -1) {
    if (!m_definitions.empty()) ProcessDefinitionField(field);
    return;
  }
  if (!m_shapes[kind].empty()) ProcessShapeField(m_shapes[kind].back(), field);
}

void CustomCollisionResouceHandler::ProcessDefinitionField(const RM::Field& field) {
  CustomCollisionDefinition& definition = m_definitions.back();
  int kind = -1;
  switch (field.GetID()) {
    case kBoxCount: kind = kBox; break;
    case kSphereCount: kind = kSphere; break;
    case kCapsuleCount: kind = kCapsule; break;
    case kHullCount: kind = kHull; break;
    default: UnexpectedField(field.GetID()); return;
  }
  // A count field restarts the list for its kind, so it belongs ahead of the shapes: a later one
  // would drop the indices EndResource had already linked.
  definition.shapes[kind].clear();
  definition.declared[kind] = DeclaredCount(field);
}

void CustomCollisionResouceHandler::ProcessShapeField(ShapeBase& shape, const RM::Field& field) {
  const uint32_t id = field.GetID();
  const char* record = kShapeTypeNames[shape.kind];
  switch (shape.kind) {
    case kBox:
      if (id == kWidth) return ReadSize(field, record, shape.width);
      if (id == kHeight) return ReadSize(field, record, shape.height);
      if (id == kLength) return ReadSize(field, record, shape.length);
      break;
    case kSphere:
      if (id == kRadius) return ReadSize(field, record, shape.radius);
      break;
    case kCapsule:
      if (id == kRadius) return ReadSize(field, record, shape.radius);
      if (id == kLength) return ReadSize(field, record, shape.length);
      break;
    case kHull:
      if (id == kVertexCount) {
        // Has to come before the vertices. Until it does, declaredVertices is 0 and each vertex is
        // refused; a second count starts the hull afresh.
        shape.declaredVertices = DeclaredCount(field);
        shape.vertices.clear();
        return;
      }
      if (id == kVertex) {
        if (shape.vertices.size() >= shape.declaredVertices) {
          PRINT_string(PRINT_CHANNEL_ALERT,
                       "CustomCollisionResouceHandler: more hull vertices than declared; one is skipped\n");
          return;
        }
        float vertex[3] = {};
        if (RM::ReadFinitePoint(field, record, vertex)) shape.vertices.push_back({vertex[0], vertex[1], vertex[2]});
        return;
      }
      if (id == kPlaneCount) {
        SysPrintMsg("CustomCollisionResourceHandler: shape_plane_count is currently ignored\n");
        return;
      }
      if (id == kPlane) {
        SysPrintMsg("CustomCollisionResourceHandler: shape_plane is currently ignored\n");
        return;
      }
      break;
    default:
      break;
  }
  if (!ProcessCommonShapeField(shape, field)) UnexpectedField(id);
}

// Returns true for a recognised id even when its value is rejected, so that ProcessShapeField does
// not report the field as unknown on top of it. A rejected position or rotation leaves the shape's
// earlier value in place.
bool CustomCollisionResouceHandler::ProcessCommonShapeField(ShapeBase& shape, const RM::Field& field) {
  const uint32_t id = field.GetID();
  for (int slot = 0; slot < 5; ++slot) {
    if (id == kSequences[slot]) {
      shape.part.impactSequences[slot] = field.GetCRC(0);
      ++shape.part.numImpactSequences;
      return true;
    }
  }
  switch (id) {
    case kDefinitionName: shape.definitionName = field.GetCRC(0); return true;
    case kPartId: shape.part.partId = field.GetCRC(0); return true;
    // Surface names map to the game audio's surface sound classes; the level's audio
    // lists none, so every name is absent and gives class 0.
    case kSurface: shape.part.surfaceSoundClass = 0; return true;
    case kExtraId: shape.part.extraId = field.GetCRC(0); return true;
    case kPosition: {
      float point[3] = {shape.position.x, shape.position.y, shape.position.z};
      if (RM::ReadFinitePoint(field, kShapeTypeNames[shape.kind], point))
        shape.position = CVector3(point[0], point[1], point[2]);
      return true;
    }
    case kRotation: {
      // x, y, z and minus w.
      float rotation[4] = {};
      if (RM::ReadFiniteRotation(field, kShapeTypeNames[shape.kind], rotation))
        shape.rotation.Set(rotation[0], rotation[1], rotation[2], -rotation[3]);
      return true;
    }
    default: return false;
  }
}

// For a definition the resource id itself becomes its name, the value shapes carry in
// definitionName. A shape that is refused here stays in m_shapes until Reset, but no definition
// refers to it, so no compound includes it.
void CustomCollisionResouceHandler::EndResource(const RM::Id& type, int resource) {
  const int kind = KindOf(type);
  if (kind == -1) {
    if (!m_definitions.empty()) m_definitions.back().name = static_cast<uint32_t>(resource);
    return;
  }
  if (kind < 0 || m_shapes[kind].empty()) return;
  const auto index = static_cast<uint32_t>(m_shapes[kind].size() - 1);
  CustomCollisionDefinition* definition = GetDefinitionByNameCrc(m_shapes[kind].back().definitionName);
  if (definition == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CustomCollisionResouceHandler: a shape names no loaded definition (0x%08x); it is ignored\n",
                 m_shapes[kind].back().definitionName);
    return;
  }
  // A compound that already exists is not rebuilt, so a shape arriving after it would be listed
  // but never collide. The declared count is checked per kind: with 2 boxes declared the third box
  // is refused, while spheres have their own room.
  if (definition->shapes[kind].size() >= definition->declared[kind] || definition->compound != 0) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CustomCollisionResouceHandler: definition 0x%08x has more shapes than declared; one is ignored\n",
                 definition->name);
    return;
  }
  definition->shapes[kind].push_back(index);
}

CustomCollisionResouceHandler::CustomCollisionDefinition* CustomCollisionResouceHandler::GetDefinitionByNameCrc(
    uint32_t name) {
  for (CustomCollisionDefinition& definition : m_definitions) {
    if (definition.name == name) return &definition;
  }
  return nullptr;
}

// The compounds go before the parts they were built from. Clearing m_shapes then frees the part
// records whose addresses the kit shapes carry as user data, so pointers got from
// CollisionInstance::GetPart must not be used past this call.
void CustomCollisionResouceHandler::Reset() {
  for (CustomCollisionDefinition& definition : m_definitions) kit::RemoveShapeReference(definition.compound);
  for (auto& shapes : m_shapes) {
    for (ShapeBase& shape : shapes) kit::RemoveShapeReference(shape.kitShape);
    shapes.clear();
    shapes.shrink_to_fit();
  }
  m_definitions.clear();
  m_definitions.shrink_to_fit();
  m_announcedDefinitions = 0;
  for (size_t& announced : m_announcedShapes) announced = 0;
}

kit::ShapeId CustomCollisionResouceHandler::ShapeBase::CreateHavokShape() {
  switch (kind) {
    case kBox: {
      // The box keeps its declared size with a thin convex radius inside it: a box
      // without one resting flat on the ground leaves the contact search a degenerate
      // simplex to divide by.
      const CVector3 half(width / 2.0f, length / 2.0f, height / 2.0f);
      // The cap at half the thinnest half side leaves a thin box a positive core. A box 2 wide, 1
      // long and 0.1 high has half sides 1, 0.5 and 0.05; the radius is 0.025 instead of 0.04, and
      // the core's half sides become 0.975, 0.475 and 0.025.
      const float radius = std::fmin(kBoxConvexRadius, 0.5f * std::fmin(half.x, std::fmin(half.y, half.z)));
      return kit::CreateBoxShape({half.x - radius, half.y - radius, half.z - radius}, radius);
    }
    case kSphere: return kit::CreateSphereShape(radius);
    case kCapsule: {
      // The length runs from tip to tip, caps included, while the kit takes the centres of the
      // caps. A length of 2 and a radius of 0.5 put these at z = 0.5 and z = -0.5.
      const float h = length / 2.0f - radius;
      return kit::CreateCapsuleShape({0.0f, 0.0f, h}, {0.0f, 0.0f, -h}, radius);
    }
    case kHull: {
      // The vertices are in the definition's frame already: never placed again.
      position = CVector3(0.0f, 0.0f, 0.0f);
      // The caller reads position and rotation after this returns, so clearing them here is what
      // keeps it from wrapping the hull in a transform.
      rotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
      std::vector<kit::Vec3> hull;
      hull.reserve(vertices.size());
      for (const CVector3& vertex : vertices) hull.push_back(Physics::ToKit(vertex));
      return kit::CreateConvexVerticesShape(hull.data(), static_cast<int>(hull.size()));
    }
    default: return 0;
  }
}

// Makes the children kind by kind, boxes first, and within a kind in the order they were linked.
// That order is the index GetPart takes, and a part left out closes the gap: if the first of 2
// boxes fails, the second becomes child 0. A result of 0 is not cached, so the next call builds
// again.
kit::ShapeId CustomCollisionResouceHandler::CustomCollisionDefinition::CreateHavokListShapeAndItsParts(
    CustomCollisionResouceHandler& handler) {
  if (compound != 0) return compound;
  std::vector<kit::ShapeId> children;
  for (int kind = 0; kind < kNumShapeKinds; ++kind) {
    for (uint32_t index : shapes[kind]) {
      ShapeBase& shape = handler.m_shapes[kind][index];
      kit::RemoveShapeReference(shape.kitShape);
      shape.kitShape = 0;
      kit::ShapeId built = shape.CreateHavokShape();
      if (built == 0) {
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "CustomCollisionResouceHandler: a part of definition 0x%08x spans no volume; it is left out\n",
                     name);
        continue;
      }
      // A part without a rotation field (all four components 0) is unrotated.
      const CQuaternion& q = shape.rotation;
      const bool noRotation = q.x() == 0.0f && q.y() == 0.0f && q.z() == 0.0f && q.w() == 0.0f;
      // A w of 1 or -1 means no turn, since q and -q are the same rotation, so such a part at the
      // origin needs no transform around it.
      const bool rotated = !noRotation && q.w() != 1.0f && q.w() != -1.0f;
      kit::ShapeId inner = 0;
      if (shape.position != CVector3(0.0f, 0.0f, 0.0f) || rotated) {
        inner = built;
        const kit::Quat rotation = noRotation ? kit::Quat{} : kit::Quat{q.x(), q.y(), q.z(), q.w()};
        built = kit::CreateTransformShape(inner, rotation, Physics::ToKit(shape.position));
      }
      // The record is copied to the heap because the kit keeps its bare address: m_shapes may move
      // its elements as it grows, but what builtPart points to stays put.
      shape.builtPart = std::make_unique<CollisionPartRecord>(shape.part);
      const auto data = reinterpret_cast<uintptr_t>(shape.builtPart.get());
      kit::SetShapeUserData(built, data);
      // GetPart steps through a transform to its child before it reads the user data, so the inner
      // shape needs the same address.
      if (inner != 0) kit::SetShapeUserData(inner, data);
      shape.kitShape = built;
      children.push_back(built);
    }
  }
  compound = kit::CreateListShape(children.data(), nullptr, static_cast<int>(children.size()));
  return compound;
}

namespace Physics::StaticObject {

void CollisionDefinition::InitClass() {
  if (g_pCustomCollisionResourceHandler != nullptr) return;
  // Being a local static, the handler outlives every level, so the registrations below stay valid
  // after Shutdown has emptied it.
  static CustomCollisionResouceHandler handler;
  g_pCustomCollisionResourceHandler = &handler;
  for (const RM::Id& type : CustomCollisionResouceHandler::kTypeIds) RM::Register(&handler, type);
}

void CollisionDefinition::Shutdown() {
  if (g_pCustomCollisionResourceHandler != nullptr) g_pCustomCollisionResourceHandler->Reset();
}

}  // namespace Physics::StaticObject
