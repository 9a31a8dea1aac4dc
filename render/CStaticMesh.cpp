#include "render/CStaticMesh.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <unordered_set>

#include "core/Matrix4.h"
#include "core/Print.h"
#include "core/Registry.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "core/VirtualMemory.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ZQGLLoader.h"
#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"
#include "render/AnimShape.h"
#include "render/CCamera.h"
#include "scene/CScene.h"

namespace {

// The images this program fixed up: only their instance counts and pointers are its
// own. An image stays here until it is released, at the latest at its level's end,
// before the level frees its memory: an address here never names freed memory, so a
// later image at the same address is read afresh.
std::set<StaticMesh*, std::less<>>& FixedUpImages() {
  static std::set<StaticMesh*, std::less<>> images;
  return images;
}

// The relocation handler, made once by InitClass.
ResourceManager::FileTypeRelocationTable* g_relocationHandler = nullptr;

// g_animShapesMap: each image's animated shapes, shared by its instances.
std::map<const StaticMesh*, std::vector<CStaticMesh::AnimShapeEntry>>& AnimShapesMap() {
  static std::map<const StaticMesh*, std::vector<CStaticMesh::AnimShapeEntry>> map;
  return map;
}

// The models linked under the helmet's name, which draw with computation index 0.
std::unordered_set<const ZQGL::Model*>& HelmetModels() {
  static std::unordered_set<const ZQGL::Model*> models;
  return models;
}

// Depth writes through the current render context (the switch its primitives' states
// apply), or directly when drawing happens outside one.
void SetDepthWrites(bool on) {
  if (ZQGL::RenderContext* renderContext = ZQGLInternal::DevicePrivate::gpCurrentRenderContext) {
    renderContext->SetZWritesEnable(on);
  } else {
    ZQGLInternal::ApplyRenderContextFlags(ZQGL::GeoPrimStateExtension::gCullClockwise, on,
                                          ZQGL::RenderContextExtensionBase::gColourWritesEnable);
  }
}

constexpr const char* kStaticComputationIndexVariable = ZQGL::Model::kComputationIndexVariable;
// The bytes of a texture matrix a material animation writes.
constexpr uint32_t kTextureMatrixBytes = sizeof(Serialize::Matrix);

}  // namespace

CStaticMesh::CStaticMesh(StaticMesh* image, uint32_t loadedBytes, const char* name) {
  if (image == nullptr) return;
  const int32_t count = image->instanceCount;
  if (count < 0) {
    // The modules of an image whose last instance went stay until the level unloads
    // it; no new instance may use them. A refused image is marked the same way.
    PRINT_string(PRINT_CHANNEL_ALERT, "CStaticMesh: %s: image %p has no instances left and is not used again\n", name,
                 static_cast<void*>(image));
    return;
  }
  if (count > 0 && FixedUpImages().count(image) == 0) {
    // The count of an image no instance fixed up came with the file: its pointers
    // are not restored.
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CStaticMesh: %s: image %p claims %d instances before its fix-up; the mesh has no models\n", name,
                 static_cast<void*>(image), count);
    image->instanceCount = -1;
    return;
  }
  if (count == 0 && !InitFixup(image, loadedBytes, name)) {
    // A half-restored image is never read again.
    image->instanceCount = -1;
    return;
  }
  m_image = image;
  image->instanceCount = image->instanceCount + 1;
  InitMaterialAnimStates();
  for (int i = 0; i < kNumModels; ++i) {
    const ZQGL::Model* model = GetModel(i);
    if (model == nullptr) continue;
    m_modelRadii[i] = model->sphereRadius;
    m_modelCenters[i] = CVector3(model->sphereCentre[0], model->sphereCentre[1], model->sphereCentre[2]);
  }
}

bool CStaticMesh::InitFixup(StaticMesh* image, uint32_t loadedBytes, const char* name) {
  if (!RestoreImage(image, loadedBytes, name)) return false;
  ReportAnimatedShapes(image);
  LinkModels(image, name);
  OrthonormalizeAttachPoints(image);
  FixedUpImages().insert(image);
  return true;
}

