#pragma once
// A model for tests that hide and show a skinned mesh's parts.

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/VOP.h"
#include "gfxlib/Model.h"

namespace testsupport {

// A model record in console memory whose geometry k is part k, named `names[k]`,
// every part's mask starting at `initialMask`: at most 16 names of under 64 bytes.
struct PartModel {
  static constexpr size_t kNames = 16;
  static constexpr size_t kNameBytes = 64;
  static constexpr int kBytes = 512 + int(kNames * kNameBytes);

  PartModel(const std::vector<const char*>& names, uint16_t initialMask) {
    block = static_cast<uint8_t*>(VOP_alloc("pose mesh test model", kBytes, 0));
    std::memset(block, 0, kBytes);
    if (names.size() > kNames) ADD_FAILURE() << "more than " << kNames << " part names";
    model = reinterpret_cast<ZQGL::Model*>(block);
    auto* nameTable = reinterpret_cast<kestrel::ConsolePtr<const char>*>(block + 256);
    char* text = reinterpret_cast<char*>(block + 512);
    for (size_t k = 0; k < names.size() && k < kNames; ++k) {
      if (std::strlen(names[k]) >= kNameBytes) ADD_FAILURE() << "part name too long: " << names[k];
      std::strncpy(text + kNameBytes * k, names[k], kNameBytes - 1);
      nameTable[k] = text + kNameBytes * k;
    }
    uint8_t* parts = block + 384;  // an unused word, then (box, mask) per part
    for (size_t k = 0; k < names.size() && k < kNames; ++k) {
      parts[4 + 4 * k + 2] = uint8_t(initialMask >> 8);
      parts[4 + 4 * k + 3] = uint8_t(initialMask);
    }
    const uint32_t count = uint32_t(names.size() < kNames ? names.size() : kNames);
    model->geometryCount = count;
    model->geometryNames = nameTable;
    model->partCount = count;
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
