// Arbitrary bytes as a level resource stream read by the custom-collision handler,
// then every loaded definition built into its compound shape and given a body in a
// physics world: counts past what a record declared, shapes of definitions never
// loaded, odd field sizes and degenerate hulls must neither crash nor overrun.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/CMatrix.h"
#include "fuzz/support/LevelStreamInput.h"
#include "world/HavokBase.h"
#include "world/StaticCollisionDefinition.h"
#include "world/StaticObjectCollision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The physics world is made once: every body an input adds goes with its instance.
  static const bool registered =
      (Physics::StaticObject::CollisionDefinition::InitClass(), CreateHavokWorld(), true);
  (void)registered;
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);

  CustomCollisionResouceHandler& handler = *g_pCustomCollisionResourceHandler;
  for (int i = 0; i < handler.GetNumDefinitions() && i < 64; ++i) {
    Physics::StaticObject::CollisionInstance instance;
    instance.Create({}, {}, Physics::StaticObject::CollisionInstance::kCustom, CMatrix(true),
                    handler.GetDefinition(i).name, nullptr);
    for (int part = -1; part <= instance.GetNumParts(); ++part) (void)instance.GetPart(part);
  }
  Physics::StaticObject::CollisionDefinition::Shutdown();
  return 0;
}
