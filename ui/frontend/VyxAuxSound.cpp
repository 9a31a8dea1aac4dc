// Movie sounds played from the sound bank inside each package, the calendar clock of
// the movies' dates, the variables callbacks the movie manager leaves, and the debug
// hooks that do nothing.

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "core/BIG.h"
#include "core/BigEndian.h"
#include "core/Print.h"
#include "sound/SndBank.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "vui/VyxHost.h"

namespace {

// The sound table: the entry count at byte 4, 12-byte entries from byte 8: bank
// handle (written when the sound is resolved), the movie's sound id, the patch.
constexpr uint32_t kSoundTableHeader = 8;
constexpr uint32_t kSoundEntryBytes = 12;

// One set of play options for every movie sound, the engine's defaults.
SNDPLAYOPTS gSPO{};

bool SoundEngineRunning() { return sndgs.banks != nullptr; }

}  // namespace

void VyxAuxZQGLVESK_RegisterSoundBank(VyxAuxLayerInfo& layer) {
  char member[kVyxAuxLayerNameBytes + 16];
  std::snprintf(member, sizeof member, "%s.asf", layer.name);
  uint32_t offset = 0, size = 0;
  if (BIG_locateentryz(layer.package, layer.packageSize, member, 0, &offset, &size) == nullptr ||
      BIG_locate(layer.package, layer.packageSize, member) == nullptr) {
    return;
  }
  layer.soundBank = layer.package + offset;
  if (SoundEngineRunning()) {
    char why[kSndBankWhyBytes] = {};
    SNDSYS_entercritical();
    const int result = SNDbankadd(&layer.soundBankHandle, layer.soundBank, size, why, sizeof why);
    SNDplaysetdef(&gSPO);
    SNDSYS_leavecritical();
    if (result < 0) {
      VyxAuxZQGLVESK_DebugPrint("Vyx: package \"%s.big\": sound bank refused: %s\n", layer.name, why);
      layer.soundBankHandle = -1;
    }
  } else {
    VyxAuxZQGLVESK_DebugPrint("Vyx: the sound engine is not running; \"%s\" stays silent\n", layer.name);
  }
  std::snprintf(member, sizeof member, "%s.asf_lut", layer.name);
  uint8_t* table = static_cast<uint8_t*>(BIG_locate(layer.package, layer.packageSize, member));
  if (table == nullptr || BIG_locateentryz(layer.package, layer.packageSize, member, 0, &offset, &size) == nullptr ||
      size < kSoundTableHeader) {
    return;
  }
  // The count is bounded by the entries the member holds.
  const uint32_t count = kestrel::LoadBE32(table + 4);
  const uint32_t room = (size - kSoundTableHeader) / kSoundEntryBytes;
  if (count > room) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: package \"%s.big\": the sound table counts %u entries and holds %u\n",
                              layer.name, count, room);
  }
  layer.soundCount = count < room ? count : room;
  layer.soundTable = table + kSoundTableHeader;
}

void VyxAuxZQGLVESK_RemoveSoundBank(VyxAuxLayerInfo& layer) {
  if (layer.soundBank != nullptr && layer.soundBankHandle >= 0 && SoundEngineRunning()) {
    SNDbankremove(layer.soundBankHandle);
  }
  layer.soundBank = nullptr;
  layer.soundBankHandle = -1;
  layer.soundTable = nullptr;
  layer.soundCount = 0;
}

void* loadSound(void* host, int32_t sound, const char*) {
  auto* layer = static_cast<VyxAuxLayerInfo*>(host);
  if (layer == nullptr) return nullptr;
  for (uint32_t i = 0; i < layer->soundCount; ++i) {
    uint8_t* entry = layer->soundTable + kSoundEntryBytes * i;
    if (static_cast<int32_t>(kestrel::LoadBE32(entry + 4)) != sound) continue;
    kestrel::StoreBE32(entry, static_cast<uint32_t>(layer->soundBankHandle));
    return entry;
  }
  return nullptr;
}

void freeSound(void*) {}

void startSound(void* sound, const char*) {
  if (sound == nullptr || !SoundEngineRunning()) return;
  const auto* entry = static_cast<const uint8_t*>(sound);
  const int bank = static_cast<int32_t>(kestrel::LoadBE32(entry));
  const int patch = static_cast<int32_t>(kestrel::LoadBE32(entry + 8));
  if (bank < 0) return;
  SNDSYS_entercritical();
  SNDBANK_play(bank, patch, &gSPO);
  SNDSYS_leavecritical();
}

void startSoundStream(void*, int32_t) {}

void VyxAuxZQGLVESK_DebugPrint(const char* format, ...) {
  // The player's and the host's diagnostics: bad movie data is reported, naming it.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SysPrintMsg("%s", text);
}

void DebugAddSavedInput(const void*, int32_t) {}
void DebugSetScreenGrabPending(const char*) {}
void LoadAnimationCompleted(const char*, const char*) {}
void sendVariables(const char*, const char*, const char*, const char*, int32_t) {}

char* loadVariablesNULL() {
  char* text = static_cast<char*>(CVyxManager::VyxMemAlloc(1));
  if (text != nullptr) text[0] = 0;
  return text;
}

void VyxAuxZQGLVESK_GetRealTimeClock(VyxSysClock* clock, int32_t) {
  // The console keeps local time only: local and universal time are the same.
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  localtime_r(&now, &fields);
  *clock = VyxSysClock{fields.tm_sec, fields.tm_min, fields.tm_hour, fields.tm_wday,
                       fields.tm_mday, fields.tm_mon, fields.tm_year + 1900, 0};
}
