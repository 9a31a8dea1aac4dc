#include "world/MotionProbes.h"

#include "core/CQuaternion.h"
#include "world/HavokKit.h"

namespace Physics {

namespace kit = kestrel::physics;

namespace {

ObjectId AddPhantomOfShape(kit::ShapeId shape, const CVector3& position, uint32_t filterInfo, SceneNode* owner) {
  if (shape == 0) return 0;
  const ObjectId phantom = kit::CreateSimpleShapePhantom(shape, ToKit(position), filterInfo);
  kit::RemoveShapeReference(shape);
  if (phantom == 0) return 0;
  kit::AddPhantom(g_phkWorld, phantom);
  if (owner != nullptr) kit::AddProperty(phantom, kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
  return phantom;
}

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
  const ObjectId phantom = AddPhantomOfShape(kit::CreateSphereShape(radius), from, filterInfo, nullptr);
  if (phantom == 0) return false;
  kit::LinearCastHit sweep;
  const bool met = kit::LinearCast(phantom, ToKit(to), sweep);
  RemoveProbePhantom(phantom);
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
  return AddPhantomOfShape(kit::CreateCapsuleShape(ToKit(a), ToKit(b), radius), position, filterInfo, owner);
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
  kit::DestroyPhantom(phantom);
}

void GetObjectAabb(ObjectId object, CVector3& minimum, CVector3& maximum) {
  kit::Vec3 low{minimum.x, minimum.y, minimum.z}, high{maximum.x, maximum.y, maximum.z};
  kit::GetAabb(object, low, high);
  minimum = FromKit(low);
  maximum = FromKit(high);
}

}  // namespace Physics
