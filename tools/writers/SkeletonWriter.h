#pragma once
// Builds a skeleton data image (see anim/SkeletonData.h) from a readable source, one
// joint a line, in joint order:
//
//   joint NAME PARENT X Y Z    a joint whose bind pose puts it at (X, Y, Z) in model
//                              space, unrotated; PARENT is an earlier joint's index
//                              or -1
//   count N                    the joint-count word (default: the joints given)
//
// Joint records follow the header, table and the skeleton data's own region (16 + 88
// (n - 1) bytes), each followed by its name; still-pose channels are not written
// (null offsets).

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct SkeletonJointSource {
  std::string name;
  int32_t parent = -1;
  float position[3] = {};
};

struct SkeletonSource {
  std::vector<SkeletonJointSource> joints;
  bool countSet = false;
  uint16_t count = 0;
};

bool ParseSkeletonSource(const std::string& text, SkeletonSource& source, std::string& error);
std::vector<uint8_t> WriteSkeletonImage(const SkeletonSource& source);

}  // namespace kestrel::tools
