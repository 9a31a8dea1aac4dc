// The effects processor and its hardware-layer calls.

#include "sound/SndGlobalFxProcessor.h"

#include <cstring>
#include <new>

#include "sound/SndFacade.h"
#include "sound/SndFxFile.h"
#include "sound/SndGlobalFx.h"
#include "sound/SndMemory.h"
#include "sound/SndSystem.h"

namespace Snd {

namespace {
// Processors alive; the facade's marker stays set while any is.
int g_liveGlobalFxProcessors = 0;
}  // namespace

// The lock is held only around the heap call; construction and the processor count happen outside
// it.
int GlobalFxProcessor::CreateInstance(int device, int bus, GlobalFxProcessor** processor) {
  SNDSYS_entercritical();
  void* block = SNDMEMI_allocz(sizeof(GlobalFxProcessor));
  SNDSYS_leavecritical();
  if (block == nullptr) return -2;
  auto* created = new (block) GlobalFxProcessor{};
  created->bus = bus;
  created->device = device;
  if (processor != nullptr) *processor = created;
  ++g_liveGlobalFxProcessors;
  gGlobalFxProcessor = created;
  return 0;
}

// The old graph is removed before the new image is checked, so a rejected image leaves the
// processor with no graph at all.
int GlobalFxProcessor::SetCustom(const void* image, uint32_t size, char* why, size_t whyCapacity) {
  if (idle == 0) Reset();
  if (SNDFX_check(image, size, why, whyCapacity) < 0) return SNDERR_HANDLE;
  instance = Hal::SetCustomFx(this, image);
  // Set even when the heap refused the instance. The next Reset then passes null to
  // MIX_restorereverb, which returns at once.
  idle = 0;
  return 0;
}

int GlobalFxProcessor::Reset() {
  if (tag != kGlobalFxTag) return 0;
  if (idle == 0) {
    Hal::Reset(this);
    instance = nullptr;
  }
  idle = 1;
  return 0;
}

int GlobalFxProcessor::Release() {
  if (tag != kGlobalFxTag) return 0;
  if (idle == 0) Reset();
  // Wipes the tag along with everything else, so the object no longer counts as a processor. The
  // bus and instance are gone too, so Reset has to come first.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  // The facade's marker is cleared only with the last processor, and the count is kept from going
  // below 0.
  if (--g_liveGlobalFxProcessors <= 0) {
    g_liveGlobalFxProcessors = 0;
    gGlobalFxProcessor = nullptr;
  }
  SNDSYS_entercritical();
  SNDMEMI_free(this);
  SNDSYS_leavecritical();
  return 0;
}

namespace Hal {

BUSNODE_INSTANCE* SetCustomFx(GlobalFxProcessor* processor, const void* image) {
  SNDSYS_entercritical();
  BUSNODE_INSTANCE* instance = MIX_initreverb(kSndOutputRate, processor->bus, image);
  SNDSYS_leavecritical();
  return instance;
}

int Reset(GlobalFxProcessor* processor) {
  SNDSYS_entercritical();
  MIX_restorereverb(processor->bus, processor->instance);
  SNDSYS_leavecritical();
  return 0;
}

}  // namespace Hal

}  // namespace Snd
