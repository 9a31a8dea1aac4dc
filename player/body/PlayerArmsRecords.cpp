/*
 * Turns the arms and legs records of the level stream into the definitions the objects are built
 * from. Notify sizes the array; each record then runs through BeginResource, ProcessField for its
 * fields and EndResource, which commits it by advancing m_index. Current gives that code the open
 * slot, or null when the record was refused, so the rest of a refused record is passed over.
 * Textures gather on the handler until the record ends, because binding them needs the mesh.
 */
#include "player/body/PlayerArmsRecords.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "anim/Skeleton.h"
#include "core/Print.h"
#include "core/ResourceTypeHandlers.h"
#include "core/VOP.h"
#include "gfxlib/Shape.h"
#include "player/body/PlayerArmsFields.h"
#include "render/CStaticMesh.h"
#include "render/PoseMesh.h"

namespace RM = Vantor::ResourceManager;
using Loading::ResourceManager::DefaultType;

namespace ResourceManager {

namespace {

// How reports name a field's asset: "KIND asset ID of RECORD".
struct AssetName {
  AssetName(const char* kind, const RM::Field& field, uint32_t record) {
    std::snprintf(text, sizeof text, "%s asset %08X of record %08X", kind, field.GetCRC(0), record);
  }
  char text[80];
};

// Undoes by hand the placement new of StoreMesh, whose memory came from VOP_alloc and has to go
// back through VOP_free. The caller's pointer becomes null, so a second call does nothing.
void DeleteStaticMesh(CStaticMesh*& mesh) {
  if (mesh == nullptr) return;
  mesh->~CStaticMesh();
  VOP_free(mesh);
  mesh = nullptr;
}

}  // namespace

PlayerArmsHandler::~PlayerArmsHandler() { Clear(); }

void PlayerArmsHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  SysPrintMsg("%s::Notify() %d\n", m_name, params.count);
  Clear();
  if (params.count <= 0) return;
  const size_t bytes = static_cast<size_t>(params.count) * sizeof(PlayerArmsDefStruct);
  // VOP_alloc takes a signed 32-bit size, so the product is worked out in size_t and checked
  // before the cast.
  if (bytes > static_cast<size_t>(INT32_MAX)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %d records announced; none are kept\n", m_name, params.count);
    return;
  }
  void* memory = VOP_alloc("playerarms:definitions", static_cast<int32_t>(bytes), 0x400);
  if (memory == nullptr) return;
  m_definitions = static_cast<PlayerArmsDefStruct*>(memory);
  for (int i = 0; i < params.count; ++i) new (&m_definitions[i]) PlayerArmsDefStruct;
  // Set only once the slots are constructed: after a failed allocation the capacity stays 0 and
  // BeginResource refuses the records.
  m_capacity = params.count;
  m_index = 0;
}

void PlayerArmsHandler::ResetDefinition(PlayerArmsDefStruct& definition) {
  // The definition owns its static mesh through a plain pointer, which the assignment below would
  // overwrite without freeing anything.
  DeleteStaticMesh(definition.staticMesh);
  definition = PlayerArmsDefStruct{};
}

bool PlayerArmsHandler::BeginResource(const RM::Id& type, int resource) {
  m_inResource = false;
  // With 2 records announced, the third finds m_index at 2 and is refused; m_inResource is already
  // false, so its fields find no slot.
  if (m_index >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: more records than the %d announced; 0x%08x skipped\n", m_name, m_capacity,
                 static_cast<uint32_t>(resource));
    return false;
  }
  PlayerArmsDefStruct& definition = m_definitions[m_index];
  ResetDefinition(definition);
  definition.nameId = static_cast<uint32_t>(resource);
  definition.typeId = type.GetValue();
  m_textures = TextureList{};
  m_secondList = TextureList{};
  m_inResource = true;
  return true;
}

void PlayerArmsHandler::StoreSkeleton(PlayerArmsDefStruct& definition, const RM::Field& field) {
  uint32_t size = 0;
  void* asset = DefaultType::FindAsset(field, &size);
  const AssetName name("skeleton", field, definition.nameId);
  if (asset == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %s is not in the level stream\n", m_name, name.text);
    return;
  }
  definition.skeleton = ORVO::Character::Skeleton::Load(asset, size, name.text);
  definition.skeletonSize = definition.skeleton != nullptr ? static_cast<int32_t>(size) : 0;
}

