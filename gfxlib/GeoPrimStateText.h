#pragma once
// Render states written as text. A model file names a primitive's state as an
// undefined symbol "RUNTIME_ALLOC::<text>" of type "ZQGL::GeoPrimState"; the loader
// hands the text to RuntimeAllocGeoPrimStateConstructor, which builds the state.
//
// The text is a list of properties separated by ';', each a name, '=' and values
// separated by ',':
//   SetAlphaBlendMode=ZQGL::ABM_ADD;SetTransparencyMethod=ZQGL::TM_ALPHA;UID=17
// Names are the state's setter names; "GCEXTOBJ_" names reach the GPU extras; "UID"
// makes the state die with its model file. Values name enumerators in full
// ("ZQGL::ATM_GREATER"), GPU values ("ZQGL::GCBL_ONE"), decimal numbers or "true".
//
// Threads: model loading runs on the main thread.

#include <cstdint>

namespace ZQGL {
class DynamicLoader;
class GeoPrimState;
class RuntimeAllocConstructorPool;
}  // namespace ZQGL

namespace ZQGLInternal {

// One value of a property: a zero-ended text inside the parser's copy of the text.
struct PropertyValue {
  const char* text;
};

// A property while its text is parsed: the name and its values.
struct Property {
  const char* name;
  int32_t numValues;
  PropertyValue* values;
};

// The value of an enumerator named in full ("ZQGL::PT_TRIANGLELIST", "ZQGL::CD_..."),
// or 0 with a message when the text names none.
int32_t StringToCommonStateEnum(const char* text);
// The GPU value named by a "ZQGL::GC..." text (blend modes and factors, logic
// operations, vertex attributes, component counts and types), or 0 with a message.
int32_t StringToPlatformStateEnum(const char* text);

// Applies a property with exactly one value through the setter of its name; other
// names and value counts do nothing.
void HandleDefaultStateProp(ZQGL::GeoPrimState* state, const Property& property);

// The run-time constructor for "ZQGL::GeoPrimState": a state from its text. Sets
// destroy when the text has a "UID" property; leaves size alone. Null, with a
// message, when the library's allocator refuses memory.
void* RuntimeAllocGeoPrimStateConstructor(const char* text, ZQGL::DynamicLoader* loader, int& size,
                                          bool& destroy, const char* symbolName);
// Frees a state built above, whatever size it is given; nothing for null.
void RuntimeAllocGeoPrimStateDestructor(void* object, int size);
// Whether a state was built from text and not yet destroyed: model checks accept a
// primitive's State field only then.
bool IsStateBuiltFromText(const void* object);

}  // namespace ZQGLInternal

namespace ZQGL {

// The type name model files give run-time states.
inline constexpr const char kGeoPrimStateTypeName[] = "ZQGL::GeoPrimState";

// Adds the run-time constructor and destructor of "ZQGL::GeoPrimState" to the pool
// (the device passes the loader's run-time constructor pool). False when the pool
// cannot hold them.
bool RegisterRenderStateTypes(RuntimeAllocConstructorPool& pool);

}  // namespace ZQGL
