// The names that render-state texts give enumerators and GPU values.

#include <cstring>

#include "gfxlib/GeoPrimStateText.h"
#include "gfxlib/PrintMessage.h"

namespace ZQGLInternal {

namespace {

// Turns the full enumerator names found in render-state texts into the integers that the state
// setters and the GPU calls take. Two constant tables hold the pairs, one for the library's own
// enumerations and one for GPU values, and both public lookups share the same linear search. Each
// lookup searches just its own table, so a GPU name handed to the common lookup is not found. A
// failed lookup prints a message and gives 0. The tables are constant, so calls may come in any
// order.
struct NamedValue {
  const char* name;
  // Signed, because the primitive types without a GPU primitive have negative codes, such as -4
  // for PT_SPRITE.
  int32_t value;
};

// The numbers are written out here and must stay equal to the enumerators in GeoPrimState.h, since
// callers cast the result straight to those types.
constexpr NamedValue kCommonStateNames[] = {
    {"ZQGL::PT_POINTLIST", 184}, {"ZQGL::PT_LINELIST", 168}, {"ZQGL::PT_LINESTRIP", 176},
    {"ZQGL::PT_LINELOOP", -1}, {"ZQGL::PT_TRIANGLELIST", 144}, {"ZQGL::PT_TRIANGLESTRIP", 152},
    {"ZQGL::PT_TRIANGLEFAN", 160}, {"ZQGL::PT_QUADLIST", 128}, {"ZQGL::PT_QUADSTRIP", -2},
    {"ZQGL::PT_POLYGON", -3}, {"ZQGL::PT_SPRITE", -4},
    {"ZQGL::S_FLAT", 0}, {"ZQGL::S_GOURAUD", 1}, {"ZQGL::S_SPECULAR", 2},
    {"ZQGL::ABM_OFF", 0}, {"ZQGL::ABM_BLEND", 1}, {"ZQGL::ABM_ADD", 2},
    {"ZQGL::ABM_ATTENUATE", 3}, {"ZQGL::ABM_MODULATE", 4}, {"ZQGL::ABM_SUBTRACT", 5},
    {"ZQGL::ABM_CUSTOM", 6},
    {"ZQGL::ATM_NEVER", 0}, {"ZQGL::ATM_LESS", 1}, {"ZQGL::ATM_EQUAL", 2},
    {"ZQGL::ATM_LEQUAL", 3}, {"ZQGL::ATM_GREATER", 4}, {"ZQGL::ATM_NOTEQUAL", 5},
    {"ZQGL::ATM_GEQUAL", 6}, {"ZQGL::ATM_ALWAYS", 7},
    {"ZQGL::TM_OPAQUE", 0}, {"ZQGL::TM_ALPHA", 1}, {"ZQGL::TM_CHROMAKEY", 2},
    {"ZQGL::DTM_NEVER", 0}, {"ZQGL::DTM_LESS", 1}, {"ZQGL::DTM_EQUAL", 2},
    {"ZQGL::DTM_LEQUAL", 3}, {"ZQGL::DTM_GREATER", 4}, {"ZQGL::DTM_NOTEQUAL", 5},
    {"ZQGL::DTM_GEQUAL", 6}, {"ZQGL::DTM_ALWAYS", 7},
    {"ZQGL::TCT_STQ", 0}, {"ZQGL::TCT_UV", 1},
    {"ZQGL::CD_CLOCKWISE", 0}, {"ZQGL::CD_COUNTERCLOCKWISE", 1},
    {"ZQGL::DBT_NONE", 0}, {"ZQGL::DBT_Z", 1}, {"ZQGL::DBT_W", 2},
};

// Some names share a number because the argument a value is passed in decides its meaning:
// GCBL_SRCCLR and GCBL_DSTCLR are both 2. The search goes by name, so equal numbers do not clash.
constexpr NamedValue kPlatformStateNames[] = {
    {"ZQGL::GCBM_NONE", 0}, {"ZQGL::GCBM_BLEND", 1}, {"ZQGL::GCBM_LOGIC", 2},
    {"ZQGL::GCBM_SUBTRACT", 3}, {"ZQGL::GCBM_MAX", 4},
    {"ZQGL::GCBL_ZERO", 0}, {"ZQGL::GCBL_ONE", 1}, {"ZQGL::GCBL_SRCCLR", 2},
    {"ZQGL::GCBL_INVSRCCLR", 3}, {"ZQGL::GCBL_SRCALPHA", 4}, {"ZQGL::GCBL_INVSRCALPHA", 5},
    {"ZQGL::GCBL_DSTALPHA", 6}, {"ZQGL::GCBL_INVDSTALPHA", 7}, {"ZQGL::GCBL_DSTCLR", 2},
    {"ZQGL::GCBL_INVDSTCLR", 3},
    {"ZQGL::GCLO_CLEAR", 0}, {"ZQGL::GCLO_AND", 1}, {"ZQGL::GCLO_REVAND", 2},
    {"ZQGL::GCLO_COPY", 3}, {"ZQGL::GCLO_INVAND", 4}, {"ZQGL::GCLO_NOOP", 5},
    {"ZQGL::GCLO_XOR", 6}, {"ZQGL::GCLO_OR", 7}, {"ZQGL::GCLO_NOR", 8},
    {"ZQGL::GCLO_EQUIV", 9}, {"ZQGL::GCLO_INV", 10}, {"ZQGL::GCLO_REVOR", 11},
    {"ZQGL::GCLO_INVCOPY", 12}, {"ZQGL::GCLO_INVOR", 13}, {"ZQGL::GCLO_NAND", 14},
    {"ZQGL::GCLO_SET", 15},
    {"ZQGL::GCA_VA_PNMTXIDX", 0}, {"ZQGL::GCA_VA_TEX0MTXIDX", 1}, {"ZQGL::GCA_VA_TEX1MTXIDX", 2},
    {"ZQGL::GCA_VA_TEX2MTXIDX", 3}, {"ZQGL::GCA_VA_TEX3MTXIDX", 4}, {"ZQGL::GCA_VA_TEX4MTXIDX", 5},
    {"ZQGL::GCA_VA_TEX5MTXIDX", 6}, {"ZQGL::GCA_VA_TEX6MTXIDX", 7}, {"ZQGL::GCA_VA_TEX7MTXIDX", 8},
    {"ZQGL::GCA_VA_POS", 9}, {"ZQGL::GCA_VA_NRM", 10}, {"ZQGL::GCA_VA_CLR0", 11},
    {"ZQGL::GCA_VA_CLR1", 12}, {"ZQGL::GCA_VA_TEX0", 13}, {"ZQGL::GCA_VA_TEX1", 14},
    {"ZQGL::GCA_VA_TEX2", 15}, {"ZQGL::GCA_VA_TEX3", 16}, {"ZQGL::GCA_VA_TEX4", 17},
    {"ZQGL::GCA_VA_TEX5", 18}, {"ZQGL::GCA_VA_TEX6", 19}, {"ZQGL::GCA_VA_TEX7", 20},
    {"ZQGL::GCA_VA_POS_MTX_ARRAY", 21}, {"ZQGL::GCA_VA_NRM_MTX_ARRAY", 22},
    {"ZQGL::GCA_VA_TEX_MTX_ARRAY", 23}, {"ZQGL::GCA_VA_LIGHT_ARRAY", 24},
    {"ZQGL::GCA_VA_NBT", 25}, {"ZQGL::GCA_VA_MAX_ATTR", 26}, {"ZQGL::GCA_VA_NULL", 255},
    {"ZQGL::GCCC_POS_XY", 0}, {"ZQGL::GCCC_POS_XYZ", 1}, {"ZQGL::GCCC_NRM_XYZ", 0},
    {"ZQGL::GCCC_NRM_NBT", 1}, {"ZQGL::GCCC_NRM_NBT3", 2}, {"ZQGL::GCCC_CLR_RGB", 0},
    {"ZQGL::GCCC_CLR_RGBA", 1}, {"ZQGL::GCCC_TEX_S", 0}, {"ZQGL::GCCC_TEX_ST", 1},
    {"ZQGL::GCCT_U8", 0}, {"ZQGL::GCCT_S8", 1}, {"ZQGL::GCCT_U16", 2}, {"ZQGL::GCCT_S16", 3},
    {"ZQGL::GCCT_F32", 4}, {"ZQGL::GCCT_RGB565", 0}, {"ZQGL::GCCT_RGB8", 1},
    {"ZQGL::GCCT_RGBX8", 2}, {"ZQGL::GCCT_RGBA4", 3}, {"ZQGL::GCCT_RGBA6", 4},
    {"ZQGL::GCCT_RGBA8", 5},
};

// The groups' prefixes never overlap, so one exact match over the whole table finds
// the same name as matching a group's prefix first.
template <size_t N>
const NamedValue* Find(const NamedValue (&table)[N], const char* text) {
  // strcmp needs a real string, so a null text counts as not found and takes the caller's message
  // path.
  if (!text) return nullptr;
  for (const NamedValue& entry : table) {
    // The match is exact and case-sensitive, prefix included: "ABM_ADD" without "ZQGL::", or with
    // a blank after it, is not found.
    if (std::strcmp(entry.name, text) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

int32_t StringToCommonStateEnum(const char* text) {
  if (const NamedValue* entry = Find(kCommonStateNames, text)) return entry->value;
  ZQGL::PrintMessage(0, "INTERNAL ERROR: Invalid GeoPrimState function parameter '%s'\n",
                     text ? text : "");
  // Callers cannot tell this 0 from a genuine one. An unknown depth test name therefore reads as
  // DTM_NEVER, whereas for a primitive type 0 lies outside the enumeration and the setter refuses
  // it.
  return 0;
}

int32_t StringToPlatformStateEnum(const char* text) {
  if (const NamedValue* entry = Find(kPlatformStateNames, text)) return entry->value;
  ZQGL::PrintMessage(0, "INTERNAL ERROR: Invalid GeoPrimState value %s\n", text ? text : "");
  // In a blend property this 0 reads as GCBM_NONE, GCBL_ZERO or GCLO_CLEAR, depending on the
  // position of the unknown name.
  return 0;
}

}  // namespace ZQGLInternal
