/*
 * Turns the level stream's animated-object records into definitions, and definitions into pooled
 * game objects. The handler is fed in a fixed order: counts, then for each resource a begin, its
 * fields and an end. IAnimObjectFactory::Init then sorts the records, which the bisection lookup
 * depends on, and sizes the pools; only after that can AllocateObject find a definition and build
 * from it. Objects are bound to meshes the definitions own, so Shutdown closes the pools before it
 * clears the handler. Player arms and legs bypass the definitions and go through installed makers.
 */
#include "objects/IAnimObjectFactory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>

#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "gfxlib/Shape.h"
#include "objects/AnimObjectTypeFields.h"
#include "objects/CAnimObject.h"
#include "objects/CAvatarBody.h"
#include "objects/CSoldierObject.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "scene/CollisionGroups.h"
#include "world/CharacterCollisionData.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace RM = Vantor::ResourceManager;

namespace {

// These apply where the level's count is 0 or less.
constexpr int32_t kDefaultAvatarBodies = 5;
constexpr int32_t kDefaultSoldiers = 45;
constexpr int32_t kDefaultPlayerWeapons = 6;

// What a definition field sets.
enum class DefField : uint8_t {
  // The fields marked unused are still stored in the definition; nothing in this file reads them
  // back.
  AttachedType,
  Unused1,
  Unused2,
  Collision,
  AlwaysVisible,
  Scale,
  UnusedFlag,
  NoShadow,
  SoldierId,  // index a
  Skeleton,
  Mesh,          // group a, level b
  ShapeBinding,  // kind a
  Hide,
  Billboard,
};

// ProcessField uses a and b directly as array indexes, so a new table row must stay within
// CAnimObjDef's arrays: a below 6 for SoldierId, a below 5 and b below 3 for Mesh.
struct DefFieldEntry {
  uint32_t id;
  DefField kind;
  uint8_t a;
  uint8_t b;
};

// The record's field table: the ids the stream carries and what each sets.
constexpr DefFieldEntry kFieldTable[] = {
    {0x286794B6, DefField::AttachedType, 0, 0},
    {0x227CAE6B, DefField::Unused1, 0, 0},
    {0x284A803C, DefField::Unused2, 0, 0},
    {AnimObjectTypeField::kCollision, DefField::Collision, 0, 0},
    {AnimObjectTypeField::kAlwaysVisible, DefField::AlwaysVisible, 0, 0},
    {AnimObjectTypeField::kScale, DefField::Scale, 0, 0},
    {0xF86F5582, DefField::UnusedFlag, 0, 0},
    {0x7119E9B6, DefField::NoShadow, 0, 0},
    {0x424E7ADA, DefField::SoldierId, 0, 0},
    {0xDB472B60, DefField::SoldierId, 1, 0},
    {0xAC401BF6, DefField::SoldierId, 2, 0},
    {0x81D52FE8, DefField::SoldierId, 3, 0},
    {0x684B875C, DefField::SoldierId, 4, 0},
    {AnimObjectTypeField::kVoice, DefField::SoldierId, 5, 0},
    {AnimObjectTypeField::kSkeleton, DefField::Skeleton, 0, 0},
    {AnimObjectTypeField::kMesh[0][0], DefField::Mesh, 0, 0},
    {AnimObjectTypeField::kMesh[0][1], DefField::Mesh, 0, 1},
    {AnimObjectTypeField::kMesh[0][2], DefField::Mesh, 0, 2},
    {AnimObjectTypeField::kMesh[1][0], DefField::Mesh, 1, 0},
    {AnimObjectTypeField::kMesh[1][1], DefField::Mesh, 1, 1},
    {AnimObjectTypeField::kMesh[1][2], DefField::Mesh, 1, 2},
    {AnimObjectTypeField::kMesh[2][0], DefField::Mesh, 2, 0},
    {AnimObjectTypeField::kMesh[2][1], DefField::Mesh, 2, 1},
    {AnimObjectTypeField::kMesh[2][2], DefField::Mesh, 2, 2},
    {AnimObjectTypeField::kMesh[3][0], DefField::Mesh, 3, 0},
    {AnimObjectTypeField::kMesh[3][1], DefField::Mesh, 3, 1},
    {AnimObjectTypeField::kMesh[3][2], DefField::Mesh, 3, 2},
    {AnimObjectTypeField::kMesh[4][0], DefField::Mesh, 4, 0},
    {AnimObjectTypeField::kMesh[4][1], DefField::Mesh, 4, 1},
    {AnimObjectTypeField::kMesh[4][2], DefField::Mesh, 4, 2},
    {AnimObjectTypeField::kShapeBinding[0], DefField::ShapeBinding, 0, 0},
    {AnimObjectTypeField::kShapeBinding[1], DefField::ShapeBinding, 1, 0},
    {AnimObjectTypeField::kShapeBinding[2], DefField::ShapeBinding, 2, 0},
    {AnimObjectTypeField::kShapeBinding[3], DefField::ShapeBinding, 3, 0},
    {AnimObjectTypeField::kShapeBinding[4], DefField::ShapeBinding, 4, 0},
    {AnimObjectTypeField::kShapeBinding[5], DefField::ShapeBinding, 5, 0},
    {0x4B0DD4ED, DefField::Hide, 0, 0},
    {0xE076E2C6, DefField::Billboard, 0, 0},
};

// A linear scan, so the table's rows may stand in any order. Null means the id is not one the
// definitions know, which ProcessField reports and skips.
const DefFieldEntry* FindField(uint32_t id) {
  for (const DefFieldEntry& entry : kFieldTable) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The mesh group a shape-binding kind binds: kinds 0 and 1 the main body.
int GroupOfBindingKind(int kind) { return kind <= 1 ? 0 : kind - 1; }

// How messages name an asset a definition's field names: "KIND asset ID of
// animated-object definition ID".
struct AssetName {
  // Reads the definition's id, so it depends on BeginResource having stored that before the first
  // field arrives.
  AssetName(const char* kind, const RM::Field& field, const CAnimObjDef& definition) {
    std::snprintf(text, sizeof text, "%s asset %08X of animated-object definition %08X", kind, field.GetCRC(0),
                  definition.id);
  }
  char text[96];
};

// Static meshes of definitions live in console memory for the level.
CStaticMesh* NewStaticMesh(void* image, uint32_t size, const char* name) {
  // VOP_alloc returns raw memory, so the mesh is constructed in place and must be released through
  // DeleteStaticMesh, not with delete. Without memory the result is null and the caller's slot
  // stays empty.
  void* memory = VOP_alloc("animobjfactory:mesh", static_cast<int32_t>(sizeof(CStaticMesh)), 0);
  if (memory == nullptr) return nullptr;
  return new (memory) CStaticMesh(static_cast<StaticMesh*>(image), size, name);
}

// Takes the pointer by reference to leave the slot null: StoreMesh can then fill it again, and a
// later Clear passes over it.
void DeleteStaticMesh(CStaticMesh*& mesh) {
  if (mesh == nullptr) return;
  mesh->~CStaticMesh();
  VOP_free(mesh);
  mesh = nullptr;
}

// Null until InitClass, which is why the factory's methods test it before each use.
constinit AnimObjHandler* s_animObjHandler = nullptr;

// What the player's part classes installed: the largest part's size and the makers of
// the arms and the legs.
constinit size_t s_playerPartSize = 0;
// constinit gives these their values before any code runs, so a maker installed during another
// file's static initialisation is not overwritten by this file's own start-up.
constinit IAnimObjectFactory::PlayerPartMaker s_armsMaker = nullptr;
constinit IAnimObjectFactory::PlayerPartMaker s_legsMaker = nullptr;
constinit IAnimObjectFactory* s_factory = nullptr;

}  // namespace

// ---- The definition handler ------------------------------------------------------

AnimObjHandler::AnimObjHandler() {
  RM::Register(this, RM::Id("AnimObjectType"));
  RM::Register(this, RM::Id("LightAnimObjectType"));
}

AnimObjHandler::~AnimObjHandler() {
  Clear();
  RM::Unregister(this);
}

void AnimObjHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // Counts arrive before the first resource; the array is made at the first one.
  if (params.count <= 0 || m_definitions != nullptr) return;
  // The counts are the stream's: a sum whose array could not be sized is refused.
  const int64_t count = int64_t{m_count} + params.count;
  // Worked out in 64 bits so that the sum and the product cannot wrap before the test; VOP_alloc
  // takes the size as an int32_t.
  if (count * static_cast<int64_t>(sizeof(CAnimObjDef)) > INT32_MAX) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimObjHandler: %lld animated-object definitions announced; none are kept\n",
                 static_cast<long long>(count));
    // With a count of 0, BeginResource makes no array and refuses the resource.
    m_count = 0;
    return;
  }
  // The two types share one array, so their counts add up: 30 of one and 12 of the other make room
  // for 42.
  m_count = static_cast<int>(count);
}

