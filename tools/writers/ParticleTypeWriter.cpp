/*
 * Builds the level stream resources of procedural particle, mesh particle and billboard types from
 * a name and a list of KEY=VALUES pairs. Each builder resets the resource, sets its id and type,
 * and splits one pair after another. Keys that hold a name or mix whole and real numbers are
 * handled in the builder itself; the others go through a table that gives the number kind, the
 * target fields and how many values are needed. Fields are appended in the order of the pairs. The
 * first bad pair ends the work with a message and leaves the resource partly filled.
 */
#include "tools/writers/ParticleTypeWriter.h"

#include <cstdint>
#include <sstream>

#include "effects/BillboardTypeFields.h"
#include "effects/ParticleTypeFields.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// Chooses the parser and the field encoding for all values of a row, so a key that mixes both
// kinds needs two rows.
enum class Kind { kInteger, kReal };

// A key and the fields its values go to, in order; 0 skips a value.
struct Key {
  const char* name;
  Kind kind;
  // The size of this list is also the largest number of values the key takes.
  std::vector<uint32_t> fields;
  size_t required;  // values that must be given (the rest are optional)
};

// An empty part between commas is kept as an empty string, while a trailing comma adds nothing:
// '1,,2' gives three values and '1,2,' gives two.
std::vector<std::string> SplitValues(const std::string& text) {
  std::vector<std::string> values;
  std::stringstream in(text);
  std::string value;
  while (std::getline(in, value, ',')) values.push_back(value);
  return values;
}

// The length is deduced, so a key over a whole id array allows as many values as the array has
// ids.
template <size_t N>
std::vector<uint32_t> Fields(const uint32_t (&ids)[N]) {
  return std::vector<uint32_t>(ids, ids + N);
}

// A required count below the number of fields makes the last values optional: lifetime and
// endscale take one or two values, spin two or three. The keys texture, sound, animation, axis and
// trail do not reach this table, because the builder takes them first; a row with one of those
// names would have no effect.
const std::vector<Key>& ProcKeys() {
  using namespace ProcParticleTypeField;
  static const std::vector<Key> keys = {
      {"priority", Kind::kInteger, {kPriority}, 1},
      {"seed", Kind::kInteger, {kRandomSeed}, 1},
      {"render", Kind::kInteger, {kRenderType}, 1},
      {"bin", Kind::kInteger, {kBinOrder}, 1},
      {"alphaclip", Kind::kInteger, {kAlphaClip}, 1},
      {"alpha", Kind::kInteger, {kStartAlphaMin, kStartAlphaMax, kEndAlpha}, 3},
      {"colour", Kind::kInteger, Fields(kStartColorMin), 3},
      {"colourmax", Kind::kInteger, Fields(kStartColorMax), 3},
      {"endcolour", Kind::kInteger, Fields(kEndColorMin), 3},
      {"endcolourmax", Kind::kInteger, Fields(kEndColorMax), 3},
      {"nofog", Kind::kInteger, {kDisableFog}, 1},
      {"fogmultiplier", Kind::kReal, {kFogMultiplier}, 1},
      {"depthbias", Kind::kReal, {kDepthBias}, 1},
      {"delay", Kind::kInteger, {kEmitDelay}, 1},
      {"rate", Kind::kInteger, {kEmitRate}, 1},
      {"lifetime", Kind::kReal, {kPartLifetime, kPartLifetimeMinFraction}, 1},
      {"syslifetime", Kind::kReal, {kSysLifetime}, 1},
      {"sizeclass", Kind::kInteger, {kPartSize}, 1},
      {"boxmin", Kind::kReal, Fields(kLocMin), 3},
      {"boxmax", Kind::kReal, Fields(kLocMax), 3},
      {"velmin", Kind::kReal, Fields(kVelMin), 3},
      {"velmax", Kind::kReal, Fields(kVelMax), 3},
      {"accel", Kind::kReal, Fields(kAccel), 3},
      {"accelend", Kind::kReal, Fields(kAccelEndRatio), 3},
      {"velend", Kind::kReal, Fields(kVelEndRatio), 3},
      {"sizemin", Kind::kReal, {kSizeMinWidth, kSizeMinHeight}, 2},
      {"sizemax", Kind::kReal, {kSizeMaxWidth, kSizeMaxHeight}, 2},
      {"endscale", Kind::kReal, {kEndScaleX, kEndScaleY}, 1},
      {"pivot", Kind::kReal, {kPivotOffsetX, kPivotOffsetY}, 2},
      {"rotation", Kind::kReal, {kRotOffsetMin, kRotOffsetMax}, 2},
      {"spin", Kind::kReal, {kSpinMin, kSpinMax, kSpinEndRatio}, 2},
      {"fade", Kind::kReal, {kFadeInStop, kFadeOutStart}, 2},
      {"orient", Kind::kInteger, {kOrientEmitter}, 1},
      {"distancefade", Kind::kReal, Fields(kClipFade), 4},
      {"heightfade", Kind::kReal, Fields(kHeightClipFade), 4},
      {"noise", Kind::kReal, {kNoiseAmplitude, kNoisePeriod, kNoiseGrowth}, 3},
      {"worldaccel", Kind::kInteger, {kWorldAccel}, 1},
      {"statebased", Kind::kInteger, {kStateBased}, 1},
      {"preroll", Kind::kInteger, {kPreRoll}, 1},
  };
  return keys;
}

