#pragma once
// The console's system settings as the game reads them: the language the console
// is set to, the television's aspect ratio, progressive scan and the sound output
// mode. On the host they come from the program's options (--language, --aspect,
// --progressive, --sound), each defaulting to the console's factory setting:
// English, 4:3, interlaced, stereo. Any thread; the options are fixed for a run.

#include <cstdint>

#include "platform/host/HostOptions.h"

// Console language numbers. The game tells Dutch (6) apart from the others.
enum SCLanguage : uint8_t {
  SC_LANG_JAPANESE = 0,
  SC_LANG_ENGLISH = 1,
  SC_LANG_GERMAN = 2,
  SC_LANG_FRENCH = 3,
  SC_LANG_SPANISH = 4,
  SC_LANG_ITALIAN = 5,
  SC_LANG_DUTCH = 6,
};
static_assert(SC_LANG_DUTCH == kestrel::host::kLastConsoleLanguage, "the options accept every language");

enum SCAspectRatio : uint8_t {
  SC_ASPECT_RATIO_4x3 = 0,
  SC_ASPECT_RATIO_16x9 = 1,
};

enum SCProgressiveMode : uint8_t {
  SC_PROGRESSIVE_MODE_OFF = 0,
  SC_PROGRESSIVE_MODE_ON = 1,
};

enum SCSoundMode : uint8_t {
  SC_SOUND_MODE_MONO = 0,
  SC_SOUND_MODE_STEREO = 1,
  SC_SOUND_MODE_SURROUND = 2,
};

// The --language number: an SCLanguage value.
uint8_t SCGetLanguage();
uint8_t SCGetAspectRatio();
uint8_t SCGetProgressiveMode();
uint8_t SCGetSoundMode();
