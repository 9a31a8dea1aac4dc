#pragma once
// Builds a skeleton data image (see anim/data/SkeletonData.h) from a readable source,
// one joint a line, in joint order:
//
//   joint NAME PARENT X Y Z    a joint whose bind pose puts it at (X, Y, Z) in model
//                              space, unrotated; PARENT is an earlier joint's index
//                              or -1; a NAME @ID gives the joint's id itself
//                              (otherwise the CRC-32 of NAME)
//   count N                    the joint-count word (default: the joints given)
//
// Joint records follow the header, table and the skeleton data's own region (16 + 88
// (n - 1) bytes), each followed by its name and its still-pose channels: the joint
// unrotated, at its position less its parent's (the codecs' cheapest form, equal
// channels shared). The inverse bind matrix is the translation by -position.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct SkeletonJointSource {
  std::string name;
  // The id given by an @ID name; else the CRC-32 of the name.
  bool idGiven = false;
  uint32_t id = 0;
  int32_t parent = -1;
  float position[3] = {};
};

struct SkeletonSource {
  std::vector<SkeletonJointSource> joints;
  bool countSet = false;
  uint16_t count = 0;
};

bool ParseSkeletonSource(const std::string& text, SkeletonSource& source, std::string& error);
// Empty when the image cannot be laid out (no joint).
std::vector<uint8_t> WriteSkeletonImage(const SkeletonSource& source);

}  // namespace kestrel::tools
