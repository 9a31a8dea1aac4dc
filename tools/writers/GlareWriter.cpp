/*
 * Turns glare descriptions into two kinds of level data. MakeGlareTypeResource walks the pairs in
 * order and appends stream fields to one resource, gathering texture names on the side.
 * MakeGlareObjectRecord rearranges a position and a kind name into the words
 * MakePlacedObjectRecord takes. Both stop at the first problem with a message in `error`.
 */
#include "tools/writers/GlareWriter.h"

#include <cstdio>
#include <sstream>

#include "effects/GlareClass.h"
#include "effects/GlareTypeFields.h"
#include "tools/writers/NamesWithCrc.h"
#include "tools/writers/PlacedTriggerWriter.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

// VALUES: exactly `count` numbers separated by commas.
bool ParseFloats(const std::string& text, size_t count, std::vector<float>& values) {
  values.clear();
  std::istringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    float value = 0.0f;
    if (!ParseFloat(item, value)) return false;
    values.push_back(value);
  }
  // Too few and too many numbers both fail, so callers may index the values they asked for without
  // checking the size again.
  return values.size() == count;
}

}  // namespace

bool MakeGlareTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::vector<std::string>& assets, std::string& error) {
  // A reused resource keeps no old fields, while `assets` is only appended to and can gather names
  // over several calls.
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("GlareType");
  for (const std::string& pair : pairs) {
    const size_t equals = pair.find('=');
    // Both sides of the first '=' must be non-empty; a later '=' stays in the value.
    if (equals == std::string::npos || equals == 0 || equals + 1 == pair.size())
      return error = "glare pair " + pair + " is not KEY=VALUES", false;
    const std::string key = pair.substr(0, equals), text = pair.substr(equals + 1);
    std::vector<float> values;
    if (key == "texture") {
      resource.fields.push_back(LevelStreamWords(GlareTypeField::kImageAsset, kLevelStreamIdKind, {LevelStreamId(text)}));
      assets.push_back(text);
    } else if (key == "size" && ParseFloats(text, 1, values)) {
      resource.fields.push_back(LevelStreamFloats(GlareTypeField::kSize, values));
    } else if (key == "fade" && ParseFloats(text, 2, values)) {
      // One pair becomes two fields: fade=50,200 gives kFadeStart 50 and kFadeEnd 200.
      resource.fields.push_back(LevelStreamFloats(GlareTypeField::kFadeStart, {values[0]}));
      resource.fields.push_back(LevelStreamFloats(GlareTypeField::kFadeEnd, {values[1]}));
    } else if (key == "angles" && ParseFloats(text, 2, values)) {
      resource.fields.push_back(LevelStreamFloats(GlareTypeField::kInnerAngle, {values[0]}));
      resource.fields.push_back(LevelStreamFloats(GlareTypeField::kOuterAngle, {values[1]}));
    } else {
      // A known key with the wrong number of values lands here too, since the count is part of
      // each branch's condition: fade=10 is refused like an unknown key.
      return error = "glare pair " + pair + " is not texture=, size=X, fade=START,END or angles=INNER,OUTER", false;
    }
  }
  return true;
}

bool MakeGlareObjectRecord(const std::string& name, const std::string& kind, const std::vector<std::string>& words,
                           PropertyRecordSource& property, std::string& error) {
  if (words.size() != 3) return error = "glaresource " + name + " needs KIND X Y Z", false;
  char field[16];
  // The prefix, eight digits and the ending zero take 11 of the 16 bytes.
  std::snprintf(field, sizeof field, "0x%08X", GlareClass::kKindNameField);
  const std::vector<std::string> placed = {words[0], words[1], words[2], "0", std::string(field) + "=text:" + kind};
  return MakePlacedObjectRecord(name, NameWithCrc("Glare", GlareClass::kClassKey), placed, property, error);
}

}  // namespace kestrel::tools
