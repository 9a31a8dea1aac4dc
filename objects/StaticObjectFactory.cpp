/*
 * Turns the level stream's object records into a table of definitions and makes static and thrown
 * objects from it. While the stream is read, Notify sizes the table, BeginResource opens a record,
 * ProcessField fills it and EndResource counts it. Init then sorts the table and builds the
 * meshes. Creation looks a type up by id, takes an object from one of three pools or the heap and
 * hands it the definition's mesh, which the objects of that type share. Lookups need Init to have
 * run, and the pools must be emptied before the table goes.
 */
#include "objects/StaticObjectFactory.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/Print.h"
#include "core/ProgramObject.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "scene/WeaponClass.h"
#include "scene/GameObjectFactory.h"
#include "objects/ObjectClassRegistrations.h"
#include "objects/StaticObjectTypeFields.h"
#include "objects/PlayerWeaponDefinition.h"
#include "render/CRigidRenderNode.h"
#include "render/MotionData.h"
#include "objects/DumpObjects.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace {

namespace RM = Vantor::ResourceManager;

namespace Field = StaticObjectTypeField;

// constinit makes the holders ready without any code running at program start, so a call from
// another file's static initialiser cannot come too early for them. The pools inside are built and
// torn down by ConstructPools and DestroyPools.
constinit ProgramObject<GameObjectFactory> s_staticObjectPool;
constinit ProgramObject<GameObjectFactory> s_thrownObjectPool;
constinit ProgramObject<GameObjectFactory> s_recycledThrownObjectPool;

GameObjectFactory& Pool() { return StaticObjectFactory::GetStaticObjectPool(); }

// An object from "StaticObjects". A full pool gives its oldest dropped item up and is
// asked once more; the item's object is freed at the scene's next destruction pass,
// so the room is for a later creation.
CStaticObject* AllocateFromPool() {
  CStaticObject* object = nullptr;
  AllocGameObject(Pool(), object);
  if (object != nullptr) return object;
  DestroyOldestDumpObject();
  // The second attempt can leave the object null as well, so both callers test the result before
  // using it.
  AllocGameObject(Pool(), object);
  return object;
}

// Gives an object its definition's mesh, on the object and on its render node, and
// its recorded motion.
void GiveMesh(CStaticObject& object, const StaticObjectFactory::StaticObjectDef& def) {
  object.SetMesh(def.mesh);
  object.SetMotionData(def.motion);
  // The object and its node only borrow the mesh, which lives inside the definition record. It
  // must outlive both of them.
  if (CRigidRenderNode* node = object.GetRenderNode()) node->Init(def.mesh);
}

// Gives a thrown object its definition's thrown numbers.
void SetThrownFields(CThrownObject& object, const StaticObjectFactory::StaticObjectDef& def) {
  object.m_lifeTime = static_cast<float>(def.thrownLifeTime);
  // The flag goes with the pool choice in CreatePooledThrownObject: the same definition field
  // decides both, so an object from the recycled pool carries the flag.
  if (def.recyclable != 0) object.m_flags |= CThrownObject::kRecyclable;
  object.m_restitution = def.thrownRestitution;
  object.m_friction = def.thrownFriction;
  object.m_bulletResponse = def.thrownBulletResponse;
  object.m_mass = def.thrownMass;
  object.SetTypeFromCRC(def.thrownType);
}

// A thrown object of the definition from its pool, with the definition's numbers; null
// when the pool is full.
CThrownObject* CreatePooledThrownObject(const StaticObjectFactory::StaticObjectDef& def) {
  CThrownObject* object = nullptr;
  AllocGameObject(def.recyclable != 0 ? StaticObjectFactory::GetRecycledThrownObjectPool()
                                      : StaticObjectFactory::GetThrownObjectPool(),
                  object);
  if (object != nullptr) SetThrownFields(*object, def);
  return object;
}

}  // namespace

StaticObjectFactory::StaticObjectHandler* StaticObjectFactory::StaticObjectHandler::s_handler = nullptr;

// ---- Definitions ------------------------------------------------------------------------

