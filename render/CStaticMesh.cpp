#include "render/CStaticMesh.h"

#include <cstring>

#include "core/Matrix4.h"
#include "core/Print.h"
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

void CStaticMesh::InitClass(CScreen*) {}
void CStaticMesh::UnloadRelocationFile() {}
void CStaticMesh::UnRegisterAllTextures() {}
