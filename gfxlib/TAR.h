#pragma once
// Texture objects: a GPU texture description over a shape image, with clamp, filter,
// mipmap and level-of-detail settings, an optional palette, and binding to the GPU's
// texture maps. Texture records inside model files are built in place when the file
// is linked, so `ZQGL::TAR` is a console record of exactly 88 bytes, big-endian, with
// no C++ dispatch pointer: its first word is reserved and left as found.
//
// Also the table of texture-coordinate generators. Main (drawing) thread only.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/GX.h"

namespace ZQGL {

class DynamicLoader;

enum ClampMode : int { CM_CLAMP = 0, CM_WRAP = 1, CM_MIRROR = 2 };
enum GCClampMode : int { GCCM_CLAMP = 0, GCCM_WRAP = 1, GCCM_MIRROR = 2 };
// Quincunx and Gaussian-cubic filtering are not available here and read as -1.
enum FilterMode : int { FM_UNAVAILABLE = -1, FM_POINT = 1, FM_BILINEAR = 2, FM_ANISOTROPIC = 3 };
enum MIPMAPMode : int { MMM_OFF = 0, MMM_NEAREST = 1, MMM_LINEAR = 2 };

class TARExtension {
 public:
  static constexpr float kMinLODBias = -4.0f;
  static constexpr float kMaxLODBias = 3.99f;

  TARExtension() = default;

  // Builds the GPU texture object over an image (null: the placeholder image).
  bool InitFromShape(const void* shape);
  // Palette textures only: the GPU palette object over a palette image.
  bool SetClut(const void* palette);
  // Filters, level range, bias and anisotropy from the texture's settings, except
  // where the render contexts' texture overrides impose their own.
  void SetTextureLODStates();
  void Use(GXTexMapID map, unsigned tlut);
  void SetClampModeU(GCClampMode mode);
  void SetClampModeV(GCClampMode mode);

  // Texture-coordinate generators.
  static void SetNumTexGens(int count);
  static void SetTexCoordGen(int coordinate, GXTexGenType type, GXTexGenSrc source, uint32_t matrix,
                             bool normalise, uint32_t postMatrix);
  static void ResetTexCoordGens();
  static constexpr int kTexGenCount = 8;
  static GXTexGenType gTexGenType[kTexGenCount];
  static GXTexGenSrc gTexGenSource[kTexGenCount];
  static uint32_t gTexGenMatrix[kTexGenCount];
  static bool gTexGenNormalise[kTexGenCount];
  static uint32_t gTexGenPostMatrix[kTexGenCount];
  static int gNumTexGens;

  bool IsPaletteTexture() const { return mPaletteFlag != 0; }
  bool AxisIsPowerOfTwo(bool vertical) const;

  // The record's fields, in their console order.
  kestrel::ConsolePtr<const uint8_t> mShape;  // the image
  kestrel::be_i32 mMipLevels{0};
  kestrel::be_i32 mGXFormat{0};
  kestrel::be_i32 mFilterMode{FM_BILINEAR};
  kestrel::be_i32 mMIPMAPMode{MMM_LINEAR};
  kestrel::be_f32 mLODBias{0.0f};
  kestrel::be_i32 mClampU{CM_WRAP};
  kestrel::be_i32 mClampV{CM_WRAP};
  GXTexObj mTexObj{};
  GXTlutObj mTlutObj{};
  uint8_t mLODBiasClamp = 0;
  uint8_t mPadding[3] = {};
  kestrel::be_i32 mPaletteFlag{0};
};

class TAR {
 public:
  static constexpr uint32_t kRecordBytes = 88;
  // Run-time texture arrays place one texture every 96 bytes.
  static constexpr uint32_t kArrayStride = 96;

  // Deleting a texture frees its 88 bytes through the library's free hook.
  static void* operator new(std::size_t size) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* block) noexcept;

  // Every constructor records the object's address (TextureObjects.h); operator
  // delete and the loader's destructors forget it.
  // Defaults, no image.
  TAR();  // the reserved word is left as found
  // Defaults over an image (null: the placeholder); clamp on an axis whose size is
  // not a power of two, wrap otherwise.
  explicit TAR(const void* shape);

  void Use();
  const void* GetShape() const { return mExtension.mShape.get(); }
  int GetRefCount() const { return 1; }
  bool SetClampMode(ClampMode mode);
  bool SetFilterMode(FilterMode mode);
  bool GetFilterMode(FilterMode& mode) const;
  bool SetMIPMAPLODBias(float bias);
  bool SetMIPMAPMode(MIPMAPMode mode);
  void SwapShape(const void* shape);

  TARExtension& Extension() { return mExtension; }
  const TARExtension& Extension() const { return mExtension; }

  // Left as found by every constructor: the slot where the console kept its class word.
  uint8_t mReserved[4];
  TARExtension mExtension;
};

static_assert(sizeof(TARExtension) == 84);
static_assert(sizeof(TAR) == TAR::kRecordBytes);
static_assert(offsetof(TAR, mExtension) == 4);
static_assert(offsetof(TARExtension, mClampU) == 24 && offsetof(TARExtension, mTexObj) == 32);
static_assert(offsetof(TARExtension, mTlutObj) == 64 && offsetof(TARExtension, mLODBiasClamp) == 76);
static_assert(offsetof(TARExtension, mPaletteFlag) == 80);

// The placeholder image: the first shape of the built-in shape file.
const void* PlaceholderShape();

// Where an image's pixels lie: at the offset in its header when the pixels lie
// elsewhere, else right behind the 16-byte header.
void* TARImagePixels(const void* shape);
// An image's width and height, from its header (big-endian 16-bit at 4 and 6).
uint32_t TARImageWidth(const void* shape);
uint32_t TARImageHeight(const void* shape);

// Image type (top byte of the image block) to GPU format, and palette type to TLUT
// format.
int TARFormatForImageType(uint8_t imageType);
bool TARImageTypeHasPalette(uint8_t imageType);
GXTlutFmt TARTlutFormatForPaletteType(uint8_t paletteType);
// The palette type of 32-bit entries, which the GPU reads as two palettes of 16-bit
// intensity-alpha entries: the texture binds once with each half, the second on the
// next map, and the drawer's stages put red, green, blue and alpha back together.
inline constexpr uint8_t kTARSplitPaletteType = 0x33;
// True when the image (null: false) has a palette of that type.
bool TARHasSplitPalette(const void* shape);

// Adds the texture object's typed and run-time constructors to the loader's pools
// (type "ZQGL::TAR"). The device calls it at start-up.
void RegisterTextureObjectTypes();

}  // namespace ZQGL

namespace ZQGLInternal {

// Largest texture count a run-time texture array may ask for.
constexpr int kMaxRuntimeTextureCount = 256;

void TARConstructor(void* object, ZQGL::DynamicLoader* loader, const char* name);
void TARDestructor(void* object);
void* RuntimeAllocTARConstructor(const char* text, ZQGL::DynamicLoader* loader, int& size, bool& destroy,
                                 const char* symbolName);
void RuntimeAllocTARDestructor(void* array, int size);

}  // namespace ZQGLInternal
