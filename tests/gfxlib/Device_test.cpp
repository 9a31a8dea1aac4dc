// The graphics device: its list of render contexts, which one is current, the memory
// hooks its contexts come from, and the interface record the screen fills.

#include <gtest/gtest.h>

#include "GraphicsFrameFixture.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLInterface.h"
#include "gfxlib/ZQGLMemory.h"

using ZQGLInternal::DevicePrivate;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
};

// A hook that hands out blocks of one private region, so a test can tell where an
// object came from.
uint8_t* g_region = nullptr;
uint32_t g_used = 0;
constexpr uint32_t kRegionSize = 64 * 1024;
void* RegionMalloc(unsigned long size, const char*) {
  if (g_used + size > kRegionSize) return nullptr;
  void* block = g_region + g_used;
  g_used += static_cast<uint32_t>((size + 31) & ~31ul);
  return block;
}
void RegionFree(void*, unsigned long) {}

}  // namespace

TEST_F(DeviceTest, InitMakesTheDeviceCurrentAndInitialised) {
  auto* device = new ZQGL::Device;
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(ZQGL::Device::Get(), device);
  EXPECT_FALSE(device->IsInitialised());
  EXPECT_TRUE(device->Init());
  EXPECT_TRUE(device->IsInitialised());
  delete device;
  EXPECT_EQ(ZQGL::Device::Get(), nullptr);
}

TEST_F(DeviceTest, SecondContextIsCurrentAndDeletingItMakesTheFirstCurrentAgain) {
  auto* device = new ZQGL::Device;
  device->Init();
  ZQGL::RenderContext* first = device->NewRenderContext();
  ZQGL::RenderContext* second = device->NewRenderContext();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(device->GetFirstRenderContext(), second);
  EXPECT_EQ(second->GetPrivateBase().mpNextContext, first);
  EXPECT_EQ(device->GetCurrentRenderContext(), second);
  EXPECT_EQ(device->GetCurrentContext(), second);

  device->DeleteRenderContext(second);
  EXPECT_EQ(device->GetFirstRenderContext(), first);
  EXPECT_EQ(device->GetCurrentRenderContext(), first);
  EXPECT_EQ(device->GetCurrentContext(), nullptr);  // the context drawn into went

  device->DeleteRenderContext(first);
  EXPECT_EQ(device->GetCurrentRenderContext(), nullptr);
  EXPECT_EQ(device->GetFirstRenderContext(), nullptr);
  delete device;
}

TEST_F(DeviceTest, DeletingAContextNotInTheListLeavesTheListAlone) {
  auto* device = new ZQGL::Device;
  auto* other = new ZQGL::Device;
  ZQGL::RenderContext* mine = device->NewRenderContext();
  ZQGL::RenderContext* foreign = other->NewRenderContext();
  device->DeleteRenderContext(foreign);
  EXPECT_EQ(device->GetFirstRenderContext(), mine);
  EXPECT_EQ(other->GetFirstRenderContext(), foreign);
  delete other;
  delete device;
}

TEST_F(DeviceTest, HooksInstalledBeforeTheDeviceServeItsContextsAndViewports) {
  g_region = static_cast<uint8_t*>(ZQGLInternal::DefaultMalloc(kRegionSize, "test region"));
  g_used = 0;
  ASSERT_NE(g_region, nullptr);
  auto* device = new ZQGL::Device;  // made by its creator, before the hooks change
  ZQGL::Device::SetNewOverride(RegionMalloc);
  ZQGL::Device::SetDeleteOverride(RegionFree);
  ZQGL::RenderContext* context = device->NewRenderContext();
  ZQGL::ViewPort* viewPort = context->NewViewPort();
  const auto inRegion = [](const void* p) {
    return static_cast<const uint8_t*>(p) >= g_region && static_cast<const uint8_t*>(p) < g_region + kRegionSize;
  };
  EXPECT_FALSE(inRegion(device));
  EXPECT_TRUE(inRegion(context));
  EXPECT_TRUE(inRegion(viewPort));
  device->DeleteRenderContext(context);
  ZQGL::Device::SetNewOverride(ZQGLInternal::DefaultMalloc);
  ZQGL::Device::SetDeleteOverride(ZQGLInternal::DefaultFree);
  delete device;
  ZQGLInternal::DefaultFree(g_region, kRegionSize);
}

TEST_F(DeviceTest, InterfaceRecordsDeviceCurrentContextAndANewViewportOnIt) {
  auto* device = new ZQGL::Device;
  device->Init();
  device->NewRenderContext();
  ZQGL::RenderContext* current = device->NewRenderContext();
  ZQGLInterface::Init();
  const ZQGLInterface& record = ZQGLInterface::s_Interface;
  EXPECT_EQ(record.mpDevice, device);
  EXPECT_EQ(record.mpRenderContext, current);
  ASSERT_NE(record.mpViewPort, nullptr);
  EXPECT_EQ(record.mpViewPort->Private().mpRenderContext, current);
  delete device;
  ZQGLInterface::s_Interface = ZQGLInterface{};
}
