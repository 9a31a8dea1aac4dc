// Arbitrary bytes as a static-mesh image: the first instance either refuses the image
// (no models, the image used up) or restores and links it, and then every model it
// hands out lies inside the image. The image is copied into a console-memory block of
// exactly its size, so any access past it is reported.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "fuzz/support/ModelLinking.h"
#include "gfxlib/Model.h"
#include "gfxlib/ZQGLLoader.h"
#include "render/CStaticMesh.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::fuzz::StartModelLinking();
  if (size == 0 || size > (1u << 20)) return 0;
  auto* block = static_cast<uint8_t*>(VOP_alloc("fuzz static mesh", static_cast<uint32_t>(size), 0));
  if (block == nullptr) return 0;
  std::memcpy(block, data, size);
  auto* image = reinterpret_cast<StaticMesh*>(block);
  {
    CStaticMesh mesh(image, static_cast<uint32_t>(size), "fuzz.smsh");
    CStaticMesh second(image, static_cast<uint32_t>(size), "fuzz.smsh");
    for (int i = 0; i < CStaticMesh::kNumModels; ++i) {
      const auto* model = reinterpret_cast<const uint8_t*>(mesh.GetModel(i));
      Check(model == nullptr || (model >= block && model + sizeof(ZQGL::Model) <= block + size));
      Check(mesh.GetModel(i) == second.GetModel(i));
    }
    CVector3 right, front, up, centre;
    mesh.GetBasis(right, front, up);
    mesh.GetCenter(centre);
    // Material animations play and write their matrices inside the image.
    mesh.Update(2.0f);
    mesh.StepMaterialAnimation(0);
    for (uint32_t a = 0; a < CStaticMesh::GetMaterialAnimCount(image); ++a) {
      const MaterialAnim* anim = CStaticMesh::GetMaterialAnim(image, a);
      const auto* record = reinterpret_cast<const uint8_t*>(anim);
      Check(record >= block && record + MaterialAnim::kRecordBytes <= block + size);
      if (a < mesh.GetMaterialAnimStateCount()) anim->UpdateMatrices(mesh.GetMaterialAnimState(a));
    }
  }
  CStaticMesh::ReleaseImage(image);
  ORVO::ZQGLLoader::ReleaseDynamicLoaders();
  VOP_free(block);
  return 0;
}
