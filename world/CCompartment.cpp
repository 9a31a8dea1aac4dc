/*
 * Brings a world compartment up from its loaded files and takes it down again. InitVisual restores
 * the image, then InitRtc links the model modules, ties the partition tree's geometry records to
 * model variables and sets up flip-book textures and material animations; InitCollision handles
 * the collision file separately. Models are addressed by their index in the image's table, so
 * m_models and m_valueBytes grow in step. The shared compartment's flip-books also drive the
 * textures of other compartments' models, which is why DeInit unfollows them before the models go.
 * The end of the code sets up what the class shares, such as the light slots and the fade texture.
 */
#include "world/CCompartment.h"

#include <cstdio>
#include <cstring>

#include "core/AllocInfo.h"
#include "core/CRtcFile.h"
#include "core/Print.h"
#include "core/ProgramObject.h"
#include "core/VirtualMemory.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ZQGLLoader.h"
#include "platform/os/OSCache.h"
#include "render/TiledTexture.h"
#include "gfxlib/TAR.h"
#include "render/GCRenderUtil.h"
#include "render/IRenderNode.h"
#include "render/RenderNodeFactory.h"
#include "scene/CScene.h"
#include "scene/SceneSteps.h"
#include "world/CWorldObject.h"
#include "world/CSurfaceType.h"
#include "world/CdbForHavok.h"
#include "world/CompartmentCollision.h"
#include "world/HavokBase.h"
#include "world/SphericalCardOccluder.h"

// The temporary lookup of "QORM" variables (virtual-memory heap, low end): entries
// chained per bucket through their index, newest first.
struct CCompartment::SymbolLookup {
  // Must stay a power of two: the bucket is picked by masking the hash with kBuckets - 1.
  static constexpr uint32_t kBuckets = 8192;
  struct Entry {
    uint32_t hash;
    int32_t model;
    const ZQGL::Model::Variable* variable;
    int32_t next;  // entry index, -1 at the end
  };
  // Entries in use; also the index the next one gets.
  int32_t used;
  bool fullReported;
  Entry entries[kSymbolLookupEntries];
  // Index of the newest entry in each bucket, -1 when the bucket is empty.
  int32_t buckets[kBuckets];
};

namespace {

constexpr uint32_t kSymbolLookupFlags = 0x80;
constexpr int kKindLight = 0;
constexpr int kKindSelector = 1;
// Where a binding variable's geometry number starts: 'I' names at the 8th character,
// 'C' names at the 20th.
constexpr size_t kLightNumberStart = 7;
constexpr size_t kSelectorNumberStart = 19;
// Bounds a geometry number read from a name.
constexpr int32_t kMaxGeometryCount = 0x10000;

// The lookup key: the model index in decimal followed directly by the name. False
// when it does not fit (the variable is then found through its model's table).
bool LookupKey(int model, const char* name, char (&key)[256], uint32_t& hash) {
  const int length = std::snprintf(key, sizeof key, "%d%s", model, name);
  // snprintf returns the length the whole key would have had, so a result of 256 or more means it
  // was cut; a cut key could hash like another name's.
  if (length < 0 || static_cast<size_t>(length) >= sizeof key) return false;
  hash = static_cast<uint32_t>(Serialize::ClassHash(key));
  return true;
}

// Bytes the culling writes through a binding: four light indices, or one selector;
// and the texture matrix a material animation writes.
constexpr uint64_t kLightSlotBytes = 16;
constexpr uint64_t kSelectorSlotBytes = 2;
constexpr uint64_t kTextureMatrixBytes = sizeof(Serialize::Matrix);

// The value of a binding variable when `bytes` of it lie in its model file (the
// culling writes them every view; `left` is what the file holds from the value on);
// null otherwise.
uint8_t* ValueAddress(const ZQGL::Model::Variable* variable, uint32_t left, uint64_t bytes) {
  // With 12 bytes left in the file, a 16-byte light slot is refused while a 2-byte selector is
  // accepted. The test keeps later writes through the address inside the model's file.
  if (variable->value.address() == 0 || bytes > left) return nullptr;
  return variable->value.get();
}

}  // namespace

CCompartment::~CCompartment() { DeInit(); }

void CCompartment::Init(int x, int y, int id) {
  m_cellX = x;
  m_cellY = y;
  m_id = id;
}

