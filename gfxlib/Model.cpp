// Drawing file models and the queries their users make: textures by entry name and
// variables by name prefix. Every table read here was checked when the model was
// built (ModelConstructor), so the walks below trust the counts and links they find.

#include "gfxlib/Model.h"

#include <cstring>

#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/TAR.h"
#include "gfxlib/Transform.h"
#include "gfxlib/ViewPort.h"

namespace ZQGL {

using kestrel::ConsolePtr;
using kestrel::LoadBE16;
using kestrel::LoadBE32;

namespace {

// The current viewport of the current render context, or null.
const ViewPort* CurrentViewPort() {
  const Device* device = Device::Get();
  const RenderContext* context = device != nullptr ? device->GetCurrentRenderContext() : nullptr;
  return context != nullptr ? context->GetCurrentViewPort() : nullptr;
}

// Stores each (target, value) pair of a value list: big-endian words into the file.
void StoreValues(const uint8_t* list) {
  // The layout is a count word, then 8-byte pairs, so pair i starts at 4 + 8i. If two pairs share
  // a target, the later one wins.
  const uint32_t count = LoadBE32(list);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* pair = list + 4 + 8 * i;
    kestrel::StoreBE32(kestrel::ToHost<uint8_t>(LoadBE32(pair)), LoadBE32(pair + 4));
  }
}

// Calls the render function of `count` primitives whose pointers start at `pointers`.
void RenderPrimitives(const uint8_t* pointers, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    GeoPrim* primitive = kestrel::ToHost<GeoPrim>(LoadBE32(pointers + 4 * i));
    primitive->renderMethod->render(primitive);
  }
}

// Length of a texture entry: name, count, pointers, bit field, padded to 4 bytes.
uint32_t TextureEntryBytes(const uint8_t* entry) {
  const uint32_t count = LoadBE32(entry + 4);
  // The bit field starts with its own 16-bit bit count, hence the 2. With 3 pointers and 3 bits it
  // takes 2 + 1 = 3 bytes, and the entry 8 + 12 + 3 = 23, padded to 24.
  const uint32_t bits = 2 + (LoadBE16(entry + 8 + 4 * count) + 7u) / 8u;
  return (8 + 4 * count + bits + 3u) & ~3u;
}

}  // namespace

void Model::Draw(const MATRIX4& m, int partSelector) {
  // Returning here or at the sphere test also skips DrawChildren, so a disabled or culled model
  // hides its whole subtree.
  if (drawEnable == 0 || !ZQGLInternal::IsCheckedModel(this)) return;
  const ViewPort* viewPort = CurrentViewPort();
  if (viewPort != nullptr && viewPort->GetEnableModelSphereCull() != 0) {
    COORD3 centre{sphereCentre[0], sphereCentre[1], sphereCentre[2]};
    MATRIX4_vect3mult3(&centre, &m, &centre);
    if (!viewPort->IsSphereInView(centre, sphereRadius)) return;
  }
  // Stamped only once the model has got past the tests above; CheckIfSafeToDelete relies on it to
  // tell whether the GPU may still be using the model.
  lastDrawFrame = static_cast<uint32_t>(RenderContext::gCurrentFrameNumber);
  ZQGLInternal::gGlobalModelMatrix = m;
  MultMatrix(m, ZQGLInternal::gGlobalViewMatrix, ZQGLInternal::gGlobalModelViewMatrix);
  ZQGLInternal::PublishGlobalMatrices();
  // Has to precede DrawPrimitives, because the values go into file data that the primitives'
  // render functions may read.
  if (valueList) StoreValues(valueList.get());
  ZQGLInternal::CurrentVariation = static_cast<int32_t>(static_cast<uint32_t>(variation));
  if (RenderContextExtension::GetDebugTokenEnable()) RenderContextExtension::SendDebugToken();
  GeoPrim::gLastIdentifier = nullptr;
  GeoPrim::gLastCompBlockIdx = -1;
  if (primitiveTable) DrawPrimitives(partSelector);
  if (RenderMethod::gCleanUpFunction != nullptr) {
    void (*cleanUp)() = RenderMethod::gCleanUpFunction;
    // Cleared before the call, so that a function installed during the clean-up is kept and this
    // one does not run twice. All this happens before the children, whose own Draw calls use the
    // same pointer.
    RenderMethod::gCleanUpFunction = nullptr;
    cleanUp();
  }
  DrawChildren(m);
}

