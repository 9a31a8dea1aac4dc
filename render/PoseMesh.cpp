/*
 * Draws a skinned model in an opaque and a translucent pass. The constructor files the model's
 * named parts under the CRC of their names, owners then hide or show parts and bind images, and
 * Draw writes that state into the model just before drawing it. Selection bits and texture shapes
 * live in the model, where another mesh may have left its own, so DrawSetup must come before each
 * model draw.
 */
#include "render/PoseMesh.h"

#include <cstdio>
#include <cstring>

#include "core/CRC32.h"
#include "core/Matrix4.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Model.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "render/CDrawContext.h"

namespace ORVO::Anim::Pose {

Mesh* Mesh::Create(ZQGL::Model* model) { return model != nullptr ? new Mesh(model) : nullptr; }

Mesh::Mesh(ZQGL::Model* model) : m_model(model) {
  for (uint32_t k = 0; const char* name = model->GetGeometryName(k); ++k) {
    const bool starred = name[0] == '*';
    // One starred name marks the whole mesh translucent, even when that geometry has no flags and
    // so gets no entry below.
    if (starred) m_translucent = true;
    // Geometry k is part k; names past the part table select nothing to hide.
    const ZQGL::Model::Geometry part = model->GetGeometry(k);
    if (part.flags == nullptr) continue;
    m_parts[ZQ::CRC32::CalcString(starred ? name + 1 : name)] = Geometry{part.flags, !starred, false};
  }
}

void Mesh::Release() {
  // The count starts at 0, so Release on a mesh that was never referenced destroys it too.
  if (--m_references <= 0) delete this;
}

CVector3 Mesh::GetSphereCentre() const {
  return CVector3(m_model->sphereCentre[0], m_model->sphereCentre[1], m_model->sphereCentre[2]);
}

float Mesh::GetSphereRadius() const { return m_model->sphereRadius; }

void Mesh::Show(uint32_t partId) {
  if (auto found = m_parts.find(partId); found != m_parts.end()) found->second.hidden = false;
}

void Mesh::Hide(uint32_t partId) {
  if (auto found = m_parts.find(partId); found != m_parts.end()) found->second.hidden = true;
}

void Mesh::Show(const char* partName) { Show(ZQ::CRC32::CalcString(partName)); }

void Mesh::Hide(const char* partName) { Hide(ZQ::CRC32::CalcString(partName)); }

void Mesh::HideAll() {
  for (auto& entry : m_parts) entry.second.hidden = true;
}

bool Mesh::IsHidden(uint32_t partId) const {
  const auto found = m_parts.find(partId);
  return found != m_parts.end() && found->second.hidden;
}

void Mesh::Bind(const void* shapeFile) {
  if (shapeFile == nullptr) return;
  char name[5];
  for (int index = 0;; ++index) {
    SHAPE_name(shapeFile, index, name);
    // An empty name marks the end of the images; the buffer holds four characters and a
    // terminator.
    if (name[0] == 0) break;
    const void* image = SHAPE_fileshape(const_cast<void*>(shapeFile), index);
    if (image != nullptr) m_textures[image] = m_model->GetTARList(name);
  }
}

kestrel::be_f32* Mesh::GetAdjustVector(const char* coordinateName) {
  char prefix[128];
  const int length = std::snprintf(prefix, sizeof prefix, "QORCoordinate4::%s::StqAdjust", coordinateName);
  // snprintf returns the length of the uncut text, so a name that would be cut off is refused
  // instead of looked up. The fixed text takes 27 characters, which leaves room for a coordinate
  // name of up to 100.
  if (length < 0 || length >= static_cast<int>(sizeof prefix)) return nullptr;
  const ZQGL::Model::Variable* variable = m_model->variables.find_first(prefix);
  if (variable == m_model->variables.end() || !variable->IsModifiable() || !variable->value) return nullptr;
  // The caller writes four floats: the file must hold them.
  if (!ZQGL::DynamicLoader::LoadedFileHolds(variable->value.address(), kAdjustVectorBytes)) return nullptr;
  return reinterpret_cast<kestrel::be_f32*>(variable->value.get());
}

MATRIX4 Mesh::DrawMatrix(const MATRIX4& objectMatrix, uint32_t flags) const {
  if ((flags & kMirrored) == 0) return objectMatrix;
  MATRIX4 mirror{};
  mirror.m[0][0] = mirror.m[1][1] = mirror.m[3][3] = 1.0f;
  mirror.m[2][2] = -1.0f;
  MATRIX4 matrix;
  // The mirror acts before the object matrix: it negates that matrix's third row and leaves the
  // translation row alone. The offset is then added unrotated, so under an identity object matrix
  // the point (1, 2, 3) lands at (1, 2, -3) plus the offset.
  MATRIX4_mult(&mirror, &objectMatrix, &matrix);
  matrix.m[3][0] += m_offset.x;
  matrix.m[3][1] += m_offset.y;
  matrix.m[3][2] += m_offset.z;
  return matrix;
}

void Mesh::DrawSetup(bool opaquePass) {
  // Only the pass's own selector bit may be set; the other pass's bit is cleared so a
  // part never draws in a pass that is not its own. Other selectors keep the file's bits.
  const uint16_t passBit = uint16_t(1u << (opaquePass ? kOpaquePart : kTranslucentPart));
  const uint16_t passBits = uint16_t((1u << kOpaquePart) | (1u << kTranslucentPart));
  for (const auto& [id, part] : m_parts) {
    // From a mask of 7, the opaque pass gives a shown opaque part 5 and a hidden or translucent
    // part 4.
    const bool drawn = !part.hidden && part.opaquePass == opaquePass;
    *part.flags = uint16_t((*part.flags & ~passBits) | (drawn ? passBit : 0u));
  }
  for (const auto& [image, list] : m_textures) {
    for (int32_t i = 0; i < list.count; ++i) {
      ZQGL::TAR* texture = list.At(i);
      if (texture != nullptr && texture->GetShape() != image) texture->SwapShape(image);
    }
  }
}

void Mesh::Draw(CDrawContext& drawContext, uint32_t flags) {
  const CDrawContext::DrawCommandElement* command = drawContext.GetCurrentCommand();
  if (command == nullptr) return;
  MATRIX4 matrix;
  static_assert(sizeof(matrix) <= sizeof(command->data));
  std::memcpy(&matrix, command->data, sizeof(matrix));
  DrawSetup((flags & kOpaquePass) != 0);
  m_model->Draw(DrawMatrix(matrix, flags), (flags & kOpaquePass) != 0 ? kOpaquePart : kTranslucentPart);
}

}  // namespace ORVO::Anim::Pose
