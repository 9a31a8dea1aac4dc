// Building render states from their text.

#include "gfxlib/GeoPrimStateText.h"

#include <cstdlib>
#include <cstring>

#include "gfxlib/AddressRegistry.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/SymbolPool.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGLInternal {

namespace {

using ZQGL::GeoPrimState;
using ZQGL::GeoPrimStateExtension;

// Builds a render state from a property text and keeps a record of the states built this way. The
// constructor copies the text, splits the copy in place into names and values, creates a default
// state and applies the properties in text order, so a later one can override an earlier one.
// Names starting with "GCEXTOBJ" go to the extension handler, "UID" marks the state for
// destruction, and the rest go to the plain setters. Names and values point into the copy, which
// must therefore live until the last property is applied. The destructor takes the state off the
// record and frees it.
bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool IsSeparator(char c) { return c == ';' || c == ',' || c == '='; }

// A decimal number as a 32-bit word: leading blanks and a sign allowed, anything
// else ends it; values beyond 64 bits saturate, then wrap to 32 bits.
uint32_t DecimalWord(const char* text) {
  // "-1" becomes 0xFFFFFFFF, which a cast to int32_t turns back into -1; a text without digits
  // gives 0.
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

// "0x" followed by hexadecimal digits; 0 for anything else.
uint32_t HexWord(const char* text) {
  if (std::strncmp(text, "0x", 2) != 0) return 0;
  // Only the low 32 bits are kept, so "0x1FF000000" gives 0xFF000000.
  return static_cast<uint32_t>(std::strtoull(text + 2, nullptr, 16));
}

// The properties of one text, in the parser's own copy of it.
struct ParsedText {
  // Owns three blocks, each with its byte count beside it because ZQGLFree wants the size back.
  // Free releases them.
  char* copy = nullptr;
  unsigned long copyBytes = 0;
  Property* properties = nullptr;
  unsigned long propertyBytes = 0;
  PropertyValue* values = nullptr;
  unsigned long valueBytes = 0;
  int32_t count = 0;
};

// Each pointer is tested on its own, so this also cleans up after an Allocate that got only some
// of its blocks. The reset at the end makes a second call harmless.
void Free(ParsedText& parsed) {
  if (parsed.values) ZQGLFree(parsed.values, parsed.valueBytes);
  if (parsed.properties) ZQGLFree(parsed.properties, parsed.propertyBytes);
  if (parsed.copy) ZQGLFree(parsed.copy, parsed.copyBytes);
  parsed = ParsedText{};
}

// Copies the text and makes room for its properties: at most one per ';'-separated
// part, and at most one value per ';' or ',' and the end, shared out in order.
bool Allocate(const char* text, ParsedText& parsed, unsigned long& valueCapacity) {
  const unsigned long length = std::strlen(text);
  unsigned long semicolons = 0, commas = 0;
  for (unsigned long i = 0; i < length; ++i) {
    semicolons += text[i] == ';';
    commas += text[i] == ',';
  }
  // "GCEXTOBJ_SetBlendMode=a,b,c,d;UID=1" has one ';' and three ',', which gives room for 5 values
  // and 2 properties, exactly what it uses.
  valueCapacity = semicolons + commas + 1;
  parsed.copyBytes = length + 1;
  parsed.propertyBytes = (semicolons + 1) * sizeof(Property);
  parsed.valueBytes = valueCapacity * sizeof(PropertyValue);
  parsed.copy = static_cast<char*>(ZQGLMalloc(parsed.copyBytes, "ZQGL::GeoPrimState text"));
  parsed.properties = static_cast<Property*>(ZQGLMalloc(parsed.propertyBytes, "ZQGL::GeoPrimState properties"));
  parsed.values = static_cast<PropertyValue*>(ZQGLMalloc(parsed.valueBytes, "ZQGL::GeoPrimState values"));
  // Blocks already obtained stay in parsed, and the caller must pass it to Free after a failure
  // too.
  if (!parsed.copy || !parsed.properties || !parsed.values) return false;
  std::memcpy(parsed.copy, text, parsed.copyBytes);
  return true;
}

// Splits the copy into properties, ending each token in place. A name opens a
// property at '='; ',' adds a value to an open property; ';' or the end adds its last
// value and closes it. Tokens outside a property are dropped.
void Split(ParsedText& parsed, unsigned long valueCapacity) {
  char* p = parsed.copy;
  while (*p && IsSeparator(*p)) ++p;
  Property* open = nullptr;
  unsigned long valuesUsed = 0;
  for (char* token = p;; ++p) {
    // The character is read before the terminator overwrites it, because the tests below still
    // need to know which separator ended the token.
    const char c = *p;
    if (c != '\0' && !IsSeparator(c)) continue;
    *p = '\0';
    if (c == '=') {
      // A second '=' inside an open property adds nothing and drops the token before it: "A=B=C"
      // gives A the single value C.
      if (!open) {
        open = &parsed.properties[parsed.count];
        *open = Property{token, 0, parsed.values + valuesUsed};
      }
    } else if (open && valuesUsed < valueCapacity) {
      // An empty token counts as a value here, so "UID=" has one value, the empty text.
      open->values[open->numValues++] = PropertyValue{token};
      ++valuesUsed;
    }
    if ((c == ';' || c == '\0') && open) {
      // The property is counted only when it closes. After a final ';' nothing is open, so the
      // empty rest of the text adds no property.
      ++parsed.count;
      open = nullptr;
    }
    if (c == '\0') break;
    token = p + 1;
  }
}

// There is no range check: callers test numValues before they ask for an index.
const char* Value(const Property& property, int index) { return property.values[index].text; }

// A known name with the wrong number of values is ignored without a message, just like an unknown
// name.
void HandleExtensionProp(GeoPrimState& state, const Property& property) {
  const char* name = property.name;
  const int32_t n = property.numValues;
  if (Equal(name, "GCEXTOBJ_SetZWritesEnable") && n == 1) {
    // Any value other than exactly "true" forces depth writes off (mZWrites 2); only leaving the
    // property out keeps 0, which follows the render context.
    state.SetZWritesEnable(Equal(Value(property, 0), "true"));
  } else if (Equal(name, "GCEXTOBJ_SetCullDirection") && n == 1) {
    // CD_COUNTERCLOCKWISE is 1 and is stored as 1; CD_CLOCKWISE is 0 and is stored as 2, because 0
    // in the field means not set.
    state.mCullDirection = StringToCommonStateEnum(Value(property, 0)) != 0 ? 1 : 2;
  } else if (Equal(name, "GCEXTOBJ_SetBlendMode") && n == 4) {
    uint32_t words[4];
    for (int i = 0; i < 4; ++i) words[i] = static_cast<uint32_t>(StringToPlatformStateEnum(Value(property, i)));
    state.SetBlendMode(words[0], words[1], words[2], words[3]);
  } else if (Equal(name, "GCEXTOBJ_SetCurrentVertex") && n == 2) {
    // This and the attribute format below act on the library-wide vertex set-up as soon as the
    // text is read. Nothing of them is stored in the state, so a later Use does not repeat them.
    GeoPrimStateExtension::SetCurrentVertex(DecimalWord(Value(property, 0)),
                                            static_cast<int32_t>(DecimalWord(Value(property, 1))));
  } else if (Equal(name, "GCEXTOBJ_SetAttributeFormat") && n == 4) {
    // The fraction-bit count is taken from the first value, as model files expect.
    const uint32_t format = DecimalWord(Value(property, 0));
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(format),
                    static_cast<GXAttr>(StringToPlatformStateEnum(Value(property, 1))),
                    static_cast<GXCompCnt>(StringToPlatformStateEnum(Value(property, 2))),
                    static_cast<GXCompType>(StringToPlatformStateEnum(Value(property, 3))),
                    static_cast<uint8_t>(format & 0xFF));
  }
}

}  // namespace