// Null also for a valid index whose module gave no usable model, so callers must test the result
// either way.
ZQGL::Model* CCompartment::GetModel(int index) const {
  if (index < 0 || index >= GetNumModels()) return nullptr;
  return m_models[static_cast<size_t>(index)];
}

// May be called again at any time: a node is allocated just when there is none, and the drawing
// flag is copied on each call. A node that arrives late thus picks up what EnableDrawing set
// earlier.
void CCompartment::AcquireRenderNode() {
  if (m_renderNode == nullptr) {
    m_renderNode = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kWorldRenderNode);
    if (m_renderNode != nullptr) BindWorldRenderNode(*m_renderNode, *this);
  }
  if (m_renderNode != nullptr) m_renderNode->m_drawEnabled = m_drawingEnabled;
}

// m_drawingEnabled is left alone, so a node acquired later starts with the same setting.
void CCompartment::ReleaseRenderNode() {
  if (m_renderNode != nullptr) RenderNodeFactory::DeallocateRenderNode(m_renderNode);
  m_renderNode = nullptr;
}

void CCompartment::EnableDrawing(bool on) {
  m_drawingEnabled = on ? 1 : 0;
  if (m_renderNode != nullptr) m_renderNode->m_drawEnabled = m_drawingEnabled;
}

bool CCompartment::IsVisible(CDrawContext& drawContext) const {
  return m_renderNode != nullptr && m_renderNode->IsRenderNodeVisible(drawContext);
}

void CCompartment::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  for (AnimShape& shape : m_animShapes) shape.Update(dt);
  // Read once, so every material animation in this update is given the same frame number.
  const int32_t frame = CScene::GetGameFrameCount();
  for (MaterialAnimInstance& anim : m_materialAnims) {
    // The state is advanced first, because UpdateMatrices works from it.
    anim.record->Update(dt, frame, anim.state);
    anim.record->UpdateMatrices(anim.state);
  }
}

void CCompartment::RebindTextures(CDrawContext&) {
  for (AnimShape& shape : m_animShapes) shape.RebindTARs();
}

void CCompartment::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  CompartmentCollision::HandleBulletCollision(bullet, collision);
}

// The render node is acquired even when there is no image or the image is refused; false then
// means a compartment with a node but no models.
bool CCompartment::InitVisual(CPTHeader* image, uint32_t loadedBytes, CRtcFile* rtc, const char* name) {
  AcquireRenderNode();
  if (image == nullptr) return false;
  if (!CompartmentImage::Restore(image, loadedBytes, name)) return false;
  // Set after a successful restore, since InitRtc and DeInit follow the image's pointers without
  // checking them again.
  m_image = image;
  return InitRtc(rtc, name);
}

bool CCompartment::InitRtc(CRtcFile* rtc, const char* name) {
  AllocInfo label("CCompartment::Init");
  // Must come before LinkModels: it publishes the first image of each flip-book, which the models'
  // textures are resolved against while their modules load.
  InitAnimatedShapes(name);
  if (m_image->modelTable) {
    LinkModels(rtc, name);
    // Needs the linked models and the byte counts LinkModels gathered for their variables.
    InitGeomExt(m_image->root.get());
    // The flip-books' first images were published for the models' textures alone.
    for (AnimShape& shape : m_animShapes) ZQGL::DynamicLoader::UnRegisterShapes(const_cast<void*>(shape.GetShapeFile()));
  } else if (m_image->blob && SHAPE_checkfile(m_image->blob.get(), m_image->blobSize, name)) {
    // Without models the blob is a shape file whose shapes the level's models use.
    ZQGL::DynamicLoader::RegisterShapes(m_image->blob.get());
    // Tells DeInit that the blob's shapes were published and have to be withdrawn.
    m_shapesRegistered = true;
  }
  // Walks m_models, so it has to follow LinkModels.
  FollowAnimatedTextures();
  if (this != &GetShared()) InitMaterialAnimations(name);
  // The byte counts serve InitGeomExt and InitMaterialAnimations, both done by now. Once they are
  // gone, TextureMatrixAddress gives 0 for any variable.
  m_valueBytes.clear();
  HideAllGeometry();
  EnableDrawing(true);
  return true;
}

