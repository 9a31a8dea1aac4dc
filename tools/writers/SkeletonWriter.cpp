/*
 * Turns a list of joints into a binary skeleton image. ParseSkeletonSource fills a SkeletonSource
 * from text, and WriteSkeletonImage hands an ImageBuilder a root block, then one record per joint,
 * with pointers from the root's table to the records and from each record to its name and
 * channels. Positions stay in model space until the image is written, where they become offsets
 * from the parent.
 */
#include "tools/writers/SkeletonWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "anim/data/SkeletonData.h"
#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "tools/writers/ChannelImage.h"
#include "tools/writers/ImageBuilder.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

// Joints are appended without clearing `source`, so the caller should pass a fresh one.
bool ParseSkeletonSource(const std::string& text, SkeletonSource& source, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "joint") {
      SkeletonJointSource joint;
      long long parent = 0;
      std::string parentWord;
      if (!(in >> joint.name >> parentWord) || !ParseNumber(parentWord, parent) ||
          !(in >> joint.position[0] >> joint.position[1] >> joint.position[2])) {
        return error = lines.Error("joint needs NAME PARENT X Y Z"), false;
      }
      joint.parent = static_cast<int32_t>(parent);
      // The name keeps its '@' and is stored in that form in the image; only the id is taken from
      // the digits after it.
      if (joint.name[0] == '@') {
        if (!ParseWord(joint.name.substr(1), joint.id)) return error = lines.Error("bad joint id " + joint.name), false;
        joint.idGiven = true;
      }
      source.joints.push_back(joint);
    } else if (word == "count") {
      long long n = 0;
      std::string value;
      if (!(in >> value) || !ParseNumber(value, n)) return error = lines.Error("count needs a number"), false;
      source.countSet = true;
      source.count = static_cast<uint16_t>(n);
    } else {
      return error = lines.Error("unknown directive " + word), false;
    }
  }
  return true;
}

std::vector<uint8_t> WriteSkeletonImage(const SkeletonSource& source) {
  using ORVO::Character::SkeletonData;
  const size_t n = source.joints.size();
  if (n == 0) return {};
  ImageBuilder builder;
  ChannelImage channels(builder);
  // The root: header, joint table and the rest of the skeleton's own region.
  std::vector<uint8_t> root(std::max<size_t>(SkeletonData::OwnRegion(static_cast<uint32_t>(n)), 12 + 4 * n), 0);
  // A given count changes this word alone. The table and the records still follow the joints
  // listed.
  const uint16_t count = source.countSet ? source.count : static_cast<uint16_t>(n);
  // Stored high byte first, at bytes 8 and 9 of the header; the joint table starts at byte 12.
  root[8] = static_cast<uint8_t>(count >> 8);
  root[9] = static_cast<uint8_t>(count);
  const ImageBuilder::Block rootBlock = builder.AddBlob(std::move(root));
  for (size_t j = 0; j < n; ++j) {
    const SkeletonJointSource& joint = source.joints[j];
    SkeletonData::Joint record{};
    CMatrix inverseBind(true);
    inverseBind.SetPos(CVector3(-joint.position[0], -joint.position[1], -joint.position[2]));
    record.inverseBind.Set(inverseBind);
    record.name.length = static_cast<uint32_t>(joint.name.size());
    record.id = joint.idGiven ? joint.id : ZQ::CRC32::CalcString(joint.name.c_str());
    record.parent = joint.parent;
    // The record is copied as raw memory, so its name, rotation and translation references are set
    // through the builder afterwards, at their offsetof positions.
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    const ImageBuilder::Block block = builder.AddBlob(std::move(bytes));
    builder.Pointer(rootBlock, static_cast<uint32_t>(12 + 4 * j), block);
    builder.Text(block, offsetof(SkeletonData::Joint, name), builder.AddText(joint.name));
    float offset[3] = {joint.position[0], joint.position[1], joint.position[2]};
    // A joint at (1, 2, 3) under a parent at (1, 0, 0) gets the offset (0, 2, 3). A parent of -1,
    // or one outside the list, leaves the model-space position as the offset.
    if (joint.parent >= 0 && static_cast<size_t>(joint.parent) < n) {
      for (int c = 0; c < 3; ++c) offset[c] -= source.joints[static_cast<size_t>(joint.parent)].position[c];
    }
    builder.Pointer(block, offsetof(SkeletonData::Joint, rotation),
                    channels.Add(RotationChannel({{0.0f, 0.0f, 0.0f, 1.0f}})));
    builder.Pointer(block, offsetof(SkeletonData::Joint, translation),
                    channels.Add(PositionChannel({{offset[0], offset[1], offset[2]}})));
  }
  std::vector<uint8_t> image;
  std::string error;
  const bool built = builder.Build(rootBlock, image, error);
  // Runs whether or not the build succeeded, and after Build has finished with the channels.
  ORVO::Character::ResetSharing();
  return built ? image : std::vector<uint8_t>{};
}

}  // namespace kestrel::tools
