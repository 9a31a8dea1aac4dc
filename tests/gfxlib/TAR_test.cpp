// Texture objects: formats and palettes by image type, setter rules, texture records
// built in place by the model loader, and run-time texture arrays from property texts.

#include "gfxlib/TAR.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"
#include "tests/gfxlib/ConsoleBytes.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using kestrel::LoadBE16;
using kestrel::LoadBE32;
using kestrel::tools::ShapeEntry;
using ZQGL::DynamicLoader;
using ZQGL::TAR;

// Checks texture objects from construction to GPU state. Most tests build a shape description with
// Image, have ShapeFile write it into console memory, wrap an image found by SHAPE_fileshape in a
// TAR, and then read its extension fields and the raw bytes of its GX objects. The loader tests
// first publish images under shape_ names and then load model text that refers to those names, so
// publishing has to come before LoadModel. The last test goes on to the GPU and reads registers
// back after GXDrawDone. Loaders, placed bytes and the loader's static pools are released after
// each test.
class TARTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before every test in the process, so starting memory has to tolerate being repeated.
    VOP_startmemory();
    ZQGL::RegisterTextureObjectTypes();
  }
  void TearDown() override {
    // Loaders go first because each was constructed over a file placed in bytes. The pools are
    // static members of DynamicLoader, so whatever a test leaves in them would carry over into the
    // next one.
    loaders.clear();
    bytes.Clear();
    DynamicLoader::gSymbolPool.FreeMemory();
    DynamicLoader::gConsPool.FreeMemory();
    DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
  }

  uint8_t* Place(const std::vector<uint8_t>& data) { return bytes.Place(data); }

  // A shape file of the given shapes in console memory; its shapes by index.
  uint8_t* ShapeFile(const std::vector<ShapeEntry>& shapes) { return Place(kestrel::tools::WriteShapeFile(shapes)); }

  // Turns model text into a file image and loads it. A parse error is recorded with EXPECT because
  // ASSERT cannot be used in a function that returns a value; the load is then still attempted.
  // The file vector ends with this call, so the loader is given the placed bytes, not the
  // vector's.
  DynamicLoader& LoadModel(const std::string& source) {
    kestrel::tools::ModelSource model;
    std::string error;
    EXPECT_TRUE(kestrel::tools::ParseModelSource(source, model, error)) << error;
    const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(model);
    loaders.push_back(std::make_unique<DynamicLoader>(Place(file), static_cast<uint32_t>(file.size()), nullptr,
                                                      "textures.mdl"));
    return *loaders.back();
  }

  gfxtest::ConsoleBytes bytes;
  // Held by pointer so that a reference returned by LoadModel stays valid when a second load grows
  // the vector.
  std::vector<std::unique_ptr<DynamicLoader>> loaders;
};

// mips counts the levels below the base image: 64 x 64 with mips 3 is expected to give four
// levels, and the default 0 leaves just the base.
ShapeEntry Image(uint8_t type, int width = 8, int height = 8, int mips = 0) {
  ShapeEntry s;
  s.type = type;
  s.width = width;
  s.height = height;
  s.mips = mips;
  // The same 64 zero bytes are supplied for every size and type; the tests look at addresses,
  // formats and settings, not at texel values.
  s.pixels.assign(64, 0);
  return s;
}

// Texture object bytes (the GPU layer's layout): format at 8, wrap s and t at 9 and 10,
// bias at 20 (1/256 levels), colour-index flag at 23. Palette object: format at 4,
// entry count at 6.
uint8_t TexFormat(const TAR& t) { return t.Extension().mTexObj.bytes[8]; }

