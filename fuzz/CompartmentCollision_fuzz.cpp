// Arbitrary bytes as a compartment collision file: checked, turned into addresses and
// built into a body in a physics world, then struck by a ray whose triangle's surface
// material is looked up. Counts, offsets and indices past the file must neither crash
// nor read outside it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"
#include "world/CSurfaceType.h"
#include "world/CdbForHavok.h"
#include "world/CompartmentCollision.h"
#include "world/HavokBase.h"

namespace kit = kestrel::physics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One world for the run: building a world per input would take most of the time.
  static const bool started = (VOP_startmemory(), CreateHavokWorld(), true);
  (void)started;
  if (size > (1u << 20)) return 0;
  auto* file = static_cast<uint8_t*>(VOP_allocalign("fuzz collision", static_cast<int32_t>(size + 16), 16, 0));
  if (file == nullptr) return 0;
  if (size > 0) std::memcpy(file, data, size);

  CompartmentCollision::Body body =
      CompartmentCollision::InitCollision(file, static_cast<uint32_t>(size), "fuzz_Coll_C0.cdb", nullptr);
  if (body.body != 0) {
    const auto* header = reinterpret_cast<const CdbForHavok*>(file);
    CSurfaceType::InitClass(kestrel::ToHost<const CDBMaterial>(header->materials),
                            header->materialCount > 0 ? static_cast<unsigned>(header->materialCount.get()) : 0);
    kit::Vec3 min, max;
    kit::GetAabb(body.body, min, max);
    const CVector3 centre((min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2);
    for (const CVector3& direction : {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)}) {
      const CVector3 from = centre - direction * 5000.0f;
      const CVector3 to = centre + direction * 5000.0f;
      kit::WorldRayCastInput ray;
      ray.from = {from.x, from.y, from.z};
      ray.to = {to.x, to.y, to.z};
      ray.enableShapeCollectionFilter = true;
      ray.filterInfo = CLSN_ID_AXIS_BULLET;
      kit::ClosestRayHitCollector collector;
      kit::CastRay(Physics::g_phkWorld, ray, collector);
      unsigned material = 0;
      if (collector.HasHit() && Physics::GetTriangleMaterial(body.body, collector.hit.shapeKey, material)) {
        (void)CSurfaceType::IsShootThru(material);
        (void)CSurfaceType::GetSoundIndex(material);
        (void)CSurfaceType::GetParticleCRC(material, 0);
      }
    }
    CSurfaceType::InitClass(nullptr, 0);
  }
  CompartmentCollision::DeInitCollision(body);
  VOP_free(file);
  return 0;
}
