// Building and destroying the models of a linked model file. Model files are outside
// data: before a model can be drawn, everything drawing and its users will read
// through it is checked to lie inside the file (tables, primitives, programs, names,
// child records), every primitive must name a render method of this program, every
// draw program must be well formed, and the child lists must not loop. Value-list
// targets must lie inside the file too, since drawing writes to them, and off what
// the checks read and the records built in place. A field a draw program moves by
// the model's variation is checked where it moves to.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gfxlib/AddressRegistry.h"
#include "gfxlib/DrawProgram.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/GeoPrimStateText.h"
#include "gfxlib/Model.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/SkinPosMatricesOut.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TextureObjects.h"

namespace ZQGLInternal {

namespace {

using kestrel::LoadBE16;
using kestrel::LoadBE32;
using ZQGL::DynamicLoader;
using ZQGL::Model;

// How many upload slots a method may claim is known only to the method itself, which
// checks it again where the program runs; here only the program's shape is checked.
constexpr int kAnyNumberOfVolatiles = 255;
// Models reached from one model, children of children included.
constexpr uint32_t kMaxModelsReached = 4096;

// Whether [address, address + bytes) is console memory (data outside the file are the
// program's published variables and objects built at load time).
bool ConsoleMemory(uint32_t address, uint64_t bytes) {
  const uint64_t last = uint64_t{address} + (bytes == 0 ? 0 : bytes - 1);
  if (last > 0xFFFFFFFFu) return false;
  return kestrel::IsConsoleAddressable(reinterpret_cast<const void*>(uintptr_t{address})) &&
         kestrel::IsConsoleAddressable(reinterpret_cast<const void*>(static_cast<uintptr_t>(last)));
}

// Bytes a render method reads from one element of a field: its registered size,
// except for the blocks registered by a reference's size and read whole: the
// irradiance block, the skinning palette (80 matrices), the normal matrices (10) and
// a light record.
uint64_t FieldBytesRead(const ZQGL::RenderMethod& method, const char* name, int32_t size) {
  if (std::strcmp(name, "IrradBlock") == 0) return 160;
  // The compartment methods index the whole light cache by their active lights.
  if (std::strcmp(name, "Lights") == 0 && method.FindField("GeomName_ActiveLights") >= 0)
    return uint64_t{kCompartmentLightRecords} * kCompartmentLightRecordBytes;
  if (std::strcmp(name, "PalletMatrix") == 0) return 64 * uint64_t{kSkinPaletteMatrices};
  if (std::strcmp(name, "NrmMatrices") == 0) return 64 * uint64_t{kSkinMaxMatrices};
  if (std::strcmp(name, "Lights") == 0) return 32;
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// The vertex arrays a compartment method's display lists index, in the order a
// vertex's indices stand (position, normal, colour, texture coordinates), with the
// flag of the program that makes an index 8-bit.
struct IndexedArray {
  const char* field;
  int index8Flag;
};
constexpr IndexedArray kCompartmentArrays[] = {{"Coordinates", 10}, {"Normals", 11}, {"Colours", 14},
                                               {"UV", 16},          {"UV1", 17},     {"UV2", 18}};

// Whether every vertex of a compartment primitive's display list names elements its
// arrays hold. The list holds primitive commands and no-op padding only; `why`
// receives the fault otherwise.
bool CompartmentListInside(const uint8_t* list, uint32_t size, const ZQGL::GeoPrim& primitive,
                           const ZQGL::RenderMethod& method, const uint8_t* index8, const char** why) {
  uint32_t counts[6], widths[6];
  int arrays = 0;
  uint32_t vertexBytes = 0;
  for (const IndexedArray& a : kCompartmentArrays) {
    const int field = method.FindField(a.field);
    if (field < 0) continue;
    // A field with data and count 0 holds one element, as the field checks count it.
    const ZQGL::GeoPrimField& array = primitive.fields[field];
    counts[arrays] = array.count == 0 && array.data.address() != 0 ? 1 : static_cast<uint32_t>(array.count);
    widths[arrays] = index8[a.index8Flag] ? 1 : 2;
    vertexBytes += widths[arrays++];
  }
  for (uint32_t at = 0; at < size;) {
    const uint8_t command = list[at];
    if (command == 0) {
      ++at;
      continue;
    }
    if (command < 0x80 || command > 0xBF || size - at < 3) {
      *why = "holds something other than primitives";
      return false;
    }
    const uint32_t vertices = LoadBE16(list + at + 1);
    at += 3;
    if (uint64_t{vertices} * vertexBytes > size - at) {
      *why = "runs past its size";
      return false;
    }
    for (uint32_t v = 0; v < vertices; ++v) {
      for (int a = 0; a < arrays; ++a) {
        const uint32_t index = widths[a] == 1 ? list[at] : LoadBE16(list + at);
        at += widths[a];
        if (index >= counts[a]) {
          *why = "names a vertex past the primitive's arrays";
          return false;
        }
      }
    }
  }
  return true;
}

class ModelCheck {
 public:
  explicit ModelCheck(const DynamicLoader& file) : mFile(file) {}

  bool Record(uint32_t address);
  bool InPlaceObjectsClear();
  bool ValueTargetsClear();
  std::string fault;
  std::vector<uint32_t> reached;  // every model record checked

 private:
  bool Fail(std::string text) {
    fault = std::move(text);
    return false;
  }
  bool Inside(uint32_t address, uint64_t bytes) const { return mFile.ContainsAddress(address, bytes); }
  // Bytes of the file the checks have read and drawing relies on.
  void Trust(uint32_t address, uint64_t bytes) { mTrusted.push_back({address, bytes}); }
  bool Name(uint32_t address) const;
  bool GeometryNames(const ZQGL::Model& model);
  bool Variables(const ZQGL::Model& model);
  bool Primitives(const ZQGL::Model& model);
  bool Primitive(uint32_t address, uint32_t variation);
  bool Fields(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method);
  bool Field(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method, int field, uint32_t data,
             const std::string& where);
  bool Variations(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method,
                  const std::vector<VariationEntry>& entries, uint32_t variation);
  bool VertexCount(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method);
  bool TextureAt(uint32_t address) const;
  bool Textures(const ZQGL::Model& model);
  bool TextureObject(uint32_t address, bool perVariation, uint32_t variation) const;
  bool Values(const ZQGL::Model& model);
  bool Children(uint32_t head);

  const DynamicLoader& mFile;
  std::vector<uint32_t> mPath;  // the model being checked and its parents
  std::vector<std::pair<uint32_t, uint64_t>> mTrusted;
  // Records the loader builds in place (their type and name), found by InPlaceObjectsClear.
  struct Built {
    const char* type;
    const char* name;
    uint32_t begin;
    uint32_t bytes;
  };
  std::vector<Built> mBuilt;
  uint32_t mReached = 0;
  uint64_t mParts = 0;  // part counts of the models reached
};

// A zero-terminated name wholly inside the file.
bool ModelCheck::Name(uint32_t address) const {
  const uint32_t left = mFile.BytesLeftAt(address);
  return left != 0 && std::memchr(kestrel::ToHost<const char>(address), 0, left) != nullptr;
}

bool ModelCheck::Record(uint32_t address) {
  if (++mReached > kMaxModelsReached) return Fail("more than 4096 models reached through child lists");
  if (!Inside(address, ZQGL::Model::kRecordBytes)) return Fail("model record does not lie inside the file");
  reached.push_back(address);
  Trust(address, ZQGL::Model::kRecordBytes);
  const ZQGL::Model& model = *kestrel::ToHost<const ZQGL::Model>(address);
  // Drawing, and the users that hide or show parts, walk every part of every model
  // reached, with or without a part table: the counts together are held to the 4-byte
  // part records the file could hold, so no count from the file makes a walk longer
  // than the file itself.
  mParts += model.partCount;
  if (mParts * 4 > mFile.GetFileBytes())
    return Fail("part counts of the models reached add up to " + std::to_string(mParts) + ", more than the file's " +
                std::to_string(mFile.GetFileBytes()) + " bytes can hold");
  if (!Variables(model) || !GeometryNames(model) || !Primitives(model) || !Textures(model) || !Values(model)) return false;
  mPath.push_back(address);
  const bool childrenOk = Children(model.childrenWithParentMatrix.address()) &&
                          Children(model.childrenWithOwnMatrix.address()) &&
                          Children(model.childrenWithProductMatrix.address());
  mPath.pop_back();
  return childrenOk;
}

bool ModelCheck::Variables(const ZQGL::Model& model) {
  const uint32_t count = model.variables.count, array = model.variables.array.address();
  if (count == 0) return true;
  if (!Inside(array, uint64_t{count} * sizeof(ZQGL::Model::Variable)))
    return Fail("variable table does not lie inside the file");
  Trust(array, uint64_t{count} * sizeof(ZQGL::Model::Variable));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* variable = kestrel::ToHost<const uint8_t>(array) + 16 * i;
    const uint32_t name = LoadBE32(variable);
    if (name != 0 && !Name(name)) return Fail("variable name does not lie inside the file");
    // Users write a variable's value: it must be the file's own bytes.
    const uint32_t value = LoadBE32(variable + offsetof(ZQGL::Model::Variable, value));
    if (value != 0 && !Inside(value, 2)) return Fail("variable value does not lie inside the file");
  }
  return true;
}

bool ModelCheck::GeometryNames(const ZQGL::Model& model) {
  const uint32_t count = model.geometryCount, table = model.geometryNames.address();
  if (table == 0) return true;
  if (!Inside(table, uint64_t{count} * 4)) return Fail("geometry name table does not lie inside the file");
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t name = LoadBE32(kestrel::ToHost<const uint8_t>(table) + 4 * i);
    if (name != 0 && !Name(name)) return Fail("geometry name does not lie inside the file");
  }
  return true;
}

// First word unused; then one list (count, pointers) without parts, or one per part.
bool ModelCheck::Primitives(const ZQGL::Model& model) {
  uint32_t list = model.primitiveTable.address();
  // The part table is read (and its flag words written) by the model's users even
  // when the model has no primitives; without either there is nothing to read.
  const uint32_t parts = list != 0 || model.partTable.address() != 0 ? static_cast<uint32_t>(model.partCount) : 0u;
  if (parts != 0 && !Inside(model.partTable.address(), 4 + uint64_t{parts} * 4))
    return Fail("part table does not lie inside the file");
  if (parts != 0) Trust(model.partTable.address(), 4 + uint64_t{parts} * 4);
  // A part's bounding box, when it names one, lies in the file.
  for (uint32_t part = 0; part < parts; ++part) {
    const uint32_t boxWords = LoadBE16(kestrel::ToHost<const uint8_t>(model.partTable.address() + 4 + 4 * part));
    if (boxWords != 0 && !Inside(model.partTable.address() + 4 * boxWords, 6 * sizeof(float)))
      return Fail("a part's bounding box does not lie inside the file");
  }
  if (list == 0) return true;
  if (!Inside(list, 4)) return Fail("primitive table does not lie inside the file");
  list += 4;
  for (uint32_t l = 0; l < (parts == 0 ? 1 : parts); ++l) {
    if (!Inside(list, 4)) return Fail("primitive table does not lie inside the file");
    const uint32_t count = LoadBE32(kestrel::ToHost<const uint8_t>(list));
    if (!Inside(list, 4 + uint64_t{count} * 4)) return Fail("primitive table does not lie inside the file");
    Trust(list - (l == 0 ? 4 : 0), 4 + uint64_t{count} * 4 + (l == 0 ? 4 : 0));
    for (uint32_t i = 0; i < count; ++i)
      if (!Primitive(LoadBE32(kestrel::ToHost<const uint8_t>(list) + 4 + 4 * i), model.variation)) return false;
    list += 4 + 4 * count;
  }
  return true;
}

bool ModelCheck::Primitive(uint32_t address, uint32_t variation) {
  if (!Inside(address, ZQGL::GeoPrim::SizeFor(0))) return Fail("primitive does not lie inside the file");
  const auto* primitive = kestrel::ToHost<const ZQGL::GeoPrim>(address);
  const ZQGL::RenderMethod* method = gpRenderMethodList;
  while (method != nullptr && kestrel::ToConsole(method) != primitive->renderMethod.address()) method = method->next;
  if (method == nullptr) return Fail("a primitive's render method is not registered");
  const int fieldCount = method->FieldCount();
  if (!Inside(address, ZQGL::GeoPrim::SizeFor(fieldCount)))
    return Fail(std::string("field table of a ") + method->name + " primitive runs past the file");
  Trust(address, ZQGL::GeoPrim::SizeFor(fieldCount));
  if (!Fields(*primitive, *method)) return false;
  const uint32_t program = primitive->program.address();
  if (program == 0) return true;
  const uint32_t left = mFile.BytesLeftAt(program);
  if (left == 0) return Fail("draw program does not lie inside the file");
  const char* why = nullptr;
  DrawProgramFacts facts;
  if (!CheckDrawProgram(kestrel::ToHost<const uint8_t>(program), left, fieldCount, kAnyNumberOfVolatiles, &why,
                        &facts))
    return Fail(std::string("draw program of a ") + method->name + " primitive: " + why);
  Trust(program, facts.bytes);
  if (!Variations(*primitive, *method, facts.variations, variation)) return false;
  const uint8_t* index8 = facts.index8;
  // The GPU reads a primitive's own display list: it must be the file's.
  for (const DisplayListEntry& list : facts.displayLists) {
    if (!Inside(list.address, list.size))
      return Fail(std::string("display list of a ") + method->name + " primitive does not lie inside the file");
    Trust(list.address, list.size);
    // The compartment methods' lists index the primitive's own arrays.
    if (method->FindField("GeomName_ActiveLights") >= 0 &&
        !CompartmentListInside(kestrel::ToHost<const uint8_t>(list.address), list.size, *primitive, *method, index8,
                               &why))
      return Fail(std::string("display list of a ") + method->name + " primitive " + why);
  }
  return true;
}

// Field data inside the file must hold every element the method reads. Data outside
// it must hold them inside the one published variable (or other loaded file) the
// field names. A texture field must name a texture object that was built (in this
// file, a run-time array or the program), a state field a render state built from
// its text.
bool ModelCheck::Fields(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method) {
  const int fieldCount = method.FieldCount();
  for (int i = 0; i < fieldCount; ++i) {
    if (!Field(primitive, method, i, primitive.fields[i].data.address(), "")) return false;
  }
  return VertexCount(primitive, method);
}

// One field's data at `data`; `where` (empty or " at variation N") goes into the fault.
bool ModelCheck::Field(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method, int field, uint32_t data,
                       const std::string& where) {
  if (data == 0) return true;
  const uint32_t count = primitive.fields[field].count;
  const uint64_t bytes =
      FieldBytesRead(method, method.fieldNames[field], method.fieldSizes[field]) * (count == 0 ? 1 : count);
  auto fail = [&](const char* what) {
    return Fail(std::string("field ") + method.fieldNames[field] + " of a " + method.name + " primitive" + where +
                " " + what);
  };
  const bool state = method.fieldSizes[field] == static_cast<int32_t>(sizeof(ZQGL::GeoPrimState));
  const bool texture = method.fieldSizes[field] == static_cast<int32_t>(ZQGL::TAR::kRecordBytes);
  if (Inside(data, 1) && !Inside(data, bytes)) return fail("runs past the file");
  if (!Inside(data, 1) && !ConsoleMemory(data, bytes)) return fail("lies outside console memory");
  if (state && !IsStateBuiltFromText(kestrel::ToHost<const void>(data))) return fail("is not a render state");
  if (texture && !TextureAt(data)) return fail("is not a texture object");
  // Render states and texture objects are known by their registries above.
  if (!Inside(data, 1) && !state && !texture && !DynamicLoader::PublishedVarHolds(data, bytes) &&
      !DynamicLoader::LoadedFileHolds(data, bytes))
    return fail("reads past the published variable it names");
  return true;
}

// A variation entry moves its field's data by stride x the model's variation for the
// draw (wrapping as 32-bit addresses do; entries naming one field add up): the data a
// field moves to is checked as the field itself is, so a texture field lands on a
// texture object and an array on bytes that hold it. A field with no data stays
// without data.
bool ModelCheck::Variations(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method,
                            const std::vector<VariationEntry>& entries, uint32_t variation) {
  if (variation == 0) return true;
  const std::string where = " at variation " + std::to_string(variation);
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint8_t field = entries[i].field;
    bool checked = false;
    uint32_t shift = 0;
    for (size_t j = 0; j < entries.size(); ++j) {
      if (entries[j].field != field) continue;
      if (j < i) checked = true;
      shift += entries[j].stride * variation;
    }
    const uint32_t data = primitive.fields[field].data.address();
    if (checked || data == 0) continue;
    if (!Field(primitive, method, field, data + shift, where)) return false;
  }
  return true;
}

