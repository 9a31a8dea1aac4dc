#pragma once
// Render methods and geometry primitives.
//
// Every geometry primitive of a model is drawn by a render method: a drawing routine
// with a named, ordered list of fields. Each method is one static RenderMethod object
// that links itself into gpRenderMethodList while statics are initialised (and does
// nothing else there); the device publishes every listed method in the loader's
// symbol pool under its name, so model files link their primitives to it.
//
// A primitive (GeoPrim) is model data: big-endian console memory whose words are
// console addresses, laid out as the method's fields are listed.
//
// Threads: drawing runs on the render thread; the list is complete before main.

#include <cstdint>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/GX.h"

namespace ZQGL {

struct GeoPrim;
using RenderFunction = void (*)(GeoPrim* primitive);

class RenderMethod {
 public:
  // Fills the record and makes it the head of gpRenderMethodList.
  RenderMethod(RenderFunction render, const char* const* fieldNames, const int32_t* fieldSizes,
               const char* name);

  // Number of fields (entries of the name list before its null), counted once when
  // the method is constructed.
  int FieldCount() const { return fieldCount; }
  // Index of the field with that name, or -1.
  int FindField(const char* name) const;

  // GXSetArray, remembered per attribute so IncrementArrays can move it.
  static void SetArray(GXAttr attribute, const void* base, uint32_t stride);
  // Advances the array of every attribute of the current vertex format by
  // count x its stride (between batches drawn from the same arrays).
  static void IncrementArrays(uint32_t count);

  RenderFunction render;
  const char* const* fieldNames;  // null-terminated
  const int32_t* fieldSizes;      // one per name, no terminator
  const char* name;
  RenderMethod* next;
  int fieldCount;

  // Called before the next method's state is set up, then cleared; null for none.
  static void (*gCleanUpFunction)();
  static constexpr int kVertexAttributeCount = 26;
  static const uint8_t* gVertexArrays[kVertexAttributeCount];
  static uint32_t gVertexStrides[kVertexAttributeCount];
};

// One field of a primitive: the number of elements of its data and their address.
struct GeoPrimField {
  kestrel::be_u32 count;
  kestrel::ConsolePtr<uint8_t> data;
};
static_assert(sizeof(GeoPrimField) == 8);

struct GeoPrim {
  kestrel::ConsolePtr<RenderMethod> renderMethod;
  kestrel::ConsolePtr<const uint8_t> program;  // null: the method's default program
  GeoPrimField fields[1];                      // as many as the method has fields

  static constexpr uint32_t SizeFor(int fieldCount) { return 8 + 8 * static_cast<uint32_t>(fieldCount); }

  // Visited when a model is built; changes nothing.
  static int Optimize(int index);

  // Change detection from one primitive to the next within a model draw: the
  // identifier of the last method drawn (null at the start of each model) and its
  // computation index (-1 at the start).
  static const void* gLastIdentifier;
  static int32_t gLastCompBlockIdx;
};
static_assert(sizeof(GeoPrim) == 16);

}  // namespace ZQGL

namespace ZQGLInternal {

// The published compartment light cache ("Compartment::Lights") as the compartment
// methods read it: records an active-light index may name, and the bytes of one.
constexpr int kCompartmentLightRecords = 28;
constexpr int kCompartmentLightRecordBytes = 32;

// Head of the list of every render method, the one constructed last first.
extern ZQGL::RenderMethod* gpRenderMethodList;
// The texture variation of the model being drawn; draw programs offset fields by it.
extern int32_t CurrentVariation;

// The method of that name in the list, or null.
ZQGL::RenderMethod* FindRenderMethod(const char* name);

// The vertices a method's default program draws: the first word of the first field's
// data (Parameters); 0 when it has none.
uint32_t DefaultDrawVertexCount(const ZQGL::GeoPrimField* fields);
// The most elements one of `fieldCount` fields holds (a field with data and a count of
// 0 holds one): no vertex array of the primitive holds more.
uint32_t MostFieldElements(const ZQGL::GeoPrimField* fields, int fieldCount);

}  // namespace ZQGLInternal