void StaticObjectFactory::StaticObjectHandler::InitClass() {
  // There is one handler for the whole program; a second call must not register another, or each
  // record would be delivered twice.
  if (s_handler != nullptr) return;
  VOP_setallocid("staticobjfactory:701");
  s_handler = new StaticObjectHandler;
  if (s_handler != nullptr) RM::Register(s_handler, RM::Id("StaticObjectType"));
}

// Makes room for the announced number of records before any of them arrives. With no record
// finished yet, counts add up: 40 and then 25 give a capacity of 65. Once a record has been
// finished, the next announcement empties the table first and starts again from its own count.
void StaticObjectFactory::StaticObjectHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  if (params.count <= 0) return;
  // A new level's records replace what an earlier stream left; type entries of one
  // stream add up.
  if (m_numDefinitions > 0) Shutdown();
  // The sums are done in 64 bits so that a huge announced count cannot wrap round to a small
  // allocation. A size above INT32_MAX is treated like a failed allocation.
  const int64_t capacity = int64_t{m_capacity} + params.count;
  const int64_t bytes = capacity * static_cast<int64_t>(sizeof(StaticObjectDef));
  void* memory = bytes <= INT32_MAX ? VOP_alloc("staticobjfactory:783", static_cast<int32_t>(bytes), 0) : nullptr;
  if (memory == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "StaticObjectFactory: no memory for %lld object definitions; none are kept\n",
                 static_cast<long long>(capacity));
    return;
  }
  auto* definitions = static_cast<StaticObjectDef*>(memory);
  // Each slot is constructed, not only those that get filled, because assignment in BeginResource
  // and the destructor loops need live objects over the whole capacity.
  for (int64_t i = 0; i < capacity; ++i) new (&definitions[i]) StaticObjectDef;
  // The old slots are dropped without copying: the finished count is zero at this point, so they
  // hold no record that counts.
  if (m_definitions != nullptr) {
    for (int32_t i = 0; i < m_capacity; ++i) m_definitions[i].~StaticObjectDef();
    VOP_free(m_definitions);
  }
  m_definitions = definitions;
  m_capacity = static_cast<int32_t>(capacity);
}

bool StaticObjectFactory::StaticObjectHandler::BeginResource(const RM::Id& type, int resource) {
  // Cleared first, so that after a refusal ProcessField and EndResource ignore the rest of the
  // record instead of writing into the one before.
  m_current = nullptr;
  if (m_numDefinitions >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "StaticObjectFactory: object definition %08X is beyond the %d the level stream announced; skipped\n",
                static_cast<uint32_t>(resource), m_capacity);
    return false;
  }
  // The record goes into the next free slot, which is not counted until EndResource. A record that
  // is begun but never ended is overwritten by the next one.
  m_current = &m_definitions[m_numDefinitions];
  *m_current = StaticObjectDef();
  m_current->id = static_cast<uint32_t>(resource);
  m_current->type = type.GetValue();
  return true;
}

