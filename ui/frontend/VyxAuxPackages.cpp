// Movie packages: the load of "NAME.big" into the movie heap on the disc thread, its
// completion polled each frame (expanded when stored compressed), the members located
// for the player, the shapes' model file linked, and the release of a package image
// one frame after the player let go of it.

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "core/BIG.h"
#include "core/FileFunctions.h"
#include "core/LZB.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/CVyxVeskFontManager.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "vui/Vyx.h"

const VyxAuxInitParms_t gDefaultVyxAuxParams = {64, 256, 64};

namespace {

// The flags of a package load and of its expansion, above the movie class id.
constexpr uint32_t kAsyncLoadIntoMemFlags = 0x80 | 0x400;
constexpr uint32_t kAsyncDecompressIntoMemFlags = 0x80 | 0x500;
// Must stay a power of two, because LoadGeometry rounds addresses with a bit mask made from it.
constexpr uint32_t kGeometryAlignment = 128;

// One package being read from disc. A record with inUse 0 is free, whatever its other fields still
// hold.
struct AsyncLoads {
  int32_t inUse = 0;
  VyxFile* file = nullptr;  // the player's movie file, alive until the player shuts down
  char name[kVyxAuxLoadNameBytes] = {};
  uint32_t request = 0;  // the whole-file load's id
};

// Everything the package code keeps between calls. The first delayedCount entries of delayed are
// package images whose records are already free; this list is then the only thing that still
// refers to them.
struct PackageTables {
  VyxAuxInitParms_t parms{};
  char filePrefix[256] = {};
  VyxAuxLayerInfo* layers = nullptr;
  AsyncLoads* loads = nullptr;
  void** delayed = nullptr;
  uint32_t delayedCount = 0;
};
PackageTables gPackages;

void CopyName(char* destination, size_t capacity, const char* name) {
  std::snprintf(destination, capacity, "%s", name);
}

// The player is told a load failed: null blocks, which it refuses naming the movie.
void CompleteWithNothing(VyxFile* file) { VyxCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr); }

// A compressed package becomes its expansion, labelled after the movie; the loaded
// block is freed. Null when the block does not expand whole.
uint8_t* ExpandPackage(uint8_t* image, int32_t& size, const char* baseName) {
  // A size of 0 means the block is not compressed; it goes back as it is and size stays unchanged.
  const uint32_t expanded = unpacksizez(image, static_cast<size_t>(size));
  if (expanded == 0) return image;
  char label[kVyxAuxLoadNameBytes + 8];
  std::snprintf(label, sizeof label, "GUI::%s", baseName);
  // The allocator takes a signed size, so a larger stated expansion counts as out of memory
  // instead of turning negative.
  void* block = expanded <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? VOP_alloc(label, static_cast<int32_t>(expanded),
                                                    static_cast<uint32_t>(CVyxManager::ms_iVyxMemClass) |
                                                        kAsyncDecompressIntoMemFlags)
                                       : nullptr;
  LzbStatus status{};
  const int32_t written = block != nullptr ? unpackz(image, static_cast<size_t>(size), block, expanded, &status) : -1;
  // The compressed block is done with whether the expansion worked or not, so a caller that gets
  // null has nothing left to free.
  CVyxManager::VyxMemFree(image);
  // A short result is refused as a whole; the members of a partly expanded package could lie
  // beyond the written bytes.
  if (written != static_cast<int32_t>(expanded)) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: package \"%s.big\" does not expand (%s)\n", baseName,
                              block != nullptr ? LZB_statustext(status) : "no memory");
    CVyxManager::VyxMemFree(block);
    return nullptr;
  }
  size = written;
  return static_cast<uint8_t*>(block);
}

// Only gives the record back. The buffer and the player's file are dealt with before this call, as
// load.file is lost here.
void FreeLoadRecord(AsyncLoads& load) {
  load.file = nullptr;
  load.inUse = 0;
}

