#pragma once
// Clip channels (anim/data/Evaluator.h) laid into a serialised image: each channel
// object, made by the codecs' Make and Create in console memory, becomes one object
// block of the image (its bytes as the codec's SizeOf gives them), added once however
// often it is referenced; a vector channel's axis channels follow it as its pointer
// fields. Used by the skeleton and clip-bank writers.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "anim/data/Evaluator.h"
#include "tools/writers/ImageBuilder.h"

namespace kestrel::tools {

// The channel a shared one stands for (its substitution); none for none.
ORVO::Character::Evaluator* SharedChannel(ORVO::Character::Evaluator* channel);

class ChannelImage {
 public:
  explicit ChannelImage(ImageBuilder& builder) : m_builder(builder) {}
  ImageBuilder::Block Add(const ORVO::Character::Evaluator* channel);

 private:
  ImageBuilder& m_builder;
  std::map<const ORVO::Character::Evaluator*, ImageBuilder::Block> m_blocks;
};

// Rotations and positions into channels: a raw channel of the keys, compressed by the
// codecs' Optimize chain and shared with an equal earlier channel (Substitution).
// Objects live until ORVO::Character::ResetSharing.
ORVO::Character::Evaluator* RotationChannel(const std::vector<std::array<float, 4>>& keys);
ORVO::Character::Evaluator* PositionChannel(const std::vector<std::array<float, 3>>& keys);
// A quaternion component as an F4 channel stores it: round(c x 32767), held to i16.
int16_t QuaternionComponent(float c);

}  // namespace kestrel::tools
