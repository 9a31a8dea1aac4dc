/*
 * Looks a skeleton's data up in a cache keyed by the data's address and, on a miss, builds the
 * mask by hashing a fixed list of joint names. The pointers it hands out lead into the cache, so
 * they hold only until Reset deletes it.
 */
#include "anim/ReflexBoneMaskManager.h"

#include <map>

#include "anim/Skeleton.h"
#include "core/CRC32.h"

namespace ORVO::Anim::Pose {

namespace {

constexpr const char* kHitReactionJoints[] = {"JO_helmet",  "JO_head",    "JO_neck",    "JO_shoulder_L",
                                              "JO_shoulder_R", "JO_elbow_L", "JO_elbow_R", "JO_wrist_L",
                                              "JO_wrist_R", "JO_thoracic", "JO_lumbar2"};

// Skeleton data -> its mask; host memory, made on first request.
std::map<const ORVO::Character::SkeletonData*, Mask>* g_masks = nullptr;

}  // namespace

const Mask* ReflexBoneMaskManager::GetHitReactionBoneMask(const ORVO::Character::Skeleton& skeleton) {
  const ORVO::Character::SkeletonData* data = skeleton.GetData();
  if (data == nullptr) return nullptr;
  if (g_masks == nullptr) g_masks = new std::map<const ORVO::Character::SkeletonData*, Mask>;
  auto found = g_masks->find(data);
  if (found != g_masks->end()) return &found->second;
  // The mask is filled in place; later inserts don't move map nodes, so pointers given out earlier
  // stay good.
  Mask& mask = (*g_masks)[data];
  mask.Bind(data);
  for (const char* joint : kHitReactionJoints) mask.AddByCrc(ZQ::CRC32::CalcString(joint));
  return &mask;
}

// Due before skeleton data is freed: new data at the same address would find the old mask.
void ReflexBoneMaskManager::Reset() {
  delete g_masks;
  g_masks = nullptr;
}

void ReflexBoneMaskManager::Shutdown() { Reset(); }

int ReflexBoneMaskManager::CachedCount() { return g_masks != nullptr ? static_cast<int>(g_masks->size()) : 0; }

}  // namespace ORVO::Anim::Pose
