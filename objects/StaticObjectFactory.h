#pragma once
// The factory of static objects. The level stream's "StaticObjectType" records define
// the object types (mesh, lighting and fog switches, what picking one up gives, the
// numbers of physics debris); StaticObjectHandler keeps them sorted by id for the
// level. CreateStaticObject turns a type id into a live CStaticObject from the
// "StaticObjects" pool, or for a type marked as thrown a CThrownObject from the
// "ThrownObjects" or "RecycledThrownObjects" pool, with its definition's mesh bound to
// its render node; the creator then places it, calls its Init and adds it to the scene. Main thread, except the pool sizing in the level-load
// phase of the loading thread.

#include <cstdint>

#include "core/ResourceManager.h"
#include "render/CStaticMesh.h"

class BSObject;
class CThrownObject;
class CStaticObject;
class MotionData;
class GameObjectFactory;
namespace ResourceManager {
struct PlayerWeaponDefStruct;
}

// What picking an object up gives (filled by CreateStaticObject for the pickup code).
struct PickupInfo {
  int32_t amount = 0;
  int32_t itemId = 0;
  int32_t value3 = 0;
  int32_t value4 = 0;
  uint8_t flag = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  int32_t unused = 0;
  int32_t kind = 0;
};

class StaticObjectFactory {
 public:
  static constexpr int kMaxMeshes = 8;
  // Definition flag: create as a thrown object (physics debris).
  static constexpr uint32_t kThrownObjectFlag = 0x4;

  struct StaticObjectDef {
    uint32_t id = 0;
    uint32_t type = 0;
    int32_t meshAssetCount = 0;  // mesh fields stored (at most kMaxMeshes)
    uint32_t meshAssets[kMaxMeshes] = {};  // asset ids, in stream order
    int32_t flags = 0;
    int32_t lightingOff = 0;
    int32_t fogOff = 0;
    uint32_t pickupKindName = 0;
    int32_t itemId = 0;
    int32_t pickupValue1 = 0;
    int32_t pickupValue2 = 0;
    int32_t amount = 0;
    int32_t pickupValue3 = 0;
    int32_t pickupValue4 = 0;
    int32_t pickupFlag = 0;
    uint32_t thrownType = 0;
    float thrownFriction = 0.0f;
    float thrownRestitution = 0.0f;
    int32_t recyclable = 0;
    int32_t thrownLifeTime = 0;
    float thrownBulletResponse = 0.0f;
    float thrownMass = 0.0f;
    // Set to 1 by the first mesh field when still 0; above 1, no mesh is built.
    int32_t meshCount = 0;
    int32_t pickupKind = 0;
    // The objects' mesh, built in meshStorage at finalisation over the first mesh
    // asset; null when the definition has none.
    CStaticMesh* mesh = nullptr;
    alignas(CStaticMesh) uint8_t meshStorage[sizeof(CStaticMesh)] = {};
    // The objects' recorded motion, built at finalisation from the motion asset (the
    // track cache keeps it); null when there is none or the track is refused.
    uint32_t motionAsset = 0;
    MotionData* motion = nullptr;
  };

  // The "StaticObjectType" records of the level stream.
  class StaticObjectHandler : public Vantor::ResourceManager::Handler {
   public:
    CORE_CLASS_ALLOCATION(0x400)
   public:
    // Start-up: makes the one handler and registers it.
    static void InitClass();
    static StaticObjectHandler* GetSingleton() { return s_handler; }

    void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;
    bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
    void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                      const Vantor::ResourceManager::Field& field) override;
    void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;
    bool ProcessData(const Vantor::ResourceManager::Id&, int, const Vantor::ResourceManager::ProcessParams&) override {
      return true;
    }
    bool DoesAllocate() const override { return false; }
    void* Allocate(const Vantor::ResourceManager::Id&, int, int) override { return nullptr; }

    // Sorts the definitions by id and builds their meshes.
    void Init();
    void Reset() {}
    // Destroys the definitions and their meshes, and lets go of the mesh images.
    void Shutdown();

