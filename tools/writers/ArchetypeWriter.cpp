#include "tools/writers/ArchetypeWriter.h"

#include "ai/ArchetypeFields.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

struct FloatKey {
  const char* key;
  uint32_t field;
};
constexpr FloatKey kFloatKeys[] = {
    {"fov", ArchetypeField::kFieldOfView},
    {"range", ArchetypeField::kTargetingRange},
    {"min-descent", ArchetypeField::kParachuteMinDescentSpeed},
    {"max-descent", ArchetypeField::kParachuteMaxDescentSpeed},
    {"horizontal-speed", ArchetypeField::kParachuteHorizontalSpeed},
    {"parachute-fade", ArchetypeField::kParachuteFadeTime},
};

}  // namespace

bool MakeArchetypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::string& error) {
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("ArchetypeType");
  resource.fields.push_back(
      LevelStreamWords(ArchetypeField::kType, kLevelStreamIdKind, {LevelStreamId("ArchetypeType")}));
  for (const std::string& pair : pairs) {
    const size_t equals = pair.find('=');
    const std::string key = pair.substr(0, equals);
    const std::string text = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    if (key == "health") {
      long long health = 0;
      if (!ParseNumber(text, health) || health < 0 || health > 1000000000) {
        error = "archetype health " + text + " is not a whole number from 0 to 1000000000";
        return false;
      }
      resource.fields.push_back(
          LevelStreamWords(ArchetypeField::kMaxHealth, kLevelStreamNumberKind, {static_cast<uint32_t>(health)}));
      continue;
    }
    if (key == "tactics" && !text.empty()) {
      resource.fields.push_back(
          LevelStreamWords(ArchetypeField::kTacticsList, kLevelStreamIdKind, {LevelStreamId(text)}));
      continue;
    }
    float value = 0.0f;
    if (equals == std::string::npos || !ParseFloat(text, value)) {
      error = "archetype value " + pair + " is not KEY=NUMBER";
      return false;
    }
    bool known = false;
    for (const FloatKey& entry : kFloatKeys) {
      if (key != entry.key) continue;
      resource.fields.push_back(LevelStreamFloats(entry.field, {value}));
      known = true;
    }
    if (!known) {
      error = "unknown archetype key " + key;
      return false;
    }
  }
  return true;
}

}  // namespace kestrel::tools
