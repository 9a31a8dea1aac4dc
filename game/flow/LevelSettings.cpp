/*
 * Copies the loaded level's data record into the scene's cameras, the fog, the screen's clear
 * colour and the bloom filter. LoadLevelSettings fetches the record once and passes it to a helper
 * for each target; with no record, nothing is touched. Cameras must already be in the scene when
 * it runs, since it walks the scene's camera list at that moment.
 */
#include "game/flow/LevelSettings.h"

#include <cstdint>

#include "effects/CBloomFilter.h"
#include "game/flow/Level.h"
#include "game/flow/LevelData.h"
#include "game/flow/StartUp.h"
#include "render/CCamera.h"
#include "render/CColor.h"
#include "render/CFog.h"
#include "scene/CScene.h"

namespace {

constexpr float kCameraNearPlane = 0.05f;
constexpr float kPercent = 0.01f;

// Clamps before narrowing, because a bare cast would wrap: 300 becomes 255 here, not 44, and -5
// becomes 0.
uint8_t ColourChannel(const LevelDataRecord& data, uint32_t id) {
  const int32_t value = data.GetInt(id);
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Alpha does not come from the record; it is fixed at 255.
CColor ColourOf(const LevelDataRecord& data, const uint32_t (&ids)[3]) {
  CColor colour;
  colour.r = ColourChannel(data, ids[0]);
  colour.g = ColourChannel(data, ids[1]);
  colour.b = ColourChannel(data, ids[2]);
  colour.a = 255;
  return colour;
}

void ApplyCameraSettings(const LevelDataRecord& data) {
  const float farClip = data.GetFloat(LevelDataRecord::kFarClipDistance);
  for (int index = 0; index < CScene::g_scene.GetNumCameras(); ++index) {
    CCamera* camera = CScene::g_scene.GetCamera(index);
    if (camera == nullptr) continue;
    camera->SetNearPlane(kCameraNearPlane);
    camera->SetFarPlane(farClip);
    camera->SetOptions(0, 0, 1);
  }
}

// The record lists four fog colour words; the first three are red, green and blue.
void ApplyFogSettings(const LevelDataRecord& data) {
  // ColourOf accepts only an array of exactly three ids, so the first three of the longer list are
  // copied out.
  const uint32_t fogColour[3] = {LevelDataRecord::kFogColourFields[0], LevelDataRecord::kFogColourFields[1],
                                 LevelDataRecord::kFogColourFields[2]};
  CFog::Disable();
  for (CFog& fog : g_fog) {
    fog.SetColor(ColourOf(data, fogColour));
    fog.SetStart(data.GetFloat(LevelDataRecord::kFogStart));
    fog.SetEnd(data.GetFloat(LevelDataRecord::kFogEnd));
    // The record holds percentages and the ramp gets fractions: 75 becomes 0.75.
    fog.SetRamp(data.GetFloat(LevelDataRecord::kFogPercentages[0]) * kPercent,
                data.GetFloat(LevelDataRecord::kFogPercentages[1]) * kPercent);
  }
}

// The clamp values are read as integers and converted to float for the filter's setters.
void ApplyBloomSettings(const LevelDataRecord& data) {
  CBloomFilter* bloom = CBloomFilter::GetSingleton();
  bloom->SetBloomClampR(static_cast<float>(data.GetInt(LevelDataRecord::kBloomClamp[0])));
  bloom->SetBloomClampG(static_cast<float>(data.GetInt(LevelDataRecord::kBloomClamp[1])));
  bloom->SetBloomClampB(static_cast<float>(data.GetInt(LevelDataRecord::kBloomClamp[2])));
  bloom->SetBloomClampScale(static_cast<float>(data.GetInt(LevelDataRecord::kBloomClamp[3])));
  bloom->SetScaleModifier(data.GetFloat(LevelDataRecord::kBloomScaleModifier));
}

}  // namespace

void LoadLevelSettings() {
  const LevelDataRecord* data = Level::GetLevelData();
  if (data == nullptr) return;
  ApplyCameraSettings(*data);
  ApplyFogSettings(*data);
  g_screen.SetClearColor(ColourOf(*data, LevelDataRecord::kClearColour));
  ApplyBloomSettings(*data);
}
