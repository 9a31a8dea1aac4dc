/*
 * Converts hit-box source lines into one big-endian binary block. ParseHitBoxSource checks each
 * line and appends a HitBoxSource; WriteHitBoxData then lays out a header, the fixed-size boxes
 * and the joint names, linking each box to its name by offset. Both keep to the same limit on the
 * number of boxes.
 */
#include "tools/writers/HitBoxWriter.h"

#include <cmath>
#include <cstddef>

#include "anim/CharacterCollisionData.h"
#include "core/BigEndian.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

using ORVO::Character::CollisionBox;
using ORVO::Character::CollisionData;

// The count is stored in a single byte of the header, which can hold no more.
constexpr size_t kMaxBoxes = 255;

void PutFloats(std::vector<uint8_t>& out, size_t at, const float (&values)[3]) {
  for (int i = 0; i < 3; ++i) kestrel::StoreBEFloat(out.data() + at + 4 * i, values[i]);
}

}  // namespace

bool ParseHitBoxSource(const std::string& text, std::vector<HitBoxSource>& boxes, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word != "box") return error = lines.Error("unknown directive " + word), false;
    HitBoxSource box;
    if (!(in >> box.joint >> box.sizes[0] >> box.sizes[1] >> box.sizes[2]))
      return error = lines.Error("box needs JOINT SX SY SZ"), false;
    // The centre is all or nothing: with no further number it stays at the origin, but one or two
    // numbers without the third are an error.
    if (in >> box.position[0] && !(in >> box.position[1] >> box.position[2]))
      return error = lines.Error("a box's centre needs X Y Z"), false;
    for (float size : box.sizes) {
      // Written as !(size > 0) so that NaN fails as well as zero and negatives; isfinite then
      // refuses infinity.
      if (!(size > 0.0f) || !std::isfinite(size)) return error = lines.Error("box sizes must be positive"), false;
    }
    if (boxes.size() == kMaxBoxes) return error = lines.Error("more than 255 boxes"), false;
    boxes.push_back(box);
  }
  return true;
}

std::vector<uint8_t> WriteHitBoxData(const std::vector<HitBoxSource>& boxes) {
  // Callers may pass a list that did not come from the parser, so the limit is applied again and
  // extra boxes are dropped.
  const size_t count = boxes.size() < kMaxBoxes ? boxes.size() : kMaxBoxes;
  // All boxes get their room before any name is appended, so box offsets stay fixed while the
  // names grow the vector behind them.
  std::vector<uint8_t> out(sizeof(CollisionData) + count * sizeof(CollisionBox), 0);
  out[2] = static_cast<uint8_t>(count);
  for (size_t i = 0; i < count; ++i) {
    const HitBoxSource& source = boxes[i];
    const size_t at = sizeof(CollisionData) + i * sizeof(CollisionBox);
    const float right[3] = {1, 0, 0}, front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    PutFloats(out, at + offsetof(CollisionBox, sizes), source.sizes);
    PutFloats(out, at + offsetof(CollisionBox, right), right);
    PutFloats(out, at + offsetof(CollisionBox, front), front);
    PutFloats(out, at + offsetof(CollisionBox, up), up);
    PutFloats(out, at + offsetof(CollisionBox, position), source.position);
    // Must run before the insert: the current size is where this name is about to start. After the
    // name "head" the next one starts 5 bytes later, 4 letters and the zero.
    kestrel::StoreBE32(out.data() + at + offsetof(CollisionBox, jointName), static_cast<uint32_t>(out.size()));
    out.insert(out.end(), source.joint.begin(), source.joint.end());
    out.push_back(0);
  }
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

}  // namespace kestrel::tools
