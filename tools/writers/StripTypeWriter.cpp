/*
 * Checks the KEY=VALUE pairs of one strip type and turns each into a field of a level stream
 * record. The record opens with its identifier, and the other fields follow in the order the pairs
 * were given. Optional keys that are absent leave no field behind, so their defaults are up to the
 * reader.
 */
#include "tools/writers/StripTypeWriter.h"

#include <set>

#include "render/CStripManager.h"
#include "render/StripTypeFields.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

// `resource` is reset on entry while `assets` is only appended to, and a failure can leave both
// partly filled.
bool MakeStripTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::vector<std::string>& assets, std::string& error) {
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("StripType");
  resource.fields.push_back(LevelStreamWords(StripTypeField::kIdentifier, kLevelStreamIdKind, {LevelStreamId(name)}));
  bool textured = false, wide = false;
  std::set<std::string> given;
  for (const std::string& pair : pairs) {
    std::string key, text;
    if (!SplitKeyValue(pair, key, text) || text.empty()) return error = "strip pair " + pair + " is not KEY=VALUE", false;
    // A second value would be a second field of the record, and the reader would keep
    // the later one without a word.
    if (!given.insert(key).second) return error = "strip " + name + " gives " + key + "= twice", false;
    float value = 0.0f;
    long long count = 0;
    // Each branch tests the key together with its value's range, so an unknown key and a bad value
    // both fall through to the one error at the end. For example, width=0 parses but fails the
    // test above 0 and is refused there.
    if (key == "texture") {
      resource.fields.push_back(LevelStreamWords(StripTypeField::kAsset, kLevelStreamIdKind, {LevelStreamId(text)}));
      assets.push_back(text);
      textured = true;
    } else if (key == "width" && ParseFloat(text, value) && value > 0.0f) {
      resource.fields.push_back(LevelStreamFloats(StripTypeField::kWidth, {value}));
      wide = true;
    } else if (key == "height" && ParseFloat(text, value)) {
      resource.fields.push_back(LevelStreamFloats(StripTypeField::kHeight, {value}));
    } else if (key == "lifetime" && ParseFloat(text, value) && value >= 0.0f) {
      resource.fields.push_back(LevelStreamFloats(StripTypeField::kLifetime, {value}));
    } else if (key == "max" && ParseNumber(text, count) && count >= 1 && count <= CStripManager::kMaxPoolSize) {
      resource.fields.push_back(
          LevelStreamWords(StripTypeField::kMaxStrips, kLevelStreamNumberKind, {static_cast<uint32_t>(count)}));
    } else {
      return error = "strip pair " + pair +
                     " is not texture=ASSET, width=X above 0, height=X, lifetime=SECONDS of 0 or more or max=N from 1 to " +
                     std::to_string(CStripManager::kMaxPoolSize),
             false;
    }
  }
  if (!textured || !wide) return error = "strip " + name + " needs texture= and width=", false;
  return true;
}

}  // namespace kestrel::tools