// Opens the next free record for the resource. On false, m_inResource stays unset, so fields that
// still arrive are ignored. That happens when nothing was announced, when there is no memory, or
// when the array is full.
bool AnimObjHandler::BeginResource(const RM::Id&, int resource) {
  if (m_definitions == nullptr) {
    if (m_count <= 0) return false;
    void* memory = VOP_alloc("animobjfactory:377", static_cast<int32_t>(m_count * sizeof(CAnimObjDef)), 0);
    if (memory == nullptr) return false;
    m_definitions = static_cast<CAnimObjDef*>(memory);
    // All m_count records are constructed at once, not as resources arrive, because Clear destroys
    // that many. Notify leaves m_count alone once the array exists, so the two numbers agree.
    for (int i = 0; i < m_count; ++i) new (&m_definitions[i]) CAnimObjDef;
    m_index = 0;
  }
  // Null once m_index has reached m_count, that is when the stream holds more resources than it
  // announced.
  CAnimObjDef* definition = Current();
  if (definition == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "AnimObjHandler: more animated-object resources than the %d announced; 0x%08x skipped\n", m_count,
                 static_cast<uint32_t>(resource));
    return false;
  }
  definition->id = static_cast<uint32_t>(resource);
  m_inResource = true;
  return true;
}

// Only level 0 of a variant group counts as a variant. A record with three levels each for groups
// 0, 1 and 2 ends with mainLODCount 3 and variantCount 2.
void AnimObjHandler::StoreMesh(CAnimObjDef& definition, int group, int lod, const RM::Field& field) {
  // The counts go by the fields the record carries, whether or not their assets are
  // there: a variant without meshes is still a variant, whose soldiers have no head.
  if (group >= 1 && lod == 0) ++definition.variantCount;
  // The count is one byte wide and stops at 255 instead of wrapping to 0.
  if (group == 0 && definition.mainLODCount < UINT8_MAX) ++definition.mainLODCount;
  CStaticMesh*& slot = definition.meshes[group][lod];
  // Emptied before the lookup, so a repeated field whose asset is missing leaves no mesh rather
  // than the earlier one.
  DeleteStaticMesh(slot);
  uint32_t size = 0;
  void* asset = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
  const AssetName name("static-mesh", field, definition);
  if (asset == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "AnimObjHandler: %s is not in the level stream; mesh group %d has no mesh at level of detail %d\n",
                 name.text, group, lod);
    return;
  }
  slot = NewStaticMesh(asset, size, name.text);
}