void StaticObjectFactory::StaticObjectHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  StaticObjectDef* def = m_current;
  if (def == nullptr) return;
  switch (field.GetID()) {
    case Field::kMesh:
      // A mesh field implies one mesh unless a count was already read. An explicit count read
      // later still replaces this value.
      if (def->meshCount == 0) def->meshCount = 1;
      if (def->meshAssetCount < kMaxMeshes) {
        def->meshAssets[def->meshAssetCount++] = field.GetCRC(0);
      } else {
        PRINT_string(PRINT_CHANNEL_ALERT, "StaticObjectFactory: object definition %08X has more than %d meshes; the rest are ignored\n",
                    def->id, kMaxMeshes);
      }
      break;
    case Field::kFlags: def->flags = field.GetInt32(0); break;
    case Field::kLightingOff: def->lightingOff = field.GetInt32(0); break;
    case Field::kFogOff: def->fogOff = field.GetInt32(0); break;
    case Field::kPickupKindName: def->pickupKindName = field.GetCRC(0); break;
    case Field::kItemId: def->itemId = field.GetInt32(0); break;
    case Field::kPickupValues[0]: def->pickupValue1 = field.GetInt32(0); break;
    case Field::kPickupValues[1]: def->pickupValue2 = field.GetInt32(0); break;
    case Field::kAmount: def->amount = field.GetInt32(0); break;
    case Field::kMultiplayerAmount:
      // In multiplayer this number takes the place of an amount read earlier; in other games the
      // field is passed over.
      if (g_GameSettings.IsMultiplayer()) def->amount = field.GetInt32(0);
      break;
    case Field::kPickupValues[2]: def->pickupValue3 = field.GetInt32(0); break;
    case Field::kPickupValues[3]: def->pickupValue4 = field.GetInt32(0); break;
    case Field::kPickupFlag: def->pickupFlag = field.GetInt32(0); break;
    case Field::kThrownType: def->thrownType = field.GetCRC(0); break;
    // The float fields keep the value they had when the number read is refused, so the
    // definition's default stands.
    case Field::kThrownFriction: ReadFiniteFloat(field, "StaticObjectType", def->thrownFriction); break;
    case Field::kThrownRestitution: ReadFiniteFloat(field, "StaticObjectType", def->thrownRestitution); break;
    case Field::kRecyclable: def->recyclable = field.GetInt32(0); break;
    case Field::kThrownLifeTime: def->thrownLifeTime = field.GetInt32(0); break;
    case Field::kThrownBulletResponse: ReadFiniteFloat(field, "StaticObjectType", def->thrownBulletResponse); break;
    case Field::kMeshCount: def->meshCount = field.GetInt32(0); break;
    case Field::kThrownMass: ReadFiniteFloat(field, "StaticObjectType", def->thrownMass); break;
    case Field::kMotion: def->motionAsset = field.GetCRC(0); break;
    default: break;  // fields the objects do not use
  }
}

void StaticObjectFactory::StaticObjectHandler::EndResource(const RM::Id&, int) {
  if (m_current == nullptr) return;
  m_current = nullptr;
  ++m_numDefinitions;
}

void StaticObjectFactory::StaticObjectHandler::Init() {
  // Once per level: the meshes built in place must not be moved by a second sort.
  if (m_numDefinitions == 0 || m_finalised) return;
  // Set only when there was something to sort. An Init call on an empty table leaves the way open
  // for a later one.
  m_finalised = true;
  // Sorting must come before Finalize: a finished definition points at mesh storage inside its own
  // record, and moving the record would leave that pointer on another slot. The order by id is
  // also what the binary search in GetStaticObjectDef relies on.
  std::sort(m_definitions, m_definitions + m_numDefinitions,
            [](const StaticObjectDef& a, const StaticObjectDef& b) { return a.id < b.id; });
  for (int32_t i = 0; i < m_numDefinitions; ++i) Finalize(m_definitions[i]);
}

void StaticObjectFactory::StaticObjectHandler::Finalize(StaticObjectDef& def) {
  // Only single-mesh definitions get a mesh here, from their first asset. One mesh field without a
  // count gives a count of 1 and passes; a count of 2 leaves def.mesh null.
  if (def.meshCount <= 1 && def.meshAssetCount > 0) {
    uint32_t size = 0;
    void* image = Loading::ResourceManager::DefaultType::FindAsset(def.meshAssets[0], &size);
    char name[64];
    std::snprintf(name, sizeof name, "static-mesh asset %08X of object definition %08X", def.meshAssets[0], def.id);
    if (image == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "StaticObjectFactory: %s is not in the level stream; the objects have no mesh\n", name);
    } else {
      // Built in place in the record's own storage, so the mesh has no allocation of its own and
      // Shutdown must call its destructor by hand.
      def.mesh = new (def.meshStorage) CStaticMesh(static_cast<StaticMesh*>(image), size, name);
    }
  }
  if (def.mesh != nullptr) {
    // The switches act on the shared mesh, so they hold for each object made from this definition.
    if (def.lightingOff != 0) def.mesh->EnableLighting(false);
    if (def.fogOff != 0) def.mesh->EnableFogging(false);
  }
  // The name is turned into its number once here, so creating an object only has to copy it.
  def.pickupKind = DeterminePickupType(def.pickupKindName);
  if (def.motionAsset != 0) {
    uint32_t size = 0;
    void* block = Loading::ResourceManager::DefaultType::FindAsset(def.motionAsset, &size);
    char name[64];
    std::snprintf(name, sizeof name, "motion asset %08X of object definition %08X", def.motionAsset, def.id);
    // A missing asset leaves the objects without motion.
    if (block != nullptr) def.motion = MotionData::CreateMotionData(static_cast<unsigned char*>(block), size, name);
  }
}