// For most rows the GX format is the low four bits of the image type, for example 0x1A gives 10.
// Types 0x17 and 0x40 break that pattern and share format 14 with 0x1E, so the mapping cannot be a
// plain mask. Only formats 8, 9 and 10 count as palette textures.
TEST_F(TARTest, FormatAndPaletteFollowTheImageType) {
  struct Case {
    uint8_t type;
    int format;
    bool palette;
  } cases[] = {{0x10, 0, false}, {0x11, 1, false}, {0x12, 2, false},  {0x13, 3, false}, {0x14, 4, false},
               {0x15, 5, false}, {0x16, 6, false}, {0x17, 14, false}, {0x18, 8, true},  {0x19, 9, true},
               {0x1A, 10, true}, {0x1E, 14, false}, {0x40, 14, false}};
  for (const Case& c : cases) {
    uint8_t* file = ShapeFile({Image(c.type)});
    TAR tar(SHAPE_fileshape(file, 0));
    EXPECT_EQ(tar.Extension().mGXFormat, c.format) << std::hex << int{c.type};
    // The cached mGXFormat and the format inside the GX object are separate copies, and the two
    // have to agree.
    EXPECT_EQ(TexFormat(tar), c.format) << std::hex << int{c.type};
    EXPECT_EQ(tar.Extension().IsPaletteTexture(), c.palette) << std::hex << int{c.type};
  }
}

// Type 0x33 holds 32-bit entries, for which GX has no palette format, so it is described as IA8
// like 0x30; the 32-bit palette test below shows how its two halves are bound.
TEST_F(TARTest, PaletteFormatFollowsThePaletteType) {
  const std::pair<uint8_t, int> cases[] = {{0x30, GX_TL_IA8}, {0x31, GX_TL_RGB565}, {0x32, GX_TL_RGB5A3},
                                           {0x33, GX_TL_IA8}};
  for (const auto& [paletteType, format] : cases) {
    ShapeEntry s = Image(0x18);
    s.paletteType = paletteType;
    s.paletteEntries = 16;
    // 64 bytes is 16 entries of 4 bytes, enough for the widest type here; the 16-bit types need
    // just 32.
    s.palette.assign(64, 0);
    uint8_t* file = ShapeFile({s});
    TAR tar(SHAPE_fileshape(file, 0));
    const GXTlutObj& tlut = tar.Extension().mTlutObj;
    EXPECT_EQ(tlut.bytes[4], format) << std::hex << int{paletteType};
    EXPECT_EQ(LoadBE16(tlut.bytes + 6), 16) << std::hex << int{paletteType};
    // The first word of the palette object is the console address of the entries, which begin 16
    // bytes after the start of the clut, past its header.
    EXPECT_EQ(LoadBE32(tlut.bytes), kestrel::ToConsole(SHAPE_clut(SHAPE_fileshape(file, 0))) + 16);
  }
}

// The width of 48 is not a power of two, so the three extra levels are dropped and the clamp mode
// is forced.
TEST_F(TARTest, NonPowerOfTwoImageStaysClampedWithOneLevel) {
  uint8_t* file = ShapeFile({Image(0x16, 48, 64, 3)});
  TAR tar(SHAPE_fileshape(file, 0));
  EXPECT_EQ(tar.Extension().mMipLevels, 1);
  EXPECT_EQ(tar.Extension().mClampU, ZQGL::CM_CLAMP);
  // The call returns true although wrap is not applied, so a caller cannot learn from the result
  // that the mode was overridden.
  EXPECT_TRUE(tar.SetClampMode(ZQGL::CM_WRAP));
  EXPECT_EQ(tar.Extension().mClampU, ZQGL::CM_CLAMP);
  // The height of 64 is a power of two, yet V is clamped as well: one unsuitable side decides for
  // both directions.
  EXPECT_EQ(tar.Extension().mClampV, ZQGL::CM_CLAMP);
  EXPECT_EQ(tar.Extension().mTexObj.bytes[9], GX_CLAMP);

  // Same type and same mips as above with only the width changed, so the four levels and the
  // default of wrap can be put down to the size alone.
  uint8_t* square = ShapeFile({Image(0x16, 64, 64, 3)});
  TAR mipped(SHAPE_fileshape(square, 0));
  EXPECT_EQ(mipped.Extension().mMipLevels, 4);
  EXPECT_EQ(mipped.Extension().mClampU, ZQGL::CM_WRAP);
}

