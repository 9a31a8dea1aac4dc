#include "tools/writers/SkeletonWriter.h"

#include <algorithm>
#include <cstring>

#include "core/CRC32.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutFloat(std::vector<uint8_t>& out, size_t at, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(out, at, bits);
}
size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

}  // namespace

bool ParseSkeletonSource(const std::string& text, SkeletonSource& source, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "joint") {
      SkeletonJointSource joint;
      long long parent = 0;
      std::string parentWord;
      if (!(in >> joint.name >> parentWord) || !ParseNumber(parentWord, parent) ||
          !(in >> joint.position[0] >> joint.position[1] >> joint.position[2])) {
        return error = lines.Error("joint needs NAME PARENT X Y Z"), false;
      }
      joint.parent = static_cast<int32_t>(parent);
      source.joints.push_back(joint);
    } else if (word == "count") {
      long long n = 0;
      std::string value;
      if (!(in >> value) || !ParseNumber(value, n)) return error = lines.Error("count needs a number"), false;
      source.countSet = true;
      source.count = static_cast<uint16_t>(n);
    } else {
      return error = lines.Error("unknown directive " + word), false;
    }
  }
  return true;
}

std::vector<uint8_t> WriteSkeletonImage(const SkeletonSource& source) {
  const size_t n = source.joints.size();
  const size_t table = 12 + 4 * n;
  size_t at = Align4(std::max(table, n > 0 ? 16 + 88 * (n - 1) : table));
  std::vector<uint8_t> out(at, 0);
  out[8] = static_cast<uint8_t>((source.countSet ? source.count : n) >> 8);
  out[9] = static_cast<uint8_t>(source.countSet ? source.count : n);
  for (size_t j = 0; j < n; ++j) {
    const SkeletonJointSource& joint = source.joints[j];
    Put32(out, 12 + 4 * j, static_cast<uint32_t>(at));
    const size_t nameAt = at + 88;
    out.resize(Align4(nameAt + joint.name.size() + 1), 0);
    // The inverse bind matrix of an unrotated joint: a translation by -position.
    for (int d = 0; d < 4; ++d) PutFloat(out, at + 20 * d, 1.0f);
    for (int c = 0; c < 3; ++c) PutFloat(out, at + 48 + 4 * c, -joint.position[c]);
    Put32(out, at + 64, static_cast<uint32_t>(nameAt));
    Put32(out, at + 68, static_cast<uint32_t>(joint.name.size()));
    Put32(out, at + 72, ZQ::CRC32::CalcString(joint.name.c_str()));
    Put32(out, at + 76, static_cast<uint32_t>(joint.parent));
    std::memcpy(out.data() + nameAt, joint.name.data(), joint.name.size());
    at = out.size();
  }
  return out;
}

}  // namespace kestrel::tools
