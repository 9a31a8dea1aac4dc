/*
 * Keeps the sound settings and passes them to the engine when it starts or restarts. While
 * sndgs.started is 0, a new output mode or voice count takes effect in the settings at once;
 * afterwards it is parked in a PendingChange until ReInit applies it. Init drops parked changes
 * and reads the mixer heap and output mode, so both have to be set before it. Restore shuts the
 * engine down and forgets the mixer heap.
 */
#include "sound/SndFacade.h"

#include "core/SyncTask.h"
#include "core/Vesk.h"
#include "sound/SndDriver.h"
#include "sound/SndSpeakers.h"
#include "sound/SndSystem.h"
#include "sound/SndVoicePrivate.h"

namespace Snd {

int outputmode = kOutputSurround;
void* pheap = nullptr;
uint32_t heapsize = 0;
// Indexed by device number, so device 0 uses slot 0 and device 2 uses slot 2.
PendingChange gVoicesNext[4] = {};
PendingChange gOutputSampleRateNext[4] = {};
PendingChange gOutputModeNext = {};
void* gGlobalFxProcessor = nullptr;

namespace {

bool g_systemTaskAdded = false;

int ChannelsOfMode(int mode) {
  switch (mode) {
    case kOutputMono: return 1;
    case kOutputStereo: return 2;
    default: return 4;
  }
}

bool ValidDevice(int device) { return device == kDeviceMixer || device == kDeviceDsp; }

// Clears only the flags; an old value stays behind but is not read while its flag is 0.
void ClearPending() {
  for (PendingChange& p : gVoicesNext) p.pending = 0;
  for (PendingChange& p : gOutputSampleRateNext) p.pending = 0;
  gOutputModeNext.pending = 0;
}

}  // namespace

// A code without a case of its own becomes -6. Two engine codes share -2, so a caller cannot tell
// a lack of resources from a lack of memory.
int SndErrToResult(int code) {
  switch (code) {
    case 0: return 0;
    case SNDERR_OPEN: return -1;
    case SNDERR_BUSY: return -7;
    case SNDERR_PLATFORM: return -8;
    case SNDERR_NOTSTARTED: return -4;
    case -10: return -9;
    case SNDERR_NORESOURCE:
    case SNDERR_MEMORY: return -2;
    case SNDERR_HANDLE: return -10;
    case SNDERR_NOTIME: return -11;
    default: return -6;
  }
}

namespace System {

int SetMaxBanks(int count) {
  SNDSYSOPTS options;
  SNDSYS_getopts(&options);
  // A negative count becomes 0 first, because the cast alone would turn -1 into 65535.
  options.set.maxBanks = static_cast<uint16_t>(count < 0 ? 0 : count);
  SNDSYS_setopts(&options);
  return 0;
}

int CapOutputMode(int mode, bool* supported) {
  SNDSYSOPTS options;
  SNDSYS_getopts(&options);
  *supported = mode == kOutputMono || mode == kOutputSurround ||
               (mode == kOutputStereo && options.caps.mostOutputChannels >= 2);
  return 0;
}

int SetOutputMode(int mode) {
  bool supported = false;
  CapOutputMode(mode, &supported);
  if (!supported) return SNDERR_UNSUPPORTED;
  if (sndgs.started == 0) {
    outputmode = mode;
  } else {
    // outputmode still holds the mode in use, so GetOutputMode reports the new one only after
    // ReInit. A second request replaces the first.
    gOutputModeNext = PendingChange{mode, 1};
  }
  return 0;
}

int GetOutputMode(int* mode) {
  *mode = outputmode;
  return 0;
}

int GetOutputSampleRate(int device, int* rate) {
  *rate = 0;
  // The rate is already 0 here, so a refused device leaves a defined value with the caller.
  if (device != kDeviceMixer) return SNDERR_UNSUPPORTED;
  SNDSYSOPTS options;
  SNDSYS_getopts(&options);
  *rate = options.set.outputRate;
  return 0;
}

int SetVoices(int device, int count) {
  if (!ValidDevice(device)) return SNDERR_UNSUPPORTED;
  if (sndgs.started != 0) {
    gVoicesNext[device] = PendingChange{count, 1};
    return 0;
  }
  SNDSYSOPTS options;
  SNDSYS_getopts(&options);
  // Clamped before narrowing: 300 becomes 255, where the bare cast would give 44.
  const auto voices = static_cast<uint8_t>(count < 0 ? 0 : (count > 255 ? 255 : count));
  if (device == kDeviceMixer) options.set.mixerVoices = voices;
  else options.set.dspVoices = voices;
  SNDSYS_setopts(&options);
  return 0;
}

int SetSndLoadsIopModules(bool) { return SNDERR_UNSUPPORTED; }

int Init(int unused) {
  SNDSYSOPTS options;
  const int read = SNDSYS_getopts(&options);
  if (read < 0) return SndErrToResult(read);
  ClearPending();
  sndgs.flag = 0;
  sndgs.mixerWriteLog = 0;
  options.set.outputChannels = static_cast<uint8_t>(ChannelsOfMode(outputmode));
  SNDSYS_setopts(&options);
  SNDSYSI_init(pheap, heapsize, unused);
  return 0;
}

int ReInit() {
  if (sndgs.started == 0) return SNDERR_UNSUPPORTED;
  int dsp = 0;
  int mixer = 0;
  SNDVOICEI_census(&dsp, &mixer);
  // Refused before anything is torn down or cleared, so the parked changes remain for a later
  // attempt.
  if (dsp + mixer > 0 || gGlobalFxProcessor != nullptr) return SNDERR_UNSUPPORTED;
  SNDI_freespkrtable();
  SNDPLATFORM_restore(SND_STARTMODE_RESTART);
  SNDSYSOPTS options;
  SNDSYS_getopts(&options);
  if (gOutputModeNext.pending != 0) outputmode = gOutputModeNext.value;
  if (gVoicesNext[kDeviceMixer].pending != 0) options.set.mixerVoices = static_cast<uint8_t>(gVoicesNext[kDeviceMixer].value);
  if (gOutputSampleRateNext[kDeviceMixer].pending != 0) {
    options.set.outputRate = static_cast<uint16_t>(gOutputSampleRateNext[kDeviceMixer].value);
  }
  if (gVoicesNext[kDeviceDsp].pending != 0) options.set.dspVoices = static_cast<uint8_t>(gVoicesNext[kDeviceDsp].value);
  ClearPending();
  // Has to follow the mode change above: a parked stereo mode gives 2 channels here, not the count
  // of the old mode.
  options.set.outputChannels = static_cast<uint8_t>(ChannelsOfMode(outputmode));
  // started is 0 just for the SNDSYS_setopts call, which therefore runs as if the engine were
  // stopped.
  sndgs.started = 0;
  SNDSYS_setopts(&options);
  sndgs.started = 1;
  // The voice table does not exist between these two calls, so the critical section spans both.
  SNDSYS_entercritical();
  SNDVOICEI_freetable();
  SNDVOICEI_inittable();
  SNDSYS_leavecritical();
  SNDPLATFORM_init(SND_STARTMODE_RESTART);
  Snd::gTotalOutputChannels =
      static_cast<uint8_t>(sndgs.opts.set.outputChannels + sndgs.opts.set.extraOutputChannels);
  SNDI_spkrconfig();
  SNDI_precalcaztospkrvol();
  return 0;
}

bool IsInited() { return sndgs.started != 0; }

int Restore() {
  SNDSYS_restore();
  // The heap memory is not freed here. The next Init gets a null heap of size 0 unless SetHeap is
  // called again.
  pheap = nullptr;
  heapsize = 0;
  return 0;
}

int VectorToVesk5() {
  sndgs.opts.tail.abortMessage = SNDVESK_abortmsg;
  // The flag is not cleared by Restore, so calling this again after a restart adds no second task.
  if (!g_systemTaskAdded) {
    g_systemTaskAdded = true;
    SYNCTASK_add(SNDVESK_systemtask, 1, 0);
  }
  VESK_addexit(SNDVESK_exithandler);
  return 0;
}

}  // namespace System

namespace Memory {

// The mixer heap waits here until Init passes it on, while the DSP heap goes straight into the
// engine options.
int SetHeap(int device, void* address, uint32_t size) {
  if (device == kDeviceMixer) {
    pheap = address;
    heapsize = size;
    return 0;
  }
  if (device != kDeviceDsp) return SNDERR_UNSUPPORTED;
  SNDSYSOPTS options;
  SNDSYS_getopts(&options);
  options.set.dspHeap = address;
  options.set.dspHeapSize = size;
  SNDSYS_setopts(&options);
  return 0;
}

int SetHeapFastRam(void*, uint32_t) { return SNDERR_UNSUPPORTED; }

}  // namespace Memory

}  // namespace Snd

uint32_t SNDVESK_systemtask(uint32_t, int32_t) {
  SNDSYS_service();
  return 0;
}

void SNDVESK_exithandler() { Snd::System::Restore(); }

void SNDVESK_abortmsg(const char*) {}