// The header's sizes checked against the bytes loaded, then the image's blocks
// restored in place: the shape blob, each model module and the material animations.
bool CStaticMesh::RestoreImage(StaticMesh* image, uint32_t loadedBytes, const char* name) {
  const uint32_t size = image->size;
  if (loadedBytes < sizeof(StaticMesh) || size < sizeof(StaticMesh) || size > loadedBytes) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CStaticMesh: %s: image size %u does not fit the %u bytes loaded; the mesh has no models\n", name,
                 size, loadedBytes);
    return false;
  }
  const uint64_t headerBytes = sizeof(StaticMesh) + uint64_t{image->attachPointCount} * sizeof(AttachPoint);
  if (headerBytes > size) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "CStaticMesh: %s: %u attach points do not fit the %u-byte image; the mesh has no models\n", name,
                 static_cast<uint32_t>(image->attachPointCount), size);
    return false;
  }
  Serialize::In in(image, size, name);
  in.start(image, static_cast<uint32_t>(headerBytes));
  in >> Serialize::Blob(image->shape.data, image->shape.size, 128);
  // Each model module is a block of its own: the loader rewrites it in place, so it
  // may not share bytes with the header or another block.
  for (int i = 0; i < kNumModels && in; ++i) {
    StaticMesh::BlobSlot& blob = image->modelBlobs[i];
    if (in.RestoreBlock(&blob.data, blob.size, 128) == Serialize::In::Target::Old)
      in.Fail("model module %d is a block reached before", i);
  }
  if (in && !RestoreMaterialAnims(image, in)) return false;
  if (!in) return false;
  return true;
}

void CStaticMesh::ReportAnimatedShapes(StaticMesh* image) {
  // Animated shapes are not built from the shape blob: each of its entries is named.
  // The image still gets its (empty) entry of shared shapes.
  // A block of size 0 is not restored: its pointer slot is the file's and not read.
  if (image->shape.size > 0) AnimShapesMap()[image];
  if (const uint8_t* shapes = image->shape.size >= 4 ? image->shape.data.get() : nullptr; shapes != nullptr) {
    const uint32_t shapeBytes = image->shape.size;
    const uint32_t count = kestrel::LoadBE32(shapes);
    const char* text = reinterpret_cast<const char*>(shapes + 4);
    const int length = static_cast<int>(strnlen(text, shapeBytes - 4));
    for (uint32_t i = 0; i < count && i < shapeBytes; ++i)
      PRINT_string(PRINT_CHANNEL_ALERT, "ERROR: Failed to load static mesh animated shape %.*s\n", length, text);
  }
}

void CStaticMesh::LinkModels(StaticMesh* image, const char* name) {
  // Every material animation gets its list of driven matrices; each model fills the
  // lists of its own animations when it is linked.
  for (uint32_t a = 0; a < MaterialAnimCountOf(image); ++a)
    MaterialAnimOf(image, a)->variables = MaterialAnimVariables::Create(1, "staticmesh:436");
  for (int i = 0; i < kNumModels; ++i) LinkModel(image, i, name);
}

// A model module loaded and linked; its "Model" symbol, when the loader checked it,
// becomes the module's model, and its material animations are bound.
void CStaticMesh::LinkModel(StaticMesh* image, int module, const char* name) {
  image->models[module] = nullptr;
  image->loaders[module] = nullptr;
  const uint32_t blobBytes = image->modelBlobs[module].size;
  uint8_t* blob = blobBytes != 0 ? image->modelBlobs[module].data.get() : nullptr;
  if (blob == nullptr) return;
  // A module whose relocation data the level's archive holds continues there.
  RelocationTable table;
  table.id = static_cast<int32_t>(static_cast<uint32_t>(image->relocationIds[module]));
  DCStoreRange(blob, blobBytes);
  ORVO::ZQGLLoader* loader =
      sRTCFile.GetRelocationTable(table) && table.size > 0
          ? ORVO::ZQGLLoader::LoadFromMemory(blob, blobBytes, table.data, static_cast<uint32_t>(table.size),
                                             nullptr, name)
          : ORVO::ZQGLLoader::LoadFromMemory(blob, blobBytes, nullptr, name);
  if (loader == nullptr) return;
  image->loaders[module] = reinterpret_cast<uint8_t*>(loader);
  ZQGL::DynamicLoader* dynamicLoader = loader->GetDynamicLoader();
  if (dynamicLoader == nullptr) return;
  int index = 0;
  ZQGL::DynamicLoader::Symbol symbol;
  // Only a model record the loader checked lies whole inside its module.
  if (!dynamicLoader->GetNextSymbol("Model", index, symbol)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CStaticMesh: %s: model module %d has no \"Model\" symbol\n", name, module);
  } else if (!ZQGLInternal::IsCheckedModel(static_cast<ZQGL::Model*>(symbol.address))) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CStaticMesh: %s: the model of module %d is damaged; not drawn\n", name,
                 module);
  } else {
    image->models[module] = static_cast<ZQGL::Model*>(symbol.address);
    if (symbol.name != nullptr && std::strcmp(symbol.name, kHelmetModelName) == 0)
      HelmetModels().insert(image->models[module].get());
  }
  BindMaterialAnims(image, module, *dynamicLoader, name);
  dynamicLoader->Release();
}

