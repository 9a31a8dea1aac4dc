/*
 * Turns clip source text into a bank image in two passes. ParseSource collects clips, their key
 * frames and their joints' raw rotations and positions; Write then sorts them by id, checks the
 * counts, picks or forces a codec for each channel and lays the blocks out through an
 * ImageBuilder. Blocks are joined by patching pointers into blocks already added, starting at the
 * root. Write also sets a program-wide current key list while it compresses a clip, which
 * BuildClipBank clears, along with the channel sharing, once Write returns.
 */
#include "tools/writers/ClipBankWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <set>

#include "anim/data/AnimationData.h"
#include "anim/data/RotationChannels.h"
#include "anim/data/ScalarChannels.h"
#include "anim/data/VectorChannels.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "tools/writers/ChannelImage.h"
#include "tools/writers/ImageBuilder.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

using ORVO::Character::Evaluator;
using Quaternion = std::array<float, 4>;
using Position = std::array<float, 3>;

// One joint as read. Rotations and positions grow by one for each line and are matched to the
// clip's keys by index, so their order is the source's order. The line number is kept because the
// counts are checked only in Write, after the text has been left behind.
struct JointSource {
  std::string name;
  uint32_t id = 0;
  int line = 0;
  std::vector<Quaternion> rotations;
  std::vector<Position> positions;
  std::string rotationCodec = "auto";
  std::string positionCodec = "auto";
  // Set for an axis given by poscubic; that axis then takes its four coefficients and ignores both
  // the pos lines and the codec.
  bool cubic[3] = {};
  float coefficients[3][4] = {};
};

// One clip as read. Its id, not its name, decides its place in the bank and whether it clashes
// with another clip.
struct ClipSource {
  std::string name;
  uint32_t id = 0;
  int line = 0;
  float duration = 0.0f;
  std::vector<uint16_t> keys;
  std::vector<JointSource> joints;
};

// A name's id: @ID as a number, else its CRC-32.
bool IdOf(const std::string& word, uint32_t& id) {
  if (!word.empty() && word[0] == '@') return ParseWord(word.substr(1), id);
  id = ZQ::CRC32::CalcString(word.c_str());
  return true;
}