// Stores one field in the record opened by BeginResource. Most kinds write straight to it; shape
// bindings and hides are gathered in the handler and moved over by EndResource.
void AnimObjHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  CAnimObjDef* definition = m_inResource ? Current() : nullptr;
  if (definition == nullptr) return;
  const DefFieldEntry* entry = FindField(field.GetID());
  if (entry == nullptr) {
    SysPrintMsg("AnimObjHandler::ProcessField() - Unexpected field 0x%08x (%s)\n", field.GetID(), "");
    return;
  }
  uint32_t size = 0;
  switch (entry->kind) {
    case DefField::AttachedType: definition->attachedObjectType = field.GetCRC(0); break;
    case DefField::Unused1: definition->unusedField1 = field.GetInt32(0); break;
    case DefField::Unused2: definition->unusedField2 = field.GetInt32(0); break;
    case DefField::Collision: {
      void* asset = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
      const AssetName name("character collision", field, *definition);
      definition->collisionData = ORVO::Character::CollisionData::Load(asset, size, name.text);
      break;
    }
    case DefField::AlwaysVisible: definition->alwaysVisible = static_cast<uint32_t>(field.GetInt32(0)); break;
    case DefField::Scale: ReadFiniteFloat(field, "AnimObjectType", definition->scale); break;
    // Compared with 0 rather than cut to the byte that holds it: a value of 256 would otherwise
    // turn into 0.
    case DefField::UnusedFlag: definition->unusedFlag = field.GetInt32(0) != 0 ? 1 : 0; break;
    case DefField::NoShadow: definition->noShadow = field.GetInt32(0) != 0 ? 1 : 0; break;
    case DefField::SoldierId: definition->soldierIds[entry->a] = field.GetCRC(0); break;
    case DefField::Skeleton: {
      void* asset = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
      const AssetName name("skeleton", field, *definition);
      definition->skeleton = ORVO::Character::Skeleton::Load(asset, size, name.text);
      break;
    }
    case DefField::Mesh: StoreMesh(*definition, entry->a, entry->b, field); break;
    case DefField::ShapeBinding: {
      // A shape file is outside input: one that is missing or fails its check binds
      // nothing. A main-body binding still says the body is drawn, whatever its file.
      if (GroupOfBindingKind(entry->a) == 0) m_bindsMainBody = true;
      void* asset = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
      const AssetName name("shape file", field, *definition);
      if (asset == nullptr) {
        PRINT_string(PRINT_CHANNEL_ALERT, "AnimObjHandler: %s is not in the level stream\n", name.text);
      } else if (SHAPE_checkfile(asset, size, name.text) && m_numBindings < kMaxShapeBindings) {
        // Only the pointer is kept, so the asset must stay in memory as long as the definition is
        // used.
        m_bindings[m_numBindings++] = {asset, entry->a};
      }
      break;
    }
    case DefField::Hide:
      // Hides past the 64th are dropped.
      if (m_numHides < kMaxHides) m_hides[m_numHides++] = field.GetCRC(0);
      break;
    case DefField::Billboard: definition->billboardType = field.GetCRC(0); break;
  }
}

