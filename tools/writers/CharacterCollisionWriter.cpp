/*
 * Reads box lines into records and lays those records out as one binary block. The block is a
 * header, a fixed-size array of boxes, then the joint names; each box refers to its name by offset
 * from the block's start. The parser's limits on count and values are what the writer relies on,
 * as it checks nothing itself.
 */
#include "tools/writers/CharacterCollisionWriter.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tools/writers/SourceText.h"
#include "world/CharacterCollisionData.h"

namespace kestrel::tools {

bool ParseCharacterCollisionSource(const std::string& text, std::vector<CharacterCollisionBox>& boxes,
                                   std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word != "box") return error = lines.Error("unknown directive " + word), false;
    CharacterCollisionBox box;
    if (!(in >> box.joint >> box.sizes[0] >> box.sizes[1] >> box.sizes[2]))
      return error = lines.Error("box needs JOINT SX SY SZ"), false;
    // Takes all remaining words, so one, two or four numbers are refused as well as bad ones. With
    // none, the position stays at zero.
    std::vector<std::string> position{std::istream_iterator<std::string>(in), {}};
    if (!position.empty() && (position.size() != 3 || !ParseFloat(position[0], box.position[0]) ||
                              !ParseFloat(position[1], box.position[1]) || !ParseFloat(position[2], box.position[2])))
      return error = lines.Error("a box position needs X Y Z"), false;
    for (float value : {box.sizes[0], box.sizes[1], box.sizes[2], box.position[0], box.position[1], box.position[2]})
      if (!std::isfinite(value)) return error = lines.Error("box values must be finite"), false;
    if (!(box.sizes[0] > 0 && box.sizes[1] > 0 && box.sizes[2] > 0))
      return error = lines.Error("box sizes must be positive"), false;
    // The block stores the count in one byte. Boxes are appended, so those already in the vector
    // count towards the limit.
    if (boxes.size() == 255) return error = lines.Error("more than 255 boxes"), false;
    boxes.push_back(box);
  }
  return true;
}

std::vector<uint8_t> WriteCharacterCollisionBlock(const std::vector<CharacterCollisionBox>& boxes) {
  using ORVO::Character::CollisionBox;
  // Header and box array are sized at once, zero-filled; only names are appended, so box positions
  // stay fixed.
  std::vector<uint8_t> out(sizeof(ORVO::Character::CollisionData) + sizeof(CollisionBox) * boxes.size(), 0);
  out[2] = static_cast<uint8_t>(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    CollisionBox box{};
    for (int c = 0; c < 3; ++c) {
      box.sizes[c] = boxes[i].sizes[c];
      box.right[c] = c == 0 ? 1.0f : 0.0f;
      box.front[c] = c == 1 ? 1.0f : 0.0f;
      box.up[c] = c == 2 ? 1.0f : 0.0f;
      box.position[c] = boxes[i].position[c];
    }
    // Each name follows the last, at the 4-byte boundary where the restore expects it.
    box.jointName.characters.setAddress(static_cast<uint32_t>(out.size()));
    // The length leaves out the zero byte and the padding: "Head" has length 4 but takes 8 bytes.
    box.jointName.length = static_cast<uint32_t>(boxes[i].joint.size());
    // The destination is worked out afresh for each box, because appending a name can move the
    // vector's storage.
    std::memcpy(&out[sizeof(ORVO::Character::CollisionData) + sizeof(CollisionBox) * i], &box, sizeof box);
    out.insert(out.end(), boxes[i].joint.begin(), boxes[i].joint.end());
    out.push_back(0);
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

}  // namespace kestrel::tools
