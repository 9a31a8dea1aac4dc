#pragma once
// The level-data records' stream handler, which only the level data's own file makes.

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "game/flow/LevelData.h"

// Reads "CommonDataType" resources into the common data record and
// "LevelSpecificDataType" ones into the level data record.
class LevelHandlerPrivate : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr uint32_t kCommonDataType = 0xE54FAAF3;  // "CommonDataType"

  bool BeginResource(const Vantor::ResourceManager::Id&, int) override { return true; }
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id&, int) override { m_intListIndex = 0; }

 private:
  int m_intListIndex = 0;
};
