#pragma once
// Property modifications of the level: one record ("NumberModType" or "BooleanModType"
// in the level stream) changes one property of whatever it is applied to: set it, add
// to it or multiply it. The one handler keeps the stream's records in a table and finds
// a record by id; weapon upgrades fetch theirs while they are read. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceManager.h"
#include "objects/RecordArray.h"

namespace ResourceManager {

// One modification. A copy held by a weapon modifier carries the weapon property id
// as its property id.
struct PropertyModifier {
  enum Mode : int32_t { kSet = 0, kAdd = 1, kMultiply = 2 };

  // The record's id; a weapon modifier's copy carries the property it changes.
  uint32_t propertyId = 0;
  // The CRC-32 of the record's type name.
  uint32_t recordType = 0;
  int32_t mode = kSet;
  // A number; a boolean modification keeps 0 or 1.
  float value = 0.0f;

  // Set: the value truncated; add: the value truncated, then added; multiply: the
  // product truncated. Results beyond 16 bits saturate.
  void ModifyShort(int16_t& field) const;
  void ModifyFloat(float& field) const;
  // A boolean modification copies its value whatever the mode.
  void ModifyBool(bool& field) const;
};

class PropertyModHandler : public Vantor::ResourceManager::Handler {
 public:
  static constexpr uint32_t kNumberModType = NameCrc("NumberModType");
  static constexpr uint32_t kBooleanModType = NameCrc("BooleanModType");
  // Stream fields of a record, and the mode values the mode field names.
  static constexpr uint32_t kModeField = NameCrc("Mode");
  static constexpr uint32_t kValueField = NameCrc("Value");
  static constexpr uint32_t kModeSet = NameCrc("replace");
  static constexpr uint32_t kModeAdd = NameCrc("add");
  static constexpr uint32_t kModeMultiply = NameCrc("multiply");

  // Makes the one handler and registers it for both record types; nothing on later
  // calls.
  static void RegisterWithResourceManager();
  // Program exit: the handler's table is freed.
  static void Shutdown();
  // The last record with that id; null when there is none.
  static const PropertyModifier* FindModifier(uint32_t id);
  static PropertyModHandler* GetHandler() { return sPropertyModHandler; }

  // Each record type of a stream announces its count; the table holds the sum.
  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  // The mode and the value; a record whose mode is not one of the three, or whose
  // number is not finite, is refused with a message (it is never found).
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;
  int32_t GetFilled() const { return m_filled; }

 private:
  static PropertyModHandler* sPropertyModHandler;

  RecordArray<PropertyModifier> m_modifiers{"PropertyModHandler"};
  PropertyModifier* m_current = nullptr;
  // Whether the current record was refused.
  bool m_refused = false;
  int32_t m_filled = 0;
};

}  // namespace ResourceManager