// A primitive drawn by its method's default program sends one index per vertex: the
// vertex count (the first word of its Parameters) must not exceed the elements any
// of its fields holds.
bool ModelCheck::VertexCount(const ZQGL::GeoPrim& primitive, const ZQGL::RenderMethod& method) {
  if (primitive.program.address() != 0 || method.FieldCount() < 1 ||
      std::strcmp(method.fieldNames[0], "Parameters") != 0)
    return true;
  const uint32_t vertices = DefaultDrawVertexCount(primitive.fields);
  if (vertices <= MostFieldElements(primitive.fields, method.FieldCount())) return true;
  return Fail(std::string("vertex count ") + std::to_string(vertices) + " of a " + method.name +
              " primitive exceeds the vertices its fields hold");
}

// A texture object already built, or one of this file's texture records that the
// loader builds after the models. A record the loader leaves as it lies (a symbol
// marked as found elsewhere) is no texture: its image word is only the file's bytes.
bool ModelCheck::TextureAt(uint32_t address) const {
  if (IsTextureObject(kestrel::ToHost<const void>(address))) return true;
  return mFile.BuildsTypedObjectAt("ZQGL::TAR", address) && mFile.ContainsAddress(address, ZQGL::TAR::kRecordBytes);
}

// A texture object inside the file must be whole there, with the object of the
// model's variation when it has one per variation. Objects from outside the file
// (texture arrays built at load time) need only be console memory.
bool ModelCheck::TextureObject(uint32_t address, bool perVariation, uint32_t variation) const {
  if (address == 0) return true;
  if (!Inside(address, 1))
    return kestrel::IsConsoleAddressable(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)));
  const uint64_t span = perVariation ? uint64_t{variation} * ZQGL::Model::kVariationStride : 0;
  return Inside(address, span + ZQGL::TAR::kRecordBytes);
}

