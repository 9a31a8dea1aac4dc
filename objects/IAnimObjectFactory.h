#pragma once
// The factory of animated objects: plain animated props, avatar bodies, soldiers and
// the player's first-person weapon, arms and legs. Props, bodies and soldiers take
// their look from the level stream's "AnimObjectType" and "LightAnimObjectType"
// resources, read by AnimObjHandler into CAnimObjDef records (both types into one
// array); the factory owns the pools "Soldiers", "AvatarBodies" and "PlayerWeapons".
//
// A definition's mesh fields name static-mesh images (render/CStaticMesh.h), drawn
// through the objects' rigid render nodes; its skeleton field names skeleton data
// (anim/data/SkeletonData.h) and its collision field character collision data. Main
// thread, except Init in the "Objects" load phase.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "scene/GameObjectFactory.h"

class BSObject;
class CAnimObject;
class CStaticMesh;
namespace ORVO::Character {
class SkeletonData;
struct CollisionData;
}  // namespace ORVO::Character

// One animated-object definition: all zero (scale 1.0) until its fields are read.
struct CAnimObjDef {
  static constexpr int kNumGroups = 5;  // 0 main body, 1 to 4 soldier variants
  static constexpr int kNumLODs = 3;
  static constexpr int kNumSoldierIds = 6;
  static constexpr int kMaxHiddenParts = 64;
  static constexpr int kMaxShapeFiles = 8;

  uint32_t attachedObjectType = 0;
  int32_t unusedField1 = 0;  // field 0x227CAE6B
  int32_t unusedField2 = 0;  // field 0x284A803C
  const ORVO::Character::CollisionData* collisionData = nullptr;
  uint32_t alwaysVisible = 0;
  uint32_t id = 0;
  int32_t variantCount = 0;
  int32_t nextVariant = 0;
  float scale = 1.0f;
  uint8_t unusedFlag = 0;  // field 0xF86F5582
  uint8_t noShadow = 0;
  uint8_t mainLODCount = 0;
  uint32_t soldierIds[kNumSoldierIds] = {};
  const ORVO::Character::SkeletonData* skeleton = nullptr;
  CStaticMesh* meshes[kNumGroups][kNumLODs] = {};
  uint32_t billboardType = 0;
  // Ids of the mesh parts that every skinned mesh made over the meshes draws hidden.
  uint32_t hiddenParts[kMaxHiddenParts] = {};
  int32_t hiddenPartCount = 0;
  // Per group, the shape files (checked) whose images every skinned mesh made over the
  // group's meshes draws in place of its textures of the same names (uniform
  // variants), in the order the record binds them.
  const void* shapeFiles[kNumGroups][kMaxShapeFiles] = {};
  int32_t shapeFileCount[kNumGroups] = {};
};

// Reads both resource types into the factory's definitions.
class AnimObjHandler : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int kMaxShapeBindings = 32;
  static constexpr int kMaxHides = CAnimObjDef::kMaxHiddenParts;

  // Registers itself under "AnimObjectType" and "LightAnimObjectType".
  AnimObjHandler();
  ~AnimObjHandler() override;

  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
  // Refuses resources beyond the announced count.
  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;

  // Sorts the definitions read by id (before any lookup).
  void SortDefinitions();
  // Bisection search by id; null, with a message, when absent.
  CAnimObjDef* FindDefinition(uint32_t id);
  // Releases every definition's meshes and the array.
  void Clear();

  int GetNumDefinitions() const { return m_index; }
  int GetCapacity() const { return m_count; }
  CAnimObjDef* GetDefinition(int index) { return index >= 0 && index < m_index ? &m_definitions[index] : nullptr; }

 private:
  struct ShapeBinding {
    const void* shapeFile;
    int kind;
  };
  CAnimObjDef* Current() { return m_definitions != nullptr && m_index < m_count ? &m_definitions[m_index] : nullptr; }
  void StoreMesh(CAnimObjDef& definition, int group, int lod, const Vantor::ResourceManager::Field& field);

  CAnimObjDef* m_definitions = nullptr;
  int m_count = 0;     // announced by Notify for both types
  int m_index = 0;     // the definition being read; the number read
  bool m_inResource = false;
  ShapeBinding m_bindings[kMaxShapeBindings] = {};
  int m_numBindings = 0;
  bool m_bindsMainBody = false;  // a kind 0 or 1 binding field in the current resource
  uint32_t m_hides[kMaxHides] = {};
  int m_numHides = 0;
};

class IAnimObjectFactory {
  CORE_CLASS_ALLOCATION(0)

 public:
  // Values of AllocateObject's object class.
  enum EObjectClass : int {
    kAnim = 0,
    kAnim3rdPerson = 1,
    kSoldier = 2,
    kPlayerWeapon = 3,
    kPlayerArms = 4,
    kPlayerLegs = 5,
    kPlayer = 6,
    kBot = 7,
  };
  // Pool sizes from the level data. Avatar bodies (plain animated objects and the
  // bodies of multiplayer avatars): 0 or less takes 5; soldiers: 0 or less takes 45;
  // the player's weapon models, arms and legs: 0 or less takes 6.
  struct Counts {
    int32_t soldiers = 0;
    int32_t avatarBodies = 0;
    int32_t playerWeapons = 0;
  };

  // Start-up: the handler (registered for both types), the factory with its pools and
  // the soldiers' checkpoint restore handler.
  static void InitClass();
  // Never null.
  static IAnimObjectFactory* GetSingleton();

  // Level load ("Objects"): sorts the definitions and sizes the pools.
  void Init(const Counts& counts);
  void Init() { Init(Counts{}); }
  // Level restart: every pooled object destroyed.
  void Reset();
  // Level end: pools freed, definitions released, the handler emptied.
  void Shutdown();

  // A new object of the class built from the definition with that id, or null (no
  // definition, a full pool, or a class this program does not make).
  CAnimObject* AllocateObject(uint32_t definitionId, int objectClass, BSObject* scriptObject);
  // Binds the definition's main meshes as the object's levels 0 to 2.
  void ChangeAvatarSkin(CAnimObject* object, uint32_t definitionId);
  // Destroys the object in place and frees its slot; null is ignored.
  void ReleaseObject(CAnimObject* object);

  GameObjectFactory& GetSoldierPool() { return m_soldiers; }
  GameObjectFactory& GetAvatarBodyPool() { return m_avatarBodies; }
  GameObjectFactory& GetPlayerWeaponPool() { return m_playerWeapons; }
  static AnimObjHandler* GetHandler();

  // The player's parts (weapon models, arms and legs) share a pool whose slots hold the
  // largest part. The player's part classes install, when they come up, the size of
  // their part and, for the kinds kPlayerArms and kPlayerLegs, the maker that builds
  // one in the pool from its own definitions (null for a miss).
  using PlayerPartMaker = CAnimObject* (*)(GameObjectFactory& pool, uint32_t definitionId, BSObject* scriptObject);
  static void InstallPlayerPart(int objectClass, size_t size, PlayerPartMaker maker);

  // The definition's skeleton, meshes, collision, visibility and scale on the object.
  static void FillOutData(const CAnimObjDef& definition, CAnimObject& object);

 private:
  CAnimObject* CreateObjectSoldier(CAnimObjDef& definition, BSObject* scriptObject);
  CAnimObject* CreateObjectPlayerPart(int objectClass, uint32_t definitionId, BSObject* scriptObject);

  GameObjectFactory m_soldiers;
  GameObjectFactory m_avatarBodies;
  GameObjectFactory m_playerWeapons;
};
