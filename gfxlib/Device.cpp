/*
 * Ties the life of the render contexts to the device and keeps the global "current" pointers in
 * step with the context list. Init publishes names and types to the model loader, and the
 * destructor withdraws them once the contexts are gone. All three ways of deleting a context go
 * through UnlinkAndDestroy, which repoints the globals before the memory is released.
 */
#include "gfxlib/Device.h"

#include "gfxlib/DevicePrivate.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/GeoPrimStateText.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TextureRenderContext.h"
#include "platform/os/OSInterrupt.h"

namespace ZQGLInternal {

ZQGL::Device* DevicePrivate::gpCurrentDevice = nullptr;
ZQGL::RenderContext* DevicePrivate::gpCurrentRenderContext = nullptr;
ZQGL::TextureRenderContext* DevicePrivate::gpCurrentTextureRenderContext = nullptr;
ZQGL::RenderContextBase* DevicePrivate::gpCurrentContext = nullptr;

void DevicePrivate::SetCurrentRenderContext(ZQGL::RenderContext* context) {
  gpCurrentRenderContext = context;
  gpCurrentContext = context;
}

// Closing with null falls back to whatever screen context is current at that moment, so the screen
// context may change while a texture frame is open.
void DevicePrivate::SetCurrentTextureRenderContext(ZQGL::TextureRenderContext* context) {
  gpCurrentTextureRenderContext = context;
  gpCurrentContext = context != nullptr ? static_cast<ZQGL::RenderContextBase*>(context) : gpCurrentRenderContext;
}

}  // namespace ZQGLInternal