// A false result covers two outcomes: a request that is refused, and a value that is adjusted and
// then stored, as with the bias of 5.0.
TEST_F(TARTest, SettersRefuseOrAdjustAndSaySo) {
  uint8_t* file = ShapeFile({Image(0x19), Image(0x16)});
  TAR palette(SHAPE_fileshape(file, 0));
  EXPECT_FALSE(palette.SetMIPMAPMode(ZQGL::MMM_LINEAR));
  EXPECT_EQ(palette.Extension().mMIPMAPMode, ZQGL::MMM_NEAREST);
  EXPECT_FALSE(palette.SetFilterMode(ZQGL::FM_POINT));

  TAR colour(SHAPE_fileshape(file, 1));
  EXPECT_FALSE(colour.SetMIPMAPLODBias(5.0f));
  // 5.0 is pulled down to the upper limit of 3.99, while the lower limit of -4.0 is itself
  // accepted.
  EXPECT_FLOAT_EQ(colour.Extension().mLODBias, 3.99f);
  EXPECT_TRUE(colour.SetMIPMAPLODBias(-4.0f));
  EXPECT_FLOAT_EQ(colour.Extension().mLODBias, -4.0f);
  EXPECT_FALSE(colour.SetFilterMode(ZQGL::FM_UNAVAILABLE));
  EXPECT_TRUE(colour.SetFilterMode(ZQGL::FM_POINT));
  colour.Extension().SetTextureLODStates();
  // The bias is a signed 16-bit number of 1/256 levels, so -4.0 is stored as -1024. LoadBE16
  // returns it unsigned, hence the cast before comparing.
  EXPECT_EQ(static_cast<int16_t>(LoadBE16(colour.Extension().mTexObj.bytes + 20)), -4 * 256);
}

// The render contexts' texture overrides win over the texture's own settings when set:
// filter 1-3, mipmap mode other than -1, bias other than 0.0; anisotropy codes 0-2.
TEST_F(TARTest, RenderContextOverridesWinOverTheTexturesSettings) {
  using Base = ZQGL::RenderContextExtensionBase;
  // The first four members are the overrides to set and the rest is what the texture object should
  // then hold. Point filtering and MMM_OFF both bring the maximum level down to 0, which confines
  // sampling to the base image. Anisotropy matters only together with FM_ANISOTROPIC: code 2
  // leaves GX_ANISO_1 in the other rows, and the out-of-range code 7 ends up as GX_ANISO_4.
  struct Case {
    int filter, mipmap;
    float bias;
    int aniso;
    uint8_t minFilter, magFilter;
    int16_t maxLod, lodBias;
    uint8_t anisotropy;
  } cases[] = {
      {-1, -1, 0.0f, 2, GX_LIN_MIP_LIN, GX_LINEAR, 3 * 256, 256, GX_ANISO_1},  // the texture's own
      {ZQGL::FM_POINT, -1, 0.0f, 2, GX_NEAR, GX_NEAR, 0, 256, GX_ANISO_1},
      {-1, ZQGL::MMM_OFF, 0.0f, 2, GX_LIN_MIP_NEAR, GX_LINEAR, 0, 256, GX_ANISO_1},
      {-1, -1, -2.0f, 2, GX_LIN_MIP_LIN, GX_LINEAR, 3 * 256, -512, GX_ANISO_1},
      {ZQGL::FM_ANISOTROPIC, -1, 0.0f, 1, GX_LIN_MIP_LIN, GX_LINEAR, 3 * 256, 256, GX_ANISO_2},
      {ZQGL::FM_ANISOTROPIC, -1, 0.0f, 7, GX_LIN_MIP_LIN, GX_LINEAR, 3 * 256, 256, GX_ANISO_4},
  };
  uint8_t* file = ShapeFile({Image(0x16, 64, 64, 3)});
  for (const Case& c : cases) {
    TAR tar(SHAPE_fileshape(file, 0));
    // Gives the texture a bias of its own, 256 in the object. The row with an override of -2.0
    // expects -512, so the override replaces this value; adding the two would give -256.
    tar.SetMIPMAPLODBias(1.0f);
    Base::gOverrideFilterMode = c.filter;
    Base::gOverrideMipMapMode = c.mipmap;
    Base::gOverrideMipmapLODBias = c.bias;
    Base::gOverrideMaxAniso = c.aniso;
    // The overrides take effect when this runs, so they need to be in place only around this call.
    tar.Extension().SetTextureLODStates();
    // The overrides are static and would leak into later rows and tests; -1, -1, 0.0 and 2 are the
    // values that leave a texture's own settings in force.
    Base::gOverrideFilterMode = Base::gOverrideMipMapMode = -1;
    Base::gOverrideMipmapLODBias = 0.0f;
    Base::gOverrideMaxAniso = 2;
    // Offsets read below: minifying filter at 12, magnifying filter at 13, maximum level at 18,
    // bias at 20, anisotropy at 22.
    const uint8_t* o = tar.Extension().mTexObj.bytes;
    EXPECT_EQ(o[12], c.minFilter) << c.filter << " " << c.mipmap;
    EXPECT_EQ(o[13], c.magFilter) << c.filter << " " << c.mipmap;
    EXPECT_EQ(static_cast<int16_t>(LoadBE16(o + 18)), c.maxLod) << c.filter << " " << c.mipmap;
    EXPECT_EQ(static_cast<int16_t>(LoadBE16(o + 20)), c.lodBias) << c.bias;
    EXPECT_EQ(o[22], c.anisotropy) << c.aniso;
  }
}

