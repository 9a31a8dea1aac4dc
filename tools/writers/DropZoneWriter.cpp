/*
 * Checks the words of two kinds of placed object, drop zones and wind volumes, and turns them into
 * property words for MakePlacedObjectRecord. Both builders check the place numbers first, split
 * the remaining words into a key map, then range-check the values. The first failure ends the
 * checks and gets the object's kind and name put before it. Place words are passed on as the text
 * they came in, while key values are formatted anew.
 */
#include "tools/writers/DropZoneWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "player/airdrop/DropZoneFields.h"
#include "tools/writers/PlacedTriggerWriter.h"

namespace kestrel::tools {

namespace {

namespace Field = AirDrop::DropZoneField;

// A finite number of the whole word.
bool ParseFinite(const std::string& text, float& value) {
  // Without this test an empty word would pass as 0, since strtof consumes nothing and the end
  // pointer already equals the end of the text.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  // Trailing text such as "12m" fails the first test; "inf", "nan" and an overflowing "1e99" fail
  // the second.
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Builds a typed property word with the field id as eight hex digits: field 0x1234 with 2.5 gives
// "0x00001234=float:2.5".
std::string FloatWord(uint32_t field, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X=float:%.9g", field, static_cast<double>(value));
  return text;
}

// The KEY=VALUE words after the place, each key once and known.
bool SplitKeys(const std::vector<std::string>& words, size_t first, const std::vector<std::string>& known,
               std::map<std::string, std::string>& keys, std::string& error) {
  for (size_t i = first; i < words.size(); ++i) {
    const size_t equals = words[i].find('=');
    const std::string key = words[i].substr(0, equals);
    // For a word without '=' the key is the whole word, so a bare "radius" would be found among
    // the known keys; the npos test refuses it.
    if (equals == std::string::npos || std::find(known.begin(), known.end(), key) == known.end()) {
      error = "unknown word " + words[i];
      return false;
    }
    // emplace leaves an existing key alone and reports false, which is how a repeat is noticed.
    if (!keys.emplace(key, words[i].substr(equals + 1)).second) {
      error = "a second " + key;
      return false;
    }
  }
  return true;
}

// How far KeyNumber limits a value; a missing key or a non-finite number fails under all three.
enum class Range { kAny, kNotNegative, kPositive };

// The named key as a number in the range.
bool KeyNumber(const std::map<std::string, std::string>& keys, const std::string& key, Range range, float& value,
               std::string& error) {
  const auto found = keys.find(key);
  if (found == keys.end()) {
    error = "needs " + key + "=";
    return false;
  }
  const bool number = ParseFinite(found->second, value);
  if (!number || (range == Range::kNotNegative && value < 0.0f) || (range == Range::kPositive && !(value > 0.0f))) {
    const char* rule = range == Range::kPositive ? "above 0" : range == Range::kNotNegative ? "of 0 or more" : "";
    error = key + " must be a number " + rule + ", not " + found->second;
    return false;
  }
  return true;
}

// The place words: X Y Z (and HEADING), numbers.
bool CheckPlace(const std::vector<std::string>& words, size_t count, std::string& error) {
  // The count is 3 for a place alone and 4 when a heading follows. This must pass before a caller
  // indexes the place words.
  if (words.size() < count) {
    error = count == 3 ? "needs X Y Z" : "needs X Y Z HEADING";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    float value = 0.0f;
    if (!ParseFinite(words[i], value)) {
      error = "not a number: " + words[i];
      return false;
    }
  }
  return true;
}

}  // namespace

bool MakeDropZoneRecord(const std::string& name, const std::vector<std::string>& words,
                        PropertyRecordSource& property, std::string& error) {
  error.clear();
  std::map<std::string, std::string> keys;
  float radius = 0.0f, end = 0.0f, accel = 0.0f;
  // The order matters: the key lookups need the map that SplitKeys fills, and stopping at the
  // first failure keeps its message. A fourth plain number, such as a heading, is refused as an
  // unknown word.
  const bool ok = CheckPlace(words, 3, error) && SplitKeys(words, 3, {"radius", "end", "accel"}, keys, error) &&
                  KeyNumber(keys, "radius", Range::kPositive, radius, error) &&
                  KeyNumber(keys, "end", Range::kNotNegative, end, error) &&
                  KeyNumber(keys, "accel", Range::kNotNegative, accel, error);
  if (!ok) {
    error = "dropzone " + name + ": " + error;
    return false;
  }
  // The "0" stands in the heading position, which a wind volume fills from its own fourth word.
  const std::vector<std::string> out = {words[0],
                                        words[1],
                                        words[2],
                                        "0",
                                        FloatWord(Field::kCylinderRadius, radius),
                                        FloatWord(Field::kCylinderEndHeight, end),
                                        FloatWord(Field::kAccelerationFactor, accel)};
  return MakePlacedObjectRecord(name, Field::kPointClass, out, property, error);
}

bool MakeWindVolumeRecord(const std::string& name, const std::vector<std::string>& words,
                          PropertyRecordSource& property, std::string& error) {
  error.clear();
  std::map<std::string, std::string> keys;
  float strength = 0.0f;
  float box[3] = {0.0f, 0.0f, 0.0f};
  bool landing = false;
  bool ok = CheckPlace(words, 4, error) && SplitKeys(words, 4, {"box", "strength", "landing"}, keys, error) &&
            KeyNumber(keys, "strength", Range::kAny, strength, error);
  if (ok) {
    const auto found = keys.find("box");
    // A missing box becomes an empty string, which fails at the first size and so gets the same
    // message as a malformed one.
    std::string sizes = found != keys.end() ? found->second : "";
    for (int i = 0; i < 3 && ok; ++i) {
      const size_t comma = sizes.find(',');
      const std::string part = sizes.substr(0, comma);
      // The first two sizes must be followed by a comma and the third must not. "10,20,5" passes,
      // "10,20" fails at the second size for want of a comma, and "1,2,3,4" fails at the third for
      // having one.
      ok = (i < 2) == (comma != std::string::npos) && ParseFinite(part, box[i]) && box[i] > 0.0f;
      sizes = comma != std::string::npos ? sizes.substr(comma + 1) : "";
    }
    if (!ok) error = "box=BX,BY,BZ needs three sizes above 0";
  }
  // The key is optional; without it the flag is still written, as 0.
  if (ok && keys.count("landing") != 0) {
    const std::string& value = keys["landing"];
    ok = value == "yes" || value == "no";
    landing = value == "yes";
    if (!ok) error = "landing must be yes or no, not " + value;
  }
  if (!ok) {
    error = "windvolume " + name + ": " + error;
    return false;
  }
  // CheckPlace has made sure that there are at least four words to copy.
  std::vector<std::string> out(words.begin(), words.begin() + 4);
  out.push_back(FloatWord(Field::kBoxX, box[0]));
  out.push_back(FloatWord(Field::kBoxY, box[1]));
  out.push_back(FloatWord(Field::kBoxZ, box[2]));
  out.push_back(FloatWord(Field::kStrength, strength));
  char flag[32];
  std::snprintf(flag, sizeof flag, "0x%08X=int:%d", Field::kLandingZone, landing ? 1 : 0);
  out.push_back(flag);
  return MakePlacedObjectRecord(name, Field::kWindVolumeClass, out, property, error);
}

}  // namespace kestrel::tools
