/*
 * Turns the words of one ragdoll source line into a level-stream record. MakeRagdollResource picks
 * the record type from the directive, writes the values that stand at fixed positions, and hands
 * the remaining KEY=VALUE words to AddPairs, which looks them up in the key table for that kind of
 * record. Nothing is kept between calls. Callers need IsRagdollDirective first, because
 * MakeRagdollResource builds a joint for a directive it does not recognise.
 */
#include "tools/writers/RagdollWriter.h"

#include <sstream>

#include "anim/RagdollFields.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {
namespace {

// N comma-separated numbers; a vector of 4 gets a fourth 0 when only 3 are given.
bool ParseVector(const std::string& text, size_t count, std::vector<float>& values) {
  // Parts are parsed left to right and the count is checked at the end, so an empty text yields no
  // values and fails.
  values.clear();
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    float value = 0.0f;
    if (!ParseFloat(part, value)) return false;
    values.push_back(value);
  }
  // For count 4, "1,2,3" becomes 1, 2, 3, 0, which lets pivots and axes be written as X,Y,Z
  // although their fields hold four floats.
  if (count == 4 && values.size() == 3) values.push_back(0.0f);
  return values.size() == count;
}

// One accepted key: the word in the source, the field it fills and how many floats that field must
// have.
struct RagdollKey {
  const char* name;
  uint32_t field;
  size_t count;  // floats
};

constexpr RagdollKey kBodyKeys[] = {
    {"mass", RagdollField::Body::kMass, 1},
    {"radius", RagdollField::Body::kRadius, 1},
    {"linear-damping", RagdollField::Body::kLinearDamping, 1},
    {"angular-damping", RagdollField::Body::kAngularDamping, 1},
    {"friction", RagdollField::Body::kFriction, 1},
    {"restitution", RagdollField::Body::kRestitution, 1},
    {"a", RagdollField::Body::kVertexA, 3},
    {"b", RagdollField::Body::kVertexB, 3},
    {"position", RagdollField::Body::kPosition, 3},
    {"rotation", RagdollField::Body::kRotation, 4},
};
// "friction" here fills a different field from the body key of the same name, so each directive
// has to search its own table.
constexpr RagdollKey kJointKeys[] = {
    {"pivot-a", RagdollField::Joint::kPivotInA, 4},
    {"pivot-b", RagdollField::Joint::kPivotInB, 4},
    {"friction", RagdollField::Joint::kMaxFrictionTorque, 1},
    {"twist-a", RagdollField::Ragdoll::kTwistAxisInA, 4},
    {"twist-b", RagdollField::Ragdoll::kTwistAxisInB, 4},
    {"plane-a", RagdollField::Ragdoll::kPlaneAxisInA, 4},
    {"plane-b", RagdollField::Ragdoll::kPlaneAxisInB, 4},
    {"cone", RagdollField::Ragdoll::kConeAngle, 1},
    {"plane-min", RagdollField::Ragdoll::kPlaneMinAngle, 1},
    {"plane-max", RagdollField::Ragdoll::kPlaneMaxAngle, 1},
    {"twist-min", RagdollField::Ragdoll::kTwistMinAngle, 1},
    {"twist-max", RagdollField::Ragdoll::kTwistMaxAngle, 1},
};
// Pivots and friction use the same Joint fields as kJointKeys; the axes and limits belong to the
// hinge.
constexpr RagdollKey kHingeKeys[] = {
    {"pivot-a", RagdollField::Joint::kPivotInA, 4},
    {"pivot-b", RagdollField::Joint::kPivotInB, 4},
    {"friction", RagdollField::Joint::kMaxFrictionTorque, 1},
    {"v1", RagdollField::Hinge::kAxes[0], 4},
    {"v2", RagdollField::Hinge::kAxes[1], 4},
    {"v3", RagdollField::Hinge::kAxes[2], 4},
    {"v4", RagdollField::Hinge::kAxes[3], 4},
    {"v5", RagdollField::Hinge::kAxes[4], 4},
    {"min", RagdollField::Hinge::kMinAngle, 1},
    {"max", RagdollField::Hinge::kMaxAngle, 1},
};