// Reads with two cursors: the last clip and, within it, the last joint receive the lines that
// follow. Numbers of rotation and position lines are not compared with the keys here, since a keys
// line may come after the joints or be continued by another keys line; Write does that.
bool ParseSource(const std::string& text, std::vector<ClipSource>& clips, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  auto fail = [&](const std::string& what) {
    error = lines.Error(what);
    return false;
  };
  while (lines.Next(word, in)) {
    if (word == "clip") {
      ClipSource clip;
      clip.line = lines.Number();
      std::string duration;
      if (!(in >> clip.name >> duration) || !IdOf(clip.name, clip.id) || !ParseFloat(duration, clip.duration) ||
          clip.duration < 0.0f)
        return fail("clip needs NAME (or @ID) and a duration of 0 seconds or more");
      clips.push_back(clip);
      continue;
    }
    if (clips.empty()) return fail(word + " before any clip");
    ClipSource& clip = clips.back();
    if (word == "keys") {
      std::string value;
      while (in >> value) {
        long long frame = 0;
        if (!ParseNumber(value, frame) || frame < 0 || frame > 65535) return fail("a key frame is 0 to 65535");
        // Only a step back is refused, across keys lines too: 0 10 10 20 passes and keeps both
        // tens, 0 10 5 does not.
        if (!clip.keys.empty() && frame < clip.keys.back()) return fail("key frames must not go back");
        clip.keys.push_back(static_cast<uint16_t>(frame));
      }
      continue;
    }
    if (word == "joint") {
      JointSource joint;
      joint.line = lines.Number();
      if (!(in >> joint.name)) return fail("joint needs NAME");
      joint.id = ZQ::CRC32::CalcString(joint.name.c_str());
      // Compares ids, so two different names with the same CRC-32 are refused as well; the joint
      // list could not tell them apart.
      for (const JointSource& other : clip.joints)
        if (other.id == joint.id) return fail("a second joint " + joint.name + " in the clip");
      clip.joints.push_back(joint);
      continue;
    }
    if (clip.joints.empty()) return fail(word + " before any joint");
    JointSource& joint = clip.joints.back();
    if (word == "rot" || word == "turn") {
      Quaternion q;
      std::string v[4];
      float value[4];
      if (!(in >> v[0] >> v[1] >> v[2] >> v[3])) return fail(word + " needs four numbers");
      for (int c = 0; c < 4; ++c)
        if (!ParseFloat(v[c], value[c])) return fail(word + " needs four numbers");
      if (word == "turn") {
        // AX AY AZ DEGREES: the turn about the axis.
        const float axis = std::sqrt(value[0] * value[0] + value[1] * value[1] + value[2] * value[2]);
        // Written as a negated test so that a NaN length fails too, before the division below.
        if (!(axis > 0.0f)) return fail("a turn about no axis");
        const float half = kestrel::core::DegreesToRadians(0.5f * value[3]);
        // The axis may have any length, since it is divided out. For turn 0 0 2 90 the length is 2
        // and the half angle 45 degrees, giving x 0, y 0, z 0.7071 and w 0.7071.
        for (int c = 0; c < 3; ++c) q[c] = value[c] / axis * std::sin(half);
        q[3] = std::cos(half);
      } else {
        for (int c = 0; c < 4; ++c) q[c] = value[c];
      }
      // Both spellings are brought to unit length here, which the smallest-three packing needs to
      // leave a component out. For rot 0 0 3 4 the length is 5 and the key becomes 0 0 0.6 0.8.
      const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
      if (!(length > 0.0f)) return fail("a rotation of no length");
      for (float& c : q) c /= length;
      joint.rotations.push_back(q);
    } else if (word == "pos") {
      Position p;
      std::string v[3];
      if (!(in >> v[0] >> v[1] >> v[2])) return fail("pos needs X Y Z");
      for (int c = 0; c < 3; ++c)
        if (!ParseFloat(v[c], p[c])) return fail("pos needs three numbers");
      joint.positions.push_back(p);
    } else if (word == "rotcodec") {
      // Names are checked here because ForcedRotation treats whatever it does not recognise as
      // smallest3. A later rotcodec line for the same joint replaces the earlier one.
      static const std::set<std::string> kCodecs = {"auto",     "channel",  "constant", "singleaxis", "smallest3",
                                                    "storexyz", "storeyzw", "storexzw", "storexyw"};
      if (!(in >> joint.rotationCodec) || kCodecs.count(joint.rotationCodec) == 0)
        return fail("rotcodec is auto, channel, constant, singleaxis, smallest3 or store(xyz|yzw|xzw|xyw)");
    } else if (word == "poscodec") {
      static const std::set<std::string> kCodecs = {"auto", "channel", "constant", "linear", "quant8", "quant16"};
      if (!(in >> joint.positionCodec) || kCodecs.count(joint.positionCodec) == 0)
        return fail("poscodec is auto, channel, constant, linear, quant8 or quant16");
    } else if (word == "poscubic") {
      std::string axis;
      std::string v[4];
      if (!(in >> axis >> v[0] >> v[1] >> v[2] >> v[3]) || axis.size() != 1 || axis[0] < 'x' || axis[0] > 'z')
        return fail("poscubic needs AXIS (x, y or z) A B C D");
      // Maps x, y and z to 0, 1 and 2; the test above has already limited the letter to these.
      const int a = axis[0] - 'x';
      for (int c = 0; c < 4; ++c)
        if (!ParseFloat(v[c], joint.coefficients[a][c])) return fail("poscubic needs four numbers");
      joint.cubic[a] = true;
    } else {
      return fail("unknown directive " + word);
    }
  }
  return true;
}