void HandleDefaultStateProp(GeoPrimState* state, const Property& property) {
  if (!state || property.numValues != 1) return;
  const char* name = property.name;
  const char* value = Value(property, 0);
  // Looked up on demand, since values such as "true" or "128" are no enumerators and would print
  // an error message.
  const auto common = [value] { return StringToCommonStateEnum(value); };
  // The setters' results are not looked at: a refused value leaves the field as it was and the
  // remaining properties are still applied.
  if (Equal(name, "SetPrimitiveType")) state->SetPrimitiveType(static_cast<ZQGL::PrimitiveType>(common()));
  else if (Equal(name, "SetShading")) state->SetShading(static_cast<ZQGL::Shading>(common()));
  else if (Equal(name, "SetTextureCoordType")) state->SetTextureCoordType(static_cast<ZQGL::TextureCoordType>(common()));
  else if (Equal(name, "SetDepthTestMethod")) state->SetDepthTestMethod(static_cast<ZQGL::DepthTestMethod>(common()));
  else if (Equal(name, "SetTransparencyMethod")) state->SetTransparencyMethod(static_cast<ZQGL::TransparencyMethod>(common()));
  else if (Equal(name, "SetAlphaBlendMode")) state->SetAlphaBlendMode(static_cast<ZQGL::AlphaBlendMode>(common()));
  else if (Equal(name, "SetAlphaTestMethod")) state->SetAlphaTestMethod(static_cast<ZQGL::AlphaTestMethod>(common()));
  else if (Equal(name, "SetCullEnable")) state->SetCullEnable(Equal(value, "true"));
  else if (Equal(name, "SetTextureEnable")) state->SetTextureEnable(Equal(value, "true"));
  else if (Equal(name, "SetAlphaTestEnable")) state->SetAlphaTestEnable(Equal(value, "true"));
  else if (Equal(name, "SetAlphaCompareValue")) state->SetAlphaCompareValue(static_cast<int32_t>(DecimalWord(value)));
  else if (Equal(name, "SetChromaColour")) state->SetChromaColour(HexWord(value));
}

