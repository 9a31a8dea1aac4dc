#pragma once
// The graphics device: the root object of the graphics library. Exactly one exists;
// the screen installs the memory hooks, creates the device, calls Init and asks it for
// render contexts. The device owns the list of render contexts (pushed at the front,
// linked through each context's private part) and knows which one is current.
//
// Threads: main thread. The retrace and GPU-breakpoint callbacks read the current
// render context at interrupt level, so it only changes between frames.

#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

class Device;
class RenderContext;
class RenderContextBase;
class TextureRenderContext;

class Device {
 public:
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The device is created by its owner through the allocation hook.
  static void* operator new(size_t size) noexcept { return ZQGLInternal::ZQGLMalloc(size, nullptr); }
  static void operator delete(void* block, size_t size) noexcept { ZQGLInternal::ZQGLFree(block, size); }

  // Sets the initialised flag, makes this the current device and registers the
  // loader's types and names (RegisterLoaderTypes). Always true.
  bool Init();
  bool IsInitialised() const { return mInitialised; }

  // The current device (null before Init).
  static Device* Get();

  // A new screen context at the front of the list, made current. Null when the
  // allocation hook gives no memory.
  RenderContext* NewRenderContext();
  // Unlink the context and destroy it. If it was the current context, there is
  // none; DeleteRenderContext also moves the current screen context to the first
  // remaining screen context. A context that is not in the list is left alone.
  void DeleteRenderContext(RenderContext* context);
  // A new render-to-texture context at the front of the list; nothing becomes
  // current. Null when the allocation hook gives no memory.
  TextureRenderContext* NewTextureRenderContext();
  // Unlink the context and destroy it; if its frame was open, none is.
  void DeleteTextureRenderContext(TextureRenderContext* context);
  void RemoveRenderContext(RenderContextBase* context);

  RenderContext* GetCurrentRenderContext() const;
  RenderContextBase* GetCurrentContext() const;
  RenderContextBase* GetFirstRenderContext() const { return mpContextList; }

  // Replace ZQGLMalloc and ZQGLFree; never restored. May be called before any
  // device exists.
  static void SetNewOverride(ZQGLInternal::MallocHook hook);
  static void SetDeleteOverride(ZQGLInternal::FreeHook hook);

 private:
  // What model files link against, registered by Init and removed by the
  // destructor (see Device.cpp).
  static void RegisterLoaderTypes();
  static void UnregisterLoaderTypes();
  // Unlinks the context and destroys it; false when it is not in the list.
  bool UnlinkAndDestroy(RenderContextBase* context);

  Device* mpExtension;  // the device itself
  RenderContextBase* mpContextList = nullptr;
  bool mInitialised = false;
};

}  // namespace ZQGL