namespace ZQGL {

using ZQGLInternal::DevicePrivate;

// The device becomes current on construction, so Get already returns it before Init has run.
Device::Device() : mpExtension(this) { DevicePrivate::gpCurrentDevice = this; }

Device* Device::Get() { return DevicePrivate::gpCurrentDevice; }

// Contexts go first, each pass removing the head of the list, so the loop ends when the list is
// empty. The loader entries are withdrawn only if Init registered them.
Device::~Device() {
  while (mpContextList != nullptr) RemoveRenderContext(mpContextList);
  DevicePrivate::gpCurrentRenderContext = nullptr;
  DevicePrivate::gpCurrentTextureRenderContext = nullptr;
  if (mInitialised) UnregisterLoaderTypes();
  if (DevicePrivate::gpCurrentDevice == this) DevicePrivate::gpCurrentDevice = nullptr;
}

bool Device::Init() {
  mInitialised = true;
  // The console set the processor's packed-data conversion registers here; the host
  // converts packed vertex and skinning data in code.
  DevicePrivate::gpCurrentDevice = this;
  RegisterLoaderTypes();
  return true;
}

// Model files link to the program by name: the device publishes the global
// matrices and registers the typed objects model files may hold (texture objects
// built in place, render states and texture arrays built from their names). Model
// objects and render methods join here with model drawing.
void Device::RegisterLoaderTypes() {
  SymbolInit();
  // Each render method is registered under its own name with its address, which is how a model
  // file's reference by name finds it.
  for (RenderMethod* method = ZQGLInternal::gpRenderMethodList; method != nullptr; method = method->next)
    DynamicLoader::RegisterVar(method->name, method);
  RegisterTextureObjectTypes();
  DynamicLoader::gConsPool.AddType("Model", ZQGLInternal::ModelConstructor, ZQGLInternal::ModelDestructor);
  RegisterRenderStateTypes(DynamicLoader::gRuntimeAllocConsPool);
}

// Undoes RegisterLoaderTypes: types and names are removed first, and the pools release their
// memory last, after the calls that still work on their entries.
void Device::UnregisterLoaderTypes() {
  DynamicLoader::gConsPool.RemoveType("ZQGL::TAR");
  DynamicLoader::gConsPool.RemoveType("Model");
  DynamicLoader::gRuntimeAllocConsPool.RemoveType("ZQGL::TAR");
  DynamicLoader::gRuntimeAllocConsPool.RemoveType(kGeoPrimStateTypeName);
  for (RenderMethod* method = ZQGLInternal::gpRenderMethodList; method != nullptr; method = method->next)
    DynamicLoader::UnRegisterVar(method->name);
  SymbolShutdown();
  DynamicLoader::gSymbolPool.FreeMemory();
  DynamicLoader::gConsPool.FreeMemory();
  DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
}

RenderContext* Device::NewRenderContext() {
  auto* context = new RenderContext(this);
  if (context == nullptr) return nullptr;
  // The null test above comes before the list is touched, so a failed allocation leaves both the
  // list and the current context as they were.
  context->GetPrivateBase().mpNextContext = mpContextList;
  mpContextList = context;
  DevicePrivate::SetCurrentRenderContext(context);
  return context;
}

TextureRenderContext* Device::NewTextureRenderContext() {
  auto* context = new TextureRenderContext(this);
  if (context == nullptr) return nullptr;
  context->GetPrivateBase().mpNextContext = mpContextList;
  mpContextList = context;
  return context;
}

bool Device::UnlinkAndDestroy(RenderContextBase* context) {
  if (context == nullptr) return false;
  // Walks the links rather than the contexts, so removing the head and removing a middle entry are
  // the same assignment. The context is only compared until it is found; one that is not in the
  // list is never dereferenced.
  RenderContextBase** link = &mpContextList;
  while (*link != nullptr && *link != context) link = &(*link)->GetPrivateBase().mpNextContext;
  if (*link == nullptr) return false;
  *link = context->GetPrivateBase().mpNextContext;
  // The interrupt-level callbacks read the current screen context: repoint it before
  // the context goes, to the first remaining screen context.
  const bool enabled = OSDisableInterrupts();
  // This stays null even when another screen context is chosen below; the next
  // SetCurrentRenderContext or SetCurrentTextureRenderContext call sets it again.
  if (DevicePrivate::gpCurrentContext == context) DevicePrivate::gpCurrentContext = nullptr;
  if (DevicePrivate::gpCurrentTextureRenderContext == context) DevicePrivate::gpCurrentTextureRenderContext = nullptr;
  if (DevicePrivate::gpCurrentRenderContext == context) {
    DevicePrivate::gpCurrentRenderContext = nullptr;
    // New contexts are pushed at the front, so the newest remaining screen context wins. With
    // screen A, texture T and screen B created in that order, the list is B, T, A; deleting a
    // current B skips T and picks A.
    for (RenderContextBase* c = mpContextList; c != nullptr; c = c->GetPrivateBase().mpNextContext) {
      if (c->GetType() == kScreenRenderContext) {
        DevicePrivate::gpCurrentRenderContext = static_cast<RenderContext*>(c);
        break;
      }
    }
  }
  // Restores the earlier state instead of enabling outright, so a caller that already had
  // interrupts off keeps them off.
  OSRestoreInterrupts(enabled);
  delete context;
  return true;
}

void Device::DeleteRenderContext(RenderContext* context) { UnlinkAndDestroy(context); }

void Device::DeleteTextureRenderContext(TextureRenderContext* context) { UnlinkAndDestroy(context); }

void Device::RemoveRenderContext(RenderContextBase* context) { UnlinkAndDestroy(context); }

RenderContext* Device::GetCurrentRenderContext() const { return DevicePrivate::gpCurrentRenderContext; }
RenderContextBase* Device::GetCurrentContext() const { return DevicePrivate::gpCurrentContext; }

// Blocks are released through the hook installed at that time, not the one that allocated them, so
// both hooks must be set as a matching pair before the library allocates anything.
void Device::SetNewOverride(ZQGLInternal::MallocHook hook) { ZQGLInternal::ZQGLMalloc = hook; }
void Device::SetDeleteOverride(ZQGLInternal::FreeHook hook) { ZQGLInternal::ZQGLFree = hook; }

}  // namespace ZQGL
