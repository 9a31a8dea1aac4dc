#pragma once
// The game-side graphics loader: links model files that already sit in console
// memory (compartment, static and animated meshes) through one shared dynamic loader
// per file. While a file links, its own "qor_tar" texture records stand in for the
// run-time textures its undefined "RUNTIME_ALLOC::qor_tar..." names would build, the
// images of a companion shape file stand in for the global "shape_" names, and its
// "qor_tar" textures are built by the game's texture constructor, which takes the
// record's clamp, filter and mipmap settings.
//
// A loader is shared by every holder of the same data: LoadFromMemory raises its
// reference count and RemoveReference destroys it at zero. Meshes that keep their data
// but need no more lookups queue their dynamic loader for ReleaseDynamicLoaders.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

namespace ZQGL {
class DynamicLoader;
}

namespace ORVO {

class ZQGLLoader {
 public:
  // The loader of this data, made (and the file linked) on the first call; the
  // reference count is raised by one. Null when memory runs out or the file is refused
  // (the refusal names fileName). shapeFile: a shape file that SHAPE_checkfile
  // accepted, or null.
  static ZQGLLoader* LoadFromMemory(void* data, uint32_t size, void* shapeFile,
                                    const char* fileName = "model file");
  // A file whose bytes continue in a second part.
  static ZQGLLoader* LoadFromMemory(void* data, uint32_t size, void* secondData, uint32_t secondSize,
                                    void* shapeFile, const char* fileName = "model file");

  // Links the file; ownsData: the data came from the tagged allocator and is freed
  // with the loader. GetDynamicLoader() is null when the loader could not be made.
  ZQGLLoader(void* data, uint32_t size, bool ownsData, void* secondData, uint32_t secondSize, void* shapeFile,
             const char* fileName);
  // Destroys the dynamic loader (and the file's typed objects), frees owned data, and
  // leaves the loader map and the release list.
  virtual ~ZQGLLoader();
  ZQGLLoader(const ZQGLLoader&) = delete;
  ZQGLLoader& operator=(const ZQGLLoader&) = delete;

  // Loaders live in the tagged allocator's memory under the given label.
  static void* operator new(std::size_t size, const char* label) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const char* label) noexcept;

  void AddReference() { ++mRefCount; }
  // Lowers the count; destroys the loader when it reaches zero.
  void RemoveReference();
  int GetRefCount() const { return mRefCount; }
  ZQGL::DynamicLoader* GetDynamicLoader() const { return mpDynamicLoader; }

  // Queues a dynamic loader whose symbol tables ReleaseDynamicLoaders frees.
  static void AddDynamicLoaderToRelease(ZQGL::DynamicLoader* loader);
  // Releases every queued dynamic loader (their linked data stays) and empties the
  // queue; the level load calls it once the level's objects are built.
  static void ReleaseDynamicLoaders();
  // Forgets every loader without destroying it: their holders still let go of them.
  static void Shutdown();

  // While a file links: the address the construction's name map gives the name.
  static void* AddressCallback(const char* name, bool& found);

 private:
  // The game's texture constructor, in place of the device's while a file links.
  static void TARConstructor(void* object, ZQGL::DynamicLoader* loader, const char* name);
  static void InstallTARConstructor();
  static void RestoreTARConstructor();
  static ZQGLLoader* Find(const void* data);
  static ZQGLLoader* Create(void* data, uint32_t size, void* secondData, uint32_t secondSize, void* shapeFile,
                            const char* fileName, const char* label);
  static void ForgetFromReleaseList(const ZQGL::DynamicLoader* loader);
  void Link(void* shapeFile);

  int mRefCount = 0;
  ZQGL::DynamicLoader* mpDynamicLoader = nullptr;
  bool mOwnsData = false;
  void* mpData = nullptr;
};

}  // namespace ORVO