// The second values of life, particlelife and speed are optional; without one, no variance field
// is written.
const std::vector<Key>& MeshKeys() {
  using namespace MeshParticleTypeField;
  static const std::vector<Key> keys = {
      {"priority", Kind::kInteger, {kPriority}, 1},
      {"limit", Kind::kInteger, {kParticleLimit}, 1},
      {"life", Kind::kReal, {kSystemLife, kSystemLifeVariance}, 1},
      {"particlelife", Kind::kReal, {kParticleLife, kParticleLifeVariance}, 1},
      {"emission", Kind::kReal, {kEmissionInterval, kEmissionCount}, 2},
      {"startpos", Kind::kReal, Fields(kStartPos), 3},
      // Half extents in x, y, z; the record's fields are in the order x, z, y.
      {"startbox", Kind::kReal, {kStartBoxXZY[0], kStartBoxXZY[2], kStartBoxXZY[1]}, 3},
      {"dir", Kind::kReal, Fields(kStartDir), 4},
      {"speed", Kind::kReal, {kStartSpeed, kStartSpeedVariance}, 1},
      {"accel", Kind::kReal, Fields(kAccel), 4},
      {"scale", Kind::kReal, Fields(kScale), 4},
      {"yaw", Kind::kReal, Fields(kYaw), 4},
      {"pitch", Kind::kReal, Fields(kPitch), 4},
      {"roll", Kind::kReal, Fields(kRoll), 4},
  };
  return keys;
}

const std::vector<Key>& BillboardKeys() {
  using namespace BillboardTypeField;
  static const std::vector<Key> keys = {
      {"render", Kind::kInteger, {kRenderType}, 1},
      {"alpha", Kind::kInteger, {kAlpha}, 1},
      {"colour", Kind::kInteger, {kRed, kGreen, kBlue}, 3},
      {"nofog", Kind::kInteger, {kDisableFog}, 1},
      {"size", Kind::kReal, {kWidth, kHeight}, 2},
      {"axistype", Kind::kInteger, {kAxisType}, 1},
      {"axispreset", Kind::kInteger, {kAxisPreset}, 1},
      {"distancefade", Kind::kReal, Fields(kClipFade), 4},
  };
  return keys;
}

// Adds the fields of one KEY=VALUES pair by the key table; false with `error`.
bool AddKeyFields(const std::vector<Key>& keys, const std::string& key, const std::string& text,
                  LevelStreamResource& resource, std::string& error) {
  for (const Key& k : keys) {
    if (key != k.name) continue;
    const std::vector<std::string> values = SplitValues(text);
    // A short but allowed list writes only the fields it has values for: spin=1,2 adds two fields
    // and no end ratio, while spin=1 fails with 'spin takes 2 to 3 values'.
    if (values.size() < k.required || values.size() > k.fields.size()) {
      error = key + " takes " + std::to_string(k.required) +
              (k.required == k.fields.size() ? "" : " to " + std::to_string(k.fields.size())) + " values";
      return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      if (k.kind == Kind::kInteger) {
        long long value = 0;
        // Parsed into a wider type than the field so that a value outside the signed 32-bit range
        // is refused, not cut. It gets the same message as text that is no number.
        if (!ParseNumber(values[i], value) || value < INT32_MIN || value > INT32_MAX) {
          error = key + " value " + values[i] + " is not a whole number";
          return false;
        }
        // The cast through int32_t keeps the two's complement bits, so -1 is stored as 0xFFFFFFFF.
        resource.fields.push_back(
            LevelStreamWords(k.fields[i], kLevelStreamNumberKind, {static_cast<uint32_t>(static_cast<int32_t>(value))}));
      } else {
        float value = 0.0f;
        if (!ParseFloat(values[i], value)) {
          error = key + " value " + values[i] + " is not a number";
          return false;
        }
        resource.fields.push_back(LevelStreamFloats(k.fields[i], {value}));
      }
    }
    return true;
  }
  error = "unknown key " + key;
  return false;
}

bool SplitPair(const std::string& pair, std::string& key, std::string& text, std::string& error) {
  // Splits at the first equals sign, so the value may hold more of them: 'sound=a=b' gives the key
  // sound and the text a=b. An empty key or value is refused.
  const size_t equals = pair.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == pair.size()) {
    error = "pair " + pair + " is not KEY=VALUES";
    return false;
  }
  key = pair.substr(0, equals);
  text = pair.substr(equals + 1);
  return true;
}

}  // namespace