// Reads the words from `first` on as KEY=VALUE and appends one float field for each, in the order
// written. N is deduced from the table, so a key can be added to a table without touching this
// code.
template <size_t N>
bool AddPairs(const std::string& directive, const RagdollKey (&keys)[N], const std::vector<std::string>& words, size_t first,
              LevelStreamResource& resource, std::string& error) {
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& pair = words[i];
    const size_t equals = pair.find('=');
    // Without an '=', `equals` is npos and the key is the whole word, so a bare "mass" does match
    // a table entry.
    const std::string key = pair.substr(0, equals);
    const RagdollKey* found = nullptr;
    for (const RagdollKey& entry : keys) {
      if (key == entry.name) found = &entry;
    }
    // The npos test rejects that bare word before `equals + 1` is used, which would wrap to 0 and
    // parse the key itself as the value.
    if (found == nullptr || equals == std::string::npos) {
      error = "unknown " + directive + " key " + pair;
      return false;
    }
    std::vector<float> values;
    // "a=1,2,3" passes for a count of 3, while "mass=1,2" fails because two values do not match a
    // count of 1.
    if (!ParseVector(pair.substr(equals + 1), found->count, values)) {
      error = directive + " value " + pair + " is not " +
              (found->count == 1 ? std::string("a number") : std::to_string(found->count) + " numbers X,Y,...");
      return false;
    }
    resource.fields.push_back(LevelStreamFloats(found->field, values));
  }
  return true;
}

}  // namespace

bool IsRagdollDirective(const std::string& directive) {
  return directive == "ragdolldefinition" || directive == "ragdollbody" || directive == "ragdolljoint" ||
         directive == "ragdollhinge";
}

bool MakeRagdollResource(const std::string& directive, const std::vector<std::string>& words,
                         LevelStreamResource& resource, std::string& error) {
  // Clears what the caller's resource held, so fields of an earlier record cannot carry over.
  resource = LevelStreamResource{};
  if (words.empty() || !LevelStreamNameOrNumber(words[0], resource.id)) {
    error = directive + " needs NAME";
    return false;
  }
  if (directive == "ragdolldefinition") {
    resource.type = RagdollField::kDefinitionType;
    std::vector<uint32_t> values;
    for (size_t i = 1; i < words.size(); ++i) {
      uint32_t value = 0;
      if (!ParseWord(words[i], value)) {
        error = "ragdolldefinition value " + words[i] + " is not a 32-bit integer";
        return false;
      }
      values.push_back(value);
    }
    // Checked after the loop, so a word that is no integer is reported by itself before a wrong
    // number of values is.
    if (values.size() != 3) {
      error = "ragdolldefinition needs NAME A B C";
      return false;
    }
    for (int i = 0; i < 3; ++i) {
      resource.fields.push_back(LevelStreamWords(RagdollField::kDefinitionValues[i], kLevelStreamNumberKind, {values[i]}));
    }
    return true;
  }
  if (directive == "ragdollbody") {
    resource.type = RagdollField::kRigidBodyType;
    return AddPairs(directive, kBodyKeys, words, 1, resource, error);
  }
  const bool hinge = directive == "ragdollhinge";
  resource.type = hinge ? RagdollField::kLimitedHingeType : RagdollField::kConstraintType;
  uint32_t bodies[2] = {};
  // The size test comes first because the later operands index words[1] and words[2].
  if (words.size() < 3 || !LevelStreamNameOrNumber(words[1], bodies[0]) || !LevelStreamNameOrNumber(words[2], bodies[1])) {
    error = directive + " needs NAME BODYA BODYB";
    return false;
  }
  resource.fields.push_back(LevelStreamWords(RagdollField::Joint::kBodyA, kLevelStreamIdKind, {bodies[0]}));
  resource.fields.push_back(LevelStreamWords(RagdollField::Joint::kBodyB, kLevelStreamIdKind, {bodies[1]}));
  // Words 0 to 2 are the name and the two bodies, so the pairs start at 3.
  return hinge ? AddPairs(directive, kHingeKeys, words, 3, resource, error)
               : AddPairs(directive, kJointKeys, words, 3, resource, error);
}

}  // namespace kestrel::tools