void CCompartment::InitAnimatedShapes(const char* name) {
  const Serialize::BLOB_table* table = m_image->shapeTable.get();
  if (table == nullptr) return;
  m_animShapes.reserve(static_cast<size_t>(static_cast<int32_t>(table->count)));
  for (int32_t i = 0; i < table->count; ++i) {
    const Serialize::BLOB_table::Entry& entry = table->Entries()[i];
    const int32_t size = entry.size;
    void* file = entry.block.get();
    // Besides the file check, shape 0 must exist, because it is the one published below.
    if (file == nullptr || size <= 0 || !SHAPE_checkfile(file, static_cast<uint32_t>(size), name) ||
        SHAPE_fileshape(file, 0) == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "CCompartment: %s: animated shape file %d is refused; not played\n", name, i);
      // A refused file leaves no gap, so positions in m_animShapes need not match those in the
      // image's table.
      continue;
    }
    ZQGL::DynamicLoader::RegisterShape(file, 0);
    m_animShapes.emplace_back(file);
  }
}

void CCompartment::FollowAnimatedTextures() {
  for (AnimShape& shape : m_animShapes)
    for (const ZQGL::Model* model : m_models)
      if (model != nullptr) shape.RegisterModelTARs(*model);
  // The shared compartment's own flip-books were handled by the loop above; going on would
  // register its models with them twice.
  if (this == &GetShared()) return;
  for (AnimShape& shape : GetShared().m_animShapes)
    for (const ZQGL::Model* model : m_models)
      if (model != nullptr) shape.RegisterModelTARs(*model);
}

// The shared flip-books outlive this compartment, so its textures must be taken off their lists
// while m_models still holds the models.
void CCompartment::UnfollowSharedTextures() {
  for (AnimShape& shape : GetShared().m_animShapes)
    for (const ZQGL::Model* model : m_models)
      if (model != nullptr) shape.UnRegisterModelTARs(*model);
}

// Finds the geometry numbers one animated material covers: from its first index up to the first
// index of the next primer entry. With entries starting at 0, 4 and 9 and an end index of 12,
// first 4 gives 4 to 9 and first 9 gives 9 to 12. If no entry starts at first, the range runs to
// the end index; a model without a primer table gives an empty range.
void CCompartment::MaterialAnimRange(int model, int32_t first, int32_t& end) const {
  end = first;
  const uint8_t* primer = model == 0 || model == 1 ? m_image->primerTables[model].get() : nullptr;
  if (primer == nullptr) return;
  const int32_t entries = CompartmentImage::PrimerCount(primer);
  end = CompartmentImage::PrimerEndIndex(primer);
  for (int32_t e = 0; e < entries; ++e) {
    if (CompartmentImage::PrimerFirstIndex(primer, e) != first) continue;
    if (e + 1 < entries) end = CompartmentImage::PrimerFirstIndex(primer, e + 1);
    break;
  }
  // The range never runs backwards or past the geometry a model can number.
  if (end < first) end = first;
  // Caps the range at 65536 numbers, which also bounds the size of the variable list made from it.
  if (end - first > kMaxGeometryCount) end = first + kMaxGeometryCount;
}

uint32_t CCompartment::TextureMatrixAddress(int model, const ZQGL::Model::Variable* variable) const {
  const ZQGL::Model* owner = GetModel(model);
  if (owner == nullptr || variable == nullptr || static_cast<size_t>(model) >= m_valueBytes.size()) return 0;
  // The variable's position in its model's table is also its position in m_valueBytes, because
  // LinkModels pushes one count per variable in table order. The pointer must therefore come from
  // this same model's table.
  const size_t v = static_cast<size_t>(variable - owner->variables.begin());
  const std::vector<uint32_t>& left = m_valueBytes[static_cast<size_t>(model)];
  if (v >= left.size()) return 0;
  const uint8_t* value = ValueAddress(variable, left[v], kTextureMatrixBytes);
  // 0 stands for no matrix to write, both here and in the lists built from it.
  return value != nullptr ? kestrel::ToConsole(value) : 0u;
}