    // Bisection over the sorted definitions; null when absent.
    StaticObjectDef* GetStaticObjectDef(uint32_t id);
    int GetNumDefinitions() const { return m_numDefinitions; }
    // A definition by index (sorted by id once the level starts); null outside
    // 0 .. count - 1.
    StaticObjectDef* GetDefinition(int index) {
      return index >= 0 && index < m_numDefinitions ? &m_definitions[index] : nullptr;
    }

   private:
    static void Finalize(StaticObjectDef& def);

    static StaticObjectHandler* s_handler;
    StaticObjectDef* m_definitions = nullptr;
    int32_t m_capacity = 0;
    int32_t m_numDefinitions = 0;
    StaticObjectDef* m_current = nullptr;  // the definition being read, or null
    bool m_finalised = false;              // sorted and meshes built
  };

  // The pools' sizes at level load: static objects and thrown objects from the level
  // data, recyclable thrown objects from the data shared by all levels.
  struct Counts {
    int32_t staticObjects = 0;
    int32_t thrownObjects = 0;
    int32_t recycledThrownObjects = 0;
  };
  // The share of "RecycledThrownObjects" in use at which its oldest object is asked to
  // go.
  static constexpr float kRecycleThreshold = 0.8f;

  static void InitClass();
  // Level load: definitions sorted and finalised, the three pools sized.
  static void Init(const Counts& counts);
  static void Reset();
  static void Shutdown();

  // A new object of the type, or null (no such type, or the pool is full: a full
  // "StaticObjects" pool then gives up its oldest dropped item that is not kept, which
  // makes room for a later creation). The purpose code and the int are not used by
  // creation; callers set the script themselves.
  // A flag override above -1 replaces the definition's flags. The pickup info, when
  // given and the type has a definition, receives what picking the object up gives.
  // A type without a definition is looked up as a weapon (CreateStaticWeaponObject).
  static CStaticObject* AllocateStaticObject(uint32_t typeId, int purpose, int unused, PickupInfo* pickup,
                                             BSObject* scriptObject, int flagOverride);
  static CStaticObject* CreateStaticObject(uint32_t typeId, int unused, PickupInfo* pickup, BSObject* scriptObject,
                                           int flagOverride);
  // Frees the object's pool slot; null is ignored.
  static void DeallocateStaticObject(CStaticObject* object);
  // A new thrown object of the type, with the definition's mesh and thrown fields (life
  // time, recyclable flag, restitution, friction, bullet response, mass, thrown type);
  // null when the type has no definition or no memory is left. It is not initialised,
  // placed or added to the scene, and deletes itself when its life is over.
  static CThrownObject* CreateThrownObject(uint32_t typeId);

  // The pickup kinds a weapon lying in the world gives: grenades for a thrown weapon,
  // the weapon itself for any other.
  static constexpr int32_t kPickupWeapon = 4;
  static constexpr int32_t kPickupGrenades = 11;
  // A weapon of the type id lying in the world, for a type without a definition of its
  // own: a player's weapon record (its static mesh; the pickup info, when given,
  // receives its clip size as the amount, its id, its four pickup values and its
  // kind, also when the pool is full) or else an enemy weapon record (its mesh; no
  // pickup info). Null when neither names it or the pool is full.
  static CStaticObject* CreateStaticWeaponObject(uint32_t typeId, PickupInfo* pickup);
  static int32_t PlayerWeaponPickupKind(const ResourceManager::PlayerWeaponDefStruct& weapon);

  // The definition's item id; 0 when there is no such definition.
  static int32_t GetPickupTypeFromDef(uint32_t typeId);
  // The pickup kind the type gives: its definition's, else that of the player's weapon
  // of the id; 0 for neither.
  static int32_t GetDumpTypeFromStaticObjectDef(uint32_t typeId);
  // The pickup kind of a pickup-kind name CRC (1 to 12; 13 for any other name).
  static int32_t DeterminePickupType(uint32_t kindName);

  // The "StaticObjects", "ThrownObjects" and "RecycledThrownObjects" pools, built in
  // that order by the object classes' start-up. Thrown object types placed as static
  // objects take their slots from the thrown pools; CreateThrownObject makes its
  // objects outside them.
  static GameObjectFactory& GetStaticObjectPool();
  static GameObjectFactory& GetThrownObjectPool();
  static GameObjectFactory& GetRecycledThrownObjectPool();
  static void ConstructPools();
  static void DestroyPools();
};
