#include "tools/writers/ArchetypeWriter.h"

#include <cstdlib>

#include "ai/ArchetypeFields.h"

namespace kestrel::tools {
namespace {

constexpr uint32_t kIntKind = 1;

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

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

}  // namespace

bool MakeArchetypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::string& error) {
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("ArchetypeType");
  resource.fields.push_back(LevelStreamWords(ArchetypeField::kType, 2, {LevelStreamId("ArchetypeType")}));
  for (const std::string& pair : pairs) {
    const size_t equals = pair.find('=');
    const std::string key = pair.substr(0, equals);
    double value = 0;
    if (equals == std::string::npos || !ParseNumber(pair.substr(equals + 1), value)) {
      error = "archetype value " + pair + " is not KEY=NUMBER";
      return false;
    }
    if (key == "health") {
      if (value < 0 || value > 1e9 || value != static_cast<double>(static_cast<int32_t>(value))) {
        error = "archetype health " + pair.substr(equals + 1) + " is not a whole number";
        return false;
      }
      resource.fields.push_back(
          LevelStreamWords(ArchetypeField::kMaxHealth, kIntKind, {static_cast<uint32_t>(static_cast<int32_t>(value))}));
      continue;
    }
    bool known = false;
    for (const FloatKey& entry : kFloatKeys) {
      if (key != entry.key) continue;
      resource.fields.push_back(LevelStreamFloats(entry.field, {static_cast<float>(value)}));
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