void CStaticMesh::OrthonormalizeAttachPoints(StaticMesh* image) {
  CStaticMesh::AttachPoint* points = AttachPoints(image);
  for (uint32_t i = 0; i < image->attachPointCount; ++i) {
    CMatrix matrix = points[i].matrix.Get();
    matrix.Orthonormalize();
    points[i].matrix.Set(matrix);
  }
}

void CStaticMesh::ReleaseImage(StaticMesh* image) {
  if (image == nullptr || image->instanceCount > 0) return;
  // A refused image (never fixed up) holds no loaders: its slots are the file's.
  if (FixedUpImages().count(image) == 0) return;
  ForgetImage(image);
}

void CStaticMesh::ReleaseAllImages() {
  const std::set<StaticMesh*, std::less<>> images = FixedUpImages();
  for (StaticMesh* image : images) {
    const int32_t count = image->instanceCount;
    if (count > 0) {
      // Its memory goes with the level whatever still points into it.
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "CStaticMesh: image %p still has %d instances at the level's end; its models are released\n",
                   static_cast<void*>(image), count);
      image->instanceCount = -1;
    }
    ForgetImage(image);
  }
  AnimShapesMap().clear();
  if (g_relocationHandler != nullptr) g_relocationHandler->Clear();
  UnloadRelocationFile();
}

void CStaticMesh::ForgetImage(StaticMesh* image) {
  FreeMaterialAnimVariables(image);
  FixedUpImages().erase(image);
  AnimShapesMap().erase(image);
  for (int i = 0; i < kNumModels; ++i) {
    auto* loader = reinterpret_cast<ORVO::ZQGLLoader*>(image->loaders[i].get());
    image->loaders[i] = nullptr;
    HelmetModels().erase(image->models[i].get());
    image->models[i] = nullptr;
    if (loader != nullptr) loader->RemoveReference();
  }
}

void CStaticMesh::GetBasis(CVector3& right, CVector3& front, CVector3& up) const {
  constexpr float kHuge = 3.4028235e38f;
  float low[3] = {kHuge, kHuge, kHuge};
  float high[3] = {-kHuge, -kHuge, -kHuge};
  for (int i = 0; i < kNumModels; ++i) {
    if (GetModel(i) == nullptr) continue;
    const CVector3& c = m_modelCenters[i];
    const float centre[3] = {c.x, c.y, c.z};
    for (int axis = 0; axis < 3; ++axis) {
      const float a = centre[axis] - m_modelRadii[i];
      const float b = centre[axis] + m_modelRadii[i];
      low[axis] = low[axis] <= a ? low[axis] : a;
      high[axis] = high[axis] >= b ? high[axis] : b;
    }
  }
  right = CVector3((high[0] - low[0]) * 0.5f, 0.0f, 0.0f);
  front = CVector3(0.0f, (high[1] - low[1]) * 0.5f, 0.0f);
  up = CVector3(0.0f, 0.0f, (high[2] - low[2]) * 0.5f);
}

CStaticMesh::~CStaticMesh() {
  VOP_free(m_states);
  if (m_image == nullptr) return;
  const int32_t count = m_image->instanceCount - 1;
  // The last instance leaves the image marked; its modules are kept until unload,
  // its animations drive nothing more.
  if (count <= 0) FreeMaterialAnimVariables(m_image);
  m_image->instanceCount = count > 0 ? count : -1;
}

