// Arbitrary bytes as a level resource stream read by the custom-collision handler,
// then every loaded definition built into its compound shape and given a body in a
// physics world: counts past what a record declared, shapes of definitions never
// loaded, odd field sizes and degenerate hulls must neither crash nor overrun.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/CMatrix.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "world/HavokBase.h"
#include "world/StaticCollisionDefinition.h"
#include "world/StaticObjectCollision.h"

namespace RM = Vantor::ResourceManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (Physics::StaticObject::CollisionDefinition::InitClass(), true);
  (void)registered;
  if (size > (1u << 20)) return 0;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);

  RM::MemoryStreamSource source(copy.get(), static_cast<int32_t>(size), "fuzz/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (size_t calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 4 * size + 4096; ++calls) {
    RM::ReadStream(stream);
  }
  RM::Terminate(stream);

  CreateHavokWorld(HavokWorldSettings{});
  CustomCollisionResouceHandler& handler = *g_pCustomCollisionResourceHandler;
  for (int i = 0; i < handler.GetNumDefinitions() && i < 64; ++i) {
    Physics::StaticObject::CollisionInstance instance;
    instance.Create({}, {}, Physics::StaticObject::CollisionInstance::kCustom, CMatrix(true),
                    handler.GetDefinition(i).name, nullptr);
    for (int part = -1; part <= instance.GetNumParts(); ++part) (void)instance.GetPart(part);
  }
  ReleaseHavokWorld();
  Physics::StaticObject::CollisionDefinition::Shutdown();
  return 0;
}