TEST_F(TARTest, NullImageUsesThePlaceholder) {
  TAR tar(nullptr);
  EXPECT_EQ(tar.GetShape(), ZQGL::PlaceholderShape());
  EXPECT_EQ(tar.Extension().mGXFormat, GX_TF_RGBA8);
}

// A record naming ab12 is resolved through the published symbol shape_ab12. The records cover a
// normal image, one whose 48-texel width overrides the requested wrap, and a name nobody
// published, which still yields a texture.
TEST_F(TARTest, TextureRecordsInModelFilesAreBuiltOverPublishedImages) {
  uint8_t* shapes = ShapeFile({Image(0x16, 64, 64), Image(0x16, 48, 64)});
  ASSERT_TRUE(DynamicLoader::RegisterVar("shape_ab12", static_cast<const uint8_t*>(SHAPE_fileshape(shapes, 0)),
                                          SHAPE_size(SHAPE_fileshape(shapes, 0))));
  ASSERT_TRUE(DynamicLoader::RegisterVar("shape_odd", static_cast<const uint8_t*>(SHAPE_fileshape(shapes, 1)),
                                          SHAPE_size(SHAPE_fileshape(shapes, 1))));
  testing::internal::CaptureStdout();
  // Raised for this load only; the setting is global, so it is put back to 2 before anything is
  // checked.
  ZQGL::gPrintVerboseness = 11;
  DynamicLoader& loader = LoadModel(
      "section .data\n"
      "texture wall ab12 wrap clamp\n"
      "texture odd odd wrap wrap\n"
      "texture lost zzzz\n");
  ZQGL::gPrintVerboseness = 2;
  const std::string printed = testing::internal::GetCapturedStdout();
  void* address = nullptr;
  ASSERT_TRUE(loader.GetAddr("ZQGL::TAR", "wall", address));
  const auto* wall = static_cast<const TAR*>(address);
  EXPECT_EQ(wall->GetShape(), SHAPE_fileshape(shapes, 0));
  EXPECT_EQ(wall->Extension().mClampU, ZQGL::CM_WRAP);
  EXPECT_EQ(wall->Extension().mClampV, ZQGL::CM_CLAMP);
  ASSERT_TRUE(loader.GetAddr("ZQGL::TAR", "odd", address));
  EXPECT_EQ(static_cast<const TAR*>(address)->Extension().mClampU, ZQGL::CM_CLAMP);  // 48 wide
  ASSERT_TRUE(loader.GetAddr("ZQGL::TAR", "lost", address));
  EXPECT_EQ(static_cast<const TAR*>(address)->GetShape(), ZQGL::PlaceholderShape());
  EXPECT_NE(printed.find("Shape zzzz not found. Using dummy texture!"), std::string::npos);
}

