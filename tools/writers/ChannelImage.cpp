/*
 * Makes compressed channels from key lists and copies channel objects into a serialised image.
 * Sharing happens in two stages: equal channels are first reduced to one object by substitution,
 * then the image keeps one block per object address. Channels that skip the first stage are
 * therefore stored separately even when their contents match.
 */
#include "tools/writers/ChannelImage.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "anim/data/RotationChannels.h"
#include "anim/data/ScalarChannels.h"
#include "anim/data/VectorChannels.h"

namespace kestrel::tools {

using ORVO::Character::Evaluator;

Evaluator* SharedChannel(Evaluator* channel) {
  return channel != nullptr ? reinterpret_cast<Evaluator*>(channel->Substitution()) : nullptr;
}

ImageBuilder::Block ChannelImage::Add(const Evaluator* channel) {
  if (channel == nullptr) return ImageBuilder::kNull;
  const auto found = m_blocks.find(channel);
  if (found != m_blocks.end()) return found->second;
  const uint32_t size = channel->SizeOf();
  std::vector<uint8_t> bytes(size);
  std::memcpy(bytes.data(), channel, size);
  const auto* vector = Serialize::As<ORVO::Character::F3Channel>(
      const_cast<Serialize::Serializable*>(&channel->base));
  // Bytes 4 to 15 hold the three axis pointers, which are memory addresses of this run. They are
  // cleared in the copy and set below as references between blocks.
  if (vector != nullptr) std::memset(bytes.data() + 4, 0, 12);
  const ImageBuilder::Block block = m_builder.AddObject(channel->ClassName(), std::move(bytes));
  // Recorded under the source address, so a later reference to the same object gets this block and
  // adds nothing.
  m_blocks.emplace(channel, block);
  if (vector != nullptr) {
    for (int axis = 0; axis < 3; ++axis) {
      m_builder.Pointer(block, 4 + 4 * axis, Add(&vector->axes[axis]->base));
    }
  }
  return block;
}

int16_t QuaternionComponent(float c) {
  // Rounds halves away from zero: 0.5 gives 16383.5 and is stored as 16384. The limits are
  // symmetric, so -32768 never occurs.
  const float scaled = std::round(c * 32767.0f);
  return static_cast<int16_t>(scaled > 32767.0f ? 32767.0f : (scaled < -32767.0f ? -32767.0f : scaled));
}

Evaluator* RotationChannel(const std::vector<std::array<float, 4>>& keys) {
  ORVO::Character::F4Channel* raw = ORVO::Character::F4Channel::Make(static_cast<uint32_t>(keys.size()));
  if (raw == nullptr) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i) {
    for (int c = 0; c < 4; ++c) raw->Key(static_cast<uint32_t>(i))[c] = QuaternionComponent(keys[i][c]);
  }
  return SharedChannel(raw->Optimize());
}

Evaluator* PositionChannel(const std::vector<std::array<float, 3>>& keys) {
  ORVO::Character::F3Channel* raw = ORVO::Character::F3Channel::Make();
  if (raw == nullptr) return nullptr;
  // Each axis gets its own scalar channel with one value per key, so the axes can be compressed
  // and shared independently.
  for (int axis = 0; axis < 3; ++axis) {
    ORVO::Character::F1Channel* values = ORVO::Character::F1Channel::Make(static_cast<uint32_t>(keys.size()));
    if (values == nullptr) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) values->Values()[i] = keys[i][axis];
    raw->axes[axis] = &values->base;
  }
  Evaluator* optimised = raw->Optimize();
  // The axes of a vector channel kept as one are shared one by one.
  if (auto* vector = Serialize::As<ORVO::Character::F3Channel>(&optimised->base)) {
    for (auto& axis : vector->axes) axis = reinterpret_cast<ORVO::Character::ScalarEvaluator*>(SharedChannel(&axis->base));
    return optimised;
  }
  return SharedChannel(optimised);
}

}  // namespace kestrel::tools