// The table (a count and the records' offsets) and each record with its keys.
bool CStaticMesh::RestoreMaterialAnims(StaticMesh* image, Serialize::In& in) {
  const uint32_t tableOffset = image->materialAnimTable.address();
  if (tableOffset == 0) return true;
  const uint32_t size = image->size;
  const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(image);
  if (tableOffset > size - 4) {
    in.Fail("the material-animation table at %u lies outside the image", tableOffset);
    return false;
  }
  const uint32_t count = kestrel::LoadBE32(bytes + tableOffset);
  // The table and the records are blocks of their own: records are written at run
  // time (their variable lists), so none may share bytes with another block.
  if (in.RestoreBlock(&image->materialAnimTable, 4 + uint64_t{count} * 4, 4) == Serialize::In::Target::Old)
    in.Fail("the material-animation table is a block reached before");
  if (!in) return false;
  auto* records = reinterpret_cast<kestrel::ConsolePtr<MaterialAnim>*>(image->materialAnimTable.get() + 4);
  for (uint32_t i = 0; i < count && in; ++i) {
    // A record's key count sizes it: its keys follow its first.
    const uint32_t at = records[i].address();
    if (at == 0 || at > size || size - at < MaterialAnim::kRecordBytes) {
      in.Fail("material animation %u at %u lies outside the image", i, at);
      break;
    }
    const int32_t keys = static_cast<int32_t>(kestrel::LoadBE32(bytes + at + offsetof(MaterialAnim, keyCount)));
    if (keys < 0) {
      in.Fail("material animation %u has %d keys", i, keys);
      break;
    }
    if (in.RestoreBlock(&records[i], MaterialAnim::BytesWithKeys(static_cast<uint32_t>(keys)), 4) ==
        Serialize::In::Target::Old)
      in.Fail("material animation %u is a block reached before", i);
  }
  if (!in) return false;
  for (uint32_t i = 0; i < count; ++i) records[i]->variables = nullptr;  // the file's word
  return true;
}

// The restored table of an image: only after its restore are the slots addresses.
uint32_t CStaticMesh::MaterialAnimCountOf(const StaticMesh* image) {
  const uint8_t* table = image->materialAnimTable.get();
  return table != nullptr ? kestrel::LoadBE32(table) : 0u;
}

MaterialAnim* CStaticMesh::MaterialAnimOf(StaticMesh* image, uint32_t index) {
  const uint8_t* table = image->materialAnimTable.get();
  return reinterpret_cast<const kestrel::ConsolePtr<MaterialAnim>*>(table + 4)[index].get();
}

uint32_t CStaticMesh::GetMaterialAnimCount(const StaticMesh* image) {
  return image != nullptr && FixedUpImages().count(image) != 0 ? MaterialAnimCountOf(image) : 0u;
}

MaterialAnim* CStaticMesh::GetMaterialAnim(StaticMesh* image, uint32_t index) {
  return index < GetMaterialAnimCount(image) ? MaterialAnimOf(image, index) : nullptr;
}

// Each animation of the model drives the model's variable "QORMatrix::NAME::MatAnimN",
// NAME the model's geometry name at the record's key index; a variable whose value is
// not a whole texture matrix of the module is not driven.
void CStaticMesh::BindMaterialAnims(StaticMesh* image, int modelIndex, const ZQGL::DynamicLoader& loader,
                                    const char* name) {
  const ZQGL::Model* model = image->models[modelIndex].get();
  if (model == nullptr) return;
  for (uint32_t a = 0; a < MaterialAnimCountOf(image); ++a) {
    MaterialAnim* anim = MaterialAnimOf(image, a);
    MaterialAnimVariables* list = anim->variables.get();
    if (list == nullptr || anim->modelIndex != modelIndex) continue;
    const int32_t key = anim->keyIndex;
    const char* geometry = key >= 0 ? model->GetGeometryName(static_cast<uint32_t>(key)) : nullptr;
    if (geometry == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "CStaticMesh: %s: material animation %u names no geometry of model %d\n", name,
                   a, modelIndex);
      continue;
    }
    char variableName[256];
    std::snprintf(variableName, sizeof(variableName), "QORMatrix::%s::MatAnim%d", geometry,
                  static_cast<int>(anim->animationNumber));
    const ZQGL::Model::VariableTable& table = model->variables;
    for (const ZQGL::Model::Variable* v = table.find_first(variableName); v != table.find_end(variableName); ++v) {
      if (!v->IsModifiable() || std::strcmp(v->name.get(), variableName) != 0) continue;
      if (loader.ContainsAddress(v->value.address(), kTextureMatrixBytes)) list->Append(v->value.address());
      else
        PRINT_string(PRINT_CHANNEL_ALERT, "CStaticMesh: %s: %s holds no texture matrix; not animated\n", name,
                     variableName);
      break;
    }
  }
}