// Without parts: one list (count, pointers) after the table's first word. With
// parts: one such list per part, drawn when bit `partSelector` of its mask is set.
void Model::DrawPrimitives(int partSelector) const {
  const uint8_t* list = primitiveTable.get() + 4;
  const uint32_t parts = partCount;
  if (parts == 0) {
    RenderPrimitives(list + 4, LoadBE32(list));
    return;
  }
  const uint8_t* partRecords = partTable.get() + 4;
  // A selector outside 0 to 15 gives no bit, which avoids an invalid shift and draws no part. A
  // mask of 5 is drawn for selectors 0 and 2. A model without parts has already ignored the
  // selector.
  const uint32_t selectorBit = (partSelector >= 0 && partSelector < 16) ? 1u << partSelector : 0u;
  for (uint32_t part = 0; part < parts; ++part) {
    const uint32_t count = LoadBE32(list);
    const uint16_t mask = LoadBE16(partRecords + 4 * part + 2);
    if ((mask & selectorBit) != 0) RenderPrimitives(list + 4, count);
    // Lists vary in length, so a skipped part must still be stepped over to find the next one: a
    // count of 3 moves on by 16 bytes.
    list += 4 + 4 * count;
  }
}

Model::Geometry Model::GetGeometry(uint32_t k) const {
  Geometry geometry;
  if (k >= partCount || !partTable) return geometry;
  uint8_t* table = partTable.get();
  uint8_t* record = table + 4 + 4 * k;
  // Each 4-byte record holds the box offset, then the mask that DrawPrimitives tests, so writing
  // through flags changes what is drawn. The offset counts words from the table's start: 5 means
  // byte 20, and 0 means no box.
  const uint32_t boxWords = LoadBE16(record);
  geometry.flags = reinterpret_cast<kestrel::be_u16*>(record + 2);
  if (boxWords != 0) geometry.box = reinterpret_cast<const kestrel::be_f32*>(table + 4 * boxWords);
  return geometry;
}

MATRIX4 Model::OwnMatrix() const {
  MATRIX4 own;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) own.m[row][column] = matrix[row][column];
  return own;
}

void Model::DrawChildren(const MATRIX4& m) const {
  for (Model* child = childrenWithParentMatrix.get(); child != nullptr; child = child->nextSibling.get())
    child->Draw(m, 0);
  // These children ignore m, yet they are still reached only when the parent's Draw gets this far.
  for (Model* child = childrenWithOwnMatrix.get(); child != nullptr; child = child->nextSibling.get())
    child->Draw(child->OwnMatrix(), 0);
  for (Model* child = childrenWithProductMatrix.get(); child != nullptr; child = child->nextSibling.get()) {
    Transform product;
    product.BuildMatrix(child->OwnMatrix());
    product.PrependMatrix(m);  // m x own
    child->Draw(product.GetMatrix(), 0);
  }
}

const uint8_t* Model::FindTextureEntry(const char* name) const {
  if (name == nullptr || !textureTable) return nullptr;
  // Entries vary in length, so the table can only be walked from the start. A zero name word ends
  // it, and the first exact match wins.
  for (const uint8_t* entry = textureTable.get(); LoadBE32(entry) != 0; entry += TextureEntryBytes(entry)) {
    if (std::strcmp(kestrel::ToHost<const char>(LoadBE32(entry)), name) == 0) return entry;
  }
  return nullptr;
}

const char* Model::GetGeometryName(uint32_t k) const {
  if (k >= geometryCount || !geometryNames) return nullptr;
  return geometryNames.get()[k].get();
}