// Takes one finished load from the raw block to a package record known to the player. The block
// has one owner at each step: this function, then ExpandPackage, then the record, which keeps it
// until FreeAnimation. The load record is given back on each way out, or its slot would stay
// taken.
void CompleteLoad(AsyncLoads& load) {
  void* buffer = nullptr;
  int32_t size = 0;
  if (ASYNCFILE_release(load.request, &buffer, &size) != 1) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: package \"%s\" could not be read\n", load.name);
    FreeLoadRecord(load);
    return;
  }
  // An empty file can still come with a block, so the block is freed before the player is told.
  if (size <= 0 || buffer == nullptr) {
    CVyxManager::VyxMemFree(buffer);
    CompleteWithNothing(load.file);
    FreeLoadRecord(load);
    return;
  }
  // size is passed by reference and becomes the expanded size, which the member lookups below
  // depend on.
  uint8_t* image = ExpandPackage(static_cast<uint8_t*>(buffer), size, load.name);
  if (image == nullptr) {
    CompleteWithNothing(load.file);
    FreeLoadRecord(load);
    return;
  }
  void* data = nullptr;
  void* constants = nullptr;
  uint32_t dataSize = 0, constantsSize = 0;
  VyxAuxLayerInfo* layer = VyxAuxZQGLVESK_ResolveData(image, static_cast<uint32_t>(size), load.name, &data,
                                                      &dataSize, &constants, &constantsSize);
  // Null means only that no record was free, so the image still belongs to this function and is
  // freed here.
  if (layer == nullptr) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: every package record is in use; \"%s\" is not loaded\n", load.name);
    CVyxManager::VyxMemFree(image);
    CompleteWithNothing(load.file);
    FreeLoadRecord(load);
    return;
  }
  // Set before the player learns of the package, because FreeAnimation reads it to choose between
  // a delayed and an immediate release.
  layer->loaded = 1;
  VyxCompleteAnimationAsyncLoad(load.file, data, dataSize, constants, constantsSize, layer);
  FreeLoadRecord(load);
}

// The ".o" member copied to a 128-byte aligned image and linked.
void LoadGeometry(const char* baseName, VyxAuxLayerInfo& layer) {
  // A package without a usable ".o" member, or without memory for it, still loads; its geometry
  // fields then stay null and loadRenderingUnit finds no shapes.
  char member[kVyxAuxLayerNameBytes + 8];
  std::snprintf(member, sizeof member, "%s.o", baseName);
  uint32_t offset = 0, size = 0;
  // offset is compared with the package size first, so that the subtraction after it cannot wrap.
  // The upper limit on size leaves room for the alignment and the extra byte added below.
  if (BIG_locateentryz(layer.package, layer.packageSize, member, 0, &offset, &size) == nullptr || size == 0 ||
      offset > layer.packageSize || size > layer.packageSize - offset || size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) - 2 * kGeometryAlignment) {
    return;
  }
  // 128 bytes for moving the start up to an aligned address and one for the zero written after the
  // image.
  void* allocation = CVyxManager::VyxMemAlloc(size + kGeometryAlignment + 1);
  if (allocation == nullptr) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: no memory for the shapes of \"%s\"\n", baseName);
    return;
  }
  // Rounds up to the next multiple of 128: 0x1010 becomes 0x1080, and an aligned address stays.
  // The start moves by at most 127 bytes, so the image and its last byte still fit.
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(allocation) + kGeometryAlignment - 1) &
                            ~uintptr_t{kGeometryAlignment - 1};
  auto* image = reinterpret_cast<uint8_t*>(aligned);
  std::memcpy(image, layer.package + offset, size);
  image[size] = 0;
  void* memory = VOP_alloc("Vyx geometry loader", sizeof(ZQGL::DynamicLoader), 0x400);
  if (memory == nullptr) {
    CVyxManager::VyxMemFree(allocation);
    return;
  }
  auto* loader = new (memory) ZQGL::DynamicLoader(image, size, nullptr, member);
  // Linking looks up the names registered by VyxAuxZQGLVESK_InitDrawing, so drawing has to be
  // started before the first package arrives.
  loader->Resolve();
  // Stored only once everything has worked, so an early return leaves no half-built geometry. The
  // unaligned allocation is kept beside the image because that is the address to free.
  layer.geometry = image;
  layer.geometryAllocation = allocation;
  layer.geometryLoader = loader;
}

// The loader goes before the memory it was built on. The fields are cleared so that a reused
// record does not point at old geometry.
void FreeGeometry(VyxAuxLayerInfo& layer) {
  if (layer.geometryLoader != nullptr) {
    layer.geometryLoader->~DynamicLoader();
    VOP_free(layer.geometryLoader);
  }
  CVyxManager::VyxMemFree(layer.geometryAllocation);
  layer.geometry = nullptr;
  layer.geometryAllocation = nullptr;
  layer.geometryLoader = nullptr;
}

