// Drawing for the movie player: shapes are prebuilt models of the package's model
// file drawn with the current 2D transform, the colour transform travels to the
// vector-UI render methods as two published 4-float variables, bitmaps are images of
// the package's shape file bound to the models' textures, and masks are drawn into
// the depth buffer so that later shapes (depth test less-or-equal) show only inside
// them.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/BIG.h"
#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/VOP.h"
#include "gfxlib/DrawGouraudShared.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ViewPort.h"
#include "platform/arena/ConsoleAddress.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"

namespace {

// The object is borrowed, and is a model only when kind is kVyxAuxMaskShape. The matrix is held by
// value because gDraw.vertexMatrix has usually moved on by the time the masks are drawn again.
struct MaskInfo {
  VyxAuxZQGLVESK_RenderObjType kind;
  void* object;
  MATRIX4 matrix;  // the shape's transform when it was added
};

// The view-space depth masking resets the depth buffer to, and the reset quad's colour.
constexpr float kMaskDepth = 3.0f;
// Alpha, red, green, blue from the top byte: opaque magenta.
constexpr uint32_t kMaskColour = (255u << 24) | (255u << 16) | (0u << 8) | 255u;
constexpr char kStateVariable[] = "GeoPrimState::State";
constexpr uint32_t kStateBytes = sizeof(ZQGL::GeoPrimState);
// Sixteen big-endian floats of 4 bytes, the whole of a texture matrix.
constexpr uint32_t kMatrixBytes = 64;

// The viewport and the context are borrowed, while immediateState and gouraud are owned and
// released by VyxAuxZQGLVESK_ShutdownDrawing. Entries 0 to maskCount - 1 of masks are valid and
// stand in the order they were added. The colour arrays put alpha first, unlike the published
// ones.
struct DrawState {
  ZQGL::ViewPort* viewport = nullptr;
  ZQGL::RenderContext* context = nullptr;
  MATRIX4 vertexMatrix{};
  float colourScale[4] = {1, 1, 1, 1};  // alpha, red, green, blue
  float colourTranslate[4] = {0, 0, 0, 0};
  ZQGL::GeoPrimState* immediateState = nullptr;
  ZQGL::DrawGouraudShared* gouraud = nullptr;
  MaskInfo masks[kVyxAuxMaxMasks]{};
  int maskCount = 0;
};
DrawState gDraw;

// Published to the models: red, green, blue, alpha, big-endian as render methods read.
kestrel::be_f32 gfColourModulator[4];
kestrel::be_f32 gfColourTranslate[4];
// The same values in native byte order, for the accessors at the end of the file.
float gModulatorCopy[4] = {1, 1, 1, 1};
float gTranslateCopy[4] = {0, 0, 0, 0};

// Takes red, green, blue, alpha, so callers holding the alpha-first arrays of DrawState must
// reorder first. Both forms are written together and cannot drift apart.
void Publish(const float modulator[4], const float translate[4]) {
  for (int i = 0; i < 4; ++i) {
    gModulatorCopy[i] = modulator[i];
    gTranslateCopy[i] = translate[i];
    gfColourModulator[i] = modulator[i];
    gfColourTranslate[i] = translate[i];
  }
}

MATRIX4 Identity() {
  MATRIX4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// The shapes' "GeoPrimState::State" variables whose whole state lies in a loaded file.
template <typename Visit>
void ForEachModifiableState(ZQGL::Model& model, Visit visit) {
  const auto& variables = model.variables;
  // find_first only gives the starting point; the walk goes on to the end of the table, so each
  // name is compared again and others are skipped.
  for (const auto* v = variables.find_first(kStateVariable); v != variables.end(); ++v) {
    if (std::strcmp(v->name.get(), kStateVariable) != 0 || !v->IsModifiable() || !v->value) continue;
    // The value is about to be used as a GeoPrimState, so its full length has to lie inside a
    // loaded file, not just its first byte.
    if (!ZQGL::DynamicLoader::LoadedFileHolds(kestrel::ToConsole(v->value.get()), kStateBytes)) continue;
    visit(*reinterpret_cast<ZQGL::GeoPrimState*>(v->value.get()));
  }
}

// The change stays in the model after the call. Whoever sets another depth test for a special pass
// has to set the usual one again afterwards, as RebuildMasks does.
void SetStates(ZQGL::Model& model, ZQGL::DepthTestMethod depthTest) {
  ForEachModifiableState(model, [&](ZQGL::GeoPrimState& state) {
    state.SetDepthTestMethod(depthTest);
    state.SetZWritesEnable(true);
  });
}

// Two triangles over the whole viewport at `depth` in view space, depth only.
void ClearZToDepth(float depth) {
  if (gDraw.gouraud == nullptr || gDraw.viewport == nullptr) return;
  ZQGL::GeoPrimState& state = *gDraw.immediateState;
  state.SetTextureEnable(false);
  // Every pixel must take the new depth, whatever an earlier mask or shape left there; a comparing
  // test would keep some of the old values.
  state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  state.SetZWritesEnable(true);
  gDraw.gouraud->SetState(state);
  CMatrix view;
  std::memcpy(view.m, gDraw.viewport->GetViewMatrix().m, sizeof view.m);
  // The inverse view matrix serves as the model matrix, so that the view transform applied later
  // cancels out and the corners can be given directly in view space. If the view cannot be
  // inverted, the view matrix itself is used.
  CMatrix inverse;
  if (!inverse.Inverse(view)) inverse = view;
  MATRIX4 model;
  std::memcpy(model.m, inverse.m, sizeof model.m);
  // Row 3 holds the translation; its z part is cleared so the inverse adds no offset of its own to
  // the depth.
  model.m[3][2] = 0.0f;
  gDraw.gouraud->SetModelMatrix(model);
  float x = 0, y = 0, w = 0, h = 0, zNear = 0, zFar = 0;
  gDraw.viewport->GetShape(x, y, w, h, zNear, zFar);
  const uint32_t colour = VyxAuxRotateColour(kMaskColour);
  gDraw.gouraud->SetPrimitiveType(0x90);
  // Both triangles share the diagonal from (0, 0) to (w, h), so no gap opens between them.
  const float corners[6][2] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
  for (const auto& c : corners) gDraw.gouraud->AddVertex(c[0], c[1], depth, colour);
  gDraw.gouraud->End();
}

// Depth written by one mask cannot be taken out again by itself, so each change of the list resets
// the depth and draws all remaining shape masks anew. Colour writes are off meanwhile, which keeps
// the reset quad and the masks invisible. The published colour transform is left neutral;
// drawRenderingUnit publishes the current one again before it draws.
void RebuildMasks() {
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(false);
  const float white[4] = {1, 1, 1, 1};
  const float none[4] = {0, 0, 0, 0};
  Publish(white, none);
  ClearZToDepth(kMaskDepth);
  for (int i = 0; i < gDraw.maskCount; ++i) {
    MaskInfo& mask = gDraw.masks[i];
    if (mask.kind != kVyxAuxMaskShape) continue;  // text writes no depth
    auto* model = static_cast<ZQGL::Model*>(mask.object);
    // A mask has to write its depth over the reset value whatever the comparison would say. The
    // usual test is put back right after the draw, since the same model may later be drawn as an
    // ordinary shape.
    SetStates(*model, ZQGL::DTM_ALWAYS);
    model->Draw(mask.matrix, 0);
    SetStates(*model, ZQGL::DTM_LEQUAL);
  }
  ZQGL::RenderContextExtensionBase::SetColourWritesEnable(true);
}

// Bounded text of a layer's package member name.
void MemberName(char* out, size_t capacity, const VyxAuxLayerInfo& layer, const char* suffix) {
  std::snprintf(out, capacity, "%s%s", layer.name, suffix);
}

// A model name read as a whole decimal number; -1 when it is not one.
long ModelId(const char* name) {
  // The first character must be a digit because strtol alone would accept blanks and signs. "12"
  // gives 12, while "12a", "-3" and the empty name give -1.
  if (name == nullptr || *name < '0' || *name > '9') return -1;
  char* end = nullptr;
  const long id = std::strtol(name, &end, 10);
  return *end == 0 ? id : -1;
}

}  // namespace

// Has to run before packages are loaded, since their models are linked against the names
// registered here. Returns false when memory is short, with everything already taken given back. A
// second call without a shutdown in between would lose the objects the first one made, because the
// state is simply overwritten.
bool VyxAuxZQGLVESK_InitDrawing(ZQGL::ViewPort* viewport, ZQGL::RenderContext* context) {
  gDraw = DrawState{};
  gDraw.viewport = viewport;
  gDraw.context = context;
  // The default matrix is all zeros, which would collapse every point drawn before the first
  // SetVertexMatrix.
  gDraw.vertexMatrix = Identity();
  ZQGL::DynamicLoader::RegisterVar("ColourModulator", &gfColourModulator);
  ZQGL::DynamicLoader::RegisterVar("ColourTranslate", &gfColourTranslate);
  // The render methods under the names the packages' models link to.
  const struct {
    const char* method;
    const char* published;
  } methods[] = {{"TextureVyx", "rm_TextureVyx"}, {"GouraudVyx", "rm_GouraudVyx"}};
  for (const auto& m : methods) {
    // A method that is not found is left unregistered and does not fail the start.
    if (ZQGL::RenderMethod* method = ZQGLInternal::FindRenderMethod(m.method))
      ZQGL::DynamicLoader::RegisterVar(m.published, method);
  }
  gDraw.immediateState = new ZQGL::GeoPrimState();
  void* batch = VOP_alloc("Vyx immediate batch", sizeof(ZQGL::DrawGouraudShared), 0x400);
  // gouraud is still null at this point, so the shutdown would not see the batch memory; it is
  // freed here and the shutdown handles the rest.
  if (gDraw.immediateState == nullptr || batch == nullptr) {
    VOP_free(batch);
    VyxAuxZQGLVESK_ShutdownDrawing();
    return false;
  }
  gDraw.gouraud = new (batch) ZQGL::DrawGouraudShared();
  ZQGL::GeoPrimState& state = *gDraw.immediateState;
  state.SetTransparencyMethod(static_cast<ZQGL::TransparencyMethod>(1));
  state.SetAlphaBlendMode(static_cast<ZQGL::AlphaBlendMode>(1));
  state.SetZWritesEnable(true);
  state.SetDepthTestMethod(ZQGL::DTM_LEQUAL);
  state.SetTextureEnable(false);
  const float white[4] = {1, 1, 1, 1};
  const float none[4] = {0, 0, 0, 0};
  // Scale 1 and offset 0 leave colours unchanged until the first draw publishes a real transform.
  Publish(white, none);
  return true;
}

// Also serves as the clean-up of a failed start, so it copes with a missing gouraud or
// immediateState. The final reset leaves the viewport null, which makes the stage size 0 and
// SetBackgroundColour do nothing.
void VyxAuxZQGLVESK_ShutdownDrawing() {
  for (const char* name : {"ColourModulator", "ColourTranslate", "rm_GouraudVyx", "rm_TextureVyx"}) {
    ZQGL::DynamicLoader::UnRegisterVar(name);
  }
  delete gDraw.immediateState;
  if (gDraw.gouraud != nullptr) {
    // The object was built by placement new in VOP memory, so it is destroyed by hand and its
    // memory goes back to VOP, not to delete.
    gDraw.gouraud->~DrawGouraudShared();
    VOP_free(gDraw.gouraud);
  }
  gDraw = DrawState{};
}

// FreeAnimation calls this before it releases models and images that a running frame may still
// read.
void VyxAuxZQGLVESK_WaitForDraws() {
  if (gDraw.context != nullptr) ZQGL::RenderContextExtension::WaitForDrawsToComplete();
}

void SetBackgroundColour(uint32_t colour) {
  if (gDraw.viewport == nullptr) return;
  // After the rotation red is in the top byte and alpha in the lowest, which is the order unpacked
  // here.
  const uint32_t rgba = VyxAuxRotateColour(colour);
  gDraw.viewport->SetBackgroundColour(ZQGL::Colour{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                                                   static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)});
}

