#pragma once
// Builds a character collision block (see world/CharacterCollisionData.h): hit boxes
// on a character's joints, each box's axes along its joint's own. One directive a
// line, '#' starts a comment:
//
//   box JOINT SX SY SZ [X Y Z]   a box of full sizes SX, SY, SZ centred at (X, Y, Z)
//                                in the frame of joint JOINT (default its origin)
//
// The joint names follow the boxes, each zero-terminated and padded to 4 bytes, in box
// order.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct CharacterCollisionBox {
  std::string joint;
  float sizes[3] = {};
  float position[3] = {};
};

// At most 255 boxes; false with `error` naming the line otherwise.
bool ParseCharacterCollisionSource(const std::string& text, std::vector<CharacterCollisionBox>& boxes,
                                   std::string& error);
std::vector<uint8_t> WriteCharacterCollisionBlock(const std::vector<CharacterCollisionBox>& boxes);

}  // namespace kestrel::tools
