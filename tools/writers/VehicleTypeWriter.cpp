/*
 * Turns KEY=VALUE strings into the fields of one level-stream record, with the VehicleDataField
 * tables deciding which keys exist and how each value is encoded. Pairs are handled in the order
 * given. The first unusable one ends the work with `error` set, and `resource` then still holds
 * the fields built before it. Once the pairs are used up, the record is refused unless one of them
 * gave the kSob field.
 */
#include "tools/writers/VehicleTypeWriter.h"

#include <string>

#include "tools/writers/SourceText.h"
#include "vehicles/VehicleDataFields.h"

namespace kestrel::tools {
namespace {

// The field the key names; -1 for a key that names no field the record keeps.
int FieldOfKey(const std::string& key) {
  for (int field = 0; field < VehicleDataField::kNumFields; ++field) {
    if (VehicleDataField::kKinds[field] != VehicleDataField::Kind::kNotKept && key == VehicleDataField::kNames[field]) {
      return field;
    }
  }
  return -1;
}

}  // namespace

bool MakeVehicleTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                             LevelStreamResource& resource, std::string& error) {
  resource = LevelStreamResource();
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId(VehicleDataField::kRecordType);
  bool hasDefinition = false;
  for (const std::string& pair : pairs) {
    // The split is at the first '=', so a value may hold more of them: "soundAliasHeader=a=b"
    // gives the text "a=b". A pair without '=' gets field -1 and is refused below.
    const size_t equals = pair.find('=');
    const int field = equals != std::string::npos ? FieldOfKey(pair.substr(0, equals)) : -1;
    const std::string value = equals != std::string::npos ? pair.substr(equals + 1) : std::string();
    if (field < 0 || value.empty()) {
      error = "vehicle " + name + ": unknown or empty value " + pair;
      return false;
    }
    const uint32_t id = LevelStreamId(VehicleDataField::kNames[field]);
    switch (VehicleDataField::kKinds[field]) {
      case VehicleDataField::Kind::kCrc:
        resource.fields.push_back(LevelStreamWords(id, kLevelStreamIdKind, {LevelStreamId(value)}));
        break;
      case VehicleDataField::Kind::kFloat: {
        float number = 0.0f;
        if (!ParseFloat(value, number)) {
          error = "vehicle " + name + ": " + pair + " is no number";
          return false;
        }
        resource.fields.push_back(LevelStreamFloats(id, {number}));
        break;
      }
      case VehicleDataField::Kind::kText:
        if (value.size() > static_cast<size_t>(VehicleDataField::kSoundAliasHeaderSize)) {
          error = "vehicle " + name + ": " + pair + " is longer than 32 characters";
          return false;
        }
        resource.fields.push_back(LevelStreamText(id, value));
        break;
      // FieldOfKey skips fields of this kind, so the case only completes the switch.
      case VehicleDataField::Kind::kNotKept: break;
    }
    // A repeated key is not refused: each occurrence appends its own field.
    hasDefinition = hasDefinition || field == VehicleDataField::kSob;
  }
  if (!hasDefinition) {
    error = "vehicle " + name + " needs sob=DEFINITION";
    return false;
  }
  return true;
}

}  // namespace kestrel::tools