// Entries of name, count, pointers and bit field, padded to 4 bytes; a null name ends.
bool ModelCheck::Textures(const ZQGL::Model& model) {
  uint32_t entry = model.textureTable.address();
  if (entry == 0) return true;
  for (;;) {
    if (!Inside(entry, 4)) return Fail("texture table has no end inside the file");
    const auto* bytes = kestrel::ToHost<const uint8_t>(entry);
    const uint32_t name = LoadBE32(bytes);
    if (name == 0) return true;
    if (!Name(name)) return Fail("texture name does not lie inside the file");
    if (!Inside(entry, 8)) return Fail("texture entry does not lie inside the file");
    const uint64_t count = LoadBE32(bytes + 4);
    if (!Inside(entry, 8 + 4 * count + 2)) return Fail("texture entry does not lie inside the file");
    const BitField* bits = BitField::FromBytes(bytes + 8 + 4 * count, mFile.BytesLeftAt(entry) - (8 + 4 * count));
    if (bits == nullptr) return Fail("texture entry's bit field does not lie inside the file");
    Trust(entry, 8 + 4 * count + bits->GetMemoryImageSize());
    for (uint32_t i = 0; i < count; ++i) {
      if (!TextureObject(LoadBE32(bytes + 8 + 4 * i), bits->GetBit(static_cast<int>(i)) != 0, model.variation))
        return Fail("texture object does not lie inside the file");
    }
    entry += (8 + 4 * static_cast<uint32_t>(count) + bits->GetMemoryImageSize() + 3u) & ~3u;
  }
}

