#pragma once
// Builds a character's hit boxes as character collision data (see
// anim/CharacterCollisionData.h) from a readable source, one box a line:
//
//   box JOINT SX SY SZ [X Y Z]   a box of full sizes SX, SY, SZ along the joint's own
//                                axes, centred at (X, Y, Z) in the joint's frame (its
//                                origin by default)
//
// The joint names follow the boxes, each ending in a zero; a box's name word holds
// its name's offset from the block's start, which the loader resolves. At most 255
// boxes.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct HitBoxSource {
  std::string joint;
  float sizes[3] = {};
  float position[3] = {};
};

// False with `error` set ("line N: ...") on a line it cannot use.
bool ParseHitBoxSource(const std::string& text, std::vector<HitBoxSource>& boxes, std::string& error);
std::vector<uint8_t> WriteHitBoxData(const std::vector<HitBoxSource>& boxes);

}  // namespace kestrel::tools
