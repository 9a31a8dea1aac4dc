/*
 * Wraps a model as a shared, reference-counted mesh and draws its opaque or its translucent part
 * with the matrix that the current draw command carries.
 */
#include "anim/PoseMesh.h"

#include <cstring>

#include "core/Matrix4.h"
#include "gfxlib/Model.h"
#include "render/CDrawContext.h"

namespace ORVO::Anim::Pose {

Mesh* Mesh::Create(ZQGL::Model* model) { return model != nullptr ? new Mesh(model) : nullptr; }

Mesh::Mesh(ZQGL::Model* model) : m_model(model) {
  // One geometry whose name starts with '*' marks the whole mesh as translucent; a null name ends
  // the list.
  for (uint32_t k = 0; const char* name = model->GetGeometryName(k); ++k) {
    if (name[0] == '*') {
      m_translucent = true;
      break;
    }
  }
}

// When the count reaches zero the mesh deletes itself, so no member may be touched after Release.
void Mesh::Release() {
  if (--m_references <= 0) delete this;
}

CVector3 Mesh::GetSphereCentre() const {
  return CVector3(m_model->sphereCentre[0], m_model->sphereCentre[1], m_model->sphereCentre[2]);
}

float Mesh::GetSphereRadius() const { return m_model->sphereRadius; }

void Mesh::Draw(CDrawContext& drawContext, uint32_t flags) {
  const CDrawContext::DrawCommandElement* command = drawContext.GetCurrentCommand();
  if (command == nullptr) return;
  MATRIX4 matrix;
  static_assert(sizeof(matrix) <= sizeof(command->data));
  std::memcpy(&matrix, command->data, sizeof(matrix));
  m_model->Draw(matrix, (flags & kOpaquePass) != 0 ? kOpaquePart : kTranslucentPart);
}

}  // namespace ORVO::Anim::Pose