// Completes the record and moves on to the next. Until m_index is raised here, the record is
// outside the range that sorting and lookup cover.
void AnimObjHandler::EndResource(const RM::Id&, int) {
  // Null when BeginResource refused the resource; m_index then stays where it is and no record is
  // used up.
  CAnimObjDef* definition = m_inResource ? Current() : nullptr;
  m_inResource = false;
  if (definition == nullptr) return;
  // The bindings go to every skinned mesh the objects make over their group's meshes,
  // the hides to every skinned mesh the objects make.
  if (m_bindsMainBody && definition->mainLODCount < 1) definition->mainLODCount = 1;
  m_bindsMainBody = false;
  for (int i = 0; i < m_numBindings; ++i) {
    // Kinds 0 and 1 both go to group 0, and kinds 2 to 5 to groups 1 to 4. The main body's eight
    // places are therefore shared by two kinds.
    const int group = GroupOfBindingKind(m_bindings[i].kind);
    if (group >= CAnimObjDef::kNumGroups) continue;
    int32_t& count = definition->shapeFileCount[group];
    if (count < CAnimObjDef::kMaxShapeFiles) {
      definition->shapeFiles[group][count++] = m_bindings[i].shapeFile;
    } else {
      PRINT_string(PRINT_CHANNEL_ALERT, "AnimObjHandler: definition %08X binds more than %d shape files to group %d\n",
                   definition->id, CAnimObjDef::kMaxShapeFiles, group);
    }
  }
  m_numBindings = 0;
  // Fits without a check, as kMaxHides is defined as kMaxHiddenParts.
  std::copy(m_hides, m_hides + m_numHides, definition->hiddenParts);
  definition->hiddenPartCount = m_numHides;
  // The gathering arrays belong to the handler, not the record, so their counts must return to 0
  // or the next definition would inherit these entries.
  m_numHides = 0;
  ++m_index;
}

// Moves whole records, so a definition pointer or index taken before this call may afterwards name
// another definition. Only the m_index records read are sorted; the rest of the array is blank.
void AnimObjHandler::SortDefinitions() {
  if (m_index > 1) {
    // Ids are ordered as signed numbers, the same way FindDefinition compares them: 0xF86F5582 is
    // negative and comes before 0x286794B6. Changing one side alone would make lookups miss.
    std::sort(m_definitions, m_definitions + m_index,
              [](const CAnimObjDef& a, const CAnimObjDef& b) { return static_cast<int32_t>(a.id) < static_cast<int32_t>(b.id); });
  }
}

