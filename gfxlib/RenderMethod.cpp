/*
 * Keeps the list of drawing methods and the vertex arrays they draw from. Each RenderMethod puts
 * itself at the head of one global linked list when constructed, and lookups walk that list by
 * name. SetArray records every array it hands to GX, and IncrementArrays uses those records to
 * move the arrays on after a batch, so an array set through GXSetArray directly is unknown to it.
 */
#include "gfxlib/RenderMethod.h"

#include <algorithm>
#include <cstring>

#include "core/BigEndian.h"

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/VertexFormatBits.h"

namespace ZQGLInternal {

// Constant-initialised, so it is already null before the first constructor runs, in whatever order
// the static methods of different files are built.
ZQGL::RenderMethod* gpRenderMethodList = nullptr;
int32_t CurrentVariation = 0;

ZQGL::RenderMethod* FindRenderMethod(const char* name) {
  if (name == nullptr) return nullptr;
  // The newest entry comes first, so of two methods with the same name the one constructed last is
  // found.
  for (ZQGL::RenderMethod* method = gpRenderMethodList; method != nullptr; method = method->next) {
    if (std::strcmp(method->name, name) == 0) return method;
  }
  return nullptr;
}

uint32_t DefaultDrawVertexCount(const ZQGL::GeoPrimField* fields) {
  const uint8_t* data = fields[0].data.get();
  return data != nullptr ? kestrel::LoadBE32(data) : 0;
}

// Fields without data are skipped even when their count is not 0. Counts of 0, 12 and 7, all with
// data, give 12; a single field with data and count 0 gives 1.
uint32_t MostFieldElements(const ZQGL::GeoPrimField* fields, int fieldCount) {
  uint32_t most = 0;
  for (int i = 0; i < fieldCount; ++i) {
    if (fields[i].data.address() == 0) continue;
    const uint32_t count = fields[i].count;
    most = std::max(most, count == 0 ? 1u : count);
  }
  return most;
}

}  // namespace ZQGLInternal

namespace ZQGL {

void (*RenderMethod::gCleanUpFunction)() = nullptr;
const uint8_t* RenderMethod::gVertexArrays[kVertexAttributeCount] = {};
uint32_t RenderMethod::gVertexStrides[kVertexAttributeCount] = {};
const void* GeoPrim::gLastIdentifier = nullptr;
int32_t GeoPrim::gLastCompBlockIdx = -1;

RenderMethod::RenderMethod(RenderFunction renderFunction, const char* const* names, const int32_t* sizes,
                           const char* methodName)
    : render(renderFunction), fieldNames(names), fieldSizes(sizes), name(methodName),
      next(ZQGLInternal::gpRenderMethodList), fieldCount(0) {
  while (fieldNames != nullptr && fieldNames[fieldCount] != nullptr) ++fieldCount;
  // The initialiser list has already saved the old head in next; moving the head before that would
  // link the method to itself.
  ZQGLInternal::gpRenderMethodList = this;
}

int RenderMethod::FindField(const char* fieldName) const {
  if (fieldName == nullptr) return -1;
  for (int index = 0; fieldNames != nullptr && fieldNames[index] != nullptr; ++index) {
    if (std::strcmp(fieldNames[index], fieldName) == 0) return index;
  }
  return -1;
}

void RenderMethod::SetArray(GXAttr attribute, const void* base, uint32_t stride) {
  if (attribute >= kVertexAttributeCount) return;
  gVertexArrays[attribute] = static_cast<const uint8_t*>(base);
  gVertexStrides[attribute] = stride;
  GXSetArray(attribute, base, static_cast<uint8_t>(stride));
}

namespace {

// The attributes whose arrays move between batches, with their bit in the current
// vertex format word.
struct ArrayAttribute {
  GXAttr attribute;
  uint32_t formatBit;
};
constexpr ArrayAttribute kArrayAttributes[] = {
    {GX_VA_POS, VertexFormatBits::kPosition},      {GX_VA_NRM, VertexFormatBits::kNormal},
    {GX_VA_CLR0, VertexFormatBits::kColour0},      {GX_VA_CLR1, VertexFormatBits::kColour1},
    {GX_VA_TEX0, VertexFormatBits::Coordinate(0)}, {GX_VA_TEX1, VertexFormatBits::Coordinate(1)},
    {GX_VA_TEX2, VertexFormatBits::Coordinate(2)}, {GX_VA_TEX3, VertexFormatBits::Coordinate(3)},
    {GX_VA_TEX4, VertexFormatBits::Coordinate(4)}, {GX_VA_TEX5, VertexFormatBits::Coordinate(5)},
    {GX_VA_TEX6, VertexFormatBits::Coordinate(6)}, {GX_VA_TEX7, VertexFormatBits::Coordinate(7)},
};

}  // namespace

// Going through SetArray stores the moved base, so calls add up: with stride 6, two calls of count
// 10 leave an array 60 and then 120 bytes past its start.
void RenderMethod::IncrementArrays(uint32_t count) {
  uint32_t format = 0;
  int32_t type = 0;
  GeoPrimStateExtension::GetCurrentVertex(format, type);
  for (const ArrayAttribute& entry : kArrayAttributes) {
    if ((format & entry.formatBit) == 0) continue;
    const uint8_t* base = gVertexArrays[entry.attribute];
    if (base == nullptr) continue;
    SetArray(entry.attribute, base + static_cast<uint64_t>(count) * gVertexStrides[entry.attribute],
             gVertexStrides[entry.attribute]);
  }
}

int GeoPrim::Optimize(int) { return 1; }

}  // namespace ZQGL
