// The colour globals render methods read by name: published big-endian, with their
// defaults restored by SetDefaults.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "render/CNormColor.h"
#include "render/GlobalColorModifier.h"

namespace {

// The four floats at a published name, read big-endian as a render method reads them.
void ExpectPublished(const char* name, const float (&values)[4], int count) {
  bool found = false;
  const auto* bytes = static_cast<const uint8_t*>(ZQGL::DynamicLoader::GetRegisteredVar(name, found));
  ASSERT_TRUE(found) << name;
  for (int i = 0; i < count; ++i) {
    const uint32_t bits = uint32_t{bytes[4 * i]} << 24 | uint32_t{bytes[4 * i + 1]} << 16 |
                          uint32_t{bytes[4 * i + 2]} << 8 | bytes[4 * i + 3];
    float value;
    std::memcpy(&value, &bits, 4);
    EXPECT_EQ(value, values[i]) << name << "[" << i << "]";
  }
}

TEST(GlobalColorModifier, InitClassPublishesDefaultsAndLightDirectionBigEndian) {
  VOP_startmemory();
  GlobalColorModifier::SetScale({0.5f, 0.5f, 0.5f, 0.5f});
  GlobalColorModifier::InitClass();
  ExpectPublished("GlobalColorScale", {1, 1, 1, 1}, 4);
  ExpectPublished("GlobalColorOffset", {0, 0, 0, 0}, 4);
  ExpectPublished("LocalLightDirection", {1, 0, 0, 0}, 3);
}

TEST(GlobalColorModifier, SetScaleIsWhatRenderMethodsReadUntilSetDefaults) {
  VOP_startmemory();
  GlobalColorModifier::InitClass();
  GlobalColorModifier::SetScale({0.25f, 0.5f, 0.75f, 2.0f});
  ExpectPublished("GlobalColorScale", {0.25f, 0.5f, 0.75f, 2.0f}, 4);
  EXPECT_EQ(GlobalColorModifier::GetScale().b, 0.75f);
  GlobalColorModifier::SetDefaults();
  ExpectPublished("GlobalColorScale", {1, 1, 1, 1}, 4);
}

}  // namespace
