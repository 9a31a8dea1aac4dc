#pragma once
// Models as model files hold them: a tree of geometry primitives grouped into
// selectable parts, child models, textures with variations, named variables and a
// bounding sphere. A Model is a view over the 224-byte big-endian record inside the
// file; its pointers are relocated console addresses, never native pointers.
//
// The loader builds every model of a file through ModelConstructor, which checks the
// model and everything it reaches before it can be drawn. A model that fails the
// check is refused with a message naming the file and the fault, and is emptied:
// draw enable 0 and no primitives, values, children, textures or variables, so that
// its users see a model that draws nothing even if they enable it again.
//
// Drawing publishes the model and model-view matrices and the model's values to the
// render methods, then calls each selected primitive's render function.
//
// Threads: the render thread (the main thread).

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/BigEndian.h"
#include "core/Matrix4.h"
#include "gfxlib/BitField.h"
#include "gfxlib/RenderMethod.h"
#include "platform/arena/ConsoleAddress.h"

namespace ZQGL {

class DynamicLoader;
class TAR;

// A texture entry of a model (all null or 0 when the model has no such entry).
struct TARList {
  const char* name = nullptr;
  int32_t count = 0;
  int32_t variationOffset = 0;  // bytes: current variation x 96
  kestrel::ConsolePtr<TAR>* textures = nullptr;  // `count` big-endian pointers
  const ZQGLInternal::BitField* variationBits = nullptr;  // bit i set: texture i has one object per variation

  // Texture object i: the object of the model's current variation where texture i has
  // one per variation; null for an empty slot or an i outside the list.
  TAR* At(int32_t i) const;
};

class Model {
 public:
  static constexpr uint32_t kRecordBytes = 224;
  static constexpr uint32_t kVariationStride = 96;  // bytes between a texture's variation objects
  // Names of the variables whose 16-bit value selects a primitive's computation (its
  // shading variant); drawers write them before a draw.
  static constexpr char kComputationIndexVariable[] = "ComputationIndex::ComputationIndex";

  // A named variable of the model: its value is the data that the fields bound to it
  // read (a 16-bit computation index, a texture matrix, ...), so writing the value
  // changes how the model draws.
  struct Variable {
    kestrel::ConsolePtr<const char> name;
    uint8_t ownerBytes4[2];  // the variables' users'
    kestrel::be_u16 flags;
    kestrel::ConsolePtr<uint8_t> value;  // null: none; else at least 2 bytes of the file
    uint8_t ownerBytes12[4];

    // True when either of the two lowest flag bits is set.
    bool IsModifiable() const { return (flags & 3u) != 0; }
  };

  struct VariableTable {
    kestrel::ConsolePtr<Variable> array;
    kestrel::be_u32 count;

    // A table of no variables is empty whatever its array word holds.
    const Variable* begin() const { return count != 0 ? array.get() : nullptr; }
    const Variable* end() const { return begin() + count; }
    // The first variable whose name begins with `prefix`, or end().
    const Variable* find_first(const char* prefix) const;
    // One past the last variable whose name begins with `prefix`, or end().
    const Variable* find_end(const char* prefix) const;
  };

  // Draws the model with `matrix` (row vectors) and the parts whose mask has bit
  // `partSelector`, then its children with selector 0.
  void Draw(const MATRIX4& matrix, int partSelector);
  // Every texture object of the entry named `name` takes `shape` (the object of the
  // model's current variation where the texture has one object per variation).
  void SetTexture(const char* name, const void* shape);
  TARList GetTARList(const char* name) const;
  // Name k of the model's geometry, or null when k is outside the table.
  const char* GetGeometryName(uint32_t k) const;
  // Geometry k is part k: its 16-bit flag word in the part table (bit 0: drawn by
  // Draw with selector 0, bit n: with selector n) and its bounding box in model space
  // (minimum x, y, z, maximum x, y, z; null when the part has none). Null flags for a
  // k outside the parts.
  struct Geometry {
    kestrel::be_u16* flags = nullptr;
    const kestrel::be_f32* box = nullptr;
  };
  Geometry GetGeometry(uint32_t k) const;
  uint32_t GetGeometryRecordCount() const { return partCount; }

