/*
 * Turns mesh and object lines into level stream resources appended to the caller's description. A
 * mesh line loads an image and stores it as one bulk field; an object line becomes a resource with
 * one field for each KEY=VALUE pair, in the order written. Names become ids through LevelStreamId,
 * and a local map remembers the declared meshes so that later objects can refer to them. Parsing
 * stops at the first bad line, with the resources of earlier lines still in the description.
 */
#include "tools/writers/StaticObjectWriter.h"

#include <map>
#include <sstream>

#include "tools/writers/SourceText.h"

namespace kestrel::tools {

bool AppendStaticObjectRecords(const std::string& text, const StaticObjectFileLoader& loadFile,
                               LevelStreamDescription& description, std::string& error) {
  namespace Ids = StaticObjectTypeField;
  // Keys are split into two tables by how the value is parsed and stored: these as integer words,
  // the next ones as floats. Keys with special values, such as mesh or fog, are handled before
  // either table is searched.
  static const std::map<std::string, uint32_t> kIntKeys = {
      {"mesh-count", Ids::kMeshCount}, {"flags", Ids::kFlags},       {"item", Ids::kItemId},
      {"amount", Ids::kAmount},        {"mp-amount", Ids::kMultiplayerAmount},
      {"value1", Ids::kPickupValues[0]}, {"value2", Ids::kPickupValues[1]},
      {"value3", Ids::kPickupValues[2]}, {"value4", Ids::kPickupValues[3]},
      {"pickup-flag", Ids::kPickupFlag}, {"thrown-life", Ids::kThrownLifeTime},
      {"recyclable", Ids::kRecyclable}};
  static const std::map<std::string, uint32_t> kFloatKeys = {
      {"thrown-friction", Ids::kThrownFriction}, {"thrown-restitution", Ids::kThrownRestitution},
      {"thrown-response", Ids::kThrownBulletResponse}, {"thrown-mass", Ids::kThrownMass}};
  // Filled as mesh lines are read, so an object can name only a mesh declared above it.
  std::map<std::string, uint32_t> meshes;
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    std::string name;
    if (!(in >> name)) return error = lines.Error(word + " needs a name"), false;
    if (word == "mesh") {
      std::string file;
      if (!(in >> file)) return error = lines.Error("mesh " + name + " needs an image file"), false;
      std::vector<uint8_t> image;
      // The loader's message comes back in error and is wrapped there with the line number.
      if (!loadFile(file, image, error)) return error = lines.Error(error), false;
      LevelStreamResource resource;
      resource.id = LevelStreamId(name);
      resource.type = LevelStreamId(kStaticMeshAssetType);
      resource.fields.push_back(LevelStreamBulk(std::move(image)));
      description.resources.push_back(std::move(resource));
      meshes[name] = LevelStreamId(name);
      continue;
    }
    if (word != "object") return error = lines.Error("unknown directive " + word), false;
    LevelStreamResource resource;
    resource.id = LevelStreamId(name);
    // The hash of the whole name is only a starting value; with a leading '@' the number after it
    // replaces the hash, so @0x10 gives id 0x10.
    if (!name.empty() && name[0] == '@' && !ParseWord(name.substr(1), resource.id)) {
      return error = lines.Error("bad object id " + name), false;
    }
    resource.type = LevelStreamId("StaticObjectType");
    std::string pair;
    while (in >> pair) {
      // The split is at the first '=', so any later one belongs to the value. Pairs are separated
      // by white space, so a value cannot contain a space.
      const size_t equals = pair.find('=');
      if (equals == std::string::npos) return error = lines.Error("expected KEY=VALUE, got " + pair), false;
      const std::string key = pair.substr(0, equals);
      const std::string value = pair.substr(equals + 1);
      uint32_t number = 0;
      if (key == "mesh") {
        // An id given with '@' skips the lookup, which lets an object use a mesh that this source
        // does not declare.
        if (!value.empty() && value[0] == '@') {
          if (!ParseWord(value.substr(1), number)) return error = lines.Error("bad mesh id " + value), false;
        } else if (auto found = meshes.find(value); found != meshes.end()) {
          number = found->second;
        } else {
          return error = lines.Error("mesh " + value + " is not declared"), false;
        }
        resource.fields.push_back(LevelStreamWords(Ids::kMesh, kLevelStreamIdKind, {number}));
      } else if (key == "lighting" || key == "fog") {
        if (value != "off" && value != "on") return error = lines.Error(key + " is on or off"), false;
        const uint32_t id = key == "lighting" ? Ids::kLightingOff : Ids::kFogOff;
        // The field records the off state, so the value is inverted: lighting=off stores 1 and
        // lighting=on stores 0.
        resource.fields.push_back(LevelStreamWords(id, kLevelStreamNumberKind, {value == "off" ? 1u : 0u}));
      } else if (key == "pickup" || key == "thrown-type" || key == "motion") {
        const uint32_t id = key == "pickup" ? Ids::kPickupKindName : key == "motion" ? Ids::kMotion : Ids::kThrownType;
        // A name, or @ and the id itself (the pickup kinds whose names are not known).
        number = LevelStreamId(value);
        if (!value.empty() && value[0] == '@' && !ParseWord(value.substr(1), number)) {
          return error = lines.Error("bad id " + value + " for " + key), false;
        }
        resource.fields.push_back(LevelStreamWords(id, kLevelStreamIdKind, {number}));
      } else if (auto real = kFloatKeys.find(key); real != kFloatKeys.end()) {
        float x = 0;
        if (!ParseFloat(value, x)) return error = lines.Error("bad number " + value + " for " + key), false;
        resource.fields.push_back(LevelStreamFloats(real->second, {x}));
      } else if (auto found = kIntKeys.find(key); found != kIntKeys.end()) {
        if (!ParseWord(value, number)) return error = lines.Error("bad number " + value + " for " + key), false;
        resource.fields.push_back(LevelStreamWords(found->second, kLevelStreamNumberKind, {number}));
      } else {
        return error = lines.Error("unknown key " + key), false;
      }
    }
    // Reached only when all pairs on the line were accepted, so a half-read object is not
    // appended.
    description.resources.push_back(std::move(resource));
  }
  return true;
}

}  // namespace kestrel::tools
