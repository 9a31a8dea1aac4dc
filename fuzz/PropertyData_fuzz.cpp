// Arbitrary bytes as a level's property data and proximity tree: the first four bytes
// (little-endian) give the property block's length, the property block follows and the
// tree takes the rest. Both readers must refuse what does not hold together, and every
// accessor over what they accept must stay inside the blocks. Each block is copied
// into memory of exactly its size, so any read past it is reported.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/PropBSPTree.h"

namespace {

using propertydata::FlexProp;
using propertydata::FlexPropDatabase;
using propertydata::PropBSPTree;

std::unique_ptr<uint8_t[]> Copy(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  return copy;
}

// Reads every field of every record through each accessor.
void ReadRecords() {
  FlexPropDatabase::Rewind();
  FlexProp property;
  uint32_t sum = 0;
  while (FlexPropDatabase::GetNextProperty(property)) {
    sum += static_cast<uint32_t>(std::strlen(property.GetName()) + std::strlen(property.GetTheClassName()));
    CMatrix matrix;
    property.GetMatrix(matrix);
    for (propertydata::FlexPropClass owner = property.GetClassInfo(); owner.IsValid(); owner = owner.GetParent()) {
      sum += static_cast<uint32_t>(std::strlen(owner.GetName()));
    }
    for (int32_t id : {0, 1, -1, 0x58f42855, static_cast<int32_t>(0xac016bc1)}) {
      sum += static_cast<uint32_t>(property.GetInt(id) + property.GetFieldOffset(id));
      if (const uint8_t* data = property.GetData(property.GetFieldOffset(id))) sum += data[0] + data[3];
      if (const char* text = property.GetString(id)) sum += static_cast<uint32_t>(std::strlen(text));
      const propertydata::FlexPropList list = property.GetList(id);
      for (uint32_t i = 0; i < list.GetCount(); ++i) sum += list.Get(i);
    }
  }
  if (sum == 0x12345678) FlexPropDatabase::Rewind();  // keeps the reads
}

void WalkTree(uint32_t numTriggers) {
  const float points[][3] = {{0, 0, 0}, {1e3f, -1e3f, 5}, {-3.5f, 2.25f, -1}, {1e30f, 1e30f, 1e30f}};
  for (const auto& point : points) {
    const PropertyDataFormat::PropBSPLeaf* leaf = PropBSPTree::FindLeaf(point[0], point[1], point[2]);
    if (leaf == nullptr) continue;
    const propertydata::PropBSPLeafView view = PropBSPTree::View(*leaf);
    for (uint32_t i = 0; i < view.GetNumTriggers(); ++i) {
      if (view.GetTriggerIndex(i) >= numTriggers) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t length = 0;
  std::memcpy(&length, data, 4);
  length = std::min<uint32_t>(length, static_cast<uint32_t>(size - 4));
  auto block = Copy(data + 4, length);
  auto tree = Copy(data + 4 + length, size - 4 - length);
  PropertyDataError error;
  if (FlexPropDatabase::Load(block.get(), length, error)) {
    ReadRecords();
    const auto numTriggers = static_cast<uint32_t>(std::min(FlexPropDatabase::GetNumProperties(), 2048));
    if (PropBSPTree::Load(tree.get(), static_cast<uint32_t>(size - 4 - length), numTriggers, error)) WalkTree(numTriggers);
  }
  FlexPropDatabase::Unload();
  PropBSPTree::Unload();
  return 0;
}