void CStaticMesh::FreeMaterialAnimVariables(StaticMesh* image) {
  for (uint32_t a = 0; a < GetMaterialAnimCount(image); ++a) {
    MaterialAnim* anim = GetMaterialAnim(image, a);
    MaterialAnimVariables::Free(anim->variables.get());
    anim->variables = nullptr;
  }
}

void CStaticMesh::InitMaterialAnimStates() {
  const uint32_t count = GetMaterialAnimCount(m_image);
  if (count == 0) return;
  void* memory = VOP_alloc("CStaticMesh::MaterialAnimStates", static_cast<int32_t>(count * sizeof(MaterialAnimState)), 0);
  if (memory == nullptr) return;
  m_states = static_cast<MaterialAnimState*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (&m_states[i]) MaterialAnimState(GetMaterialAnim(m_image, i)->CreateMaterialAnimState());
  m_stateCount = count;
}

void CStaticMesh::Update(float dt) {
  if (m_image == nullptr) return;
  const int32_t frame = CScene::GetGameFrameCount();
  if (std::vector<AnimShapeEntry>* shapes = GetAnimShapes(m_image)) {
    for (AnimShapeEntry& entry : *shapes) {
      if (entry.lastUpdatedFrame == frame) continue;
      entry.shape->Update(dt);
      entry.lastUpdatedFrame = frame;
    }
  }
  for (uint32_t i = 0; i < m_stateCount; ++i) MaterialAnimOf(m_image, i)->Update(dt, frame, m_states[i]);
}

void CStaticMesh::StepMaterialAnimation(unsigned int index) {
  if (index >= m_stateCount) return;
  MaterialAnimOf(m_image, index)->StepForward(CScene::GetGameFrameCount(), m_states[index]);
}

std::vector<CStaticMesh::AnimShapeEntry>* CStaticMesh::GetAnimShapes(const StaticMesh* image) {
  const auto found = AnimShapesMap().find(image);
  return found != AnimShapesMap().end() ? &found->second : nullptr;
}

ZQGL::Model* CStaticMesh::GetModel(int index) const {
  if (m_image == nullptr || index < 0 || index >= kNumModels) return nullptr;
  return m_image->models[index].get();
}

void CStaticMesh::GetCenter(CVector3& center) const {
  for (int i = 0; i < kNumModels; ++i) {
    if (GetModel(i) != nullptr) {
      center = m_modelCenters[i];
      return;
    }
  }
}

bool CStaticMesh::_IsVisible(CDrawContext& drawContext, const CMatrix& matrix) const {
  for (int i = 0; i < kNumModels; ++i) {
    if (GetModel(i) == nullptr) continue;
    if (drawContext.IsSphereInView(matrix.TransformPoint(m_modelCenters[i]), m_modelRadii[i])) return true;
  }
  return false;
}

float g_NearClip = 0.0f;

