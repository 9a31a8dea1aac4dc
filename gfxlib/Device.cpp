#include "gfxlib/Device.h"

#include "gfxlib/RenderContext.h"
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

}  // namespace ZQGLInternal

namespace ZQGL {

using ZQGLInternal::DevicePrivate;

Device::Device() : mpExtension(this) { DevicePrivate::gpCurrentDevice = this; }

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

// The model loader links model files by name. At start the device publishes, in this
// order:
//   - the six global matrices, through the loader's symbol set-up:
//     "ZQGL::ViewPort::gpProjectionMatrix", "ZQGL::ViewPort::gpViewMatrix",
//     "ZQGL::ViewPort::gpModelMatrix", "ZQGL::ViewPort::gpModelViewMatrix",
//     "ZQGL::ViewPort::gpViewProjectionMatrix",
//     "ZQGL::ViewPort::gpModelViewProjectionMatrix" (ViewPort.h's globals);
//   - in the constructor pool (DynamicLoader::gConsPool): "ZQGL::TAR" (in-place
//     texture object, no destructor) and "Model" (model constructor and destructor);
//   - in the run-time pool (DynamicLoader::gRuntimeAllocConsPool):
//     "ZQGL::GeoPrimState" (RegisterRenderStateTypes) and "ZQGL::TAR" (run-time
//     texture arrays, RegisterTextureObjectTypes);
//   - every render method of the global render-method list, with
//     DynamicLoader::RegisterVar(name, method).
// The loader, the texture objects, the render state and the render methods link
// themselves in here as they join the program.
void Device::RegisterLoaderTypes() {}

// The reverse of RegisterLoaderTypes: the four types leave their pools, the six
// matrix names are unregistered, the symbol pool and both constructor pools free
// their memory, and every render method's name is unregistered.
void Device::UnregisterLoaderTypes() {}

RenderContext* Device::NewRenderContext() {
  auto* context = new RenderContext(this);
  if (context == nullptr) return nullptr;
  context->GetPrivateBase().mpNextContext = mpContextList;
  mpContextList = context;
  DevicePrivate::SetCurrentRenderContext(context);
  return context;
}

bool Device::UnlinkAndDestroy(RenderContextBase* context) {
  if (context == nullptr) return false;
  RenderContextBase** link = &mpContextList;
  while (*link != nullptr && *link != context) link = &(*link)->GetPrivateBase().mpNextContext;
  if (*link == nullptr) return false;
  *link = context->GetPrivateBase().mpNextContext;
  // The interrupt-level callbacks read the current screen context: repoint it before
  // the context goes, to the first remaining screen context.
  const bool enabled = OSDisableInterrupts();
  if (DevicePrivate::gpCurrentContext == context) DevicePrivate::gpCurrentContext = nullptr;
  if (DevicePrivate::gpCurrentRenderContext == context) {
    DevicePrivate::gpCurrentRenderContext = nullptr;
    for (RenderContextBase* c = mpContextList; c != nullptr; c = c->GetPrivateBase().mpNextContext) {
      if (c->GetType() == kScreenRenderContext) {
        DevicePrivate::gpCurrentRenderContext = static_cast<RenderContext*>(c);
        break;
      }
    }
  }
  OSRestoreInterrupts(enabled);
  delete context;
  return true;
}

void Device::DeleteRenderContext(RenderContext* context) { UnlinkAndDestroy(context); }

void Device::RemoveRenderContext(RenderContextBase* context) { UnlinkAndDestroy(context); }

RenderContext* Device::GetCurrentRenderContext() const { return DevicePrivate::gpCurrentRenderContext; }
RenderContextBase* Device::GetCurrentContext() const { return DevicePrivate::gpCurrentContext; }

void Device::SetNewOverride(ZQGLInternal::MallocHook hook) { ZQGLInternal::ZQGLMalloc = hook; }
void Device::SetDeleteOverride(ZQGLInternal::FreeHook hook) { ZQGLInternal::ZQGLFree = hook; }

}  // namespace ZQGL