// The size is asked of the viewport on each call, so a changed viewport shows at once; without one
// the answer is 0.
float getStageWidth() {
  float x = 0, y = 0, w = 0, h = 0, zNear = 0, zFar = 0;
  if (gDraw.viewport != nullptr) gDraw.viewport->GetShape(x, y, w, h, zNear, zFar);
  return w;
}

float getStageHeight() {
  float x = 0, y = 0, w = 0, h = 0, zNear = 0, zFar = 0;
  if (gDraw.viewport != nullptr) gDraw.viewport->GetShape(x, y, w, h, zNear, zFar);
  return h;
}

// Finds the model whose name is the shape's number, or returns null. The pointer leads into the
// package's linked geometry and ends with it, so the matching free callback has nothing to do.
void* loadRenderingUnit(void* host, int32_t shape) {
  auto* layer = static_cast<VyxAuxLayerInfo*>(host);
  if (layer == nullptr || layer->geometryLoader == nullptr) return nullptr;
  ZQGL::DynamicLoader::Symbol symbol;
  for (int index = 0; layer->geometryLoader->GetNextSymbol("Model", index, symbol);) {
    if (ModelId(symbol.name) == shape) return symbol.address;
  }
  return nullptr;
}

// Finds the image whose name is the bitmap's number in the package's ".gsh" member. The result
// points into the package image itself, so it must not be used once the package is freed.
void* loadTexture(void* host, int32_t bitmap) {
  auto* layer = static_cast<VyxAuxLayerInfo*>(host);
  if (layer == nullptr || layer->package == nullptr) return nullptr;
  char member[kVyxAuxLayerNameBytes + 8];
  MemberName(member, sizeof member, *layer, ".gsh");
  uint32_t offset = 0, size = 0;
  if (BIG_locateentryz(layer->package, layer->packageSize, member, 0, &offset, &size) == nullptr) return nullptr;
  void* file = BIG_locate(layer->package, layer->packageSize, member);
  // The shape file is outside input: checked whole before its images are walked.
  if (file == nullptr || !SHAPE_checkfile(file, size, member)) return nullptr;
  for (int index = 0;; ++index) {
    // Room for a four-character image name and its NUL; an empty name ends the walk.
    char name[5];
    SHAPE_name(file, index, name);
    if (name[0] == 0) return nullptr;
    if (ModelId(name) == bitmap) return SHAPE_fileshape(file, index);
  }
}