// With five records the search starts at index 2; a larger id raises low to 3, and the next probe
// is (3 + 4) / 2 = 3. With none, high is -1 and the loop does not run. Before SortDefinitions an
// existing id can be missed.
CAnimObjDef* AnimObjHandler::FindDefinition(uint32_t id) {
  int low = 0;
  int high = m_index - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const auto key = static_cast<int32_t>(m_definitions[middle].id);
    if (key == static_cast<int32_t>(id)) return &m_definitions[middle];
    if (key < static_cast<int32_t>(id)) low = middle + 1;
    else high = middle - 1;
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "Could not locate animated object definition of type '0x%x'\n", id);
  return nullptr;
}

// Runs over m_count records and not m_index, since BeginResource constructed them all; slots
// without a mesh are null and skipped. Afterwards Notify accepts counts again for the next level.
void AnimObjHandler::Clear() {
  if (m_definitions != nullptr) {
    for (int i = 0; i < m_count; ++i) {
      for (auto& group : m_definitions[i].meshes) {
        for (CStaticMesh*& mesh : group) DeleteStaticMesh(mesh);
      }
      m_definitions[i].~CAnimObjDef();
    }
    VOP_free(m_definitions);
  }
  m_definitions = nullptr;
  m_count = 0;
  m_index = 0;
  m_inResource = false;
  m_numBindings = 0;
  m_numHides = 0;
}

// ---- The factory -------------------------------------------------------------------

void IAnimObjectFactory::InitClass() {
  // A second call keeps the existing handler, so the types are not registered to two.
  if (s_animObjHandler == nullptr) s_animObjHandler = new AnimObjHandler;
  GetSingleton();
  // Soldiers come back at checkpoint restores through their own handler.
  CSoldierObject::RegisterCheckpoints();
}

// Creation takes no lock. InitClass calls this at start-up so that the factory already exists when
// Init runs in the load phase.
IAnimObjectFactory* IAnimObjectFactory::GetSingleton() {
  if (s_factory == nullptr) s_factory = new IAnimObjectFactory;
  return s_factory;
}

AnimObjHandler* IAnimObjectFactory::GetHandler() { return s_animObjHandler; }

void IAnimObjectFactory::Init(const Counts& counts) {
  // Must follow the reading of the level's definitions and come before the first AllocateObject,
  // whose lookup needs them in order.
  if (s_animObjHandler != nullptr) s_animObjHandler->SortDefinitions();
  // Plain animated objects (class 0) and avatar bodies (class 1) share "AvatarBodies",
  // whose slots hold the larger; soldiers have their pool; the player's weapon models,
  // arms and legs share "PlayerWeapons", whose slots hold the largest.
  m_soldiers.Init("Soldiers", static_cast<int32_t>(sizeof(CSoldierObject)),
                  counts.soldiers > 0 ? counts.soldiers : kDefaultSoldiers, 0.0f);
  m_avatarBodies.Init("AvatarBodies", static_cast<int32_t>(sizeof(CAvatarBody)),
                      counts.avatarBodies > 0 ? counts.avatarBodies : kDefaultAvatarBodies, 0.0f);
  // The slot size is fixed here from what has been installed so far, so InstallPlayerPart has to
  // run for each part class before this.
  m_playerWeapons.Init("PlayerWeapons", static_cast<int32_t>(s_playerPartSize),
                       counts.playerWeapons > 0 ? counts.playerWeapons : kDefaultPlayerWeapons, 0.0f);
}

// The definitions stay as they are, including each one's nextVariant, so after a restart the head
// variants carry on from where they were.
void IAnimObjectFactory::Reset() {
  m_soldiers.Reset();
  m_avatarBodies.Reset();
  m_playerWeapons.Reset();
}

void IAnimObjectFactory::Shutdown() {
  ORVO::Character::CollisionData::UnloadAll();
  m_soldiers.Shutdown();
  m_avatarBodies.Shutdown();
  m_playerWeapons.Shutdown();
  // Comes after the pools, because the pooled objects are bound to the meshes this deletes.
  if (s_animObjHandler != nullptr) s_animObjHandler->Clear();
}