void CCompartment::InitMaterialAnimations(const char* name) {
  uint8_t* table = m_image->materialAnimTable.get();
  if (table == nullptr) return;
  const int32_t count = static_cast<int32_t>(kestrel::LoadBE32(table));
  // Speeds up the name searches in the loop below. When it can't be built,
  // GetVariableFromSymbolLookup goes through the models' own tables, so the result needs no check.
  BuildSymbolLookup();
  m_materialAnims.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // The table is a big-endian count followed by 32-bit record addresses: record 2 is read at
    // offset 4 + 4 * 2 = 12. A zero address is an empty entry.
    auto* record = kestrel::ToHost<MaterialAnim>(kestrel::LoadBE32(table + 4 + 4 * i));
    if (record == nullptr) continue;
    const int model = record->modelIndex;
    const int32_t first = record->keyIndex;
    int32_t end = first;
    MaterialAnimRange(model, first, end);
    MaterialAnimVariables* list = MaterialAnimVariables::Create(static_cast<uint32_t>(end - first), "CCompartment::MatAnim");
    // Stored before the null test, so a record whose list could not be made holds null.
    record->variables = list;
    if (list == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "CCompartment: %s: no memory for material animation %d; not played\n", name, i);
      continue;
    }
    const ZQGL::Model* owner = GetModel(model);
    // Appends one address per geometry number, 0 where the geometry, the variable or its room is
    // missing. The position in the list is thus k - first: in a range from 4 to 9, geometry 6 sits
    // at position 2.
    for (int32_t k = first; k < end; ++k) {
      const char* geometry = owner != nullptr && k >= 0 ? owner->GetGeometryName(static_cast<uint32_t>(k)) : nullptr;
      uint32_t address = 0;
      char variable[256];
      // A variable name that does not fit the buffer is not looked up, and its address stays 0.
      if (geometry != nullptr &&
          std::snprintf(variable, sizeof variable, "QORMatrix::%s::MatAnim%d", geometry,
                        static_cast<int>(record->animationNumber)) < static_cast<int>(sizeof variable))
        address = TextureMatrixAddress(model, GetVariableFromSymbolLookup(variable, model));
      list->Append(address);
    }
    m_materialAnims.push_back({record, record->CreateMaterialAnimState()});
  }
  FreeSymbolLookup();
}

// The lists hang from the animation records, which are reached through the image's table, so the
// image's memory must still be there when this runs.
void CCompartment::FreeMaterialAnimations() {
  for (MaterialAnimInstance& anim : m_materialAnims) {
    MaterialAnimVariables::Free(anim.record->variables.get());
    anim.record->variables = nullptr;
  }
  m_materialAnims.clear();
}

void CCompartment::HideAllGeometry() {
  for (const ZQGL::Model* model : m_models) {
    if (model == nullptr) continue;
    for (uint32_t k = 0; k < model->GetGeometryRecordCount(); ++k) {
      const ZQGL::Model::Geometry geometry = model->GetGeometry(k);
      // Clears bit 0 and keeps the other flag bits: 7 becomes 6.
      if (geometry.flags != nullptr) *geometry.flags = static_cast<uint16_t>(*geometry.flags & ~1u);
    }
  }
}

void CCompartment::LinkModels(CRtcFile* rtc, const char* name) {
  const Serialize::BLOB_table& table = *m_image->modelTable;
  const int32_t count = table.count;
  m_models.reserve(static_cast<size_t>(count));
  m_loaders.reserve(static_cast<size_t>(count));
  // Textures are looked up in the blob just when it passes as a shape file; otherwise the modules
  // load with a null shape file.
  void* shapeFile = m_image->blob && SHAPE_checkfile(m_image->blob.get(), m_image->blobSize, name)
                        ? m_image->blob.get()
                        : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const Serialize::BLOB_table::Entry& entry = table.Entries()[i];
    const uint32_t size = static_cast<uint32_t>(static_cast<int32_t>(entry.size));
    uint8_t* data = size != 0 ? entry.block.get() : nullptr;
    ZQGL::Model* model = nullptr;
    std::vector<uint32_t> valueBytes;
    if (data != nullptr) {
      RelocationTable relocation;
      // Relocation tables in the rtc file are keyed by the model's index.
      relocation.id = i;
      // Writes the module's bytes from the data cache back to memory before the loader takes them
      // over.
      DCStoreRange(data, size);
      // Uses the separate relocation table when the rtc file has one with bytes in it, and
      // otherwise loads the module without it.
      ORVO::ZQGLLoader* loader =
          rtc != nullptr && rtc->GetRelocationTable(relocation) && relocation.size > 0
              ? ORVO::ZQGLLoader::LoadFromMemory(data, size, relocation.data, static_cast<uint32_t>(relocation.size),
                                                 shapeFile, name)
              : ORVO::ZQGLLoader::LoadFromMemory(data, size, shapeFile, name);
      ZQGL::DynamicLoader* dynamicLoader = loader != nullptr ? loader->GetDynamicLoader() : nullptr;
      // Kept even if no model comes out of the module, so that ReleaseModels drops the reference.
      if (loader != nullptr) m_loaders.push_back(loader);
      int index = 0;
      ZQGL::DynamicLoader::Symbol symbol;
      // Only a model record the loader checked lies whole inside its module.
      if (dynamicLoader != nullptr) {
        if (!dynamicLoader->GetNextSymbol("Model", index, symbol))
          PRINT_string(PRINT_CHANNEL_ALERT, "CCompartment: %s: model module %d has no \"Model\" symbol\n", name, i);
        else if (ZQGLInternal::IsCheckedModel(static_cast<ZQGL::Model*>(symbol.address)))
          model = static_cast<ZQGL::Model*>(symbol.address);
        // What the file holds from each variable's value on, for the bindings.
        if (model != nullptr)
          for (const ZQGL::Model::Variable& variable : model->variables)
            valueBytes.push_back(dynamicLoader->BytesLeftAt(variable.value.address()));
        // Let go after the symbol and the byte counts have been read through it.
        dynamicLoader->Release();
      }
    }
    // A model that failed is stored as null instead of being skipped: primer tables, leaf records
    // and material animations all refer to models by table index.
    m_models.push_back(model);
    m_valueBytes.push_back(std::move(valueBytes));
  }
}