namespace {

// States built for model files: their primitives' State fields must name one.
AddressRegistry& BuiltStates() {
  // Created on first use and never deleted, so it can still be used while static objects are
  // destroyed at exit.
  static auto* states = new AddressRegistry;
  return *states;
}

}  // namespace

void* RuntimeAllocGeoPrimStateConstructor(const char* text, ZQGL::DynamicLoader*, int&, bool& destroy,
                                          const char* symbolName) {
  if (!text) return nullptr;
  ParsedText parsed;
  unsigned long valueCapacity = 0;
  GeoPrimState* state = nullptr;
  if (Allocate(text, parsed, valueCapacity)) {
    Split(parsed, valueCapacity);
    // The class's operator new is noexcept, so a refused allocation gives null instead of an
    // exception and reaches the message below.
    state = new GeoPrimState;
  }
  if (!state) {
    ZQGL::PrintMessage(0, "ZQGL::GeoPrimState: out of memory building %s\n", symbolName ? symbolName : text);
    Free(parsed);
    return nullptr;
  }
  for (int32_t i = 0; i < parsed.count; ++i) {
    const Property& property = parsed.properties[i];
    // Only the name counts, not the number after it. destroy is never set to false here, so the
    // caller must give it a starting value.
    if (Equal(property.name, "UID")) destroy = true;
    else if (std::strncmp(property.name, "GCEXTOBJ", 8) == 0) HandleExtensionProp(*state, property);
    else HandleDefaultStateProp(state, property);
  }
  // Must come after the loop, as the property names and values point into these blocks.
  Free(parsed);
  BuiltStates().Remember(state);
  return state;
}

void RuntimeAllocGeoPrimStateDestructor(void* object, int) {
  // The address leaves the record before the memory is freed, so a later object at the same
  // address is not taken for a state built from text.
  BuiltStates().Forget(object, sizeof(GeoPrimState));
  delete static_cast<GeoPrimState*>(object);
}

bool IsStateBuiltFromText(const void* object) { return BuiltStates().Contains(object); }

}  // namespace ZQGLInternal

namespace ZQGL {

bool RegisterRenderStateTypes(RuntimeAllocConstructorPool& pool) {
  // The two functions belong together: the destructor undoes the record entry made by the
  // constructor and frees through the state's own operator delete.
  return pool.AddType(kGeoPrimStateTypeName, ZQGLInternal::RuntimeAllocGeoPrimStateConstructor,
                      ZQGLInternal::RuntimeAllocGeoPrimStateDestructor);
}

}  // namespace ZQGL
