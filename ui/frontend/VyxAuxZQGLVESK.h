#pragma once
// The game's side of the movie player's host callback table (gVyxFuncs, vui/VyxHost.h):
// movie packages loaded asynchronously into the movie heap and resolved for the
// player, the shapes, bitmaps, masks and transforms drawn through the graphics
// library's vector-UI render methods, the movie sounds, the clock and the hooks that
// do nothing. The text slots are CVyxVeskFontManager's.
//
// A movie package is the archive "NAME.big" under the front-end folder; its members
// are the movie's base name followed by ".vyx" (movie data), ".const" (constants),
// ".o" (one model per shape, named by the decimal shape id), ".gsh" (bitmaps, named by
// the decimal bitmap id), ".asf" (sound bank) and ".asf_lut" (sound table). Any member
// may be missing.
//
// Main thread only; the disc thread fills the load buffers, found by polling.

#include <cstddef>
#include <cstdint>

#include "core/Matrix4.h"

class VyxFile;
namespace ZQGL {
class DynamicLoader;
class Model;
class RenderContext;
class ViewPort;
}  // namespace ZQGL

// Sizes of the host's tables, given to the host start-up.
struct VyxAuxInitParms_t {
  uint32_t layerRecords;    // one per movie package in memory
  uint32_t textRecords;     // the text fields the player holds
  uint32_t delayedRelease;  // package images waiting a frame to be freed
};
extern const VyxAuxInitParms_t gDefaultVyxAuxParams;

inline constexpr int kVyxAuxAsyncLoads = 32;
inline constexpr size_t kVyxAuxLayerNameBytes = 128;
inline constexpr size_t kVyxAuxLoadNameBytes = 256;

// One movie package in memory. The player hands the record back on every callback
// about its movie.
struct VyxAuxLayerInfo {
  int32_t inUse = 0;
  uint8_t* package = nullptr;  // the whole package image
  uint32_t packageSize = 0;
  int32_t loaded = 0;  // its data went to the player: freeing delays the image's release
  char name[kVyxAuxLayerNameBytes] = {};
  uint8_t* geometry = nullptr;            // the ".o" member, 128-byte aligned
  void* geometryAllocation = nullptr;     // as slot 0 gave it
  ZQGL::DynamicLoader* geometryLoader = nullptr;
  const uint8_t* soundBank = nullptr;  // the ".asf" member, or null
  int32_t soundBankHandle = -1;
  uint32_t soundCount = 0;        // entries of the sound table, bounded by the member
  uint8_t* soundTable = nullptr;  // 12-byte big-endian entries
};

// ---- packages and loading (VyxAuxPackages.cpp) ----
// Fills slots 4 to 42; slots 0 to 2, 39 and 40 are left as they are.
void VyxAuxZQGLVESK_SetupCallbacks();
// Host start-up and shutdown of the package tables (called by CVyxVeskFontManager).
bool VyxAuxZQGLVESK_InitPackages(const char* pathPrefix, const VyxAuxInitParms_t& parms);
void VyxAuxZQGLVESK_ShutdownPackages();
// Polls every load and completes the finished ones.
void VyxAuxZQGLVESK_FinishAsyncLoads();
// Whether any load record is in use.
bool VyxAuxZQGLVESK_LoadsInUse();
// Takes a layer record for a package image of `size` bytes and locates its members;
// the movie data and constants (null and 0 when absent) go to the out-parameters.
// Null when every layer record is in use.
VyxAuxLayerInfo* VyxAuxZQGLVESK_ResolveData(uint8_t* package, uint32_t size, const char* baseName, void** data,
                                            uint32_t* dataSize, void** constants, uint32_t* constantsSize);
void FreeDelayedReleasePointers();
// Slot 8, 9 and 37, 38.
void LoadAnimation(const char* name, VyxFile* file);
void FreeAnimation(void* layer);
int32_t getBytesTotal(const char* name, int32_t kind);
int32_t getBytesLoaded(const char* name, int32_t kind);
// The text after the last '/' or '\' of a movie name.
const char* VyxAuxBaseName(const char* name);