int32_t CCompartment::GetGeometryCount(int model) const {
  if (m_image == nullptr || model < 0 || model > 1) return 0;
  const uint8_t* primer = m_image->primerTables[model].get();
  if (primer == nullptr) return 0;
  const int32_t end = CompartmentImage::PrimerEndIndex(primer);
  // Clamped to 0 through 65536, since the result sizes the map in InitGeomExt.
  return end < 0 ? 0 : (end > kMaxGeometryCount ? kMaxGeometryCount : end);
}

// Joins two views of each model. The tree walk fills a map from geometry number to the leaf record
// holding it; then each variable whose name carries a geometry number has its value's address
// stored in that record. Without a primer table the count is 0, the map is empty and each name is
// refused.
void CCompartment::InitGeomExt(PartitionNode* root) {
  for (int m = 0; m < GetNumModels(); ++m) {
    const ZQGL::Model* model = m_models[static_cast<size_t>(m)];
    if (model == nullptr) continue;
    const int32_t geometryCount = GetGeometryCount(m);
    std::vector<CptGeometryRecord*> map(static_cast<size_t>(geometryCount), nullptr);
    if (root != nullptr) InitGeomExt(root, m, geometryCount, map);
    for (const ZQGL::Model::Variable& variable : model->variables) {
      int32_t number = 0;
      int kind = 0;
      if (!ParseGeometryBinding(variable.name.get(), geometryCount, number, kind)) continue;
      CptGeometryRecord* record = map[static_cast<size_t>(number)];
      if (record == nullptr) continue;
      const size_t v = static_cast<size_t>(&variable - model->variables.begin());
      const std::vector<uint32_t>& left = m_valueBytes[static_cast<size_t>(m)];
      // A variable that can't be modified, or whose value does not fit in the file, stores null in
      // the slot.
      uint8_t* value = variable.IsModifiable() && v < left.size()
                           ? ValueAddress(&variable, left[v], kind == kKindLight ? kLightSlotBytes : kSelectorSlotBytes)
                           : nullptr;
      (kind == kKindLight ? record->lightSlot : record->selectorSlot) = value;
    }
  }
}