// Drawing stores each value at its target: only words of the file may be targets.
bool ModelCheck::Values(const ZQGL::Model& model) {
  const uint32_t list = model.valueList.address();
  if (list == 0) return true;
  if (!Inside(list, 4)) return Fail("value list does not lie inside the file");
  const uint32_t count = LoadBE32(kestrel::ToHost<const uint8_t>(list));
  if (!Inside(list, 4 + uint64_t{count} * 8)) return Fail("value list does not lie inside the file");
  Trust(list, 4 + uint64_t{count} * 8);
  for (uint32_t i = 0; i < count; ++i) {
    if (!Inside(LoadBE32(kestrel::ToHost<const uint8_t>(list) + 4 + 8 * i), 4))
      return Fail("value target lies outside the file");
  }
  return true;
}

// A child list, followed through the sibling links; each child is checked whole.
bool ModelCheck::Children(uint32_t head) {
  std::vector<uint32_t> seen;
  for (uint32_t child = head; child != 0;) {
    for (uint32_t earlier : mPath)
      if (earlier == child) return Fail("child models form a loop");
    for (uint32_t earlier : seen)
      if (earlier == child) return Fail("child list loops");
    seen.push_back(child);
    if (!Record(child)) return false;
    child = kestrel::ToHost<const ZQGL::Model>(child)->nextSibling.address();
  }
  return true;
}

