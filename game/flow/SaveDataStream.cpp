/*
 * Carries a small set of game state through the settings' serializer, with one code path for
 * writing and reading. SerializeSaveData runs the objectives first, then loads the live start
 * configuration and fog into a SaveDataValues, which SerializeValues either writes out or
 * overwrites from the stream. On a read, Check must pass before the values go back to the core
 * block and the fog, and a refusal puts the saved copy of the objectives back. The field order in
 * SerializeValues is the stream's format, so both directions depend on it.
 */
#include "game/flow/SaveDataStream.h"

#include <cmath>
#include <cstdint>

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "player/level/PlayerObjectives.h"
#include "render/CFog.h"
#include "scriptobjects/TriggerObject.h"

namespace {

constexpr int kStartConfigurationShift = 4;
constexpr int kStartConfigurationBits = 4;
// The byte's bits below the start configuration, which a read leaves as they are.
constexpr int kBelowStartConfiguration = (1 << kStartConfigurationShift) - 1;
// A colour byte travels as 9 bits with the top bit 0, the serializer's byte form.
constexpr int kColourByteBits = 9;

struct SaveDataValues {
  int startConfiguration = 0;
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
  int fogColour[4] = {0, 0, 0, 0};
};

void SerializeValues(CGameSettings& settings, SaveDataValues& values) {
  // Four bits read back sign-extended; the mask gives the stored bits.
  settings.SerializeValue(values.startConfiguration, kStartConfigurationBits);
  // A stored 10 (binary 1010) reads back as -6, and -6 & 15 is 10 again. On a write the value is
  // already 0 to 15, so the mask changes nothing.
  values.startConfiguration &= (1 << kStartConfigurationBits) - 1;
  settings.SerializeValue(values.fogStart);
  settings.SerializeValue(values.fogEnd);
  for (int& channel : values.fogColour) settings.SerializeValue(channel, kColourByteBits);
}

bool Refuse(const char* what, double value) {
  PRINT_string(PRINT_CHANNEL_ALERT, "save data: the checkpoint stream's %s (%g) is corrupt; the save data is not taken\n",
               what, value);
  return false;
}

// A colour byte is reported as its nine stored bits.
bool Check(const SaveDataValues& values) {
  if (!std::isfinite(values.fogStart)) return Refuse("fog start distance", values.fogStart);
  if (!std::isfinite(values.fogEnd)) return Refuse("fog end distance", values.fogEnd);
  static const char* const kChannels[4] = {"fog red byte", "fog green byte", "fog blue byte", "fog alpha byte"};
  for (int k = 0; k < 4; ++k) {
    // Both bounds are needed because a set ninth bit may arrive as a negative number or as one
    // above 255. Masking turns either form into the raw bits, so -1 is reported as 511.
    if (values.fogColour[k] < 0 || values.fogColour[k] > 255) return Refuse(kChannels[k], values.fogColour[k] & 0x1FF);
  }
  return true;
}

}  // namespace

bool SerializeSaveData(CGameSettings& settings) {
  // A stream refused further on leaves the objectives as they were.
  PlayerObjectives* objectives = PlayerObjectives::Instance();
  const PlayerObjectives objectivesBefore = *objectives;
  if (!objectives->Serialize(settings)) return false;
  SCoreGameSettings* core = settings.GetCoreSettings();
  CFog& fog = g_fog[0];
  SaveDataValues values;
  // A byte of 0xA3 gives 10 here. Without a core block the value stays 0, which keeps the four
  // bits in the stream and the fields after them in place.
  if (core != nullptr) values.startConfiguration = core->startConfiguration >> kStartConfigurationShift;
  values.fogStart = fog.GetStart();
  values.fogEnd = fog.GetEnd();
  const CColor colour = fog.GetColor();
  const uint8_t bytes[4] = {colour.r, colour.g, colour.b, colour.a};
  for (int k = 0; k < 4; ++k) values.fogColour[k] = bytes[k];

  SerializeValues(settings, values);
  if (!settings.SerializingIn()) {
    // The triggers append after the fixed values, so this must follow SerializeValues.
    TriggerObject::Save();
    return true;
  }
  if (!Check(values)) {
    *objectives = objectivesBefore;
    return false;
  }
  if (core != nullptr) {
    // The low four bits come from the live byte: 0xA3 with a read value of 5 becomes 0x53.
    core->startConfiguration = static_cast<uint8_t>((core->startConfiguration & kBelowStartConfiguration) |
                                                    (values.startConfiguration << kStartConfigurationShift));
  }
  fog.SetStart(values.fogStart);
  fog.SetEnd(values.fogEnd);
  fog.SetColor({static_cast<uint8_t>(values.fogColour[0]), static_cast<uint8_t>(values.fogColour[1]),
                static_cast<uint8_t>(values.fogColour[2]), static_cast<uint8_t>(values.fogColour[3])});
  return true;
}