// Packs the keys as F4Smallest3: each key leaves out its largest component (made
// non-negative by negating the key), the other three in 10 bits over the component's
// range across the keys.
Evaluator* Smallest3(const std::vector<Quaternion>& keys) {
  // Two passes over the keys: the first picks what each key leaves out and measures the ranges,
  // the second packs against those ranges. They cannot be merged, because a later key may still
  // widen a range that an earlier key is packed with.
  auto* channel =
      ORVO::Character::NewEvaluator<ORVO::Character::F4Smallest3>(ORVO::Character::F4Smallest3::Bytes(keys.size()));
  if (channel == nullptr) return nullptr;
  std::vector<Quaternion> signed_(keys);
  std::vector<int> left(keys.size());
  float largest[4] = {};
  for (size_t i = 0; i < keys.size(); ++i) {
    Quaternion& q = signed_[i];
    int out = 0;
    // The strict comparison lets the lower index win a tie, so 0.5 0.5 0.5 0.5 leaves out x.
    for (int c = 1; c < 4; ++c) out = std::fabs(q[c]) > std::fabs(q[out]) ? c : out;
    // A quaternion and its negation are the same rotation, so flipping the key loses nothing and
    // the left-out component's sign needs no bit.
    if (q[out] < 0.0f) {
      for (float& c : q) c = -c;
    }
    left[i] = out;
    // Only stored components count. One that is left out of every key keeps the range 0 and does
    // not coarsen anything.
    for (int c = 0; c < 4; ++c)
      if (c != out) largest[c] = std::max(largest[c], std::fabs(q[c]));
  }
  float ranges[4];
  for (int c = 0; c < 4; ++c) {
    // Rounded up so that the stored range is not below the largest component: 0.5 gives 32767.5,
    // stored as 32768. Rounding down would push the extreme keys outside the range and clip them.
    const float units = std::ceil(largest[c] * 65535.0f);
    channel->ranges[c] = static_cast<uint16_t>(units > 65535.0f ? 65535.0f : units);
    // Read back from the stored 16 bits, so that the keys are packed against the rounded range the
    // channel really holds, not the exact one.
    ranges[c] = static_cast<float>(static_cast<uint16_t>(channel->ranges[c])) * ORVO::Character::kInverse65535;
  }
  channel->n = static_cast<uint16_t>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    // The top two bits name the left-out component; the others follow in x, y, z, w order at bits
    // 20, 10 and 0. With y left out, x goes to bit 20, z to 10 and w to 0.
    uint32_t word = static_cast<uint32_t>(left[i]) << 30;
    int slot = 0;
    for (int c = 0; c < 4; ++c) {
      if (c == left[i]) continue;
      // Maps minus range to plus range onto 0 to 1, then to 0 to 1023: a component of 0 gives
      // 511.5, rounded to 512. A range of 0 takes the same middle value instead of dividing by
      // zero.
      const float u = ranges[c] > 0.0f ? (signed_[i][c] / ranges[c] + 1.0f) * 0.5f : 0.5f;
      const float field = std::round(u * 1023.0f);
      // Clamped before the cast, since a value over 1023 would spill into the neighbouring field.
      const uint32_t value = static_cast<uint32_t>(field < 0.0f ? 0.0f : (field > 1023.0f ? 1023.0f : field));
      word |= value << (20 - 10 * slot);
      ++slot;
    }
    channel->Keys()[i] = word;
  }
  return &channel->base.base;
}