// The property text itself serves as the external symbol's name, so the extern line and the reloc
// line must match character for character. The relocation leaves the address of the finished array
// in slot.
TEST_F(TARTest, ShapeNameTextBuildsCopiesOfTheFirstTexture) {
  uint8_t* shapes = ShapeFile({Image(0x16, 64, 64)});
  ASSERT_TRUE(DynamicLoader::RegisterVar("shape_ab12", static_cast<const uint8_t*>(SHAPE_fileshape(shapes, 0)),
                                          SHAPE_size(SHAPE_fileshape(shapes, 0))));
  DynamicLoader& loader = LoadModel(
      "extern ZQGL::TAR RUNTIME_ALLOC::SHAPENAME=ab12,3;SetClampMode=ZQGL::CM_MIRROR;UID=1\n"
      "section .data\n"
      "symbol - slot\n"
      "reloc R_MIPS_32 RUNTIME_ALLOC::SHAPENAME=ab12,3;SetClampMode=ZQGL::CM_MIRROR;UID=1\n");
  void* slot = nullptr;
  ASSERT_TRUE(loader.GetAddr("", "slot", slot));
  // The slot holds a 32-bit big-endian console address, which must be converted before the host
  // can follow it.
  const auto* array = kestrel::ToHost<const uint8_t>(LoadBE32(slot));
  ASSERT_NE(array, nullptr);
  for (int i = 0; i < 3; ++i) {
    // Elements lie TAR::kArrayStride bytes apart, so the array is stepped in bytes and not by
    // indexing a TAR pointer.
    const auto* tar = reinterpret_cast<const TAR*>(array + i * TAR::kArrayStride);
    EXPECT_EQ(tar->GetShape(), SHAPE_fileshape(shapes, 0)) << i;
    EXPECT_EQ(tar->Extension().mClampU, ZQGL::CM_MIRROR) << i;
    EXPECT_EQ(tar->Extension().mClampV, ZQGL::CM_MIRROR) << i;
    // Compares the whole 32-byte GX object with the first element's, which also catches
    // differences in fields not checked by name.
    EXPECT_EQ(std::memcmp(tar->Extension().mTexObj.bytes, reinterpret_cast<const TAR*>(array)->Extension().mTexObj.bytes, 32), 0);
  }
}

// Tells apart texts that yield no array, through a bad count or a property given before any
// SHAPENAME, from texts with one bad property value, which is reported while the array is still
// built.
TEST_F(TARTest, RuntimeTextTexturesCountAndValues) {
  struct Case {
    const char* text;
    bool built;
    int size;
    const char* message;
  } cases[] = {
      {"SHAPENAME=none,2", true, 2, nullptr},
      {"SHAPENAME=none,0", false, 1, "outside 1..256"},
      {"SHAPENAME=none,100000000", false, 1, "outside 1..256"},
      {"SetClampMode=ZQGL::CM_WRAP", false, 1, nullptr},  // no array yet: ignored
      {"SHAPENAME=none,1;SetFilterMode=ZQGL::FM_SHARP", true, 1, "Invalid TAR api function parameter 'ZQGL::FM_SHARP'"},
      {"SHAPENAME=none,1;GCEXTOBJ_SetClampModeU=ZQGL::GCCM_BOTH", true, 1, "Invalid TAR value ZQGL::GCCM_BOTH"},
  };
  for (const Case& c : cases) {
    // Starts at 0 so that the expected 1 in the failing rows shows that the constructor writes the
    // size even when it returns null.
    int size = 0;
    bool destroy = false;
    testing::internal::CaptureStdout();
    void* array = ZQGLInternal::RuntimeAllocTARConstructor(c.text, nullptr, size, destroy, c.text);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(array != nullptr, c.built) << c.text;
    EXPECT_EQ(size, c.size) << c.text;
    if (c.message) {
      EXPECT_NE(printed.find(c.message), std::string::npos) << c.text << ": " << printed;
    }
    if (array) {
      EXPECT_EQ(static_cast<TAR*>(array)->GetShape(), ZQGL::PlaceholderShape());
      // The destructor gets the element count the constructor reported.
      ZQGLInternal::RuntimeAllocTARDestructor(array, size);
    }
  }
}

}  // namespace

