/*
 * Turns readable occluder text into records in memory, and each record into one level stream
 * resource. The parser keeps no state but the list itself: an occluder line appends a record, and
 * the directives after it fill the last one. Values stay optional between the two steps, so the
 * resource can tell a field that was given from one that was not.
 */
#include "tools/writers/OccluderWriter.h"

#include <sstream>

#include "tools/writers/SourceText.h"
#include "world/SphericalCardOccluderFields.h"

namespace kestrel::tools {

namespace {

namespace Field = SphericalCardOccluderField;

constexpr uint32_t kWordKind = 1;

// Stops at the first value that fails. The parser then gives up on the line, so partly read values
// never reach a record.
bool ReadFloats(std::istringstream& in, float* out, int count) {
  for (int i = 0; i < count; ++i)
    if (!(in >> out[i])) return false;
  return true;
}

void AddFloats(LevelStreamResource& resource, uint32_t id, const float* values, int count) {
  resource.fields.push_back(LevelStreamFloats(id, std::vector<float>(values, values + count)));
}

void AddFlag(LevelStreamResource& resource, uint32_t id, bool on) {
  resource.fields.push_back(LevelStreamWords(id, kWordKind, {on ? 1u : 0u}));
}

}  // namespace

// On failure the records read before the bad line stay in the list, so only a true result means a
// complete one.
bool ParseOccluderSource(const std::string& text, std::vector<OccluderSource>& occluders, std::string& error) {
  occluders.clear();
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "occluder") {
      OccluderSource occluder;
      if (!(in >> occluder.name)) return error = lines.Error("occluder needs a name"), false;
      occluders.push_back(occluder);
      continue;
    }
    if (occluders.empty()) return error = lines.Error("'" + word + "' before the first occluder"), false;
    OccluderSource& occluder = occluders.back();
    bool ok = true;
    float v[5] = {};
    // The read sits inside the condition: when a known word has bad numbers, ok turns false, no
    // later branch matches, and the unknown directive branch is skipped because it tests ok. The
    // line 'radius x' therefore ends at the 'cannot read' error below.
    if (word == "centre" && (ok = ReadFloats(in, v, 3))) {
      occluder.centre = {v[0], v[1], v[2]};
    } else if (word == "radius" && (ok = ReadFloats(in, v, 1))) {
      occluder.radius = v[0];
    } else if (word == "near" && (ok = ReadFloats(in, v, 1))) {
      occluder.nearOffset = v[0];
    } else if (word == "far" && (ok = ReadFloats(in, v, 1))) {
      occluder.farOffset = v[0];
    } else if (word == "trigger" && (ok = ReadFloats(in, v, 5))) {
      occluder.triggerCentre = {v[0], v[1], v[2]};
      occluder.triggerInnerRadius = v[3];
      occluder.triggerOuterRadius = v[4];
    } else if (word == "eye" && (ok = ReadFloats(in, v, 3))) {
      occluder.fixedEye = {v[0], v[1], v[2]};
    } else if (word == "farplane") {
      occluder.farPlane = true;
    } else if (word == "nearonly") {
      occluder.nearPlaneOnly = true;
    } else if (ok) {
      return error = lines.Error("unknown directive '" + word + "'"), false;
    }
    std::string extra;
    // Leftover words are refused too, so 'radius 5 6' and 'farplane 1' are errors.
    if (!ok || in >> extra) return error = lines.Error("cannot read '" + word + "'"), false;
  }
  return true;
}

LevelStreamResource MakeOccluderResource(const OccluderSource& occluder) {
  LevelStreamResource resource;
  resource.id = LevelStreamId(occluder.name);
  resource.type = LevelStreamId("SphericalCardOccluderType");
  if (occluder.centre) AddFloats(resource, Field::kCentre, occluder.centre->data(), 3);
  if (occluder.radius) AddFloats(resource, Field::kRadius, &*occluder.radius, 1);
  if (occluder.nearOffset) AddFloats(resource, Field::kNearOffset, &*occluder.nearOffset, 1);
  if (occluder.farOffset) AddFloats(resource, Field::kFarOffset, &*occluder.farOffset, 1);
  if (occluder.triggerCentre) AddFloats(resource, Field::kTriggerCentre, occluder.triggerCentre->data(), 3);
  if (occluder.triggerInnerRadius) AddFloats(resource, Field::kTriggerInnerRadius, &*occluder.triggerInnerRadius, 1);
  if (occluder.triggerOuterRadius) AddFloats(resource, Field::kTriggerOuterRadius, &*occluder.triggerOuterRadius, 1);
  if (occluder.fixedEye) AddFloats(resource, Field::kFixedEyePosition, occluder.fixedEye->data(), 3);
  AddFlag(resource, Field::kFarPlane, occluder.farPlane);
  // Derived from the eye itself, so the flag and the position field cannot disagree.
  AddFlag(resource, Field::kUseFixedEye, occluder.fixedEye.has_value());
  AddFlag(resource, Field::kNearPlaneOnly, occluder.nearPlaneOnly);
  return resource;
}

}  // namespace kestrel::tools