// Rounds up to a power of two: 0 gives 1, 100 gives 128 and 128 stays 128. The upper bound stops
// the doubling at the top bit; one more shift would give 0 and the loop would never end for a
// larger n.
uint32_t VyxAuxTextureSize(uint32_t n) {
  uint32_t size = 1;
  while (size < n && size < 0x80000000u) size <<= 1;
  return size;
}

// Gives the bitmap's image to the package's numbered models and scales their texture matrices for
// it from texels to the 0 to 1 range. The matrices are changed in place, so a second call for the
// same bitmap would scale them again; the result holds for one call per bitmap and load.
void bindTexture(void* host, int32_t bitmap, void* image) {
  auto* layer = static_cast<VyxAuxLayerInfo*>(host);
  if (layer == nullptr || layer->geometryLoader == nullptr || image == nullptr) return;
  // Indexed by shape number, null where the package has no such shape; of two models with the same
  // number the later one stays.
  ZQGL::Model* models[kVyxAuxBindModelIds] = {};
  ZQGL::DynamicLoader::Symbol symbol;
  for (int index = 0; layer->geometryLoader->GetNextSymbol("Model", index, symbol);) {
    const long id = ModelId(symbol.name);
    if (id < 0) continue;
    if (id >= kVyxAuxBindModelIds) {
      VyxAuxZQGLVESK_DebugPrint("Vyx: shape %ld of \"%s\" is past the %d bound models\n", id, layer->name,
                                kVyxAuxBindModelIds);
      continue;
    }
    models[id] = static_cast<ZQGL::Model*>(symbol.address);
  }
  const auto* header = static_cast<const uint8_t*>(image);
  // The sizes are rounded up to powers of two before the division. An image of 100 by 60 counts as
  // 128 by 64, so texel column 64 becomes 0.5.
  const float width = static_cast<float>(VyxAuxTextureSize(kestrel::LoadBE16(header + 4)));
  const float height = static_cast<float>(VyxAuxTextureSize(kestrel::LoadBE16(header + 6)));
  MATRIX4 scale{};
  scale.m[0][0] = 1.0f / width;
  scale.m[1][1] = 1.0f / height;
  scale.m[2][2] = 1.0f;
  scale.m[3][3] = 1.0f;
  char prefix[48];
  // The "::" after the number keeps bitmap 12 from matching the matrices of bitmap 123.
  std::snprintf(prefix, sizeof prefix, "Matrix::%d::TextureMatrix", static_cast<int>(bitmap));
  char textureName[16];
  std::snprintf(textureName, sizeof textureName, "%d", static_cast<int>(bitmap));
  for (ZQGL::Model* model : models) {
    if (model == nullptr) continue;
    const auto& variables = model->variables;
    for (const auto* v = variables.find_first(prefix); v != variables.end(); ++v) {
      if (std::strncmp(v->name.get(), prefix, std::strlen(prefix)) != 0 || !v->value) continue;
      uint8_t* value = v->value.get();
      // All 64 bytes are read and written back below, so the whole matrix must lie inside the
      // loaded geometry.
      if (layer->geometryLoader->BytesLeftAt(kestrel::ToConsole(value)) < kMatrixBytes) continue;
      MATRIX4 matrix;
      // The file holds big-endian floats, so they are converted for the multiplication and
      // converted back when stored.
      for (int i = 0; i < 16; ++i) matrix.m[i / 4][i % 4] = kestrel::LoadBEFloat(value + 4 * i);
      MATRIX4_mult(&matrix, &scale, &matrix);
      for (int i = 0; i < 16; ++i) kestrel::StoreBEFloat(value + 4 * i, matrix.m[i / 4][i % 4]);
    }
    model->SetTexture(textureName, image);
  }
}