// Fills an uncompressed channel with the keys and asks the named codec to build itself from it.
// Null means the channel could not be made in that codec, which Write reports against the joint's
// line. Write sends auto elsewhere, so it does not arrive here.
Evaluator* ForcedRotation(const std::vector<Quaternion>& keys, const std::string& codec) {
  using namespace ORVO::Character;
  F4Channel* raw = F4Channel::Make(static_cast<uint32_t>(keys.size()));
  if (raw == nullptr) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i) {
    for (int c = 0; c < 4; ++c) raw->Key(static_cast<uint32_t>(i))[c] = QuaternionComponent(keys[i][c]);
  }
  // Tests for null before taking the inner base's address, so that a codec's failure stays null
  // for the caller.
  auto as = [](auto* object) -> Evaluator* { return object != nullptr ? &object->base.base : nullptr; };
  if (codec == "channel") return &raw->base.base;
  if (codec == "constant") return as(F4Constant::Create(raw));
  if (codec == "singleaxis") return as(F4SingleAxis::Create(raw));
  if (codec == "storexyz") return as(F4StoreXYZ::Create(raw));
  if (codec == "storeyzw") return as(F4StoreYZW::Create(raw));
  if (codec == "storexzw") return as(F4StoreXZW::Create(raw));
  if (codec == "storexyw") return as(F4StoreXYW::Create(raw));
  // Reached for smallest3 alone; it packs from the float keys, not from the raw channel.
  return Smallest3(keys);
}

// One axis of a translation under a forced codec (or its own best for auto).
Evaluator* AxisChannel(const JointSource& joint, int axis, const std::vector<Position>& keys) {
  using namespace ORVO::Character;
  // Comes first, so a cubic axis wins over a forced codec while the joint's other axes still use
  // that codec.
  if (joint.cubic[axis]) {
    F1Cubic* cubic = NewEvaluator<F1Cubic>(sizeof(F1Cubic));
    if (cubic == nullptr) return nullptr;
    cubic->a = joint.coefficients[axis][0];
    cubic->b = joint.coefficients[axis][1];
    cubic->c = joint.coefficients[axis][2];
    cubic->d = joint.coefficients[axis][3];
    return &cubic->base.base;
  }
  F1Channel* raw = F1Channel::Make(static_cast<uint32_t>(keys.size()));
  if (raw == nullptr) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i) raw->Values()[i] = keys[i][axis];
  auto as = [](auto* object) -> Evaluator* { return object != nullptr ? &object->base.base : nullptr; };
  const std::string& codec = joint.positionCodec;
  if (codec == "channel") return &raw->base.base;
  // The linear codec measures against the current key list, so Write must have set it before this
  // runs.
  if (codec == "linear") return as(F1Linear::Create(raw));
  if (codec == "quant8") return as(F1Quant8::Create(raw));
  if (codec == "quant16") return as(F1Quant16::Create(raw));
  // Reached for auto, when another axis is cubic, and for constant, which TranslationChannel
  // applies to the three axes together.
  return raw->Optimize();
}

Evaluator* TranslationChannel(const JointSource& joint, const std::vector<Position>& keys) {
  using namespace ORVO::Character;
  const bool anyCubic = joint.cubic[0] || joint.cubic[1] || joint.cubic[2];
  // With nothing forced the whole position is compressed at once; a codec or a single cubic axis
  // switches to building x, y and z one by one.
  if (joint.positionCodec == "auto" && !anyCubic) return PositionChannel(keys);
  F3Channel* vector = F3Channel::Make();
  if (vector == nullptr) return nullptr;
  for (int axis = 0; axis < 3; ++axis) {
    Evaluator* channel = AxisChannel(joint, axis, keys);
    // One axis that cannot be stored fails the whole translation.
    if (channel == nullptr) return nullptr;
    vector->axes[axis] = reinterpret_cast<ScalarEvaluator*>(SharedChannel(channel));
  }
  if (joint.positionCodec == "constant") {
    F3Constant* constant = F3Constant::Create(vector);
    return constant != nullptr ? SharedChannel(&constant->base.base) : nullptr;
  }
  return &vector->base.base;
}

