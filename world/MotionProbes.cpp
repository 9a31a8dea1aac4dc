#include "world/MotionProbes.h"

#include "core/CQuaternion.h"
#include "world/HavokKit.h"

namespace Physics {

namespace kit = kestrel::physics;

namespace {

// A phantom of the shape at the position, out of the world; it takes over the shape's
// reference. 0 without a shape or a phantom.
ObjectId MakePhantomOfShape(kit::ShapeId shape, const CVector3& position, uint32_t filterInfo) {
  if (shape == 0) return 0;
  const ObjectId phantom = kit::CreateSimpleShapePhantom(shape, ToKit(position), filterInfo);
  kit::RemoveShapeReference(shape);
  return phantom;
}

// Adds the phantom to the level's world, owned by the node (key 1) when there is one.
ObjectId AddToWorld(ObjectId phantom, SceneNode* owner) {
  if (phantom == 0) return 0;
  kit::AddPhantom(g_phkWorld, phantom);
  if (owner != nullptr) kit::AddProperty(phantom, kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
  return phantom;
}

ObjectId AddPhantomOfShape(kit::ShapeId shape, const CVector3& position, uint32_t filterInfo, SceneNode* owner) {
  return AddToWorld(MakePhantomOfShape(shape, position, filterInfo), owner);
}

// A phantom kept out of the world between probes, with what it was made for: probes
// that ask for the same stand it in the world again instead of making a new shape and
// phantom each time. It outlives the levels' worlds (it stands in one only during a
// probe).
struct KeptProbe {
  ObjectId phantom = 0;
  CVector3 a{0.0f, 0.0f, 0.0f};
  CVector3 b{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint32_t filterInfo = 0;
  SceneNode* owner = nullptr;
  bool inWorld = false;

  bool Alive() const { return phantom != 0 && kit::GetObjectShape(phantom) != 0; }
  bool HasShape(const CVector3& a2, const CVector3& b2, float radius2) const {
    return a == a2 && b == b2 && radius == radius2;
  }
  bool IsFor(uint32_t filter2, const SceneNode* owner2) const { return filterInfo == filter2 && owner == owner2; }
  void Keep(ObjectId made, const CVector3& a2, const CVector3& b2, float radius2, uint32_t filter2,
            SceneNode* owner2) {
    if (phantom != 0 && phantom != made) kit::DestroyPhantom(phantom);
    *this = KeptProbe{made, a2, b2, radius2, filter2, owner2, false};
  }
  // Stands the kept phantom in the level's world at the position.
  ObjectId Stand(const CVector3& position) {
    kit::SetPhantomPosition(phantom, ToKit(position));
    kit::AddPhantom(g_phkWorld, phantom);
    inWorld = true;
    return phantom;
  }
};

// The sphere the sweeps move, and the last capsule (a character's motion).
KeptProbe s_sweep;
KeptProbe s_capsule;

}  // namespace

bool ProbeRay(const CVector3& from, const CVector3& to, uint32_t filterInfo, ProbeHit& hit) {
  hit = ProbeHit{};
  hit.point = to;
  if (g_phkWorld == 0) return false;
  kit::ClosestRayHitCollector collector;
  kit::CastRay(g_phkWorld, MakeRayInput(from, to, filterInfo), collector);
  if (!collector.HasHit()) return false;
  hit.fraction = collector.hit.hitFraction;
  hit.point = from * (1.0f - hit.fraction) + to * hit.fraction;
  hit.node = GetOwner(collector.hit.rootCollidable);
  return true;
}

bool ProbeSphere(const CVector3& from, const CVector3& to, float radius, uint32_t filterInfo, ProbeHit& hit) {
  hit = ProbeHit{};
  hit.point = to;
  if (g_phkWorld == 0) return false;
  const CVector3 centre(0.0f, 0.0f, 0.0f);
  if (!s_sweep.Alive() || !s_sweep.HasShape(centre, centre, radius) || !s_sweep.IsFor(filterInfo, nullptr)) {
    const ObjectId made = MakePhantomOfShape(kit::CreateSphereShape(radius), from, filterInfo);
    if (made == 0) return false;
    s_sweep.Keep(made, centre, centre, radius, filterInfo, nullptr);
  }
  const ObjectId phantom = s_sweep.Stand(from);
  kit::LinearCastHit sweep;
  const bool met = kit::LinearCast(phantom, ToKit(to), sweep);
  kit::RemovePhantom(phantom);
  s_sweep.inWorld = false;
  if (!met) return false;
  hit.fraction = sweep.fraction;
  hit.point = from * (1.0f - hit.fraction) + to * hit.fraction;
  hit.node = GetOwner(sweep.object);
  return true;
}

int CollectSphereOverlaps(const CVector3& centre, float radius, uint32_t filterInfo, ObjectId* objects,
                          int capacity) {
  if (g_phkWorld == 0) return 0;
  const ObjectId phantom = AddPhantomOfShape(kit::CreateSphereShape(radius), centre, filterInfo, nullptr);
  if (phantom == 0) return 0;
  const int count = kit::GetPenetratingObjects(phantom, objects, capacity);
  RemoveProbePhantom(phantom);
  return count;
}

ObjectId AddCapsuleProbePhantom(const CVector3& position, const CVector3& a, const CVector3& b, float radius,
                                uint32_t filterInfo, SceneNode* owner) {
  if (g_phkWorld == 0) return 0;
  if (s_capsule.Alive() && !s_capsule.inWorld) {
    if (s_capsule.IsFor(filterInfo, owner)) {
      if (!s_capsule.HasShape(a, b, radius)) {
        // The same owner and filter: the kept phantom takes the new capsule.
        const kit::ShapeId capsule = kit::CreateCapsuleShape(ToKit(a), ToKit(b), radius);
        if (capsule == 0) return 0;
        kit::SetPhantomShape(s_capsule.phantom, capsule);
        kit::RemoveShapeReference(capsule);
        s_capsule.a = a;
        s_capsule.b = b;
        s_capsule.radius = radius;
      }
      return s_capsule.Stand(position);
    }
    // Another owner or filter: the kept phantom goes, and a new one is made and kept.
    s_capsule.Keep(0, a, b, radius, filterInfo, owner);
  }
  const ObjectId made =
      AddPhantomOfShape(kit::CreateCapsuleShape(ToKit(a), ToKit(b), radius), position, filterInfo, owner);
  if (made != 0 && !s_capsule.inWorld) {
    s_capsule.Keep(made, a, b, radius, filterInfo, owner);
    s_capsule.inWorld = true;
  }
  return made;
}

ObjectId AddBoxProbePhantom(const CMatrix& placement, const CVector3& halfExtents, uint32_t filterInfo,
                            SceneNode* owner) {
  if (g_phkWorld == 0) return 0;
  const kit::ShapeId box = kit::CreateBoxShape(ToKit(halfExtents), 0.0f);
  if (box == 0) return 0;
  CQuaternion rotation;
  rotation.SetFromMatrix(placement);
  const kit::ShapeId turned = kit::CreateTransformShape(box, ToKit(rotation), kit::Vec3{0.0f, 0.0f, 0.0f});
  return AddPhantomOfShape(turned, placement.GetPos(), filterInfo, owner);
}

void RemoveProbePhantom(ObjectId phantom) {
  if (phantom == 0) return;
  kit::RemovePhantom(phantom);
  if (phantom == s_capsule.phantom) {
    s_capsule.inWorld = false;
    return;
  }
  kit::DestroyPhantom(phantom);
}

void GetObjectAabb(ObjectId object, CVector3& minimum, CVector3& maximum) {
  kit::Vec3 low{minimum.x, minimum.y, minimum.z}, high{maximum.x, maximum.y, maximum.z};
  kit::GetAabb(object, low, high);
  minimum = FromKit(low);
  maximum = FromKit(high);
}

}  // namespace Physics
