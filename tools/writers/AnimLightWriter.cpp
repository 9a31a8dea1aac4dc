/*
 * Checks the words of an animated-light line and turns them into field words for a property
 * record. Build sorts the words into a map of keys, parses each value with the small parsers above
 * it, applies defaults for absent keys and writes the fields as text. MakeAnimLightRecord adds the
 * light's name to any message from Build and passes the finished words on to
 * MakePlacedObjectRecord. Problems are reported through a false return and a message, and the
 * first one found ends the work.
 */
#include "tools/writers/AnimLightWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "render/AnimLightDefFields.h"
#include "tools/writers/PlacedTriggerWriter.h"

namespace kestrel::tools {

namespace {

namespace Field = AnimLightDefField;

struct Colour {
  float rgb[3] = {};
};

// True only when the whole text is one finite number: "1.5x" leaves `end` short, while "inf",
// "nan" and an overflowing "1e99" fail the isfinite test. `value` may be written even on failure,
// so use it only after a true return.
bool ParseFinite(const std::string& text, float& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Numbers separated by commas, exactly `count` of them.
bool ParseNumbers(const std::string& text, size_t count, std::vector<float>& values) {
  values.clear();
  std::istringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    float value = 0.0f;
    if (!ParseFinite(part, value)) return false;
    values.push_back(value);
  }
  // getline yields no empty part after a final comma, so "1,2," would otherwise pass as two
  // numbers. An empty part in the middle, as in "1,,2", is already refused by ParseFinite.
  return values.size() == count && (text.empty() || text.back() != ',');
}

// Keys R,G,B separated by '/': 1 to 5 of them, each component 0 to 255.
bool ParseColours(const std::string& key, const std::string& text, std::vector<Colour>& colours,
                  std::string& error) {
  colours.clear();
  std::istringstream keys(text);
  std::string item;
  std::vector<float> values;
  while (std::getline(keys, item, '/')) {
    Colour colour;
    // `ok` guards the loop, so the values are indexed only when exactly three were read.
    bool ok = ParseNumbers(item, 3, values);
    for (int c = 0; ok && c < 3; ++c) {
      colour.rgb[c] = values[static_cast<size_t>(c)];
      ok = colour.rgb[c] >= 0.0f && colour.rgb[c] <= 255.0f;
    }
    if (!ok) return error = key + " needs R,G,B keys of 0 to 255 each, not " + item, false;
    colours.push_back(colour);
  }
  // The upper bound also limits how far Build indexes the tables of key fields.
  if (colours.empty() || colours.size() > static_cast<size_t>(CAnimLightDef::kMaxKeys)) {
    return error = key + " needs 1 to 5 keys", false;
  }
  return true;
}

// Nine significant digits are enough for a float to be read back unchanged. Field 0x12 with kind
// "float" and value 0.5 gives "0x00000012=float:0.5".
std::string Word(uint32_t field, const char* kind, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X=%s:%.9g", field, kind, static_cast<double>(value));
  return text;
}

std::string IntWord(uint32_t field, int value) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X=int:%d", field, value);
  return text;
}

const std::map<std::string, int> kTypes = {{"constant", CAnimLightDef::kConstant}, {"once", CAnimLightDef::kOnce},
                                           {"loop", CAnimLightDef::kLoop},         {"pingpong", CAnimLightDef::kPingPong},
                                           {"random", CAnimLightDef::kRandom}};
const std::map<std::string, int> kFunctions = {
    {"linear", CAnimLightDef::kLinear}, {"step", CAnimLightDef::kStep}, {"jittered", CAnimLightDef::kJittered}};

// `out` is assigned only after every check has passed, so a refused line leaves it as it was.
bool Build(const std::vector<std::string>& words, std::vector<std::string>& out, std::string& error) {
  if (words.empty()) return error = "needs TYPE", false;
  const auto type = kTypes.find(words[0]);
  if (type == kTypes.end()) return error = "type must be constant, once, loop, pingpong or random, not " + words[0], false;
  std::map<std::string, std::string> keys;
  for (size_t i = 1; i < words.size(); ++i) {
    const size_t equals = words[i].find('=');
    // Without '=' the key is the whole word. That case is refused before the value is taken,
    // because npos + 1 wraps to 0 and would give the whole word as its value.
    const std::string key = words[i].substr(0, equals);
    static const char* const kKnown[] = {"radius", "fade", "colours", "colours2", "period", "function", "jitter"};
    bool known = false;
    for (const char* k : kKnown) known = known || key == k;
    if (equals == std::string::npos || !known) return error = "unknown word " + words[i], false;
    // emplace does not replace an existing entry, so its false result marks a key given twice.
    if (!keys.emplace(key, words[i].substr(equals + 1)).second) return error = "a second " + key, false;
  }
  // Once these are known to be present, the lookups with [] below find real entries. Optional keys
  // are tested with count first, so an absent one keeps its default instead of being parsed as
  // empty text.
  for (const char* required : {"radius", "fade", "colours"}) {
    if (keys.count(required) == 0) return error = std::string("needs ") + required + "=", false;
  }
  float radius = 0.0f;
  if (!ParseFinite(keys["radius"], radius) || !(radius > 0.0f)) {
    return error = "radius must be a number above 0, not " + keys["radius"], false;
  }
  std::vector<float> fade;
  // ParseNumbers comes first in the condition, so both elements exist when they are compared.
  // Equal values are allowed, and END is written as the cut-off field.
  if (!ParseNumbers(keys["fade"], 2, fade) || fade[0] < 0.0f || fade[1] < fade[0]) {
    return error = "fade needs START,END with 0 <= START <= END, not " + keys["fade"], false;
  }
  std::vector<float> period = {1.0f, 1.0f};
  if (keys.count("period") != 0 && (!ParseNumbers(keys["period"], 2, period) || !(period[0] > 0.0f) ||
                                    period[1] < period[0])) {
    return error = "period needs MIN,MAX with 0 < MIN <= MAX, not " + keys["period"], false;
  }
  int function = CAnimLightDef::kLinear;
  if (keys.count("function") != 0) {
    const auto found = kFunctions.find(keys["function"]);
    if (found == kFunctions.end()) return error = "function must be linear, step or jittered, not " + keys["function"], false;
    function = found->second;
  }
  float jitter = 0.0f;
  // Kept as a percentage: 25 is written as 25, not 0.25. It is accepted with any function.
  if (keys.count("jitter") != 0 && (!ParseFinite(keys["jitter"], jitter) || jitter < 0.0f || jitter > 100.0f)) {
    return error = "jitter must be a percentage of 0 to 100, not " + keys["jitter"], false;
  }
  std::vector<Colour> first, second;
  if (!ParseColours("colours", keys["colours"], first, error)) return false;
  second = first;
  if (keys.count("colours2") != 0) {
    if (!ParseColours("colours2", keys["colours2"], second, error)) return false;
    // The loop below indexes both lists by the same k, so they must be equally long.
    if (second.size() != first.size()) return error = "colours2 needs as many keys as colours", false;
  }
  out = {"0", "0", "0", "0", IntWord(Field::kType, type->second), IntWord(Field::kFunction, function),
         Word(Field::kRadius, "float", radius), Word(Field::kFadeStart, "float", fade[0]),
         Word(Field::kCutOff, "float", fade[1]), Word(Field::kMinPeriod, "float", period[0]),
         Word(Field::kMaxPeriod, "float", period[1]), Word(Field::kJitter, "float", jitter),
         IntWord(Field::kKeyCount, static_cast<int>(first.size()))};
  // Only the keys given are written, with the first and second colour side by side for each
  // component. Two keys make 2 x 3 x 2 = 12 words after the 13 above.
  for (size_t k = 0; k < first.size(); ++k) {
    for (int c = 0; c < 3; ++c) {
      out.push_back(Word(Field::kFirstKeys[k][c], "float", first[k].rgb[c]));
      out.push_back(Word(Field::kSecondKeys[k][c], "float", second[k].rgb[c]));
    }
  }
  return true;
}

}  // namespace

bool MakeAnimLightRecord(const std::string& name, const std::vector<std::string>& words,
                         PropertyRecordSource& property, std::string& error) {
  error.clear();
  std::vector<std::string> out;
  if (!Build(words, out, error)) {
    // The name is put in front of Build's message, as in "animlight lamp: needs TYPE". A message
    // from MakePlacedObjectRecord is passed on as it is.
    error = "animlight " + name + ": " + error;
    return false;
  }
  return MakePlacedObjectRecord(name, "AnimLightDef", out, property, error);
}

}  // namespace kestrel::tools