void PlayerArmsHandler::StoreMesh(PlayerArmsDefStruct& definition, const RM::Field& field) {
  definition.mesh = nullptr;
  DeleteStaticMesh(definition.staticMesh);
  uint32_t size = 0;
  void* asset = DefaultType::FindAsset(field, &size);
  const AssetName name("static-mesh", field, definition.nameId);
  if (asset == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %s is not in the level stream\n", m_name, name.text);
    return;
  }
  void* memory = VOP_alloc("playerarms:mesh", static_cast<int32_t>(sizeof(CStaticMesh)), 0);
  if (memory == nullptr) return;
  definition.staticMesh = new (memory) CStaticMesh(static_cast<StaticMesh*>(asset), size, name.text);
  ZQGL::Model* model = definition.staticMesh->GetModel(0);
  // The static mesh stays in the definition even without a model, and ResetDefinition frees it
  // later; the null skinned mesh makes EndResource skip the textures.
  if (model == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %s holds no model\n", m_name, name.text);
    return;
  }
  definition.mesh = ORVO::Anim::Pose::Mesh::Create(model);
  definition.modelSize = static_cast<int32_t>(size);
}

void PlayerArmsHandler::StoreTexture(const PlayerArmsDefStruct& definition, const RM::Field& field) {
  uint32_t size = 0;
  void* asset = DefaultType::FindAsset(field, &size);
  const AssetName name("shape file", field, definition.nameId);
  if (asset == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: %s is not in the level stream\n", m_name, name.text);
    return;
  }
  if (m_textures.count >= kMaxTextures) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: more than %d textures; %s is left out\n", m_name, kMaxTextures, name.text);
    return;
  }
  if (!SHAPE_checkfile(asset, size, name.text)) return;
  // Only listed here, because the mesh field may come after the textures; EndResource binds them.
  m_textures.assets[m_textures.count] = asset;
  m_textures.sizes[m_textures.count] = size;
  ++m_textures.count;
}

void PlayerArmsHandler::StoreFolder(PlayerArmsDefStruct& definition, const RM::Field& field) {
  const char* text = field.GetString();
  // The terminator has to fit too: 31 characters pass, 32 are refused and the folder keeps its
  // earlier value.
  if (std::strlen(text) >= sizeof definition.animFolder) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: the animation folder \"%s\" of record %08X is longer than %d characters\n",
                 m_name, text, definition.nameId, PlayerArmsDefStruct::kFolderSize - 1);
    return;
  }
  std::strcpy(definition.animFolder, text);
}

void PlayerArmsHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  PlayerArmsDefStruct* definition = Current();
  if (definition == nullptr) return;
  switch (field.GetID()) {
    case PlayerArmsField::kSkeleton: StoreSkeleton(*definition, field); break;
    case PlayerArmsField::kMesh: StoreMesh(*definition, field); break;
    case PlayerArmsField::kTexture: StoreTexture(*definition, field); break;
    case PlayerArmsField::kAnimFolder: StoreFolder(*definition, field); break;
    case PlayerArmsField::kValue: definition->keptValue = field.GetInt32(0); break;
    default: break;
  }
}

void PlayerArmsHandler::EndResource(const RM::Id&, int) {
  // Fetched before m_inResource is cleared, since Current gives null from then on.
  PlayerArmsDefStruct* definition = Current();
  m_inResource = false;
  if (definition == nullptr) return;
  if (definition->mesh) {
    for (int i = 0; i < m_textures.count; ++i) {
      if (m_textures.assets[i] != nullptr) definition->mesh->Bind(m_textures.assets[i]);
    }
  }
  ++m_index;
}

PlayerArmsDefStruct* PlayerArmsHandler::FindDefinition(uint32_t nameId) {
  for (int i = 0; i < m_capacity; ++i) {
    // The test against m_index leaves out the record still being read and the unused slots, whose
    // name id is 0.
    if (m_definitions[i].nameId == nameId && i < m_index) return &m_definitions[i];
  }
  return nullptr;
}

void PlayerArmsHandler::Clear() {
  // Notify constructed every slot, so all of them are destroyed, not just those read. With no
  // array the capacity is 0 and the loop does not run, which makes repeated calls harmless.
  for (int i = 0; i < m_capacity; ++i) {
    ResetDefinition(m_definitions[i]);
    m_definitions[i].~PlayerArmsDefStruct();
  }
  if (m_definitions != nullptr) VOP_free(m_definitions);
  m_definitions = nullptr;
  m_capacity = 0;
  m_index = 0;
  m_inResource = false;
  m_textures = TextureList{};
}

}  // namespace ResourceManager
