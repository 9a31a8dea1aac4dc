#include "game/SPlayerProfile.h"

#include <cstring>

#include "game/CGameSettings.h"
#include "platform/sc/SC.h"

constinit SCheatFlags g_cheats;

void SControllerOptions::TotalReset() {
  analogSensitivity = 0.3f;
  secondSensitivity = 0.5f;
  invertLook = 0;
  vibration = 1;
  dynamicAim = 1;
  constrainView = 1;
  calibrationOffsetX = calibrationOffsetY = 0.0f;
  calibrationScaleX = calibrationScaleY = 0.0f;
  aimingCalibrated = 0;
  innerDeadZone = 0.0f;
  outerDeadZone = 0.8f;
  turnAroundGesture = stanceGesture = meleeGesture = reloadGesture = zoomGesture = 1;
  gestureSensitivity = 0.5f;
  byteC = 0;
}

// A reset profile has both menu cheats locked and every switch off: the switches are
// booleans that the game reads as "on" when non-zero.
void SCheatFlags::Reset() {
  flags[1] = flags[3] = 1;
  flags[0] = flags[2] = flags[4] = flags[12] = 0;
  value = 0.0f;
}

namespace {

// Default control schemes: remote button masks per action.
void ResetButtonArrays(kestrel::be_u16 (&arrays)[2][SPlayerProfile::kButtonCount]) {
  static constexpr uint16_t kFirst[SPlayerProfile::kButtonCount] = {
      0x0004, 0x0008, 0x0001, 0x0002, 0x4000, 0x0080, 0, 0, 0x2000, 0, 0x0020,
      0, 0, 0, 0, 0x0100, 0x0040};
  static constexpr uint16_t kSecond[SPlayerProfile::kButtonCount] = {
      0x0040, 0x0020, 0x0002, 0x0008, 0, 0x0080, 0x0001, 0x0004, 0, 0, 0x4000,
      0, 0, 0, 0, 0x0100, 0x2000};
  for (int i = 0; i < SPlayerProfile::kButtonCount; ++i) {
    arrays[0][i] = kFirst[i];
    arrays[1][i] = kSecond[i];
  }
}

// The console's sound output setting in the profile's stored form; other values
// leave the stored mode as it was.
void ResetSoundMode(uint8_t& stored) {
  switch (SCGetSoundMode()) {
    case SC_SOUND_MODE_MONO: stored = 2; break;
    case SC_SOUND_MODE_STEREO: stored = 0; break;
    case SC_SOUND_MODE_SURROUND: stored = 1; break;
    default: break;
  }
}

}  // namespace

// Fields not named here keep their bytes, as on a profile reset over an old one.
void SPlayerProfile::TotalReset() {
  deviceIndex = kNoDevice;
  difficulty = -1;
  const int language = g_GameSettings.GetLanguage();
  if (g_GameSettings.GetSkuType() == CGameSettings::SKU_MULTI && language >= 6 && language <= 9) {
    profileFlags |= kFlagMultiLanguageSubtitles;
  }
  profileFlags |= 0x18;
  for (kestrel::be_f32& volume : volumes) volume = 0.8f;
  controllerOptions.TotalReset();
  ResetButtonArrays(buttonArrays);
  for (int i = 0; i < kMiniProfiles; ++i) {
    std::memset(miniProfiles[i].name, 0, sizeof miniProfiles[i].name);
    std::memcpy(miniProfiles[i].name, "Gamer ", 6);  // "Gamer 1" to "Gamer 8"
    miniProfiles[i].name[6] = static_cast<char>('1' + i);
    miniProfiles[i].controllerOptions.TotalReset();
  }
  for (SFinishedLevelData& entry : finishedLevels) {
    entry = SFinishedLevelData{};
    entry.campaign = -1;
    entry.mission = -1;
    entry.value = -1;
  }
  ResetSoundMode(soundMode);
  std::memset(tutorialShown, 0, sizeof tutorialShown);
  words[0] = 0;
  words[1] = 0;
  g_cheats.Reset();
}