// The loader builds the file's texture objects, and its other models, in place over
// their records, after this check: a record that overlaps what the check trusted would
// rewrite it unchecked, and two records that overlap each other would rewrite each
// other's fields (a texture's image address among them) with their own bytes. A model
// record the check reached is built as itself; two names of one record are one object.
bool ModelCheck::InPlaceObjectsClear() {
  const struct {
    const char* type;
    uint32_t bytes;
  } kInPlace[] = {{"Model", ZQGL::Model::kRecordBytes}, {"ZQGL::TAR", ZQGL::TAR::kRecordBytes}};
  std::vector<Built>& built = mBuilt;
  built.clear();
  for (const auto& kind : kInPlace) {
    DynamicLoader::Symbol symbol;
    for (int index = 0; mFile.GetNextSymbol(kind.type, index, symbol);) {
      if (!symbol.own || symbol.address == nullptr) continue;
      const uint32_t begin = kestrel::ToConsole(symbol.address);
      if (!Inside(begin, kind.bytes)) continue;  // its constructor refuses it
      const bool model = kind.bytes == ZQGL::Model::kRecordBytes;
      for (const auto& [address, bytes] : mTrusted) {
        if (model && address == begin && bytes == kind.bytes) continue;  // that model's own record
        if (begin < address + bytes && address < uint64_t{begin} + kind.bytes)
          return Fail(std::string("the ") + kind.type + " " + symbol.name + " is built over its data");
      }
      built.push_back({kind.type, symbol.name, begin, kind.bytes});
    }
  }
  std::sort(built.begin(), built.end(), [](const Built& a, const Built& b) { return a.begin < b.begin; });
  // In address order, each record against the earlier one that reaches furthest.
  for (size_t i = 1, furthest = 0; i < built.size(); ++i) {
    const Built& before = built[furthest];
    const Built& after = built[i];
    const bool sameRecord = before.begin == after.begin && before.bytes == after.bytes &&
                            std::strcmp(before.type, after.type) == 0;
    if (!sameRecord && uint64_t{before.begin} + before.bytes > after.begin)
      return Fail(std::string("the ") + after.type + " " + after.name + " is built over the " + before.type + " " +
                  before.name);
    if (uint64_t{after.begin} + after.bytes > uint64_t{before.begin} + before.bytes) furthest = i;
  }
  return true;
}

