#include "render/CStaticMesh.h"

#include <cstring>

#include "core/Matrix4.h"
#include "core/Print.h"
#include "core/Registry.h"
#include "core/StringTable.h"
#include "core/VirtualMemory.h"
#include "gfxlib/Model.h"

CStaticMesh::CStaticMesh(StaticMesh* image) {
  if (image == nullptr) return;
  const int32_t count = image->instanceCount;
  if (count < 0) {
    // The modules of an image whose last instance went stay until the level unloads
    // it; no new instance may use them.
    SysPrintMsg("CStaticMesh: image %p has no instances left and is not used again\n", static_cast<void*>(image));
    return;
  }
  if (count == 0) {
    SysPrintMsg("CStaticMesh: image %p is not fixed up; the mesh has no models\n", static_cast<void*>(image));
    return;
  }
  m_image = image;
  image->instanceCount = count + 1;
  for (int i = 0; i < kNumModels; ++i) {
    const ZQGL::Model* model = GetModel(i);
    if (model == nullptr) continue;
    m_modelRadii[i] = model->sphereRadius;
    m_modelCenters[i] = CVector3(model->sphereCentre[0], model->sphereCentre[1], model->sphereCentre[2]);
  }
}

CStaticMesh::~CStaticMesh() {
  if (m_image == nullptr) return;
  const int32_t count = m_image->instanceCount - 1;
  // The last instance leaves the image marked; its modules are kept until unload.
  m_image->instanceCount = count > 0 ? count : -1;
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

void CStaticMesh::DrawMeshEx(CDrawContext& drawContext, int computationIndex, int modelIndex, ZQGL::Model* model) {
  if (modelIndex < 0 || modelIndex >= kNumModels) return;
  if (model == nullptr) model = GetModel(modelIndex);
  const CDrawContext::DrawCommandElement* command = drawContext.GetCurrentCommand();
  if (model == nullptr || command == nullptr) return;
  m_lastComputationIndex[modelIndex] = computationIndex;
  // The command carries the model-to-world matrix its drawer queued.
  MATRIX4 matrix;
  static_assert(sizeof(matrix) <= sizeof(command->data));
  std::memcpy(&matrix, command->data, sizeof(matrix));
  model->Draw(matrix, 0);
}

CRtcFile CStaticMesh::sRTCFile;
void* CStaticMesh::sRelocationData = nullptr;

namespace {

ResourceManager::FileTypeRelocationTable* g_relocationHandler = nullptr;

}  // namespace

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
  SysPrintMsg("FileTypeRelocationTable: Unable to create registry entry, section='%d', id='%d'\n",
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

}  // namespace ResourceManager

void CStaticMesh::InitClass(CScreen*) {
  if (g_relocationHandler != nullptr) return;
  g_relocationHandler = new ResourceManager::FileTypeRelocationTable;
  Vantor::ResourceManager::Register(g_relocationHandler, Vantor::ResourceManager::Id("FileTypeRelocationTable"));
}

void CStaticMesh::DeallocateRelocationData(void* block) {
  if (block == sRelocationData) sRelocationData = nullptr;
  ResourceManager::FileTypeRelocationTable::Deallocate(block);
}

void CStaticMesh::UnloadRelocationFile() { sRTCFile.DeallocateArchiveBuffer(); }
void CStaticMesh::UnRegisterAllTextures() {}
