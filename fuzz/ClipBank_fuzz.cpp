// Arbitrary bytes as a level resource stream read by the level-data and asset
// handlers, then the clip bank the level data names installed as the level's resident
// bank, as the level load's animation fix-up does, and every clip of it played on a
// soldier's skeleton through a choreographer: bad offsets, counts, key lists and
// channels must be refused with a message, never crash or read past the image.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/Skeleton.h"
#include "anim/TaskFactory.h"
#include "anim/data/AnimationData.h"
#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "fuzz/support/ClipPlayback.h"
#include "fuzz/support/LevelStreamInput.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "tools/writers/SkeletonWriter.h"

namespace {

// A soldier's skeleton: hips, spine, head, arms and legs.
constexpr const char* kSoldier =
    "joint character_root -1 0 0 0\njoint JO_root 0 0 0 0\njoint JO_pelvis 1 0 0 1\n"
    "joint JO_thoracic 2 0 0 1.3\njoint JO_head 3 0 0 1.7\njoint JO_shoulder_L 3 -0.2 0 1.45\n"
    "joint JO_elbow_L 5 -0.4 0 1.3\njoint JO_shoulder_R 3 0.2 0 1.45\njoint JO_elbow_R 7 0.4 0 1.3\n"
    "joint rt_hand 8 0.3 0.3 1.1\njoint JO_hip_L 2 -0.12 0 0.95\njoint JO_knee_L 10 -0.2 0 0.5\n"
    "joint JO_hip_R 2 0.12 0 0.95\njoint JO_knee_R 12 0.2 0 0.5\n";

bool StartHandlers() {
  System::Registry::Manager::InitClass();
  System::AssetTable::InitClass();
  Loading::ResourceManager::DefaultType::InitClass();
  Level::InitClass();
  ORVO::Anim::Pose::TaskFactory::InitClass();
  ORVO::Character::Skeleton::Startup();
  return true;
}

const std::vector<uint8_t>& SoldierImage() {
  static const std::vector<uint8_t> image = [] {
    kestrel::tools::SkeletonSource source;
    std::string error;
    kestrel::tools::ParseSkeletonSource(kSoldier, source, error);
    return kestrel::tools::WriteSkeletonImage(source);
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartHandlers();
  (void)started;
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);

  // The level load's animation fix-up.
  const LevelDataRecord* level = Level::GetLevelData();
  if (level != nullptr) {
    ORVO::Character::AnimationBank::InstallResident(level->GetAsset(LevelDataRecord::kAnimationBank),
                                                    level->GetAssetSize(LevelDataRecord::kAnimationBank),
                                                    "the level's animation bank");
  }

  // The skeleton image is restored in place: each input loads a fresh copy.
  const std::vector<uint8_t>& bytes = SoldierImage();
  void* image = VOP_alloc("fuzz skeleton", static_cast<int32_t>(bytes.size()), 0);
  if (image != nullptr) {
    std::memcpy(image, bytes.data(), bytes.size());
    {
      fuzzsupport::FuzzCharacter soldier;
      soldier.skeleton.Bind(
          ORVO::Character::Skeleton::Load(image, static_cast<uint32_t>(bytes.size()), "soldier skeleton"));
      fuzzsupport::PlayResidentClips(soldier, 16);
    }
    VOP_free(image);
  }

  // The level's end, in the program's order.
  Level::Reset();
  ORVO::Character::Animation::Shutdown();
  ORVO::Character::Skeleton::Shutdown();
  Loading::ResourceManager::DefaultType::GetSingleton()->Shutdown();
  System::AssetTable::Shutdown();
  return 0;
}
