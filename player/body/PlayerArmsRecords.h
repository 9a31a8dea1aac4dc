#pragma once
// The records of the player's first-person arms ("PlayerArmsType") and legs
// ("PlayerLegsType") in the level resource stream: one format of five fields
// (player/body/PlayerArmsFields.h) giving a skeleton, a skinned mesh with its textures and
// the animation folder of the legs. Each type has its handler, which reads the level's
// records into an array sized by the count the stream announces; the definitions live
// until the handler's Clear at level end. Main thread (the level load's stream
// processing).

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "render/PoseMesh.h"

class CStaticMesh;
namespace ORVO::Character {
class SkeletonData;
}

namespace ResourceManager {

// One arms or legs definition; all zero, an empty folder and no mesh by default.
struct PlayerArmsDefStruct {
  static constexpr int kFolderSize = 32;  // 31 characters and the terminator

  uint32_t nameId = 0;
  uint32_t typeId = 0;
  char animFolder[kFolderSize] = {};
  int32_t keptValue = 0;
  const ORVO::Character::SkeletonData* skeleton = nullptr;
  int32_t skeletonSize = 0;
  int32_t modelSize = 0;
  int32_t unused = 0;
  ORVO::Resource::Pointer<ORVO::Anim::Pose::Mesh> mesh;
  // The static mesh whose model the skinned mesh draws; owned.
  CStaticMesh* staticMesh = nullptr;
};
using PlayerLegsDefStruct = PlayerArmsDefStruct;

// Reads one of the two record types. The stream's count sizes the array; a record
// beyond it, a folder text that does not fit and textures past the 32nd are refused
// with a report naming the record.
class PlayerArmsHandler : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int kMaxTextures = 32;

  // The handler of the arms (its reports name "PlayerArmsHandler").
  PlayerArmsHandler() : PlayerArmsHandler("PlayerArmsHandler") {}
  ~PlayerArmsHandler() override;
  PlayerArmsHandler(const PlayerArmsHandler&) = delete;
  PlayerArmsHandler& operator=(const PlayerArmsHandler&) = delete;

  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void* Allocate(const Vantor::ResourceManager::Id&, int, int) override { return nullptr; }
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // The first definition read whose name id matches; null when none does.
  PlayerArmsDefStruct* FindDefinition(uint32_t nameId);
  // Frees the definitions (meshes and all); the capacity becomes 0.
  void Clear();
  int GetCapacity() const { return m_capacity; }
  int GetNumDefinitions() const { return m_index; }

 protected:
  explicit PlayerArmsHandler(const char* name) : m_name(name) {}

 private:
  struct TextureList {
    const void* assets[kMaxTextures] = {};
    uint32_t sizes[kMaxTextures] = {};
    int count = 0;
  };
  PlayerArmsDefStruct* Current() { return m_inResource && m_index < m_capacity ? &m_definitions[m_index] : nullptr; }
  void ResetDefinition(PlayerArmsDefStruct& definition);
  void StoreSkeleton(PlayerArmsDefStruct& definition, const Vantor::ResourceManager::Field& field);
  void StoreMesh(PlayerArmsDefStruct& definition, const Vantor::ResourceManager::Field& field);
  void StoreTexture(const PlayerArmsDefStruct& definition, const Vantor::ResourceManager::Field& field);
  void StoreFolder(PlayerArmsDefStruct& definition, const Vantor::ResourceManager::Field& field);

  const char* m_name;
  TextureList m_textures;
  TextureList m_secondList;  // of the same shape; these records do not fill it
  PlayerArmsDefStruct* m_definitions = nullptr;
  int m_capacity = 0;
  int m_index = 0;
  bool m_inResource = false;
};

// The handler of the legs (its reports name "PlayerLegsHandler").
class PlayerLegsHandler : public PlayerArmsHandler {
 public:
  PlayerLegsHandler() : PlayerArmsHandler("PlayerLegsHandler") {}
};

}  // namespace ResourceManager
