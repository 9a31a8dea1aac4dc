/*
 * Turns a character collision image into usable hit-box data in place. Load looks the image's
 * address up first and restores only an unseen one, walking its boxes to restore each joint name;
 * the answer, data or null, is kept until UnloadAll.
 */
#include "world/CharacterCollisionData.h"

#include <map>

namespace ORVO::Character {

namespace {

// Image address -> what its load gave (null: refused).
std::map<const void*, const CollisionData*>& AlreadyLoaded() {
  static std::map<const void*, const CollisionData*> loaded;
  return loaded;
}

const CollisionData* Restore(void* image, uint32_t size, const char* name) {
  Serialize::In in(image, size, name);
  if (!in) return nullptr;
  if (size < sizeof(CollisionData)) {
    in.Fail("a character collision image of %u bytes has no header", size);
    return nullptr;
  }
  auto* data = static_cast<CollisionData*>(image);
  const uint32_t boxes = static_cast<uint32_t>(data->GetNumBoxes());
  in.start(image, CollisionData::OwnRegion(boxes));
  for (uint32_t i = 0; i < boxes && in; ++i) {
    in >> const_cast<CollisionBox&>(data->GetBox(static_cast<int>(i))).jointName;
  }
  return in ? data : nullptr;
}

}  // namespace

const CollisionData* CollisionData::Load(void* image, uint32_t size, const char* name) {
  if (image == nullptr) return nullptr;
  auto& loaded = AlreadyLoaded();
  const auto found = loaded.find(image);
  if (found != loaded.end()) return found->second;
  const CollisionData* data = Restore(image, size, name);
  // Refusals are kept too, so a bad image is not tried again. Restoring an image twice would read
  // texts already restored as if they were offsets.
  loaded.emplace(image, data);
  return data;
}

void CollisionData::UnloadAll() { AlreadyLoaded().clear(); }

}  // namespace ORVO::Character