// ---- drawing (VyxAuxDraw.cpp) ----
inline constexpr int kVyxAuxMaxMasks = 16;
inline constexpr int kVyxAuxBindModelIds = 512;
// The immediate drawing objects and the four published names; Shutdown undoes them.
bool VyxAuxZQGLVESK_InitDrawing(ZQGL::ViewPort* viewport, ZQGL::RenderContext* context);
void VyxAuxZQGLVESK_ShutdownDrawing();
// Waits until the GPU has drawn what the frame in flight holds (models of a package
// about to be freed); nothing when the host draws through no render context.
void VyxAuxZQGLVESK_WaitForDraws();
void SetBackgroundColour(uint32_t colour);
void* loadTexture(void* layer, int32_t bitmap);
void bindTexture(void* layer, int32_t bitmap, void* image);
void* loadRenderingUnit(void* layer, int32_t shape);
void SetVertexMatrix(const float* matrix);
void SetColourTransform(const float* transform);
void drawRenderingUnit(void* unit, int32_t operation);
void customControlRender(const char* type, const char* target, void* unit, const char* variables);
int32_t customControlUpdate(void* unit);
float getStageWidth();
float getStageHeight();
// The point through the current 2D transform.
void VyxAuxZQGLVESK_TransformPoint(float x, float y, float* outX, float* outY);
// A colour packed red, green, blue, alpha from the top byte, through the colour transform.
uint32_t VyxAuxZQGLVESK_TransformColour(uint32_t colour);
// A colour packed alpha first (as movies give it) with alpha moved to the lowest byte.
inline uint32_t VyxAuxRotateColour(uint32_t colour) { return (colour << 8) | (colour >> 24); }
// The smallest power of two not below n (1 for n <= 1): a bitmap's texture size.
uint32_t VyxAuxTextureSize(uint32_t n);
// Mask kinds of CommonDraw.
enum VyxAuxZQGLVESK_RenderObjType : int32_t { kVyxAuxMaskShape = 0, kVyxAuxMaskText = 1 };
void CommonDraw(void* object, VyxAuxZQGLVESK_RenderObjType kind, int32_t operation);
// Publishes the colour transform as a shape draws with it: red, green, blue and alpha
// (the alpha multiplier capped at 1).
void VyxAuxPublishColourTransform();
// The current drawing state, for the text slots and tests.
const MATRIX4& VyxAuxVertexMatrix();
int VyxAuxMaskCount();
const float* VyxAuxColourModulator();  // red, green, blue, alpha as published
const float* VyxAuxColourTranslate();

// ---- sounds, clock, variables and debug hooks (VyxAuxSound.cpp) ----
void VyxAuxZQGLVESK_RegisterSoundBank(VyxAuxLayerInfo& layer);
void VyxAuxZQGLVESK_RemoveSoundBank(VyxAuxLayerInfo& layer);
void* loadSound(void* layer, int32_t sound, const char* name);
void freeSound(void* sound);
void startSound(void* sound, const char* name);
void startSoundStream(void* layer, int32_t stream);
void VyxAuxZQGLVESK_DebugPrint(const char* format, ...);
void DebugAddSavedInput(const void* record, int32_t count);
void DebugSetScreenGrabPending(const char* name);
void LoadAnimationCompleted(const char* file, const char* instance);
char* loadVariablesNULL();
void sendVariables(const char* url, const char* target, const char* method, const char* variables, int32_t reply);
struct VyxSysClock;
void VyxAuxZQGLVESK_GetRealTimeClock(VyxSysClock* clock, int32_t local);
// Slot 35: the player asks whether a point hits a shape's own outline. Shapes are
// prebuilt models without outlines here, so the answer is the shape's bounds the
// player already tested: always a hit.
int32_t VyxAuxShapeHitTest(void* unit, float x, float y);
