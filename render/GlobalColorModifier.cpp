/*
 * Keeps the global colour scale and offset and the light direction in static storage, and hands
 * their addresses to the loader under fixed names. Store and Load convert between CNormColor and
 * the big-endian fields, one component at a time.
 */
#include "render/GlobalColorModifier.h"

#include "gfxlib/DynamicLoader.h"
#include "render/CNormColor.h"

GlobalColorModifier::PublishedColor GlobalColorModifier::scale;
GlobalColorModifier::PublishedColor GlobalColorModifier::offset;
const CNormColor GlobalColorModifier::defaultScale{1.0f, 1.0f, 1.0f, 1.0f};
const CNormColor GlobalColorModifier::defaultOffset{0.0f, 0.0f, 0.0f, 0.0f};
GlobalColorModifier::PublishedVector LocalLightDirection;

namespace {

void Store(GlobalColorModifier::PublishedColor& target, const CNormColor& color) {
  target.r = color.r;
  target.g = color.g;
  target.b = color.b;
  target.a = color.a;
}

CNormColor Load(const GlobalColorModifier::PublishedColor& source) { return {source.r, source.g, source.b, source.a}; }

}  // namespace

// The values are set before their names are registered, so a reader that finds a variable never
// sees it unset.
void GlobalColorModifier::InitClass() {
  SetDefaults();
  LocalLightDirection.x = 1.0f;
  LocalLightDirection.y = 0.0f;
  LocalLightDirection.z = 0.0f;
  ZQGL::DynamicLoader::RegisterVar("GlobalColorScale", &scale);
  ZQGL::DynamicLoader::RegisterVar("GlobalColorOffset", &offset);
  ZQGL::DynamicLoader::RegisterVar("LocalLightDirection", &LocalLightDirection);
}

void GlobalColorModifier::SetDefaults() {
  Store(scale, defaultScale);
  Store(offset, defaultOffset);
}

// Leaves the offset alone; the scale stays until the next SetScale or SetDefaults.
void GlobalColorModifier::SetScale(const CNormColor& color) { Store(scale, color); }

CNormColor GlobalColorModifier::GetScale() { return Load(scale); }
CNormColor GlobalColorModifier::GetOffset() { return Load(offset); }