// Drawing stores the value lists' words after the checks: a target inside what the
// checks read (model records, tables, primitives, draw programs, display lists, the
// value lists themselves) or inside a record built in place (a texture's image
// address among them) would rewrite it unchecked on the first draw.
bool ModelCheck::ValueTargetsClear() {
  for (uint32_t address : reached) {
    const uint32_t list = kestrel::ToHost<const ZQGL::Model>(address)->valueList.address();
    if (list == 0) continue;
    const auto* words = kestrel::ToHost<const uint8_t>(list);
    const uint32_t count = LoadBE32(words);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t target = LoadBE32(words + 4 + 8 * i);
      auto overlaps = [target](uint32_t begin, uint64_t bytes) {
        return target < begin + bytes && begin < uint64_t{target} + 4;
      };
      for (const Built& record : mBuilt) {
        if (overlaps(record.begin, record.bytes))
          return Fail(std::string("value target lies inside the ") + record.type + " " + record.name);
      }
      for (const auto& [begin, bytes] : mTrusted) {
        if (overlaps(begin, bytes))
          return Fail("value target lies on the model's own tables or records");
      }
    }
  }
  return true;
}

// A refused model draws nothing and offers no tables, even if its users enable it.
void Empty(Model& model) {
  model.drawEnable = 0;
  model.primitiveTable = nullptr;
  model.partTable = nullptr;
  model.partCount = 0;
  model.valueList = nullptr;
  model.textureTable = nullptr;
  model.variables.array = nullptr;
  model.variables.count = 0;
  model.childrenWithParentMatrix = nullptr;
  model.childrenWithOwnMatrix = nullptr;
  model.childrenWithProductMatrix = nullptr;
}

}  // namespace