namespace {

// Reads decoded register state, so it is meaningful only after GXDrawDone has let the command
// processor catch up.
uint32_t Bp(uint32_t reg) { return kestrel::gx::Registers().bp[reg]; }
// Each texture map owns eight consecutive registers: field f of map 3 is at kBPTexMap0 + 24 + f.
uint32_t MapRegister(uint32_t map, uint16_t field) { return Bp(kestrel::gx::kBPTexMap0 + 8 * map + field); }

}  // namespace

// A 32-bit palette is two palettes of 16-bit entries: Use binds the texture to map m
// with palette slot t (the first half) and to map m + 1 with slot t + 1 (the second,
// from the first 32-byte boundary after the first half's entries).
TEST_F(TARTest, ThirtyTwoBitPaletteBindsTwoMapsWithTheTwoHalves) {
  static void* fifo = VOP_allocalign("TARTest FIFO", 64 * 1024, 32, 0x400);  // kept by the GPU
  ASSERT_NE(fifo, nullptr);
  ASSERT_NE(GXInit(fifo, 64 * 1024), nullptr);
  // Sixteen entries make a first half of 32 bytes and 256 make one of 512, so both halves end
  // exactly on a 32-byte boundary.
  const std::pair<uint8_t, int> cases[] = {{0x18, 16}, {0x19, 256}};
  for (const auto& [imageType, entries] : cases) {
    ShapeEntry s = Image(imageType);
    s.paletteType = 0x33;
    s.paletteEntries = entries;
    s.palette.assign(static_cast<size_t>(entries) * 4, 0);
    uint8_t* file = ShapeFile({s});
    TAR tar(SHAPE_fileshape(file, 0));
    // Map 2 and slot 4 are different numbers, so confusing a map index with a palette slot would
    // show in the registers.
    tar.Extension().Use(GX_TEXMAP2, 4);
    GXDrawDone();
    const uint32_t first = kestrel::ToConsole(SHAPE_clut(SHAPE_fileshape(file, 0))) + 16;
    // Rounds the first half up to 32 bytes: for 16 entries, (32 + 31) / 32 * 32 = 32.
    const uint32_t second = first + (static_cast<uint32_t>(entries) * 2 + 31) / 32 * 32;
    const uint32_t pixels = kestrel::ToConsole(ZQGL::TARImagePixels(SHAPE_fileshape(file, 0)));
    for (uint32_t map : {2u, 3u}) {
      EXPECT_EQ(MapRegister(map, kestrel::gx::kTexMapImage), pixels) << map;
      // The texture format sits in bits 22 to 25 of the size register. Both maps sample the same
      // pixels with the same format and differ only in palette slot.
      EXPECT_EQ((MapRegister(map, kestrel::gx::kTexMapSize) >> 22) & 0xF, static_cast<uint32_t>(imageType - 0x10)) << map;
    }
    EXPECT_EQ(MapRegister(2, kestrel::gx::kTexMapTlut), 4u);
    EXPECT_EQ(MapRegister(3, kestrel::gx::kTexMapTlut), 5u);
    // Each palette slot has two registers, the address and then format with count, so slot 4
    // starts at offset 8 and slot 5 at offset 10.
    EXPECT_EQ(Bp(kestrel::gx::kBPTlut0 + 2 * 4), first);
    EXPECT_EQ(Bp(kestrel::gx::kBPTlut0 + 2 * 5), second);
    for (uint32_t slot : {4u, 5u}) {
      // The entry count starts at bit 8 above the format. Each half reports the full number of
      // entries, since a half holds 16 bits of every entry.
      EXPECT_EQ(Bp(kestrel::gx::kBPTlut0 + 2 * slot + 1), static_cast<uint32_t>(GX_TL_IA8) | entries << 8) << slot;
    }
  }
}