// Takes six floats: a 2 by 2 part, then the translation, placed for row vectors. So x' = m[0]*x +
// m[2]*y + m[4] and y' = m[1]*x + m[3]*y + m[5]; with {2, 0, 0, 2, 10, 5} the point (3, 4) lands
// on (16, 13).
void SetVertexMatrix(const float* m) {
  gDraw.vertexMatrix = MATRIX4{};
  gDraw.vertexMatrix.m[0][0] = m[0];
  gDraw.vertexMatrix.m[0][1] = m[1];
  gDraw.vertexMatrix.m[1][0] = m[2];
  gDraw.vertexMatrix.m[1][1] = m[3];
  gDraw.vertexMatrix.m[2][2] = 1.0f;
  gDraw.vertexMatrix.m[3][0] = m[4];
  gDraw.vertexMatrix.m[3][1] = m[5];
  gDraw.vertexMatrix.m[3][2] = 1.0f;
  gDraw.vertexMatrix.m[3][3] = 1.0f;
}

// Eight floats: four scales, then four offsets, each group alpha first. They are only stored here
// and reach the render methods at the next shape draw.
void SetColourTransform(const float* transform) {
  std::memcpy(gDraw.colourScale, transform, sizeof gDraw.colourScale);
  std::memcpy(gDraw.colourTranslate, transform + 4, sizeof gDraw.colourTranslate);
}

