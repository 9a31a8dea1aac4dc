#pragma once
// The two drop-item tables of a level, one per side ("Axis" and "Allied"): five items
// that a fallen soldier can drop, each with its weight, and five category weights,
// the fifth being the sum of the item weights. Filled from the level stream's
// "DropItemTableType" resources named after the side. Main thread only.

#include <cstdint>

#include "game/Services.h"

struct DropItemTable {
  static constexpr int kItems = 5;
  static constexpr int kCategories = 5;
  static constexpr uint32_t kAxisId = kestrel::game::kDropSideAxis;
  static constexpr uint32_t kAlliedId = kestrel::game::kDropSideAllied;
  static constexpr float kDefaultFourthWeight = 100.0f;

  struct Item {
    uint32_t objectCrc = 0;   // the object definition dropped
    int32_t pickupType = -1;  // looked up from the definition on first use
    float weight = 0.0f;
  };

  // Empty items and weights, the fourth category weight at its default.
  void SetDefaults();

  Item items[kItems];
  float categoryWeights[kCategories] = {0.0f, 0.0f, 0.0f, kDefaultFourthWeight, 0.0f};
};
