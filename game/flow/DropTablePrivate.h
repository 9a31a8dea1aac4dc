#pragma once
// The drop-item tables' stream handler, which only the level data's file makes.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "game/flow/DropTable.h"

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