// Records the geometry of model m that each leaf holds; a geometry index outside the
// model's geometries is skipped. The records' pointer slots start empty.
void CCompartment::InitGeomExt(PartitionNode* node, int model, int32_t geometryCount,
                               std::vector<CptGeometryRecord*>& map) {
  // Flags are reset in the walk for model 0, which is also the one that marks leaves. A walk for
  // model 1 leaves those marks alone, and the branches gather the same bit from their children
  // again.
  if (model == 0) node->flags = 0;
  if (BranchNode* branch = Serialize::As<BranchNode>(&node->base); branch != nullptr) {
    node->flags = node->flags & ~PartitionNode::kHasVisibleGeometry;
    uint32_t visible = 0;
    for (auto& child : branch->children) {
      if (PartitionNode* next = child.get(); next != nullptr) {
        InitGeomExt(next, model, geometryCount, map);
        // The child's walk has just finished, so its bit already covers everything below it.
        visible |= next->flags & PartitionNode::kHasVisibleGeometry;
      }
    }
    node->flags = node->flags | visible;
    return;
  }
  const LeafNode* leaf = Serialize::As<LeafNode>(&node->base);
  if (leaf == nullptr) return;
  int32_t count = 0;
  CptGeometryRecord* records = leaf->Records(model, count);
  for (int32_t i = 0; i < count; ++i) {
    CptGeometryRecord& record = records[i];
    // Emptied before the variables are bound, so a record no variable names keeps null slots.
    record.lightSlot = nullptr;
    record.selectorSlot = nullptr;
    if (model == 0 && (record.flags & 1u) != 0) node->flags = node->flags | PartitionNode::kHasVisibleGeometry;
    const int32_t index = record.geometryIndex;
    // If two records carry the same geometry index, the one visited later takes the place in the
    // map and gets the addresses.
    if (index >= 0 && index < geometryCount) map[static_cast<size_t>(index)] = &record;
  }
}

// Reads the decimal number at a fixed place in the name, the first letter choosing both place and
// kind. An 'I', six more characters and then "12" gives geometry 12 as a light binding, provided
// the model has more than 12 geometries. Characters after the digits are ignored. On false, kind
// may already have been changed.
bool CCompartment::ParseGeometryBinding(const char* name, int32_t geometryCount, int32_t& number, int& kind) {
  if (name == nullptr) return false;
  size_t start = 0;
  if (name[0] == 'I') {
    start = kLightNumberStart;
    kind = kKindLight;
  } else if (name[0] == 'C') {
    start = kSelectorNumberStart;
    kind = kKindSelector;
  } else {
    return false;
  }
  if (strnlen(name, start + 1) <= start) return false;  // shorter than the number's start
  int64_t value = 0;
  size_t i = start;
  for (; name[i] >= '0' && name[i] <= '9'; ++i) {
    value = value * 10 + (name[i] - '0');
    // Tested after each digit, so value can't overflow however many digits follow, and an accepted
    // number is a valid index into the caller's map. With 40 geometries, "39" passes and "40" is
    // refused at its second digit.
    if (value >= geometryCount) return false;
  }
  if (i == start) return false;
  number = static_cast<int32_t>(value);
  return true;
}

bool CCompartment::InitCollision(void* bytes, uint32_t size, const char* name) {
  // The table lies in the old collision file. It is withdrawn if this compartment installed it and
  // it is still the current one; a table set by another compartment stays.
  if (m_surfaceTable != nullptr && CSurfaceType::GetTable() == m_surfaceTable) CSurfaceType::InitClass(nullptr, 0);
  m_surfaceTable = nullptr;
  CompartmentCollision::DeInitCollision(m_collision);
  // With null bytes the call amounts to an unload, as the old collision has already been taken
  // down.
  if (bytes == nullptr) return false;
  m_collision = CompartmentCollision::InitCollision(bytes, size, name, this);
  // A level without a shared collision file names its surfaces in the first collision
  // file that has them: every compartment's triangles index that one table.
  const auto* file = static_cast<const CdbForHavok*>(bytes);
  if (m_collision.body != 0 && CSurfaceType::GetTable() == nullptr && file->materialCount > 0) {
    CSurfaceType::InitClass(kestrel::ToHost<const CDBMaterial>(file->materials),
                            static_cast<unsigned>(file->materialCount));
    // Remembered as a mark of ownership, which InitCollision and DeInit compare before they clear
    // the class's table.
    m_surfaceTable = CSurfaceType::GetTable();
  }
  return m_collision.body != 0;
}

// ---- The symbol lookup --------------------------------------------------------------

