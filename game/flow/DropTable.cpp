/*
 * Fills the level data record's two drop tables from the resource stream and makes the weighted
 * draws on them. The handler gathers a resource's fields in its own arrays, and EndResource writes
 * them to the side's table together with the summed fifth category weight. The Level functions
 * look the table up by side at each call and fall back to a fixed result when there is no record.
 */
#include "game/flow/DropTable.h"

#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/flow/DropTablePrivate.h"
#include "game/flow/GameFlow.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "objects/StaticObjectFactory.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace {

namespace RM = Vantor::ResourceManager;

// The difficulty on which a draw of category 1 gives nothing.
constexpr int32_t kHardestDifficulty = 3;

// The side's table of the level data record; null for other names or no record.
DropItemTable* TableByName(uint32_t tableName) {
  LevelDataRecord* record = Level::GetLevelData();
  if (record == nullptr) return nullptr;
  if (tableName == DropItemTable::kAxisId) return &record->axisDropTable;
  if (tableName == DropItemTable::kAlliedId) return &record->alliedDropTable;
  return nullptr;
}

// -1 means not looked up yet. The result is stored in the item, so GetRandomAmmo needs a table it
// can write to.
int32_t PickupType(DropItemTable::Item& item) {
  if (item.pickupType == -1) item.pickupType = StaticObjectFactory::GetPickupTypeFromDef(item.objectCrc);
  return item.pickupType;
}

}  // namespace

void DropItemTable::SetDefaults() { *this = DropItemTable(); }

// The arrays keep their values between resources, so they are zeroed here. A field the record
// lacks then ends as 0, and that includes the fourth category weight, whose default of 100 is
// overwritten.
bool DropItemTableHandlerPrivate::BeginResource(const RM::Id&, int) {
  for (uint32_t& crc : m_itemCrcs) crc = 0;
  for (float& weight : m_itemWeights) weight = 0.0f;
  for (float& weight : m_categoryWeights) weight = 0.0f;
  return true;
}

void DropItemTableHandlerPrivate::ProcessField(const RM::Id&, int, const RM::Field& field) {
  const uint32_t id = field.GetID();
  for (int i = 0; i < DropItemTable::kItems; ++i) {
    if (id == DropItemTable::kItemFields[i]) m_itemCrcs[i] = field.GetCRC(0);
    if (id == DropItemTable::kItemWeightFields[i]) ReadFiniteFloat(field, "DropItemTableType", m_itemWeights[i]);
  }
  for (int i = 0; i < DropItemTable::kCategories - 1; ++i)
    if (id == DropItemTable::kCategoryWeightFields[i]) ReadFiniteFloat(field, "DropItemTableType", m_categoryWeights[i]);
}

void DropItemTableHandlerPrivate::EndResource(const RM::Id&, int resource) {
  DropItemTable* table = TableByName(static_cast<uint32_t>(resource));
  if (table == nullptr) return;  // another side's name: dropped
  float sum = 0.0f;
  for (int i = 0; i < DropItemTable::kItems; ++i) {
    // The -1 discards a pickup type stored for the item's previous definition.
    table->items[i] = {m_itemCrcs[i], -1, m_itemWeights[i]};
    sum += m_itemWeights[i];
  }
  for (int i = 0; i < DropItemTable::kCategories - 1; ++i)
    table->categoryWeights[i] = m_categoryWeights[i];
  table->categoryWeights[DropItemTable::kCategories - 1] = sum;
}

int32_t Level::GetWeightedDropObject(uint32_t tableName) {
  const DropItemTable* table = TableByName(tableName);
  if (table == nullptr) return 0;
  float total = 0.0f;
  for (float weight : table->categoryWeights) total += weight;
  const float r = MathFunRandomReal(0.0f, total);
  float running = 0.0f;
  for (int32_t category = 0; category < DropItemTable::kCategories; ++category) {
    running += table->categoryWeights[category];
    // With weights 10, 20, 0, 100 and 30 the total is 160; a draw of 25 passes 10 and stops at 30,
    // giving category 1, or 0 on the hardest difficulty. The strict comparison keeps a zero weight
    // from being chosen.
    if (running > r) {
      const int32_t difficulty = g_GameSettings.GetDifficulty();
      return category == 1 && difficulty == kHardestDifficulty ? 0 : category;
    }
  }
  // Reached when no running sum exceeds the draw, as when it equals the total.
  return 0;
}

int32_t Level::GetRandomAmmo(uint32_t tableName, int32_t typeA, int32_t typeB) {
  DropItemTable* table =
      TableByName(tableName == DropItemTable::kAlliedId ? tableName : DropItemTable::kAxisId);
  if (table == nullptr) return typeA;
  float weightA = 0.0f;
  float weightB = 0.0f;
  for (DropItemTable::Item& item : table->items) {
    const int32_t type = PickupType(item);
    // A type that no item has keeps weight 0; if several items share a type, the last one's weight
    // counts.
    if (type == typeA) weightA = item.weight;
    if (type == typeB) weightB = item.weight;
  }
  const float r = MathFunRandomReal(0.0f, weightA + weightB);
  // Weights 30 and 10 draw from 0 to 40: up to 30 gives typeA, above it typeB. With both weights 0
  // the result is typeA.
  return r > weightA ? typeB : typeA;
}

uint32_t Level::GetAmmoCRC(uint32_t tableName, int32_t index) {
  const DropItemTable* table = TableByName(tableName);
  if (table == nullptr || index < 0 || index >= DropItemTable::kItems) return 0;
  return table->items[index].objectCrc;
}