// Models that passed their checks, with every model they reach: only these draw.
AddressRegistry& CheckedModels() {
  static auto* models = new AddressRegistry;
  return *models;
}

bool CheckModel(const ZQGL::DynamicLoader& loader, uint32_t model, std::string& fault) {
  ModelCheck check(loader);
  const bool ok = check.Record(model) && check.InPlaceObjectsClear() && check.ValueTargetsClear();
  fault = check.fault;
  if (ok) {
    for (uint32_t address : check.reached) CheckedModels().Remember(kestrel::ToHost<const void>(address));
  }
  return ok;
}

bool IsCheckedModel(const ZQGL::Model* model) { return CheckedModels().Contains(model); }

void ForgetCheckedModels(const void* begin, uint64_t bytes) { CheckedModels().Forget(begin, bytes); }

void ModelConstructor(void* object, ZQGL::DynamicLoader* loader, const char* name) {
  const char* fileName = loader != nullptr ? loader->GetFileName() : "model file";
  if (loader == nullptr || !loader->ContainsObject(object, Model::kRecordBytes)) {
    CheckedModels().Forget(object, Model::kRecordBytes);
    ZQGL::PrintMessage(0, "Model %s in %s: model record does not lie inside the file; not drawn\n", name, fileName);
    return;
  }
  auto& model = *static_cast<Model*>(object);
  model.lastDrawFrame = static_cast<uint32_t>(ZQGL::RenderContext::gCurrentFrameNumber - 5);
  std::string fault;
  if (!CheckModel(*loader, kestrel::ToConsole(object), fault)) {
    ZQGL::PrintMessage(0, "Model %s in %s: %s; not drawn\n", name, fileName, fault.c_str());
    Empty(model);
    return;
  }
  model.Optimize();
}

void ModelDestructor(void* object) {
  static_cast<const Model*>(object)->CheckIfSafeToDelete();
  CheckedModels().Forget(object, Model::kRecordBytes);
}

}  // namespace ZQGLInternal