bool CCompartment::BuildSymbolLookup() {
  FreeSymbolLookup();
  void* block = VirtualMemory::GetSingleton().Alloc("CCompartment::SymbolLookup", sizeof(SymbolLookup),
                                                     kSymbolLookupFlags);
  if (block == nullptr) return false;
  // The block is raw memory with no constructor run, so the counter, the flag and the bucket heads
  // are set by hand. Entries are written before they are linked and need no clearing.
  m_symbolLookup = static_cast<SymbolLookup*>(block);
  m_symbolLookup->used = 0;
  m_symbolLookup->fullReported = false;
  for (int32_t& head : m_symbolLookup->buckets) head = -1;
  for (int m = 0; m < GetNumModels(); ++m) {
    const ZQGL::Model* model = m_models[static_cast<size_t>(m)];
    if (model == nullptr) continue;
    for (const ZQGL::Model::Variable* v = model->variables.find_first("QORM"); v != model->variables.end(); ++v) {
      const char* variableName = v->name.get();
      // The scan runs from the first match to the end of the table, so names with another prefix
      // have to be filtered out.
      if (variableName == nullptr || std::strncmp(variableName, "QORM", 4) != 0) continue;
      char key[256];
      uint32_t hash = 0;
      if (!LookupKey(m, variableName, key, hash)) continue;
      SymbolLookup& lookup = *m_symbolLookup;
      if (lookup.used >= kSymbolLookupEntries) {
        // Full: the rest are found through their model's own table.
        if (!lookup.fullReported) PRINT_string(PRINT_CHANNEL_ALERT, "CCompartment: more than %d QORM variables\n", kSymbolLookupEntries);
        lookup.fullReported = true;
        // Still a success: what was entered can be used, and a miss falls back to the model's
        // table.
        return true;
      }
      const int32_t index = lookup.used++;
      // Keeps the low 13 bits: hash 0x2005 goes to bucket 5.
      const uint32_t bucket = hash & (SymbolLookup::kBuckets - 1);
      // Links the new entry in front of the old head. If the bucket held 5 and the new index is 9,
      // entry 9 points to 5 and the bucket then holds 9.
      lookup.entries[index] = {hash, m, v, lookup.buckets[bucket]};
      lookup.buckets[bucket] = index;
    }
  }
  return true;
}

void CCompartment::FreeSymbolLookup() {
  if (m_symbolLookup != nullptr) VirtualMemory::GetSingleton().Free(m_symbolLookup);
  m_symbolLookup = nullptr;
}

// Tries the hash lookup first and then the model's own table, so it works with or without a built
// lookup. A variable that is found but can't be modified gives null, just like one that does not
// exist.
const ZQGL::Model::Variable* CCompartment::GetVariableFromSymbolLookup(const char* name, int model) const {
  const ZQGL::Model* owner = GetModel(model);
  if (name == nullptr || owner == nullptr) return nullptr;
  char key[256];
  uint32_t hash = 0;
  if (m_symbolLookup != nullptr && LookupKey(model, name, key, hash)) {
    for (int32_t i = m_symbolLookup->buckets[hash & (SymbolLookup::kBuckets - 1)]; i >= 0;
         i = m_symbolLookup->entries[i].next) {
      const SymbolLookup::Entry& entry = m_symbolLookup->entries[i];
      // The hash is compared first as the cheap test. The model and the whole name must match too,
      // since different keys can share a hash.
      if (entry.hash != hash || entry.model != model || std::strcmp(entry.variable->name.get(), name) != 0) continue;
      return entry.variable->IsModifiable() ? entry.variable : nullptr;
    }
  }
  // The model's own table finds names by prefix: the variable must carry the name whole.
  const ZQGL::Model::VariableTable& table = owner->variables;
  for (const ZQGL::Model::Variable* v = table.find_first(name); v != table.find_end(name); ++v)
    if (v->name.get() != nullptr && std::strcmp(v->name.get(), name) == 0) return v->IsModifiable() ? v : nullptr;
  return nullptr;
}

// ---- Tear-down -----------------------------------------------------------------------

void CCompartment::ReleaseModels() {
  // The model pointers lead into the modules these loaders hold, so both lists are emptied
  // together.
  for (ORVO::ZQGLLoader* loader : m_loaders) loader->RemoveReference();
  m_loaders.clear();
  m_models.clear();
}

