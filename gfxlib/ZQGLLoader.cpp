/*
 * Keeps one reference-counted loader per model data address and links the file when that loader is
 * made. LoadFromMemory looks the address up; on a miss Create builds a loader, whose constructor
 * places a DynamicLoader in memory from the library's hook and calls Link. Link fills a temporary
 * name map, publishes it through g_pZQGLInitMap and swaps the texture constructor around Resolve,
 * so address lookups and texture building both work from that map. A separate list holds dynamic
 * loaders whose Release is put off until ReleaseDynamicLoaders.
 */
#include "gfxlib/ZQGLLoader.h"

#include <cstring>
#include <map>
#include <new>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ZQGLLoaderInitMap.h"
#include "gfxlib/ZQGLMemory.h"

namespace ORVO {

namespace {

constexpr uint32_t kLoaderFlags = 0x400;

// Model data address to its loader. Made on first use and dropped by Shutdown, so no
// static destructor runs while loaders may still be let go of.
std::map<const void*, ZQGLLoader*>* g_mapByPointer = nullptr;

// The list owns its nodes but not the loaders they point to.
struct KillNode {
  KillNode* next;
  ZQGL::DynamicLoader* loader;
};
KillNode* g_LoaderKillList = nullptr;

// The file's own "qor_tar" textures, under the names their run-time twins would have.
void AddFileTextures(ZQGLLoaderInitMap& map, const ZQGL::DynamicLoader& loader) {
  ZQGL::DynamicLoader::Symbol symbol;
  for (int index = 0; loader.GetNextSymbol("ZQGL::TAR", index, symbol);) {
    if (symbol.address == nullptr || std::strncmp(symbol.name, "qor_tar", 7) != 0) continue;
    // The hash runs on from prefix to name, so "RUNTIME_ALLOC::" plus "qor_tar5" gives the same
    // key as the joined name that AddressCallback hashes in one piece.
    map.Add(ZQGLLoaderHash("RUNTIME_ALLOC::", symbol.name), symbol.address);
  }
}

// Every image of the shape file as "shape_" + its four-character directory name.
void AddShapes(ZQGLLoaderInitMap& map, void* shapeFile) {
  for (int index = 0;; ++index) {
    void* image = SHAPE_fileshape(shapeFile, index);
    if (image == nullptr) return;
    char name[5];
    SHAPE_name(shapeFile, index, name);
    // Four characters as they stand: a shorter, zero-padded name keeps its zeros.
    map.Add(ZQGLLoaderHash("shape_", std::string_view(name, 4)), image);
  }
}

}  // namespace

// Being noexcept, a null return makes the new expression yield null without running the
// constructor; the null test in Create relies on that.
void* ZQGLLoader::operator new(std::size_t size, const char* label) noexcept {
  return VOP_alloc(label, static_cast<int32_t>(size), kLoaderFlags);
}
void ZQGLLoader::operator delete(void* block) noexcept { VOP_free(block); }
void ZQGLLoader::operator delete(void* block, const char*) noexcept { VOP_free(block); }

ZQGLLoader* ZQGLLoader::LoadFromMemory(void* data, uint32_t size, void* shapeFile, const char* fileName) {
  // On a hit the other arguments are ignored: the file stays linked with the shape file of the
  // call that made the loader.
  if (ZQGLLoader* loader = Find(data)) {
    loader->AddReference();
    return loader;
  }
  return Create(data, size, nullptr, 0, shapeFile, fileName, "ZQGLLoader:843");
}

ZQGLLoader* ZQGLLoader::LoadFromMemory(void* data, uint32_t size, void* secondData, uint32_t secondSize,
                                       void* shapeFile, const char* fileName) {
  if (ZQGLLoader* loader = Find(data)) {
    loader->AddReference();
    return loader;
  }
  return Create(data, size, secondData, secondSize, shapeFile, fileName, "ZQGLLoader:874");
}

ZQGLLoader* ZQGLLoader::Find(const void* data) {
  if (g_mapByPointer == nullptr) return nullptr;
  const auto it = g_mapByPointer->find(data);
  return it == g_mapByPointer->end() ? nullptr : it->second;
}

// A loader whose file could not be linked is not kept: holders get null.
ZQGLLoader* ZQGLLoader::Create(void* data, uint32_t size, void* secondData, uint32_t secondSize, void* shapeFile,
                               const char* fileName, const char* label) {
  auto* loader = new (label) ZQGLLoader(data, size, false, secondData, secondSize, shapeFile, fileName);
  if (loader == nullptr) return nullptr;
  // The loader is not in the map yet and does not own the data, so deleting it here leaves the
  // caller's bytes alone.
  if (loader->mpDynamicLoader == nullptr || !loader->mpDynamicLoader->IsLoaded()) {
    delete loader;
    return nullptr;
  }
  if (g_mapByPointer == nullptr) g_mapByPointer = new std::map<const void*, ZQGLLoader*>;
  (*g_mapByPointer)[data] = loader;
  // The count starts at 0, so this is the caller's own reference.
  loader->AddReference();
  return loader;
}

ZQGLLoader::ZQGLLoader(void* data, uint32_t size, bool ownsData, void* secondData, uint32_t secondSize,
                       void* shapeFile, const char* fileName)
    : mOwnsData(ownsData), mpData(data) {
  void* block = ZQGLInternal::ZQGLMalloc(sizeof(ZQGL::DynamicLoader), "ZQGLLoader");
  if (block == nullptr) {
    ZQGL::PrintMessage(0, "ZQGLLoader: no memory to load %s\n", fileName);
    return;
  }
  // Built by placement in hook memory, so the destructor has to run ~DynamicLoader by hand and
  // give the block back with the same size.
  mpDynamicLoader = new (block)
      ZQGL::DynamicLoader(data, size, secondData, secondSize, true, &ZQGLLoader::AddressCallback, fileName);
  if (mpDynamicLoader->IsLoaded()) Link(shapeFile);
}

void ZQGLLoader::Link(void* shapeFile) {
  ZQGLLoaderInitMap map;
  AddFileTextures(map, *mpDynamicLoader);
  if (shapeFile != nullptr) AddShapes(map, shapeFile);
  // The map lives on this stack frame, so the global must be cleared before returning. Links must
  // not nest, since an inner one would clear the pointer while the outer still resolves.
  g_pZQGLInitMap = &map;
  InstallTARConstructor();
  mpDynamicLoader->Resolve();
  RestoreTARConstructor();
  g_pZQGLInitMap = nullptr;
}

ZQGLLoader::~ZQGLLoader() {
  if (mpDynamicLoader != nullptr) {
    // Must come before the loader is destroyed, or a queued node would point at freed memory.
    ForgetFromReleaseList(mpDynamicLoader);
    mpDynamicLoader->~DynamicLoader();
    ZQGLInternal::ZQGLFree(mpDynamicLoader, sizeof(ZQGL::DynamicLoader));
  }
  if (mOwnsData && mpData != nullptr) VOP_free(mpData);
  if (g_mapByPointer != nullptr) {
    const auto it = g_mapByPointer->find(mpData);
    // A loader built directly through the public constructor is not registered, and the entry for
    // its address may belong to another loader; hence the test against this.
    if (it != g_mapByPointer->end() && it->second == this) g_mapByPointer->erase(it);
  }
}

void ZQGLLoader::RemoveReference() {
  // A directly built loader still at 0 drops to -1 and is destroyed too. The object may be gone on
  // return.
  if (--mRefCount <= 0) delete this;
}

void* ZQGLLoader::AddressCallback(const char* name, bool& found) {
  found = false;
  if (g_pZQGLInitMap == nullptr || name == nullptr) return nullptr;
  return g_pZQGLInitMap->Find(ZQGLLoaderHash(name), found);
}

void ZQGLLoader::AddDynamicLoaderToRelease(ZQGL::DynamicLoader* loader) {
  auto* node = static_cast<KillNode*>(VOP_alloc("ZQGLLoader:904", sizeof(KillNode), 0));
  if (node == nullptr) {
    ZQGL::PrintMessage(0, "ZQGLLoader: no memory to queue a loader for release; it keeps its symbols\n");
    return;
  }
  *node = {g_LoaderKillList, loader};
  g_LoaderKillList = node;
}

void ZQGLLoader::ReleaseDynamicLoaders() {
  while (KillNode* node = g_LoaderKillList) {
    // The node is unlinked before Release runs, so the list is already consistent during that
    // call.
    g_LoaderKillList = node->next;
    node->loader->Release();
    VOP_free(node);
  }
}

// A loader destroyed while queued must not be released later through a stale node.
void ZQGLLoader::ForgetFromReleaseList(const ZQGL::DynamicLoader* loader) {
  // link points at the pointer leading to the current node, so head and inner nodes are removed
  // alike. The walk goes on after a match because a loader may be queued more than once.
  for (KillNode** link = &g_LoaderKillList; *link != nullptr;) {
    KillNode* node = *link;
    if (node->loader != loader) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    VOP_free(node);
  }
}

void ZQGLLoader::Shutdown() {
  // Destructors that run later see the null map and skip their erase.
  delete g_mapByPointer;
  g_mapByPointer = nullptr;
}

}  // namespace ORVO
