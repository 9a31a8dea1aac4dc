#pragma once
// Property modifications of the level: one record changes one property of whatever
// it is applied to (set, add or multiply). The handler finds a record by id.

#include <cstdint>

namespace ResourceManager {

// One modification. A copy held by a weapon modifier carries the weapon property id
// as its property id.
struct PropertyModifier {
  enum Mode : int32_t { kSet = 0, kAdd = 1, kMultiply = 2 };

  uint32_t propertyId = 0;
  uint32_t recordType = 0;
  int32_t mode = kSet;
  float value = 0.0f;

  // Set: the value truncated; add: the value truncated, then added; multiply: the
  // product truncated.
  void ModifyShort(int16_t& field) const;
  void ModifyFloat(float& field) const;
  // A boolean modification copies its value whatever the mode.
  void ModifyBool(bool& field) const;
};

class PropertyModHandler {
 public:
  static void Shutdown();
  // The record with that id; null when there is none. The level stream of this
  // program carries no property-modification records, so there never is one.
  static const PropertyModifier* FindModifier(uint32_t id);
};

}  // namespace ResourceManager
