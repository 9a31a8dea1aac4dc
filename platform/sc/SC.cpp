/*
 * Answers the game's settings queries by reading the host options on every call and translating
 * them into SC numbers; nothing is kept here.
 */
#include "platform/sc/SC.h"

#include "platform/host/HostOptions.h"

using kestrel::host::GetHostOptions;

uint8_t SCGetLanguage() { return static_cast<uint8_t>(GetHostOptions().language); }

uint8_t SCGetAspectRatio() {
  return GetHostOptions().aspect == kestrel::host::AspectRatio::Wide16x9 ? SC_ASPECT_RATIO_16x9
                                                                        : SC_ASPECT_RATIO_4x3;
}

uint8_t SCGetProgressiveMode() {
  return GetHostOptions().progressive ? SC_PROGRESSIVE_MODE_ON : SC_PROGRESSIVE_MODE_OFF;
}

uint8_t SCGetSoundMode() {
  switch (GetHostOptions().sound) {
    case kestrel::host::SoundMode::Mono: return SC_SOUND_MODE_MONO;
    case kestrel::host::SoundMode::Surround: return SC_SOUND_MODE_SURROUND;
    // Stereo shares the final return with any value outside the enum, so every path yields a mode.
    case kestrel::host::SoundMode::Stereo: break;
  }
  return SC_SOUND_MODE_STEREO;
}