void CStaticMesh::Draw(const CMatrix& matrix, CDrawContext& drawContext, ERenderBins opaqueBin,
                       ERenderBins translucentBin, ERenderBins glowBin) {
  if (!_IsVisible(drawContext, matrix)) return;
  if (std::vector<AnimShapeEntry>* shapes = GetAnimShapes(m_image)) {
    for (AnimShapeEntry& entry : *shapes) entry.shape->RebindTARs();
  }
  const CCamera* camera = drawContext.GetCamera();
  if (camera != nullptr) g_NearClip = camera->GetNearPlane();
  const int computation = IsLightingEnabled() ? kLitComputation : kUnlitComputation;
  const uint32_t flags = GetFlags();
  for (int model = 0; model < kNumModels; ++model) {
    if (GetModel(model) == nullptr) continue;
    ERenderBins bin = model == 0 && m_translucent == 0 ? opaqueBin : translucentBin;
    if ((flags & StaticMesh::kGlow) != 0) bin = glowBin;
    if ((flags & StaticMesh::kRefractive) != 0) bin = kRefractionBin;
    CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
    if (command == nullptr) return;  // every command of the frame is taken
    command->execute = DrawMesh;
    command->args[0] = kestrel::ToConsole(this);
    command->args[1] = static_cast<uint32_t>(computation);
    command->args[3] = static_cast<uint32_t>(model);
    static_assert(sizeof(matrix.m) <= sizeof(command->data));
    std::memcpy(command->data, matrix.m, sizeof(matrix.m));
    if (model == 1 && camera != nullptr)
      command->sortKey1 = camera->GetPosition().DistanceSquared(matrix.TransformPoint(m_modelCenters[1]));
    drawContext.AddPreAllocatedCommand(bin, command);
  }
}

void CStaticMesh::DrawMesh(CDrawContext* drawContext, uint32_t* arguments) {
  CStaticMesh* mesh = kestrel::ToHost<CStaticMesh>(arguments[0]);
  if (mesh == nullptr || drawContext == nullptr) return;
  mesh->DrawMeshEx(*drawContext, static_cast<int>(arguments[1]), static_cast<int>(arguments[3]), nullptr);
}

void CStaticMesh::WriteComputationIndex(ZQGL::Model& model, int modelIndex, int computationIndex) {
  // The helmet model always draws with index 0.
  const bool helmet = HelmetModels().count(&model) != 0;
  if (!helmet && computationIndex == m_lastComputationIndex[modelIndex]) return;
  m_lastComputationIndex[modelIndex] = computationIndex;
  const int16_t value = static_cast<int16_t>(helmet ? 0 : computationIndex);
  const ZQGL::Model::VariableTable& table = model.variables;
  const ZQGL::Model::Variable* end = table.find_end(kStaticComputationIndexVariable);
  for (const ZQGL::Model::Variable* v = table.find_first(kStaticComputationIndexVariable); v != end; ++v) {
    if (v->IsModifiable() && v->value) kestrel::StoreBE16(v->value.get(), static_cast<uint16_t>(value));
  }
}

void CStaticMesh::DrawMeshEx(CDrawContext& drawContext, int computationIndex, int modelIndex, ZQGL::Model* model) {
  if (modelIndex < 0 || modelIndex >= kNumModels) return;
  if (model == nullptr) model = GetModel(modelIndex);
  const CDrawContext::DrawCommandElement* command = drawContext.GetCurrentCommand();
  if (model == nullptr || command == nullptr) return;
  WriteComputationIndex(*model, modelIndex, computationIndex);
  for (uint32_t i = 0; i < m_stateCount; ++i) MaterialAnimOf(m_image, i)->UpdateMatrices(m_states[i]);
  const bool glow = (GetFlags() & StaticMesh::kGlow) != 0;
  if (glow) {
    // Colour from alpha (swap table 1), no depth writes: the render context's switches,
    // which every primitive's state applies.
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
    ZQGL::RenderContextExtensionBase::SetColourWritesEnable(true);
    SetDepthWrites(false);
  }
  // The command carries the model-to-world matrix its drawer queued.
  MATRIX4 matrix;
  static_assert(sizeof(matrix) <= sizeof(command->data));
  std::memcpy(&matrix, command->data, sizeof(matrix));
  model->Draw(matrix, 0);
  if (glow) {
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    SetDepthWrites(true);
  }
}

CRtcFile CStaticMesh::sRTCFile;
void* CStaticMesh::sRelocationData = nullptr;