  // Waits for the GPU when the model was drawn in the current or the previous frame.
  void CheckIfSafeToDelete() const;
  // Visits every primitive; changes nothing.
  void Optimize() const;

  // ---- the record (offsets in bytes from its start) ----
  VariableTable variables;                  // 0
  uint8_t unused8[4];
  kestrel::be_f32 matrix[4][4];             // 12: own matrix for children of the second and third kind
  uint8_t unused76[64];
  kestrel::be_f32 sphereCentre[3];          // 140: model space
  kestrel::be_f32 sphereRadius;             // 152
  kestrel::be_u32 partCount;                // 156: 0 without parts
  uint8_t unused160[4];
  kestrel::ConsolePtr<Model> childrenWithParentMatrix;   // 164
  kestrel::ConsolePtr<Model> childrenWithOwnMatrix;      // 168
  kestrel::ConsolePtr<Model> childrenWithProductMatrix;  // 172
  kestrel::ConsolePtr<Model> nextSibling;                // 176
  kestrel::be_u32 geometryCount;              // 180: names of the model's geometry
  kestrel::ConsolePtr<kestrel::ConsolePtr<const char>> geometryNames;  // 184: geometryCount names
  kestrel::ConsolePtr<uint8_t> textureTable;  // 188
  kestrel::be_u32 variation;                  // 192: current texture variation
  kestrel::ConsolePtr<uint8_t> partTable;     // 196
  kestrel::be_u32 drawEnable;                 // 200
  kestrel::ConsolePtr<uint8_t> primitiveTable;  // 204
  kestrel::ConsolePtr<uint8_t> valueList;       // 208
  uint8_t unused212[8];
  kestrel::be_u32 lastDrawFrame;              // 220

  // The model's own matrix (the record's 4 x 4 at 12) as a drawing matrix.
  MATRIX4 OwnMatrix() const;

 private:
  void DrawPrimitives(int partSelector) const;
  void DrawChildren(const MATRIX4& matrix) const;
  const uint8_t* FindTextureEntry(const char* name) const;
};

static_assert(sizeof(Model::Variable) == 16 && offsetof(Model::Variable, flags) == 6);
static_assert(offsetof(Model::Variable, value) == 8);
static_assert(sizeof(Model) == Model::kRecordBytes);
static_assert(offsetof(Model, matrix) == 12 && offsetof(Model, sphereCentre) == 140);
static_assert(offsetof(Model, sphereRadius) == 152 && offsetof(Model, partCount) == 156);
static_assert(offsetof(Model, childrenWithParentMatrix) == 164 && offsetof(Model, nextSibling) == 176);
static_assert(offsetof(Model, geometryCount) == 180 && offsetof(Model, geometryNames) == 184);
static_assert(offsetof(Model, textureTable) == 188 && offsetof(Model, variation) == 192);
static_assert(offsetof(Model, partTable) == 196 && offsetof(Model, drawEnable) == 200);
static_assert(offsetof(Model, primitiveTable) == 204 && offsetof(Model, valueList) == 208);
static_assert(offsetof(Model, lastDrawFrame) == 220);

}  // namespace ZQGL

namespace ZQGLInternal {

// The loader's constructor and destructor for objects of type "Model".
void ModelConstructor(void* object, ZQGL::DynamicLoader* loader, const char* name);
void ModelDestructor(void* object);

// Whether the model record at `model` and everything it reaches lies inside the
// loader's file and is well formed; `fault` names the first fault otherwise.
bool CheckModel(const ZQGL::DynamicLoader& loader, uint32_t model, std::string& fault);

// Whether the model passed CheckModel (itself or as a model another one reaches);
// Draw draws nothing else, so a record its file could not hold is never read.
bool IsCheckedModel(const ZQGL::Model* model);

// Forgets every checked model inside [begin, begin + bytes): the loader calls it for
// its file's buffers when it unloads, since the checks also trust models the file
// reaches without naming them as symbols.
void ForgetCheckedModels(const void* begin, uint64_t bytes);

}  // namespace ZQGLInternal