void StaticObjectFactory::StaticObjectHandler::Shutdown() {
  if (m_definitions != nullptr) {
    for (int32_t i = 0; i < m_numDefinitions; ++i) {
      StaticObjectDef& def = m_definitions[i];
      if (def.mesh == nullptr) continue;
      def.mesh->~CStaticMesh();
      def.mesh = nullptr;
    }
    // Every instance is gone: the images' model modules can be let go before the
    // level frees the assets.
    for (int32_t i = 0; i < m_numDefinitions; ++i) {
      const StaticObjectDef& def = m_definitions[i];
      if (def.meshAssetCount == 0) continue;
      // Runs only after the first loop has destroyed the meshes, so no mesh still uses an image
      // when it is released, even if two definitions name the same asset. The asset is looked up
      // again because the definition keeps its id, not its address.
      CStaticMesh::ReleaseImage(
          static_cast<StaticMesh*>(Loading::ResourceManager::DefaultType::FindAsset(def.meshAssets[0], nullptr)));
    }
    // This loop runs to the capacity, unlike the two above, because Notify constructed the unused
    // slots too.
    for (int32_t i = 0; i < m_capacity; ++i) m_definitions[i].~StaticObjectDef();
    VOP_free(m_definitions);
  }
  m_definitions = nullptr;
  m_capacity = 0;
  m_numDefinitions = 0;
  m_current = nullptr;
  m_finalised = false;
}

// Binary search over the sorted ids. With ids 10, 20, 30 and 40, looking for 30 tries index 1
// first, moves low to 2 and finds it there. An empty table starts with high at -1 and gives null
// at once. The pointer leads into the table and is good only until Shutdown or the next Notify.
StaticObjectFactory::StaticObjectDef* StaticObjectFactory::StaticObjectHandler::GetStaticObjectDef(uint32_t id) {
  int32_t low = 0;
  int32_t high = m_numDefinitions - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    StaticObjectDef& def = m_definitions[middle];
    if (def.id == id) return &def;
    if (def.id < id) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return nullptr;
}

// ---- The factory ------------------------------------------------------------------------

void StaticObjectFactory::InitClass() { StaticObjectHandler::InitClass(); }

void StaticObjectFactory::Init(const Counts& counts) {
  // The handler is null until InitClass has run; the pools are still set up, but lookups then find
  // no definition.
  if (StaticObjectHandler* handler = StaticObjectHandler::GetSingleton()) handler->Init();
  // Thrown objects that can be recycled have a pool of their own, the only one given a recycle
  // threshold; the other two pass 0.
  GetRecycledThrownObjectPool().Init("RecycledThrownObjects", sizeof(CThrownObject), counts.recycledThrownObjects,
                                     kRecycleThreshold);
  Pool().Init("StaticObjects", sizeof(CStaticObject), counts.staticObjects, 0.0f);
  GetThrownObjectPool().Init("ThrownObjects", sizeof(CThrownObject), counts.thrownObjects, 0.0f);
}

void StaticObjectFactory::Reset() {
  if (StaticObjectHandler* handler = StaticObjectHandler::GetSingleton()) handler->Reset();
  for (GameObjectFactory* pool : {&Pool(), &GetThrownObjectPool(), &GetRecycledThrownObjectPool()}) pool->Reset();
}

