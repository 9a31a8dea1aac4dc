#pragma once
// Builds a clip bank image (see anim/data/AnimationData.h) from a readable source of
// key lists. One directive a line, '#' starts a comment:
//
//   clip NAME DURATION     a clip: its id is the CRC-32 of NAME (or @ID, a number),
//                          its duration in seconds
//   keys F0 F1 ...         the clip's key frames (30 a second), ascending; a frame
//                          given twice is a step (the clip jumps from the first of
//                          its keys to the second)
//   joint NAME             a joint the clip animates (its id the CRC-32 of NAME);
//                          its lines follow, up to the next joint or clip
//   rot X Y Z W            the joint's rotation at the next key (a quaternion, made
//                          unit length)
//   turn AX AY AZ DEGREES  the same as a turn about an axis (the joint's own frame)
//   pos X Y Z              the joint's translation (from its parent) at the next key
//   rotcodec CODEC         how the rotation is stored: auto (the default: the
//                          cheapest codec within tolerance), channel, constant,
//                          singleaxis, smallest3, storexyz, storeyzw, storexzw or
//                          storexyw
//   poscodec CODEC         how the translation is stored: auto (the default),
//                          channel, constant, linear, quant8 or quant16 (the last
//                          three for each axis)
//   poscubic AXIS A B C D  axis x, y or z of the translation as the time curve
//                          ((A t + B) t + C) t + D instead of its keys
//
// A joint's rotation (rot and turn lines) and translation take one line per key, or
// one line that holds for every key; without any it stays unrotated, or at its
// parent's origin. The joints a clip leaves out keep the skeleton's still pose. A
// forced codec that cannot hold the keys is an error. Clips are stored by id;
// channels, key lists and joint lists that come out equal are stored once.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

// Parses and writes the bank; false with `error` naming the source line.
bool BuildClipBank(const std::string& text, std::vector<uint8_t>& image, std::string& error);

}  // namespace kestrel::tools