// assets is appended to and not cleared, so one list can gather names over several calls. Only
// texture names go there; a sound alias is written as text into its field and not listed.
bool MakeProcParticleTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                                  LevelStreamResource& resource, std::vector<std::string>& assets,
                                  std::string& error) {
  using namespace ProcParticleTypeField;
  resource = LevelStreamResource{};
  // Here the name may also be an @number; the mesh and billboard builders pass theirs straight to
  // LevelStreamId.
  if (!LevelStreamNameOrNumber(name, resource.id)) {
    error = "particle name " + name + " is no name or @number";
    return false;
  }
  resource.type = LevelStreamId("ProcParticleType");
  for (const std::string& pair : pairs) {
    std::string key, text;
    if (!SplitPair(pair, key, text, error)) return false;
    if (key == "texture") {
      resource.fields.push_back(LevelStreamWords(kTexture, kLevelStreamIdKind, {LevelStreamId(text)}));
      assets.push_back(text);
    } else if (key == "sound") {
      resource.fields.push_back(LevelStreamText(kSoundAlias, text));
    } else if (key == "animation" || key == "axis") {
      // The type comes first, then the values it applies to.
      const std::vector<std::string> values = SplitValues(text);
      const bool animation = key == "animation";
      // A row has one number kind, so the four values are split over two one-row tables keyed type
      // and rest. animation=1,4,2,15.5 sends 1,4,2 as whole numbers and 15.5 as the real rate;
      // axis=1,0,0,1 sends 1 as the type and 0,0,1 as reals. Messages about a single value name
      // type or rest.
      const std::vector<Key> keys = {
          animation ? Key{"type", Kind::kInteger, {kIndexUVType, kHorizCount, kVertCount}, 3}
                    : Key{"type", Kind::kInteger, {kAxisType}, 1}};
      if (values.size() != 4) {
        error = key + " takes 4 values";
        return false;
      }
      // Joined again with commas because AddKeyFields splits its text itself.
      const std::string integers = animation ? values[0] + "," + values[1] + "," + values[2] : values[0];
      if (!AddKeyFields(keys, "type", integers, resource, error)) return false;
      const std::vector<Key> reals = {animation ? Key{"rest", Kind::kReal, {kUVAnimRate}, 1}
                                                : Key{"rest", Kind::kReal, Fields(kAxis), 3}};
      const std::string rest = animation ? values[3] : values[1] + "," + values[2] + "," + values[3];
      if (!AddKeyFields(reals, "rest", rest, resource, error)) return false;
    } else if (key == "trail") {
      // The length is a whole number and the spacing a real one, hence two calls. trail=8 writes
      // only the length; trail=8,0.5 writes both.
      const std::vector<std::string> values = SplitValues(text);
      if (values.empty() || values.size() > 2) {
        error = "trail takes 1 to 2 values";
        return false;
      }
      if (!AddKeyFields({Key{"trail", Kind::kInteger, {kTrailLength}, 1}}, "trail", values[0], resource, error))
        return false;
      if (values.size() == 2 &&
          !AddKeyFields({Key{"trail", Kind::kReal, {kTrailSpace}, 1}}, "trail", values[1], resource, error))
        return false;
    } else if (!AddKeyFields(ProcKeys(), key, text, resource, error)) {
      return false;
    }
  }
  return true;
}

// Same flow as the procedural builder but with its own table; mesh is the only key that adds to
// assets.
bool MakeMeshParticleTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                                  LevelStreamResource& resource, std::vector<std::string>& assets,
                                  std::string& error) {
  using namespace MeshParticleTypeField;
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("MeshParticleType");
  for (const std::string& pair : pairs) {
    std::string key, text;
    if (!SplitPair(pair, key, text, error)) return false;
    if (key == "mesh") {
      resource.fields.push_back(LevelStreamWords(kMesh, kLevelStreamIdKind, {LevelStreamId(text)}));
      assets.push_back(text);
    } else if (!AddKeyFields(MeshKeys(), key, text, resource, error)) {
      return false;
    }
  }
  return true;
}

// texture is the only key handled outside the table and the only one that adds to assets.
bool MakeBillboardTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                               LevelStreamResource& resource, std::vector<std::string>& assets, std::string& error) {
  resource = LevelStreamResource{};
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId("BillboardType");
  for (const std::string& pair : pairs) {
    std::string key, text;
    if (!SplitPair(pair, key, text, error)) return false;
    if (key == "texture") {
      resource.fields.push_back(
          LevelStreamWords(BillboardTypeField::kTexture, kLevelStreamIdKind, {LevelStreamId(text)}));
      assets.push_back(text);
    } else if (!AddKeyFields(BillboardKeys(), key, text, resource, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace kestrel::tools
