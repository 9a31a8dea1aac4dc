/*
 * Turns KEY=VALUE pairs into the fields of an archetype resource for a level stream. Two tables
 * map key names to field ids, one for floats and one for bounded whole numbers, and "tactics" is
 * handled apart because its value is a name stored as an id. Each pair is tried as a whole number,
 * then as tactics, then as a float, and adds one field in the order given. The first pair that
 * cannot be used ends the work with a message.
 */
#include "tools/writers/ArchetypeWriter.h"

#include <string>

#include "ai/agent/ArchetypeFields.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

struct FloatKey {
  const char* key;
  uint32_t field;
};
// A new float setting needs only a row here; unlike the whole numbers below, these carry no
// bounds.
constexpr FloatKey kFloatKeys[] = {
    {"fov", ArchetypeField::kFieldOfView},
    {"range", ArchetypeField::kTargetingRange},
    {"throw-min", ArchetypeField::kThrowIntervalMin},
    {"throw-max", ArchetypeField::kThrowIntervalMax},
    {"throw-range", ArchetypeField::kThrowRange},
    {"hearing", ArchetypeField::kValue1},
    {"accuracy0", ArchetypeField::kAccuracy[0]},
    {"accuracy1", ArchetypeField::kAccuracy[1]},
    {"accuracy2", ArchetypeField::kAccuracy[2]},
    {"accuracy3", ArchetypeField::kAccuracy[3]},
    {"lead", ArchetypeField::kLeadTime},
    {"memory", ArchetypeField::kMemoryTime},
    {"good-shot", ArchetypeField::kGoodShotTolerance},
    {"lag-at-range", ArchetypeField::kAimLagAtRange},
    {"lag-at-zero", ArchetypeField::kAimLagAtZeroRange},
    {"min-descent", ArchetypeField::kParachuteMinDescentSpeed},
    {"max-descent", ArchetypeField::kParachuteMaxDescentSpeed},
    {"horizontal-speed", ArchetypeField::kParachuteHorizontalSpeed},
    {"parachute-fade", ArchetypeField::kParachuteFadeTime},
};

// Whole numbers: the bursts' bounds and the three yes/no bytes (0 or 1).
struct IntegerKey {
  const char* key;
  uint32_t field;
  long long low, high;
};
// Both bounds are inclusive. None is negative or above 1000000000, so an accepted number fits the
// unsigned 32-bit word it is stored in.
constexpr IntegerKey kIntegerKeys[] = {
    {"health", ArchetypeField::kMaxHealth, 0, 1000000000},
    {"burst-min", ArchetypeField::kBurstMin, 0, 1000},
    {"burst-max", ArchetypeField::kBurstMax, 0, 1000},
    {"prone", ArchetypeField::kCanGoProne, 0, 1},
    {"nemesis", ArchetypeField::kNemesis, 0, 1},
    {"flag", ArchetypeField::kFlag, 0, 1},
};

}  // namespace

bool MakeArchetypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::string& error) {
  // Starts from an empty resource, so nothing from an earlier use remains. After a failure it
  // still holds the fields added so far, so use it only when the result is true. With no pairs it
  // holds just the type field.
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("ArchetypeType");
  resource.fields.push_back(
      LevelStreamWords(ArchetypeField::kType, kLevelStreamIdKind, {LevelStreamId("ArchetypeType")}));
  for (const std::string& pair : pairs) {
    const size_t equals = pair.find('=');
    // Without '=' the key is the whole pair and the text is empty.
    const std::string key = pair.substr(0, equals);
    const std::string text = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    const IntegerKey* integer = nullptr;
    for (const IntegerKey& entry : kIntegerKeys) {
      if (key == entry.key) integer = &entry;
    }
    if (integer != nullptr) {
      long long number = 0;
      // The bounds are tested on the long long, before the cast to 32 bits below could wrap a
      // negative or very large number. For example, "prone=2" is refused with the range 0 to 1 in
      // the message.
      if (!ParseNumber(text, number) || number < integer->low || number > integer->high) {
        error = "archetype " + key + " " + text + " is not a whole number from " + std::to_string(integer->low) +
                " to " + std::to_string(integer->high);
        return false;
      }
      resource.fields.push_back(
          LevelStreamWords(integer->field, kLevelStreamNumberKind, {static_cast<uint32_t>(number)}));
      continue;
    }
    // An empty "tactics=" falls through to the float path and is refused there, since the float
    // table has no such key.
    if (key == "tactics" && !text.empty()) {
      resource.fields.push_back(
          LevelStreamWords(ArchetypeField::kTacticsList, kLevelStreamIdKind, {LevelStreamId(text)}));
      continue;
    }
    float value = 0.0f;
    // The number is checked before the key is looked up, so "foo=bar" is reported as not
    // KEY=NUMBER and "foo=1" as an unknown key.
    if (equals == std::string::npos || !ParseFloat(text, value)) {
      error = "archetype value " + pair + " is not KEY=NUMBER";
      return false;
    }
    bool known = false;
    for (const FloatKey& entry : kFloatKeys) {
      if (key != entry.key) continue;
      // A key given twice is not refused; each pair adds its own field.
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