// Returns a pointer into the package image, not a copy, so the member lives as long as the
// package. Both lookups must find the name; otherwise the result is null and the size 0.
void* LocateMember(VyxAuxLayerInfo& layer, const char* baseName, const char* suffix, uint32_t* size) {
  char member[kVyxAuxLayerNameBytes + 16];
  std::snprintf(member, sizeof member, "%s%s", baseName, suffix);
  uint32_t offset = 0, bytes = 0;
  if (BIG_locateentryz(layer.package, layer.packageSize, member, 0, &offset, &bytes) == nullptr ||
      BIG_locate(layer.package, layer.packageSize, member) == nullptr) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  if (size != nullptr) *size = bytes;
  return layer.package + offset;
}

template <typename T>
T* AllocTable(uint32_t count) {
  // At least one element is requested, so a table configured with 0 records still gets memory and
  // null can only mean that memory ran out.
  auto* table = static_cast<T*>(CVyxManager::VyxMemAlloc(sizeof(T) * (count == 0 ? 1 : count)));
  if (table != nullptr) {
    // The heap gives raw memory; constructing each element puts the records into their free state.
    for (uint32_t i = 0; i < count; ++i) new (&table[i]) T();
  }
  return table;
}

}  // namespace

// The part after the last slash of either kind: "menus/main" gives "main", and a name ending in a
// slash gives the empty text.
const char* VyxAuxBaseName(const char* name) {
  const char* base = name;
  for (const char* c = name; *c != 0; ++c) {
    if (*c == '/' || *c == '\\') base = c + 1;
  }
  return base;
}

// Makes the three tables. When one cannot be had the result is false and the others stay in
// gPackages, where VyxAuxZQGLVESK_ShutdownPackages frees them.
bool VyxAuxZQGLVESK_InitPackages(const char* pathPrefix, const VyxAuxInitParms_t& parms) {
  gPackages = PackageTables{};
  gPackages.parms = parms;
  CopyName(gPackages.filePrefix, sizeof gPackages.filePrefix, pathPrefix);
  gPackages.layers = AllocTable<VyxAuxLayerInfo>(parms.layerRecords);
  gPackages.loads = AllocTable<AsyncLoads>(kVyxAuxAsyncLoads);
  gPackages.delayed = AllocTable<void*>(parms.delayedRelease);
  return gPackages.layers != nullptr && gPackages.loads != nullptr && gPackages.delayed != nullptr;
}

// The order matters: running loads are ended first, as they could still fill new records, then the
// packages are freed, and the tables go last because the earlier steps walk them.
void VyxAuxZQGLVESK_ShutdownPackages() {
  if (gPackages.loads != nullptr) {
    for (int i = 0; i < kVyxAuxAsyncLoads; ++i) {
      // Cancelling does not free the record; only the polling loop below does, so the shutdown
      // waits there until every request has come to an end.
      if (gPackages.loads[i].inUse != 0) ASYNCFILE_cancel(gPackages.loads[i].request);
    }
    while (VyxAuxZQGLVESK_LoadsInUse()) VyxAuxZQGLVESK_FinishAsyncLoads();
  }
  // Emptying the list first makes room for the packages freed next; the second call then releases
  // those as well.
  FreeDelayedReleasePointers();
  if (gPackages.layers != nullptr) {
    // Packages the player never freed (it frees every movie at its shutdown).
    for (uint32_t i = 0; i < gPackages.parms.layerRecords; ++i) {
      VyxAuxLayerInfo& layer = gPackages.layers[i];
      if (layer.inUse == 0) continue;
      FreeAnimation(&layer);
    }
    FreeDelayedReleasePointers();
  }
  CVyxManager::VyxMemFree(gPackages.layers);
  CVyxManager::VyxMemFree(gPackages.loads);
  CVyxManager::VyxMemFree(gPackages.delayed);
  gPackages = PackageTables{};
}

