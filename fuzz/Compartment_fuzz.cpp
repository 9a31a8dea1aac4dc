// Arbitrary bytes as a compartment image: a compartment either refuses the image (no
// image, no models, not drawn) or restores and links it, and then every model and
// every partition node and geometry record it reaches lies inside the image. The image
// is copied into a console-memory block of exactly its size, so any access past it is
// reported.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "fuzz/support/ModelLinking.h"
#include "gfxlib/Model.h"
#include "gfxlib/ZQGLLoader.h"
#include "world/CCompartment.h"

namespace {

const uint8_t* g_block = nullptr;
size_t g_size = 0;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckInside(const void* address, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(address);
  Check(p >= g_block && p + bytes <= g_block + g_size);
}

// Visits the tree; returns the number of nodes (each is visited once: a tree).
size_t Walk(const PartitionNode* node, int depth) {
  if (node == nullptr) return 0;
  Check(depth <= Serialize::In::kMaxNesting);
  CheckInside(node, sizeof(PartitionNode));
  if (const BranchNode* branch = Serialize::As<BranchNode>(const_cast<Serialize::Serializable*>(&node->base))) {
    Check(node->kind == PartitionNode::kBranch);
    return 1 + Walk(branch->children[0].get(), depth + 1) + Walk(branch->children[1].get(), depth + 1);
  }
  const LeafNode* leaf = Serialize::As<LeafNode>(const_cast<Serialize::Serializable*>(&node->base));
  Check(leaf != nullptr && node->kind == PartitionNode::kLeaf);
  for (int m = 0; m < 4; ++m) {
    int32_t count = 0;
    const CptGeometryRecord* records = leaf->Records(m, count);
    if (records != nullptr) CheckInside(records, sizeof(CptGeometryRecord) * static_cast<size_t>(count));
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestrel::fuzz::StartModelLinking();
  if (size == 0 || size > (1u << 20)) return 0;
  auto* block = static_cast<uint8_t*>(VOP_alloc("fuzz compartment", static_cast<uint32_t>(size), 0));
  if (block == nullptr) return 0;
  std::memcpy(block, data, size);
  g_block = block;
  g_size = size;
  {
    CCompartment compartment;
    const bool bound = compartment.InitVisual(reinterpret_cast<CPTHeader*>(block), static_cast<uint32_t>(size),
                                              nullptr, "fuzz.cpt");
    Check(bound == (compartment.GetImage() != nullptr));
    Check(bound || (compartment.GetNumModels() == 0 && !compartment.IsDrawingEnabled()));
    for (int i = 0; i < compartment.GetNumModels(); ++i) {
      if (const ZQGL::Model* model = compartment.GetModel(i)) CheckInside(model, sizeof(ZQGL::Model));
    }
    if (bound) Walk(compartment.GetImage()->root.get(), 0);
  }
  ORVO::ZQGLLoader::ReleaseDynamicLoaders();
  VOP_free(block);
  return 0;
}