TARList Model::GetTARList(const char* name) const {
  TARList list;
  const uint8_t* entry = FindTextureEntry(name);
  if (entry == nullptr) return list;
  list.name = kestrel::ToHost<const char>(LoadBE32(entry));
  list.count = static_cast<int32_t>(LoadBE32(entry + 4));
  // Computed once from the current variation, so a list fetched before the variation changes keeps
  // addressing the old one.
  list.variationOffset = static_cast<int32_t>(static_cast<uint32_t>(variation) * kVariationStride);
  list.textures = reinterpret_cast<ConsolePtr<TAR>*>(const_cast<uint8_t*>(entry + 8));
  const uint8_t* bits = entry + 8 + 4 * list.count;
  list.variationBits = ZQGLInternal::BitField::FromBytes(bits, 2 + (LoadBE16(bits) + 7u) / 8u);
  return list;
}

TAR* TARList::At(int32_t i) const {
  if (i < 0 || i >= count) return nullptr;
  auto* object = reinterpret_cast<uint8_t*>(textures[i].get());
  // Tested before the offset is added, since null plus an offset would no longer look null. With
  // variation 2 and its bit set, a texture's object lies 192 bytes after the first; with the bit
  // clear, all variations share one object.
  if (object == nullptr) return nullptr;
  if (variationBits->GetBit(i) != 0) object += variationOffset;
  return reinterpret_cast<TAR*>(object);
}

void Model::SetTexture(const char* name, const void* shape) {
  // An unknown name yields a list of count 0, so nothing changes.
  const TARList list = GetTARList(name);
  for (int32_t i = 0; i < list.count; ++i)
    if (TAR* texture = list.At(i)) texture->SwapShape(shape);
}

void Model::CheckIfSafeToDelete() const {
  // Unsigned subtraction stays right when the frame number wraps: frame 0 after a draw in frame
  // 0xFFFFFFFF gives 1, which still waits.
  const uint32_t sinceLastDraw = static_cast<uint32_t>(RenderContext::gCurrentFrameNumber) - lastDrawFrame;
  if (sinceLastDraw < 2) RenderContextExtension::WaitForDrawsToComplete();
}

void Model::Optimize() const {
  if (!primitiveTable) return;
  const uint8_t* list = primitiveTable.get() + 4;
  const uint32_t lists = partCount == 0 ? 1 : static_cast<uint32_t>(partCount);
  for (uint32_t l = 0, index = 0; l < lists; ++l) {
    const uint32_t count = LoadBE32(list);
    // The index runs on across the lists: with lists of 3 and 2 primitives the second starts at 3.
    for (uint32_t i = 0; i < count; ++i) GeoPrim::Optimize(static_cast<int>(index++));
    list += 4 + 4 * count;
  }
}

namespace {

bool HasPrefix(const Model::Variable& variable, const char* prefix, size_t length) {
  const char* name = variable.name.get();
  // A variable without a name never matches, not even the empty prefix that a null prefix stands
  // for.
  return name != nullptr && std::strncmp(name, prefix, length) == 0;
}

}  // namespace

const Model::Variable* Model::VariableTable::find_first(const char* prefix) const {
  const size_t length = prefix != nullptr ? std::strlen(prefix) : 0;
  for (const Variable* v = begin(); v != end(); ++v)
    if (HasPrefix(*v, prefix != nullptr ? prefix : "", length)) return v;
  return end();
}

const Model::Variable* Model::VariableTable::find_end(const char* prefix) const {
  const size_t length = prefix != nullptr ? std::strlen(prefix) : 0;
  // Walks backwards with v one past the variable tested, so v is already the end to return. For
  // names A1, A2, B1 and prefix A, find_first gives index 0 and this gives 2. The range between
  // them holds only matches if those are adjacent in the table; with no match both return end()
  // and the range is empty.
  for (const Variable* v = end(); v != begin(); --v)
    if (HasPrefix(v[-1], prefix != nullptr ? prefix : "", length)) return v;
  return end();
}

}  // namespace ZQGL