void VyxAuxZQGLVESK_TransformPoint(float x, float y, float* outX, float* outY) {
  const COORD3 point{x, y, 0.0f};
  COORD3 out{};
  MATRIX4_vect3mult3(&point, &gDraw.vertexMatrix, &out);
  *outX = out.x;
  *outY = out.y;
}

uint32_t VyxAuxZQGLVESK_TransformColour(uint32_t colour) {
  // Bytes from the top: red, green, blue, alpha; the transform's order is alpha,
  // red, green, blue.
  const int channel[4] = {1, 2, 3, 0};
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const float value = static_cast<float>((colour >> (24 - 8 * i)) & 0xFF) / 255.0f;
    // A red byte of 255 with scale 0.5 and offset 0 gives 0.5, then 127.5, and is cut to 127.
    float result = value * gDraw.colourScale[channel[i]] + gDraw.colourTranslate[channel[i]];
    if (result > 1.0f) result = 1.0f;
    const float scaled = result * 255.0f;
    // Negative results become 0 before the conversion, since turning a negative float into an
    // unsigned integer is undefined.
    const uint32_t byte = scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    out |= byte << (24 - 8 * i);
  }
  return out;
}

// Moves alpha from first to last place. Only the alpha scale is capped at 1: scales {1.5, 1, 0.5,
// 0.25} are published as {1, 0.5, 0.25, 1}.
void VyxAuxPublishColourTransform() {
  const float modulator[4] = {gDraw.colourScale[1], gDraw.colourScale[2], gDraw.colourScale[3],
                              gDraw.colourScale[0] > 1.0f ? 1.0f : gDraw.colourScale[0]};
  const float translate[4] = {gDraw.colourTranslate[1], gDraw.colourTranslate[2], gDraw.colourTranslate[3],
                              gDraw.colourTranslate[0]};
  Publish(modulator, translate);
}