void LoadAnimation(const char* name, VyxFile* file) {
  // The full name finds the file and the base name finds its members: with prefix "fe\",
  // "menus/main" is read from "fe\menus\main.big" and its movie data is the member "main.vyx".
  const char* baseName = VyxAuxBaseName(name);
  // Packages lie in the front-end folder, under the full name.
  char path[600];
  std::snprintf(path, sizeof path, "%s%s.big", gPackages.filePrefix, name);
  for (char* c = path; *c != 0; ++c) {
    if (*c == '/') *c = '\\';
  }
  // Names come from movies: a base name too long for the records is refused, not cut
  // to the name of another movie.
  if (std::strlen(baseName) >= kVyxAuxLayerNameBytes || std::strlen(path) + 1 >= sizeof path) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: movie name \"%s\" is too long\n", name);
    CompleteWithNothing(file);
    return;
  }
  AsyncLoads* load = nullptr;
  // When the tables were never made the search finds nothing, and the load is refused like one too
  // many.
  for (int i = 0; gPackages.loads != nullptr && i < kVyxAuxAsyncLoads; ++i) {
    if (gPackages.loads[i].inUse == 0) {
      load = &gPackages.loads[i];
      break;
    }
  }
  if (load == nullptr) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: %d packages are loading; \"%s\" is refused\n", kVyxAuxAsyncLoads, name);
    CompleteWithNothing(file);
    return;
  }
  const uint32_t request =
      ASYNCFILE_load(path, static_cast<uint32_t>(CVyxManager::ms_iVyxMemClass) | kAsyncLoadIntoMemFlags);
  if (request == 0) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: no load request is free for \"%s\"\n", path);
    CompleteWithNothing(file);
    return;
  }
  // The record is filled only after the request was accepted, so a refused request leaves the slot
  // free.
  load->file = file;
  CopyName(load->name, sizeof load->name, baseName);
  load->request = request;
  load->inUse = 1;
}

// Meant to be called regularly; nothing here waits. A load whose status is neither -1 nor 1 keeps
// its record and is looked at again on the next call.
void VyxAuxZQGLVESK_FinishAsyncLoads() {
  if (gPackages.loads == nullptr) return;
  for (int i = 0; i < kVyxAuxAsyncLoads; ++i) {
    AsyncLoads& load = gPackages.loads[i];
    if (load.inUse == 0) continue;
    const int32_t status = ASYNCFILE_getstatus(load.request);
    if (status == -1) {
      FreeLoadRecord(load);
    } else if (status == 1) {
      CompleteLoad(load);
    }
  }
}

bool VyxAuxZQGLVESK_LoadsInUse() {
  for (int i = 0; gPackages.loads != nullptr && i < kVyxAuxAsyncLoads; ++i) {
    if (gPackages.loads[i].inUse != 0) return true;
  }
  return false;
}

// Takes a free record for a package already in memory and fills it; null when every record is
// taken. The image then belongs to the record. A missing ".vyx" or ".const" member is no failure
// here: its pointer is null and its size 0. loaded stays 0 unless the caller sets it, so
// FreeAnimation frees such an image at once.
VyxAuxLayerInfo* VyxAuxZQGLVESK_ResolveData(uint8_t* package, uint32_t size, const char* baseName, void** data,
                                            uint32_t* dataSize, void** constants, uint32_t* constantsSize) {
  *data = *constants = nullptr;
  *dataSize = *constantsSize = 0;
  VyxAuxLayerInfo* layer = nullptr;
  for (uint32_t i = 0; gPackages.layers != nullptr && i < gPackages.parms.layerRecords; ++i) {
    if (gPackages.layers[i].inUse == 0) {
      layer = &gPackages.layers[i];
      break;
    }
  }
  if (layer == nullptr) return nullptr;
  *layer = VyxAuxLayerInfo{};
  layer->inUse = 1;
  // The image and its size must be in the record before the calls below, which look up their
  // members through it.
  layer->package = package;
  layer->packageSize = size;
  CopyName(layer->name, sizeof layer->name, baseName);
  LoadGeometry(baseName, *layer);
  // Banks are registered only when the player's sounds come from this host. FreeAnimation makes
  // the same test, so the callback must not change while packages are loaded.
  if (gVyxFuncs.loadSound == loadSound) VyxAuxZQGLVESK_RegisterSoundBank(*layer);
  *data = LocateMember(*layer, baseName, ".vyx", dataSize);
  *constants = LocateMember(*layer, baseName, ".const", constantsSize);
  return layer;
}

