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
  // Field ids of a "DropItemTableType" record: each item's object definition (a name
  // id) and weight, and the first four category weights.
  static constexpr uint32_t kItemFields[kItems] = {0x26E24565, 0xBFEB14DF, 0xC8EC2449, 0x5688B1EA,
                                                   0x218F817C};
  static constexpr uint32_t kItemWeightFields[kItems] = {0xAC7C4B7A, 0x35751AC0, 0x42722A56, 0xDC16BFF5,
                                                         0xAB118F63};
  static constexpr uint32_t kCategoryWeightFields[kCategories - 1] = {0xEF5BA3DE, 0x67A2E9DC, 0x09F23CFD,
                                                                      0xD9B33AF4};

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