// Operation 0 draws the shape in the current transforms; any other value only changes the mask
// list. The colours are published on each draw because a mask rebuild in between leaves them
// neutral.
void drawRenderingUnit(void* unit, int32_t operation) {
  if (unit == nullptr) return;
  if (operation != 0) {
    CommonDraw(unit, kVyxAuxMaskShape, operation);
    return;
  }
  VyxAuxPublishColourTransform();
  static_cast<ZQGL::Model*>(unit)->Draw(gDraw.vertexMatrix, 0);
}

// Operation 1 adds the object as a mask with the transform of this moment, and any other value
// removes it. The depth buffer is then brought in line with the list.
void CommonDraw(void* object, VyxAuxZQGLVESK_RenderObjType kind, int32_t operation) {
  if (operation == 1) {
    if (gDraw.maskCount >= kVyxAuxMaxMasks) {
      VyxAuxZQGLVESK_DebugPrint("Vyx: a mask past the %d the host keeps is ignored\n", kVyxAuxMaxMasks);
      return;
    }
    gDraw.masks[gDraw.maskCount++] = MaskInfo{kind, object, gDraw.vertexMatrix};
  } else {
    int found = -1;
    for (int i = 0; i < gDraw.maskCount && found < 0; ++i) {
      if (gDraw.masks[i].object == object) found = i;
    }
    if (found >= 0) {
      // Later masks move down one place, so the order is kept: removing B from A, B, C leaves A,
      // C.
      for (int i = found; i + 1 < gDraw.maskCount; ++i) gDraw.masks[i] = gDraw.masks[i + 1];
    }
    // A mask that was never added drops the last one.
    if (gDraw.maskCount > 0) --gDraw.maskCount;
  }
  // With masks left, the depth is drawn again from the list; when the last one has gone, a
  // viewport clear takes the place of the rebuild.
  if (gDraw.maskCount > 0) {
    RebuildMasks();
  } else if (gDraw.viewport != nullptr) {
    gDraw.viewport->ClearViewPort(2);
  }
}

void customControlRender(const char*, const char*, void*, const char*) {
  // "FmvClip" shows the full-screen movie player's video inside a movie; the game's
  // movie player plays no movie, so no control draws anything.
}

int32_t customControlUpdate(void*) { return 0; }

// Any point counts as a hit; neither the shape nor the point is looked at.
int32_t VyxAuxShapeHitTest(void*, float, float) { return 1; }

// A reference to the live matrix, so what the caller sees changes with the next SetVertexMatrix.
const MATRIX4& VyxAuxVertexMatrix() { return gDraw.vertexMatrix; }
int VyxAuxMaskCount() { return gDraw.maskCount; }
// The scale published last, in red, green, blue, alpha order; right after a mask rebuild that is
// plain white and not the movie's own.
const float* VyxAuxColourModulator() { return gModulatorCopy; }
const float* VyxAuxColourTranslate() { return gTranslateCopy; }