// Gives back a package's geometry, sound bank, record and image. A null or already freed record is
// ignored, so a repeated call does no harm as long as the record has not been taken again.
void FreeAnimation(void* host) {
  auto* layer = static_cast<VyxAuxLayerInfo*>(host);
  if (layer == nullptr || layer->inUse == 0) return;
  // Models of the package may still be drawn by the frame in flight.
  VyxAuxZQGLVESK_WaitForDraws();
  // Only after the wait above, since the models live in this memory.
  FreeGeometry(*layer);
  if (gVyxFuncs.loadSound == loadSound) VyxAuxZQGLVESK_RemoveSoundBank(*layer);
  layer->inUse = 0;
  if (layer->loaded == 0) {
    CVyxManager::VyxMemFree(layer->package);
  } else if (gPackages.delayedCount < gPackages.parms.delayedRelease) {
    // The player may still touch the image during this frame, so it is only noted here and freed
    // by FreeDelayedReleasePointers.
    gPackages.delayed[gPackages.delayedCount++] = layer->package;
  } else {
    // The list is full: the image waits for the frame's draws as models do, so it
    // can go now.
    CVyxManager::VyxMemFree(layer->package);
  }
  layer->loaded = 0;
  layer->package = nullptr;
  layer->packageSize = 0;
}

// Must run only when the player no longer uses the images noted since the last call. The count
// goes back to 0, which makes a second call in a row harmless.
void FreeDelayedReleasePointers() {
  for (uint32_t i = 0; i < gPackages.delayedCount; ++i) {
    CVyxManager::VyxMemFree(gPackages.delayed[i]);
    gPackages.delayed[i] = nullptr;
  }
  gPackages.delayedCount = 0;
}

// The size on disc, so for a compressed package it is less than what the load takes in memory.
// Other kinds and missing files give 0.
int32_t getBytesTotal(const char* name, int32_t kind) {
  if (kind != 0 || name == nullptr) return 0;
  char path[600];
  std::snprintf(path, sizeof path, "%s%s.big", gPackages.filePrefix, name);
  return FILE_exists(path) ? FILE_size(path) : 0;
}

// For kind 0 the loaded amount equals the total, so a movie that measures progress sees a complete
// package as soon as the file exists.
int32_t getBytesLoaded(const char* name, int32_t kind) {
  return kind == 0 || kind == 1 ? getBytesTotal(name, kind) : 0;
}

// Connects the player to the drawing, package, sound and input functions of this host. Has to run
// before the first package is resolved, since the entries are also read there to decide about
// sound banks.
void VyxAuxZQGLVESK_SetupCallbacks() {
  gVyxFuncs.unused3 = nullptr;
  gVyxFuncs.setBackgroundColour = SetBackgroundColour;
  gVyxFuncs.debugPrint = VyxAuxZQGLVESK_DebugPrint;
  gVyxFuncs.debugAddSavedInput = DebugAddSavedInput;
  gVyxFuncs.debugSetScreenGrabPending = DebugSetScreenGrabPending;
  gVyxFuncs.loadAnimation = LoadAnimation;
  gVyxFuncs.freeAnimation = FreeAnimation;
  gVyxFuncs.freeConstantTable = [](void*) {};  // the table lives in the package
  gVyxFuncs.loadAnimationCompleted = LoadAnimationCompleted;
  gVyxFuncs.loadVariablesNull = loadVariablesNULL;
  gVyxFuncs.sendVariables = sendVariables;
  gVyxFuncs.loadSound = loadSound;
  gVyxFuncs.freeSound = freeSound;
  gVyxFuncs.startSound = startSound;
  gVyxFuncs.startSoundStream = startSoundStream;
  gVyxFuncs.loadTexture = loadTexture;
  // Textures point into the package image, so they are released together with it.
  gVyxFuncs.freeTexture = [](void*) {};
  gVyxFuncs.bindTexture = bindTexture;
  gVyxFuncs.loadRenderingUnit = loadRenderingUnit;
  // Units are models of the linked geometry, which FreeAnimation frees as a whole.
  gVyxFuncs.freeRenderingUnit = [](void*) {};
  gVyxFuncs.setVertexMatrix = SetVertexMatrix;
  gVyxFuncs.setColourTransform = SetColourTransform;
  gVyxFuncs.drawRenderingUnit = drawRenderingUnit;
  gVyxFuncs.customControlRender = customControlRender;
  gVyxFuncs.customControlUpdate = customControlUpdate;
  gVyxFuncs.shapeHitTest = VyxAuxShapeHitTest;
  gVyxFuncs.getRealTimeClock = VyxAuxZQGLVESK_GetRealTimeClock;
  gVyxFuncs.getBytesTotal = getBytesTotal;
  gVyxFuncs.getBytesLoaded = getBytesLoaded;
  gVyxFuncs.getStageHeight = getStageHeight;
  gVyxFuncs.getStageWidth = getStageWidth;
}
