#pragma once
// The two drop-item tables of a level, one per side ("Axis" and "Allied"): five items
// that a fallen soldier can drop, each with its weight, and five category weights,
// the fifth being the sum of the item weights. Filled from the level stream's
// "DropItemTableType" resources named after the side. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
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

// Reads "DropItemTableType" resources into a scratch table and copies it, at the
// resource's end, into the side's table of the level data record.
class DropItemTableHandlerPrivate : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void Notify(const Vantor::ResourceManager::Id&,
              const Vantor::ResourceManager::NotifyParams&) override {}

 private:
  uint32_t m_itemCrcs[DropItemTable::kItems] = {};
  float m_itemWeights[DropItemTable::kItems] = {};
  float m_categoryWeights[DropItemTable::kCategories - 1] = {};
};