void StaticObjectFactory::Shutdown() {
  // The objects go first: their render nodes draw the definitions' meshes.
  for (GameObjectFactory* pool : {&Pool(), &GetThrownObjectPool(), &GetRecycledThrownObjectPool()}) pool->Shutdown();
  if (StaticObjectHandler* handler = StaticObjectHandler::GetSingleton()) handler->Shutdown();
}

// Each pool getter runs the class start-up before it touches the holder, so a caller need not care
// whether the pools were built yet.
GameObjectFactory& StaticObjectFactory::GetStaticObjectPool() {
  ObjectClassRegistrations::StartUp();
  return *s_staticObjectPool.Get();
}

GameObjectFactory& StaticObjectFactory::GetThrownObjectPool() {
  ObjectClassRegistrations::StartUp();
  return *s_thrownObjectPool.Get();
}

GameObjectFactory& StaticObjectFactory::GetRecycledThrownObjectPool() {
  ObjectClassRegistrations::StartUp();
  return *s_recycledThrownObjectPool.Get();
}

void StaticObjectFactory::ConstructPools() {
  s_staticObjectPool.Construct();
  s_thrownObjectPool.Construct();
  s_recycledThrownObjectPool.Construct();
}

// The pools go in the reverse order of their construction.
void StaticObjectFactory::DestroyPools() {
  s_recycledThrownObjectPool.Destroy();
  s_thrownObjectPool.Destroy();
  s_staticObjectPool.Destroy();
}

// Forwards to CreateStaticObject. The second argument is dropped here, and the third and the
// script object are passed on but not used there.
CStaticObject* StaticObjectFactory::AllocateStaticObject(uint32_t typeId, int, int unused, PickupInfo* pickup,
                                                         BSObject* scriptObject, int flagOverride) {
  return CreateStaticObject(typeId, unused, pickup, scriptObject, flagOverride);
}

CStaticObject* StaticObjectFactory::CreateStaticObject(uint32_t typeId, int, PickupInfo* pickup, BSObject*,
                                                       int flagOverride) {
  StaticObjectHandler* handler = StaticObjectHandler::GetSingleton();
  StaticObjectDef* def = handler != nullptr ? handler->GetStaticObjectDef(typeId) : nullptr;
  // A type id without a definition may name a weapon: a player's weapon lies in the
  // world as its record's static mesh, an enemy's as its own mesh.
  if (def == nullptr) return CreateStaticWeaponObject(typeId, pickup);
  // Any override from 0 up replaces the definition's flags completely, and a negative one keeps
  // them. An override of 0 therefore makes a plain static object even from a definition flagged as
  // thrown.
  const int32_t flags = flagOverride > -1 ? flagOverride : def->flags;
  CStaticObject* object = nullptr;
  if ((static_cast<uint32_t>(flags) & kThrownObjectFlag) != 0) {
    object = CreatePooledThrownObject(*def);
  } else {
    object = AllocateFromPool();
  }
  if (object != nullptr) GiveMesh(*object, *def);
  // Filled from the definition whether or not an object was obtained, so the caller must judge
  // success by the returned pointer and not by the pickup data.
  if (pickup != nullptr) {
    pickup->amount = def->amount;
    pickup->itemId = def->itemId;
    pickup->value3 = def->pickupValue3;
    pickup->value4 = def->pickupValue4;
    pickup->flag = def->pickupFlag != 0 ? 1 : 0;
    pickup->value1 = def->pickupValue1;
    pickup->value2 = def->pickupValue2;
    pickup->kind = def->pickupKind;
  }
  return object;
}

