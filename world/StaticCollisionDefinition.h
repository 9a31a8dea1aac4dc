#pragma once
// Custom collision definitions of placed props, smart objects and vehicles: named
// sets of boxes, spheres, capsules and convex hulls from the level resource stream
// ("CustomCollisionType" and the four shape types), kept for the level. A definition
// builds, on first use, one compound kit shape whose children carry part records.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "core/ResourceManager.h"
#include "platform/physics/PhysicsIds.h"

// What an impact on one part of a definition needs; the user data of its kit shape.
struct CollisionPartRecord {
  uint32_t partId = 0;
  uint32_t impactSequences[5] = {};
  uint32_t numImpactSequences = 0;
  uint32_t surfaceSoundClass = 0;
  uint32_t extraId = 0;
};
static_assert(sizeof(CollisionPartRecord) == 36);

class CustomCollisionResouceHandler : public Vantor::ResourceManager::Handler {
 public:
  enum EShapeKind : int { kBox = 0, kSphere = 1, kCapsule = 2, kHull = 3, kNumShapeKinds = 4 };

  struct ShapeBase {
    EShapeKind kind = kBox;
    uint32_t definitionName = 0;
    CollisionPartRecord part;
    CVector3 position{0.0f, 0.0f, 0.0f};
    CQuaternion rotation;  // all four components 0 until set
    kestrel::physics::ShapeId kitShape = 0;
    float width = 0.0f, height = 0.0f, length = 0.0f;  // box
    float radius = 0.0f;                               // sphere, capsule
    std::vector<CVector3> vertices;                    // hull, room as declared
    uint32_t declaredVertices = 0;
    // The part record the kit shape carries, made with the kit shape.
    std::unique_ptr<CollisionPartRecord> builtPart;

    // The kit shape of this part (a transform shape when placed off the origin);
    // 0 when the part's data builds none (a flat hull).
    kestrel::physics::ShapeId CreateHavokShape();
  };

  struct CustomCollisionDefinition {
    uint32_t name = 0;
    // Indices into the handler's shape arrays by kind, with the room each count field
    // declared.
    std::vector<uint32_t> shapes[kNumShapeKinds];
    uint32_t declared[kNumShapeKinds] = {};
    kestrel::physics::ShapeId compound = 0;

    // The compound shape of every part, built on the first call.
    kestrel::physics::ShapeId CreateHavokListShapeAndItsParts(CustomCollisionResouceHandler& handler);
  };

  static const Vantor::ResourceManager::Id kTypeIds[5];

  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;

  // The first definition loaded with that name, or null.
  CustomCollisionDefinition* GetDefinitionByNameCrc(uint32_t name);
  // Releases every definition, shape and part.
  void Reset();

  int GetNumDefinitions() const { return static_cast<int>(m_definitions.size()); }
  CustomCollisionDefinition& GetDefinition(int index) { return m_definitions[static_cast<size_t>(index)]; }
  int GetNumShapes(EShapeKind kind) const { return static_cast<int>(m_shapes[kind].size()); }
  ShapeBase& GetShape(EShapeKind kind, uint32_t index) { return m_shapes[kind][index]; }

 private:
  // The kind of a resource type id; -1 for the definition type, -2 for others.
  static int KindOf(const Vantor::ResourceManager::Id& type);
  void ProcessDefinitionField(const Vantor::ResourceManager::Field& field);
  void ProcessShapeField(ShapeBase& shape, const Vantor::ResourceManager::Field& field);
  bool ProcessCommonShapeField(ShapeBase& shape, const Vantor::ResourceManager::Field& field);

  std::vector<CustomCollisionDefinition> m_definitions;
  std::vector<ShapeBase> m_shapes[kNumShapeKinds];
  // How many records of each type the stream announced.
  size_t m_announcedDefinitions = 0;
  size_t m_announcedShapes[kNumShapeKinds] = {};
};

extern CustomCollisionResouceHandler* g_pCustomCollisionResourceHandler;

namespace Physics::StaticObject {

class CollisionDefinition {
 public:
  // Start-up: creates the handler and registers it for the five record types; a
  // second call does nothing.
  static void InitClass();
  // Level end: empties the handler.
  static void Shutdown();
};

}  // namespace Physics::StaticObject
