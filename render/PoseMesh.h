#pragma once
// Skinned meshes: a model whose primitives are drawn through the skinned character
// methods, posed by the skinning palette its skeleton writes before each draw
// (Skeleton::PrepForSkinning). The model lives in its loaded file and is not owned.
// A mesh whose model names a geometry with a leading '*' has translucent parts: the
// model's part 1 holds them and the translucent pass draws that part; the opaque
// pass draws part 0. Owners hide and show named parts of the model (helmets,
// insignias, attachments): a part's id is the CRC-32 of its geometry name without the
// leading '*'. Owners may also bind shape files whose images take the place of the
// model's textures of the same names (uniform variants). Every draw writes the parts'
// selection bits from their pass and hidden flag and puts the bound images into the
// model's texture objects before drawing, so meshes over one model keep their own
// parts and images. Meshes are shared by the objects that draw them through
// reference-counted pointers. Main thread only.

#include <cstdint>
#include <map>

#include "core/BigEndian.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/Matrix4.h"
#include "core/ResourcePointer.h"
#include "gfxlib/Model.h"

class CDrawContext;

namespace ORVO::Anim::Pose {

class Mesh {
  CORE_CLASS_ALLOCATION(0)

 public:
  // Part selectors of the two passes.
  static constexpr int kOpaquePart = 0;
  static constexpr int kTranslucentPart = 1;
  // Draw flag bits: the opaque pass; mirrored drawing (the model's z axis turned
  // round, then moved by the mesh's offset).
  static constexpr uint32_t kOpaquePass = 0x1;
  static constexpr uint32_t kMirrored = 0x8;

  // A new mesh over the model, holding no reference: the first Pointer takes one;
  // null without a model or without memory.
  static Mesh* Create(ZQGL::Model* model);

  void AddRef() { ++m_references; }
  // Drops a reference; the last one destroys the mesh.
  void Release();
  int GetReferenceCount() const { return m_references; }

  ZQGL::Model* GetModel() const { return m_model; }
  bool HasTranslucentParts() const { return m_translucent; }
  // The model's bounding sphere (model space).
  CVector3 GetSphereCentre() const;
  float GetSphereRadius() const;

  // Hide or show the part with this id (CRC-32 of its name without a leading '*'); an
  // id that no part has is ignored. Hidden parts stay hidden until shown.
  void Show(uint32_t partId);
  void Hide(uint32_t partId);
  // The same with the CRC-32 of the whole name: a name given with its leading '*'
  // matches no part.
  void Show(const char* partName);
  void Hide(const char* partName);
  // Hides every part; parts are shown again one by one.
  void HideAll();
  // Whether the part with this id is hidden (false for an id no part has).
  bool IsHidden(uint32_t partId) const;

  // Binds the images of a shape file (checked by its loader): each image replaces, at
  // every draw, the model's texture objects of the texture named like the image (an
  // image whose name names no texture of the model changes nothing). A later binding
  // of the same image takes the entry over.
  void Bind(const void* shapeFile);

  // The model's adjust vector of a coordinate (the texture-coordinate offsets of the
  // variable "QORCoordinate4::NAME::StqAdjust", four big-endian floats, the first three a
  // translation) for the caller to write; null when the model has no such modifiable
  // variable or its value does not hold four floats of the model's file.
  kestrel::be_f32* GetAdjustVector(const char* coordinateName);
  static constexpr uint32_t kAdjustVectorBytes = 16;

  // Where a mirrored draw moves the mesh after turning it (zero: the mesh keeps no
  // other offset).
  const CVector3& GetOffset() const { return m_offset; }
  // The matrix a draw with these flags draws the model with, from the object's matrix:
  // mirrored, the scale (1, 1, -1) applied first, then the offset added.
  MATRIX4 DrawMatrix(const MATRIX4& objectMatrix, uint32_t flags) const;

  // Writes each named part's selection bits for the pass: the pass's bit set when the
  // part is shown and belongs to the pass (the opaque pass: names without '*'; the
  // translucent pass: names with it), cleared otherwise; the other pass's bit cleared.
  // Then every texture object of a bound image's texture that shows another image is
  // switched to the bound one.
  void DrawSetup(bool opaquePass);
  // Draws the pass the flags select with the draw context's current command's matrix
  // (the command's data holds the model-to-world matrix its drawer queued), mirrored
  // when the flags say so.
  void Draw(CDrawContext& drawContext, uint32_t flags);

  // 0 normal shading, 1 the shadow or alternate shading the draw selects.
  uint32_t m_shadingVariant = 0;

 private:
  explicit Mesh(ZQGL::Model* model);
  ~Mesh() = default;

  // A named part: its selection mask in the model's part table, the pass its name
  // gives and whether an owner hid it.
  struct Geometry {
    kestrel::be_u16* flags = nullptr;
    bool opaquePass = true;
    bool hidden = false;
  };

  ZQGL::Model* m_model;
  bool m_translucent = false;
  // Keyed by part id; two parts with one name share the entry of the later part.
  std::map<uint32_t, Geometry> m_parts;
  // Keyed by a bound image: the model's texture objects it replaces.
  std::map<const void*, ZQGL::TARList> m_textures;
  CVector3 m_offset{0.0f, 0.0f, 0.0f};
  int m_references = 0;
};

}  // namespace ORVO::Anim::Pose