// Player weapon records are searched first and enemy ones only when none matches. An enemy weapon
// leaves the pickup data untouched, so the caller should set it up beforehand.
CStaticObject* StaticObjectFactory::CreateStaticWeaponObject(uint32_t typeId, PickupInfo* pickup) {
  CStaticMesh* mesh = nullptr;
  if (const ResourceManager::PlayerWeaponDefStruct* weapon = ResourceManager::FindPlayerWeaponDefinition(typeId)) {
    mesh = weapon->staticMesh;
    if (pickup != nullptr) {
      // A dropped player weapon offers one full clip, and its name id serves as the item id. The
      // flag member is left as the caller had it.
      pickup->amount = weapon->properties.clipSize;
      pickup->itemId = static_cast<int32_t>(weapon->nameId);
      pickup->value1 = weapon->pickupValues[0];
      pickup->value2 = weapon->pickupValues[1];
      pickup->value3 = weapon->pickupValues[2];
      pickup->value4 = weapon->pickupValues[3];
      pickup->kind = PlayerWeaponPickupKind(*weapon);
    }
  } else if (ResourceManager::EnemyWeaponHandler* enemies = CWeapon::GetEnemyWeaponHandler()) {
    const ResourceManager::EnemyWeaponDefStruct* weapon = enemies->FindDefinition(typeId);
    if (weapon == nullptr) return nullptr;
    mesh = weapon->mesh;
  } else {
    return nullptr;
  }
  // Weapons lying in the world come from the static pool whatever flag override was asked for. A
  // known weapon without a mesh still yields an object, just without one.
  CStaticObject* object = AllocateFromPool();
  if (object != nullptr && mesh != nullptr) {
    object->SetMesh(mesh);
    if (CRigidRenderNode* node = object->GetRenderNode()) node->Init(mesh);
  }
  return object;
}

int32_t StaticObjectFactory::PlayerWeaponPickupKind(const ResourceManager::PlayerWeaponDefStruct& weapon) {
  return weapon.properties.weaponClass == WeaponClass::kThrown ? kPickupGrenades : kPickupWeapon;
}

// Unlike CreateStaticObject, this makes the object with new instead of taking it from a pool, so a
// full pool does not matter. It does not try weapon ids: a type without a definition gives null.
CThrownObject* StaticObjectFactory::CreateThrownObject(uint32_t typeId) {
  StaticObjectHandler* handler = StaticObjectHandler::GetSingleton();
  const StaticObjectDef* def = handler != nullptr ? handler->GetStaticObjectDef(typeId) : nullptr;
  if (def == nullptr) return nullptr;
  CThrownObject* object = new CThrownObject;
  GiveMesh(*object, *def);
  SetThrownFields(*object, *def);
  return object;
}

// Objects that CreateThrownObject made on the heap come back through here too, so the release is
// left to the object's own IGO_Destroy instead of a particular pool.
void StaticObjectFactory::DeallocateStaticObject(CStaticObject* object) {
  if (object == nullptr) return;
  object->IGO_Destroy();
}

// The result is the definition's item id, not the pickup kind, which
// GetDumpTypeFromStaticObjectDef returns. It is 0 for an unknown type, weapons included.
int32_t StaticObjectFactory::GetPickupTypeFromDef(uint32_t typeId) {
  StaticObjectHandler* handler = StaticObjectHandler::GetSingleton();
  const StaticObjectDef* def = handler != nullptr ? handler->GetStaticObjectDef(typeId) : nullptr;
  return def != nullptr ? def->itemId : 0;
}

// Answers without creating an object, in the same order as creation: definitions first, then
// player weapons. An enemy weapon or an unknown id gives 0, a value DeterminePickupType does not
// produce.
int32_t StaticObjectFactory::GetDumpTypeFromStaticObjectDef(uint32_t typeId) {
  StaticObjectHandler* handler = StaticObjectHandler::GetSingleton();
  const StaticObjectDef* def = handler != nullptr ? handler->GetStaticObjectDef(typeId) : nullptr;
  if (def != nullptr) return def->pickupKind;
  const ResourceManager::PlayerWeaponDefStruct* weapon = ResourceManager::FindPlayerWeaponDefinition(typeId);
  return weapon != nullptr ? PlayerWeaponPickupKind(*weapon) : 0;
}

// The kind is the name's place in the table plus one: the first name gives 1 and the twelfth gives
// 12. A name that is not in the table gives 13, so the table's order must not change without the
// code that reads these numbers.
int32_t StaticObjectFactory::DeterminePickupType(uint32_t kindName) {
  for (int32_t i = 0; i < 12; ++i)
    if (StaticObjectTypeField::kPickupKindNames[i] == kindName) return i + 1;
  return 13;
}