// Hidden parts and shape files are handed over before the meshes are bound, since they apply to
// the skinned meshes made over them. InitLOD comes last, when the levels are in place.
void IAnimObjectFactory::FillOutData(const CAnimObjDef& definition, CAnimObject& object) {
  if (definition.skeleton != nullptr) object.GetSkeleton()->Bind(definition.skeleton);
  object.SetHiddenParts(definition.hiddenParts, definition.hiddenPartCount);
  object.SetBodyShapeFiles(definition.shapeFiles[0], definition.shapeFileCount[0]);
  object.Init();
  // A level without a mesh is skipped, so a definition with meshes at 0 and 2 binds just those
  // two.
  for (int lod = 0; lod < CAnimObjDef::kNumLODs; ++lod) {
    if (definition.meshes[0][lod] != nullptr) object.BindMeshLOD(definition.meshes[0][lod], lod);
  }
  object.BindLocationCollision(definition.collisionData);
  object.SetAlwaysVisible(definition.alwaysVisible);
  object.SetScale(definition.scale);
  object.InitLOD();
}

// Chooses the path by class: arms and legs go to their makers, soldiers to CreateObjectSoldier,
// and the two plain classes are built here. Callers must expect null.
CAnimObject* IAnimObjectFactory::AllocateObject(uint32_t definitionId, int objectClass, BSObject* scriptObject) {
  SysPrintMsg("*** Animation Object Factory Allocation, type: %d\n", objectClass);
  // Handled before the lookup, because these ids belong to the parts' own definitions and
  // FindDefinition would report them as missing.
  if (objectClass == kPlayerArms || objectClass == kPlayerLegs) {
    return CreateObjectPlayerPart(objectClass, definitionId, scriptObject);
  }
  // The other classes, kPlayerWeapon among them, are turned away before any lookup.
  if (objectClass != kAnim && objectClass != kAnim3rdPerson && objectClass != kSoldier) return nullptr;
  CAnimObjDef* definition = s_animObjHandler != nullptr ? s_animObjHandler->FindDefinition(definitionId) : nullptr;
  if (definition == nullptr) return nullptr;
  if (objectClass == kSoldier) return CreateObjectSoldier(*definition, scriptObject);
  CAnimObject* object = nullptr;
  if (objectClass == kAnim3rdPerson) {
    // The pointer's type tells AllocGameObject which class to make, so an avatar body needs a
    // variable of its own although both classes come from the same pool.
    CAvatarBody* body = nullptr;
    AllocGameObject(m_avatarBodies, body);
    object = body;
  } else {
    AllocGameObject(m_avatarBodies, object);
  }
  if (object == nullptr) return nullptr;
  FillOutData(*definition, *object);
  object->SetCollisionId(CLSN_ID_NONE);
  object->SetScript(scriptObject);
  return object;
}

// Keeps the largest size, so the classes may install in any order: 400, 900 and 600 give slots of
// 900. A weapon model adds only its size, as it has no maker here.
void IAnimObjectFactory::InstallPlayerPart(int objectClass, size_t size, PlayerPartMaker maker) {
  s_playerPartSize = std::max(s_playerPartSize, size);
  if (objectClass == kPlayerArms) s_armsMaker = maker;
  if (objectClass == kPlayerLegs) s_legsMaker = maker;
}

// The player's parts look themselves up in their own definitions; a miss, or a kind
// whose maker is not installed, makes nothing.
CAnimObject* IAnimObjectFactory::CreateObjectPlayerPart(int objectClass, uint32_t definitionId, BSObject* scriptObject) {
  // AllocateObject passes only arms or legs, so whatever is not arms means legs.
  const PlayerPartMaker maker = objectClass == kPlayerArms ? s_armsMaker : s_legsMaker;
  return maker != nullptr ? maker(m_playerWeapons, definitionId, scriptObject) : nullptr;
}

