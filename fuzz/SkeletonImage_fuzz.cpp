// Arbitrary bytes as a level resource stream read by the animated-object type handler,
// whose skeleton and hit-box fields name images of the stream: the first skeletons the
// handler accepted are bound to a character, posed, partitioned and skinned, and a
// clip bank of the soldiers' clips is played on it through a choreographer; each hit-box
// image's joint names are read. Joint counts past the limits, parents out of order,
// offsets out of the image and zero-joint skeletons must be refused with a message,
// never crash or read past the image.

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
#include "objects/IAnimObjectFactory.h"
#include "tools/writers/ClipBankWriter.h"
#include "world/CharacterCollisionData.h"

namespace {

// A turn of the chest and a stride of the legs, on joints a soldier has.
constexpr const char* kClips =
    "clip sway 1\nkeys 0 15 30\n"
    "joint JO_thoracic\npos 0 0 0.3\nturn 0 0 1 0\nturn 0 0 1 20\nturn 0 0 1 0\n"
    "joint JO_hip_L\npos -0.12 0 -0.05\nturn 1 0 0 -20\nturn 1 0 0 20\nturn 1 0 0 -20\n"
    "clip stride 0.5\nkeys 0 15\njoint JO_root\npos 0 0 0\npos 0 0.7 0\nturn 0 0 1 0\n";

// Skeletons posed and played per input. Skinning dominates a run (every joint of every
// pose, under coverage instrumentation); a skeleton the fuzzer wants posed can stand
// first in its stream, so posing more of them adds time, not reach. A type naming the
// skeleton the type before it named is not posed again.
constexpr int kPosedSkeletons = 2;

bool StartHandlers() {
  System::Registry::Manager::InitClass();
  System::AssetTable::InitClass();
  Loading::ResourceManager::DefaultType::InitClass();
  IAnimObjectFactory::InitClass();
  ORVO::Anim::Pose::TaskFactory::InitClass();
  ORVO::Character::Skeleton::Startup();
  return true;
}

const std::vector<uint8_t>& BankImage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> bytes;
    std::string error;
    kestrel::tools::BuildClipBank(kClips, bytes, error);
    return bytes;
  }();
  return image;
}

void LookAtHitBoxes(const ORVO::Character::CollisionData* boxes) {
  if (boxes == nullptr) return;
  size_t characters = 0;
  for (int i = 0; i < boxes->GetNumBoxes(); ++i) {
    if (const char* joint = boxes->GetJointName(i)) characters += std::strlen(joint);
  }
  (void)characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartHandlers();
  (void)started;
  if (size > (1u << 20)) return 0;
  const std::unique_ptr<uint8_t[]> stream = fuzzsupport::ReadAsLevelStream(data, size);

  // The bank image is restored in place: each input installs a fresh copy.
  const std::vector<uint8_t>& bytes = BankImage();
  void* bank = VOP_alloc("fuzz clip bank", static_cast<int32_t>(bytes.size()), 0);
  if (bank != nullptr) {
    std::memcpy(bank, bytes.data(), bytes.size());
    ORVO::Character::AnimationBank::InstallResident(bank, static_cast<uint32_t>(bytes.size()), "soldier clips");
  }
  AnimObjHandler& types = *IAnimObjectFactory::GetHandler();
  int posed = 0;
  const void* lastPosed = nullptr;
  for (int i = 0; i < types.GetNumDefinitions() && i < 8; ++i) {
    const CAnimObjDef* type = types.GetDefinition(i);
    LookAtHitBoxes(type->collisionData);
    if (type->skeleton == nullptr || type->skeleton == lastPosed || posed == kPosedSkeletons) continue;
    lastPosed = type->skeleton;
    ++posed;
    fuzzsupport::FuzzCharacter character;
    character.skeleton.Bind(type->skeleton);
    fuzzsupport::PoseSkeleton(character.skeleton);
    fuzzsupport::PlayResidentClips(character, 2);
  }

  // The level's end, in the program's order.
  IAnimObjectFactory::GetSingleton()->Shutdown();
  ORVO::Character::Animation::Shutdown();
  ORVO::Character::Skeleton::Shutdown();
  Loading::ResourceManager::DefaultType::GetSingleton()->Shutdown();
  System::AssetTable::Shutdown();
  VOP_free(bank);
  return 0;
}