// Makes a block of a fixed struct followed by a zeroed tail for its trailing array, which the
// caller fills or patches afterwards. The size must be at least that of the struct, or the copy
// overruns.
template <typename T>
std::vector<uint8_t> Bytes(const T& fixed, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), &fixed, sizeof fixed);
  return bytes;
}

bool Write(std::vector<ClipSource>& clips, std::vector<uint8_t>& image, std::string& error) {
  using namespace ORVO::Character;
  // Sorting puts equal ids side by side, so the loop below finds a duplicate by looking at the
  // previous clip alone.
  std::sort(clips.begin(), clips.end(), [](const ClipSource& a, const ClipSource& b) { return a.id < b.id; });
  ImageBuilder builder;
  ChannelImage channels(builder);
  std::vector<uint8_t> root(AnimationBank::Sizing(static_cast<uint32_t>(clips.size())), 0);
  AnimationBank header{};
  header.n = static_cast<uint16_t>(clips.size());
  std::memcpy(root.data(), &header, sizeof header);
  for (size_t i = 0; i < clips.size(); ++i) {
    AnimationBank::Entry entry{};
    // Only the id is known yet; the entry's pointer stays zero until its clip's block exists.
    entry.id = clips[i].id;
    std::memcpy(root.data() + sizeof header + sizeof entry * i, &entry, sizeof entry);
  }
  // The bytes are moved away here, so the ids must be in place first; later changes to the root go
  // through Pointer.
  const ImageBuilder::Block rootBlock = builder.AddBlob(std::move(root));
  // Keyed by content, so clips with the same frames, or the same joint ids in order, point at one
  // block.
  std::map<std::vector<uint16_t>, ImageBuilder::Block> keyLists;
  std::map<std::vector<uint32_t>, ImageBuilder::Block> jointLists;
  for (size_t i = 0; i < clips.size(); ++i) {
    ClipSource& clip = clips[i];
    auto failAt = [&](int line, const std::string& what) {
      error = "line " + std::to_string(line) + ": " + what;
      return false;
    };
    if (i > 0 && clip.id == clips[i - 1].id) return failAt(clip.line, "a second clip of id " + clip.name);
    if (clip.keys.empty()) return failAt(clip.line, "clip " + clip.name + " has no key");
    const size_t keyCount = clip.keys.size();
    // The joint list and the channel pairs are both written in this order, so index j means the
    // same joint in each.
    std::sort(clip.joints.begin(), clip.joints.end(),
              [](const JointSource& a, const JointSource& b) { return a.id < b.id; });

    // The key list, held where the linear compressor measures against it.
    std::vector<uint8_t> keyBytes(KeyList::Bytes(static_cast<uint32_t>(keyCount)), 0);
    auto* keys = reinterpret_cast<KeyList*>(keyBytes.data());
    keys->n = static_cast<uint16_t>(keyCount);
    for (size_t k = 0; k < keyCount; ++k) keys->Frames()[k] = clip.keys[k];
    // The current list points into keyBytes, which lives for one turn of this loop, hence the
    // reset at the loop's end.
    KeyList::SetCurrent(keys);

    AnimationData data{};
    data.duration = clip.duration;
    data.n = static_cast<uint32_t>(clip.joints.size());
    const ImageBuilder::Block clipBlock =
        builder.AddObject(AnimationData::kClassName, Bytes(data, AnimationData::Bytes(data.n)));
    // An entry is 8 bytes, the id and then the pointer: for clip 2 the pointer lies 20 bytes past
    // the header.
    builder.Pointer(rootBlock, static_cast<uint32_t>(sizeof header + 8 * i + 4), clipBlock);
    auto keyBlock = keyLists.find(clip.keys);
    if (keyBlock == keyLists.end()) {
      // Copied rather than moved, because the current key list still points into keyBytes while
      // the joints are compressed.
      keyBlock = keyLists.emplace(clip.keys, builder.AddObject(KeyList::kClassName, keyBytes)).first;
    }
    builder.Pointer(clipBlock, offsetof(AnimationData, keys), keyBlock->second);
    std::vector<uint32_t> ids;
    for (const JointSource& joint : clip.joints) ids.push_back(joint.id);
    auto jointBlock = jointLists.find(ids);
    if (jointBlock == jointLists.end()) {
      JointList list{};
      list.n = static_cast<uint16_t>(ids.size());
      std::vector<uint8_t> bytes = Bytes(list, JointList::Bytes(list.n));
      // The ids go in as plain bytes, so their order is set by hand: 0x01020304 is stored as 01 02
      // 03 04.
      for (size_t j = 0; j < ids.size(); ++j) kestrel::StoreBE32(bytes.data() + sizeof list + 4 * j, ids[j]);
      jointBlock = jointLists.emplace(ids, builder.AddObject(JointList::kClassName, std::move(bytes))).first;
    }
    builder.Pointer(clipBlock, offsetof(AnimationData, joints), jointBlock->second);

    for (size_t j = 0; j < clip.joints.size(); ++j) {
      const JointSource& joint = clip.joints[j];
      // No line, one line or one per key will do: with 3 keys, 2 rotation lines are refused.
      if (joint.rotations.size() > 1 && joint.rotations.size() != keyCount)
        return failAt(joint.line, "joint " + joint.name + " needs one rotation line, or one per key (" +
                                      std::to_string(keyCount) + ")");
      if (joint.positions.size() > 1 && joint.positions.size() != keyCount)
        return failAt(joint.line, "joint " + joint.name + " needs one pos line, or one per key (" +
                                      std::to_string(keyCount) + ")");
      // One line holds for every key; none leaves the joint unrotated, at the origin.
      const std::vector<Quaternion> rotations =
          joint.rotations.size() == keyCount
              ? joint.rotations
              : std::vector<Quaternion>(keyCount, joint.rotations.empty() ? Quaternion{0.0f, 0.0f, 0.0f, 1.0f}
                                                                          : joint.rotations[0]);
      const std::vector<Position> positions =
          joint.positions.size() == keyCount
              ? joint.positions
              : std::vector<Position>(keyCount, joint.positions.empty() ? Position{0.0f, 0.0f, 0.0f} : joint.positions[0]);
      Evaluator* rotation = joint.rotationCodec == "auto" ? RotationChannel(rotations)
                                                          : SharedChannel(ForcedRotation(rotations, joint.rotationCodec));
      if (rotation == nullptr)
        return failAt(joint.line, "joint " + joint.name + "'s rotation cannot be stored as " + joint.rotationCodec);
      Evaluator* translation = TranslationChannel(joint, positions);
      if (translation == nullptr)
        return failAt(joint.line, "joint " + joint.name + "'s translation cannot be stored as " + joint.positionCodec);
      // Channel pairs follow the fixed part in joint order, the rotation's pointer first and the
      // translation's 4 bytes after it.
      const uint32_t pair = static_cast<uint32_t>(sizeof(AnimationData) + sizeof(AnimationData::Channels) * j);
      builder.Pointer(clipBlock, pair, channels.Add(rotation));
      builder.Pointer(clipBlock, pair + 4, channels.Add(translation));
    }
    KeyList::SetCurrent(nullptr);
  }
  return builder.Build(rootBlock, image, error);
}

}  // namespace

bool BuildClipBank(const std::string& text, std::vector<uint8_t>& image, std::string& error) {
  std::vector<ClipSource> clips;
  if (!ParseSource(text, clips, error)) return false;
  const bool built = Write(clips, image, error);
  // Write can return early with the current key list still set to storage that is gone, so it is
  // cleared for both outcomes. The sharing spans all clips of the bank and is therefore reset only
  // after the image is built.
  ORVO::Character::KeyList::SetCurrent(nullptr);
  ORVO::Character::ResetSharing();
  return built;
}

}  // namespace kestrel::tools