// Builds a soldier in steps that lean on each other: the agent check, the shared look from
// FillOutData, then the head, effects, voice and helmet. It takes the definition as non-const
// because it advances nextVariant.
CAnimObject* IAnimObjectFactory::CreateObjectSoldier(CAnimObjDef& definition, BSObject* scriptObject) {
  CSoldierObject* soldier = nullptr;
  AllocGameObject(m_soldiers, soldier);
  if (soldier == nullptr) return nullptr;
  if (!soldier->HasAgent()) {
    // No AI to decide for him (or no memory for his agent): no soldier is made.
    SysPrintMsg("IAnimObjectFactory: a soldier is not made: no agent could be had for him\n");
    // The slot goes straight back to the pool, so a failed attempt does not use up room for later
    // soldiers.
    m_soldiers.FreeGameObject(soldier);
    return nullptr;
  }
  soldier->SetScript(scriptObject);
  // A definition with head meshes (group 1) gives its soldiers a separate head, drawn
  // by a skinned node of its own, and a helmet. Successive soldiers take the variant
  // groups in turn.
  const bool hasHead = definition.meshes[1][0] != nullptr;
  soldier->SetHasHeadModel(hasHead);
  FillOutData(definition, *soldier);
  soldier->GetSkeleton()->SetScale(SoldierAnimationController::GetSoldierSkeletonScale());
  if (definition.skeleton != nullptr) soldier->GetAnimationController().Init(*definition.skeleton);
  if (hasHead) {
    // Variant 0 to 3 is group 1 to 4; a variant whose group has no meshes (or that
    // counts past the groups) binds nothing.
    const int group = 1 + definition.nextVariant;
    // With two variants, nextVariant runs 0, 1, 0 and the soldiers take groups 1, 2, 1. The group
    // test in the loop condition keeps a higher variant from reading past the meshes array.
    for (int lod = 0; lod < CAnimObjDef::kNumLODs && group < CAnimObjDef::kNumGroups; ++lod) {
      if (definition.meshes[group][lod] != nullptr) {
        soldier->BindHeadMeshLOD(definition.meshes[group][lod], lod, definition.shapeFiles[group],
                                 definition.shapeFileCount[group]);
      }
    }
    // Looked up by name in the soldier's skeleton, so it has to follow FillOutData, which binds
    // that skeleton.
    soldier->SetHeadJoint(soldier->GetSkeleton()->FindJoint("JO_head"));
  }
  // The body casts a character shadow unless the type says it casts none.
  if (CSkinnedRenderNode* body = soldier->GetBodyRenderNode())
    body->SetShadowMode(definition.noShadow == 0 ? CSkinnedRenderNode::SHADOW_CHARACTER : CSkinnedRenderNode::SHADOW_NONE);
  soldier->SetDefinitionId(definition.id);
  // Soldier ids 1 to 4 are the blood effects, 6 the voice.
  for (int index = 0; index < CSoldierObject::kNumBloodEffects; ++index) {
    soldier->SetBloodEffect(index, definition.soldierIds[index]);
  }
  // The ids are numbered from 1 and the array from 0, which puts the sixth at index 5.
  soldier->SetVoiceType(definition.soldierIds[5]);
  soldier->InitBillboard(definition.billboardType);
  // The helmet needs both a separate head and an attached type; a soldier without head meshes gets
  // none even if the definition names one.
  if (hasHead && definition.attachedObjectType != 0) {
    soldier->SetHelmetType(definition.attachedObjectType);
    soldier->AttachObject(definition.attachedObjectType, "JO_helmet", 0);
  }
  // The test avoids a remainder by 0 when the definition has no variants. Advancing only here
  // means a soldier that could not be made does not use up a turn.
  if (definition.variantCount > 0) definition.nextVariant = (definition.nextVariant + 1) % definition.variantCount;
  return soldier;
}

// Changes only the look: skeleton, collision data, scale and visibility stay those of the
// definition the object was built from.
void IAnimObjectFactory::ChangeAvatarSkin(CAnimObject* object, uint32_t definitionId) {
  CAnimObjDef* definition = s_animObjHandler != nullptr ? s_animObjHandler->FindDefinition(definitionId) : nullptr;
  if (object == nullptr || definition == nullptr) return;
  // Set before the meshes are bound, in the same order as FillOutData.
  object->SetHiddenParts(definition->hiddenParts, definition->hiddenPartCount);
  object->SetBodyShapeFiles(definition->shapeFiles[0], definition->shapeFileCount[0]);
  for (int lod = 0; lod < CAnimObjDef::kNumLODs; ++lod) {
    if (definition->meshes[0][lod] != nullptr) object->BindMeshLOD(definition->meshes[0][lod], lod);
  }
}

void IAnimObjectFactory::ReleaseObject(CAnimObject* object) {
  if (object == nullptr) return;
  // Logged before the destruction, as it still reads the object's script. The address is cut to
  // its low 32 bits for the message.
  SysPrintMsg("*** Animation Object Factory Release, addr: 0x%08x bsobject: %p\n",
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)), static_cast<void*>(object->GetScriptObject()));
  // The object is gone after this, so the caller must drop its pointer.
  object->IGO_Destroy();
}
