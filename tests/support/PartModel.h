#pragma once
// A model for tests that hide and show a skinned mesh's parts.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/Model.h"

namespace testsupport {

// A model record in console memory whose geometry k is part k, named `names[k]`,
// every part's mask starting at `initialMask`: at most 16 names of under 32 bytes.
struct PartModel {
  PartModel(const std::vector<const char*>& names, uint16_t initialMask) {
    block = static_cast<uint8_t*>(VOP_alloc("pose mesh test model", 1024, 0));
    std::memset(block, 0, 1024);
    model = reinterpret_cast<ZQGL::Model*>(block);
    auto* nameTable = reinterpret_cast<kestrel::ConsolePtr<const char>*>(block + 256);
    char* text = reinterpret_cast<char*>(block + 512);
    for (size_t k = 0; k < names.size(); ++k) {
      std::strcpy(text + 32 * k, names[k]);
      nameTable[k] = text + 32 * k;
    }
    uint8_t* parts = block + 384;  // an unused word, then (box, mask) per part
    for (size_t k = 0; k < names.size(); ++k) {
      parts[4 + 4 * k + 2] = uint8_t(initialMask >> 8);
      parts[4 + 4 * k + 3] = uint8_t(initialMask);
    }
    model->geometryCount = uint32_t(names.size());
    model->geometryNames = nameTable;
    model->partCount = uint32_t(names.size());
    model->partTable = parts;
  }
  ~PartModel() { VOP_free(block); }
  PartModel(const PartModel&) = delete;
  PartModel& operator=(const PartModel&) = delete;

  uint16_t Mask(uint32_t part) const { return uint16_t(*model->GetGeometry(part).flags); }

  uint8_t* block;
  ZQGL::Model* model;
};

}  // namespace testsupport
