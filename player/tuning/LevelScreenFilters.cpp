/*
 * Copies the level's bloom and blur settings into the filter singletons for one player. Each call
 * reads the level data afresh, so a push or pop uses the values of the level then loaded, or zeros
 * without one.
 */
#include "player/tuning/LevelScreenFilters.h"

#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "player/tuning/PlayerLevelDataFields.h"

namespace LevelScreenFilters {
namespace {
namespace Field = PlayerLevelDataField;
}  // namespace

bool PushBloom(int player) {
  return CBloomFilter::GetSingleton()->Set(player, Field::ReadInt(Field::kLowHealthBloomIntensity),
                                           Field::ReadColour(Field::kLowHealthBloomColour),
                                           Field::ReadInt(Field::kLowHealthBloomLevel),
                                           Field::ReadInt(Field::kLowHealthBloomFadeTicks), true);
}

bool PushBlur(int player, float share) {
  // The scaled strength is cut down to a whole number: a level strength of 5 at a share of 0.5
  // gives 2.
  const int strength = static_cast<int>(static_cast<float>(Field::ReadInt(Field::kLowHealthBlurStrength)) * share);
  return CBlurFilter::GetSingleton()->Set(
      player, strength, Field::ReadColour(Field::kLowHealthBlurColour), Field::ReadInt(Field::kLowHealthBlurOption),
      Field::ReadFloat(Field::kLowHealthBlurAmount), Field::ReadInt(Field::kLowHealthBlurOption2),
      Field::ReadInt(Field::kLowHealthBlurSwitches[0]) != 0, Field::ReadInt(Field::kLowHealthBlurSwitches[1]) != 0,
      Field::ReadInt(Field::kLowHealthBlurSwitches[2]) != 0, Field::ReadFloat(Field::kLowHealthBlurFade), true);
}

void PopBloom(int player) { CBloomFilter::GetSingleton()->Pop(player, Field::ReadInt(Field::kLowHealthBloomPopFade)); }

// The blur's pop fade is read as a float, where the bloom's is an int; the readers must match the
// record's field types.
void PopBlur(int player) { CBlurFilter::GetSingleton()->Pop(player, Field::ReadFloat(Field::kLowHealthBlurPopFade)); }

}  // namespace LevelScreenFilters