// The order matters: textures are unfollowed while m_models is filled, published shapes are
// withdrawn while m_image is set, and the animation lists are freed before the image is let go.
// Pointers and lists are cleared along the way, so the destructor can run this again after an
// explicit call.
void CCompartment::DeInit() {
  if (m_surfaceTable != nullptr && CSurfaceType::GetTable() == m_surfaceTable) CSurfaceType::InitClass(nullptr, 0);
  m_surfaceTable = nullptr;
  CompartmentCollision::DeInitCollision(m_collision);
  if (this != &GetShared()) UnfollowSharedTextures();
  // With a model table, InitRtc withdrew the flip-books' first images right after linking, so
  // there is nothing left to withdraw here.
  if (m_image != nullptr && !m_image->modelTable) {
    // Without models the image kept its flip-books' first images and its blob's shapes
    // published for the level's models.
    for (AnimShape& shape : m_animShapes) ZQGL::DynamicLoader::UnRegisterShapes(const_cast<void*>(shape.GetShapeFile()));
    if (m_shapesRegistered) ZQGL::DynamicLoader::UnRegisterShapes(m_image->blob.get());
  }
  m_shapesRegistered = false;
  m_animShapes.clear();
  FreeMaterialAnimations();
  ReleaseModels();
  m_image = nullptr;
  ReleaseRenderNode();
  FreeSymbolLookup();
  m_drawingEnabled = 0;
}

// ---- The shared compartment and the class ----------------------------------------------

CCompartment& CCompartment::GetShared() {
  // Never ended by static destruction: a program that quits in a level leaves it
  // holding a collision body of a physics world that is gone by then.
  static constinit ProgramObject<CCompartment> shared;
  return shared.Construct();
}

void CCompartment::LoadShared(const SharedFiles& files) {
  CCompartment& shared = GetShared();
  if (files.image != nullptr) {
    shared.InitVisual(files.image, files.imageBytes, nullptr, "the shared compartment");
  } else {
    // Without an image InitVisual is not called, so the render node it would have acquired is
    // fetched here.
    shared.AcquireRenderNode();
  }
  if (files.collision != nullptr) shared.InitCollision(files.collision, files.collisionBytes, "the shared collision file");
}

void CCompartment::UnLoadShared() { GetShared().DeInit(); }
void CCompartment::ReInitSharedRenderNode() { GetShared().AcquireRenderNode(); }
void CCompartment::ReleaseSharedRenderNode() { GetShared().ReleaseRenderNode(); }

namespace {

void DrawWorldProjectorsStep(SceneNode& node, CDrawContext& drawContext) {
  // The step is handed a plain scene node; anything other than a world object is passed over.
  if (CWorldObject* world = SceneNodeCast<CWorldObject>(&node)) world->DrawProjectors(drawContext);
}

}  // namespace

// The scene's draw has the world object's compartments queue their projector passes
// from here on.
void CCompartment::InitClass(CScreen*) {
  kestrel::scene::g_steps.drawWorldProjectors = &DrawWorldProjectorsStep;
  GetShared();
  ZQGL::DynamicLoader::RegisterVar("Compartment::Lights", &ms_CompartmentLights);
  // Empties the light slots, so none still names a compartment as its owner.
  for (LightCacheSlot& slot : ms_slots) slot.owner = nullptr;
  ms_iCurrSlot = ms_iLastSlot = 0;
  ms_iCurrFrame = -1;
  ZQGL::DynamicLoader::RegisterVar("Compartment::FadeParams", &g_FadeParams[0], 4);
  GCRenderUtil::CTextureBuffer& fade = GetFadeTexture();
  // An existing texture is used again, so a second InitClass refills it instead of making another.
  // If creation fails, the fade texture is not registered and the rest of the setup goes on.
  if (fade.GetTexture() != nullptr ||
      fade.Create(kFadeTextureWidth, kFadeTextureHeight, kFadeTextureFormat)) {
    // Alpha depends on the column alone, so each row is the same white ramp.
    for (int j = 0; j < kFadeTextureHeight; ++j)
      for (int i = 0; i < kFadeTextureWidth; ++i) StoreTiledTexel32(fade.GetShape(), i, j, FadeAlpha(i), 255, 255, 255);
    // The texels were written by the processor, so cached texture data has to be dropped before
    // drawing reads them.
    GCRenderUtil::CTextureBuffer::InvalidateCache();
    fade.GetTexture()->SetClampMode(ZQGL::CM_CLAMP);
    fade.GetTexture()->SetFilterMode(ZQGL::FM_BILINEAR);
    ZQGL::DynamicLoader::RegisterVar("Compartment::FadeTexture", fade.GetTexture());
  }
  SphericalCardOccluderManager::InitClass();
}
void CCompartment::Shutdown() { SphericalCardOccluderManager::Shutdown(); }
void CCompartment::SetCullingAntiFrustum(CDrawContext& drawContext) {
  SphericalCardOccluderManager::SetCullingAntiFrustum(drawContext);
}
void CCompartment::GlobalReset() {}