namespace ResourceManager {

System::Registry::Section* FileTypeRelocationTable::GetSection() {
  if (m_section == nullptr) {
    System::Registry::Section* global = System::Registry::Manager::GetGlobalSection();
    if (global != nullptr) m_section = global->CreateChildSection(kSectionKey, kSectionCapacity);
  }
  return m_section;
}

void* FileTypeRelocationTable::Allocate(const Vantor::ResourceManager::Id&, int, int size) {
  if (size <= 0) return nullptr;
  return VirtualMemory::GetSingleton().Alloc("staticmesh:1199", size, 0x480);
}

void FileTypeRelocationTable::Deallocate(void* block) {
  if (block != nullptr) VirtualMemory::GetSingleton().Free(block);
}

// Chunks of one resource arrive one after the other in the block Allocate gave: the
// first makes the entry, later ones move its end.
bool FileTypeRelocationTable::ProcessData(const Vantor::ResourceManager::Id& type, int resource,
                                          const Vantor::ResourceManager::ProcessParams& params) {
  const char* name = System::StringTable::Find(static_cast<uint32_t>(resource));
  SysPrintMsg("FileTypeRelocationTable::ProcessData() type=%s\n", name != nullptr ? name : "");
  uint8_t* block = const_cast<uint8_t*>(params.data) - (params.delivered - params.size);
  System::Registry::Section* section = GetSection();
  const uint32_t key = static_cast<uint32_t>(resource);
  if (section != nullptr) {
    if (System::Registry::Entry* entry = section->Find(key)) {
      if (entry->value == block) entry->extra = static_cast<uintptr_t>(params.delivered);
      return true;
    }
    System::Registry::Entry created;
    created.key = key;
    created.type = type.GetValue();
    created.value = block;
    created.extra = static_cast<uintptr_t>(params.delivered);
    if (section->Add(created) != nullptr) return true;
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "FileTypeRelocationTable: Unable to create registry entry, section='%d', id='%d'\n",
               static_cast<int>(type.GetValue()), resource);
  // Delivery stops before the block goes: no later chunk is copied into freed memory.
  Deallocate(block);
  return false;
}

void FileTypeRelocationTable::EndResource(const Vantor::ResourceManager::Id&, int resource) {
  System::Registry::Section* section = GetSection();
  System::Registry::Entry* entry = section != nullptr ? section->Find(static_cast<uint32_t>(resource)) : nullptr;
  if (entry == nullptr) return;
  void* block = entry->value;
  const uint32_t size = static_cast<uint32_t>(entry->extra);
  section->Remove(static_cast<uint32_t>(resource));
  // An archive still held from earlier is let go first: the new level's replaces it.
  CStaticMesh::sRTCFile.DeallocateArchiveBuffer();
  CStaticMesh::sRelocationData = block;
  CStaticMesh::sRTCFile.SetArchiveBuffer(block, size, CStaticMesh::DeallocateRelocationData, "relocation table");
  CStaticMesh::sRTCFile.Dearchive();
}

void FileTypeRelocationTable::Clear() {
  System::Registry::Section* section = m_section;
  if (section == nullptr) return;
  System::Registry::Entry* entries = section->GetEntries();
  for (uint32_t i = 0; i < section->GetCapacity(); ++i) {
    if (entries[i].type == System::Registry::kTypeEmpty) continue;
    void* block = entries[i].value;
    section->Remove(entries[i].key);
    Deallocate(block);
  }
}

}  // namespace ResourceManager

void CStaticMesh::InitClass(CScreen*) {
  AnimShapesMap().clear();
  if (g_relocationHandler != nullptr) return;
  g_relocationHandler = new ResourceManager::FileTypeRelocationTable;
  Vantor::ResourceManager::Register(g_relocationHandler, Vantor::ResourceManager::Id("FileTypeRelocationTable"));
}

void CStaticMesh::DeallocateRelocationData(void* block) {
  if (block == sRelocationData) sRelocationData = nullptr;
  ResourceManager::FileTypeRelocationTable::Deallocate(block);
}

void CStaticMesh::UnloadRelocationFile() { sRTCFile.DeallocateArchiveBuffer(); }
void CStaticMesh::UnRegisterAllTextures() { AnimShapesMap().clear(); }

bool CStaticMesh::GetAttachPointMatrix(uint32_t id, CMatrix& matrix) const {
  if (m_image == nullptr) return false;
  const AttachPoint* points = AttachPoints(m_image);
  const uint32_t count = m_image->attachPointCount;
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(points[i].id) != id) continue;
    matrix = points[i].matrix.Get();
    return true;
  }
  return false;
}
